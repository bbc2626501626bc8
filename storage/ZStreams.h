// The compressed file streams under a TDataFile: a zlib inflater reading from a
// file and a zlib deflater writing to one. Both own their file descriptor and
// their zlib stream, and end both on every path.
#pragma once

#include <zlib.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace qel {

// Decompressed bytes of one zlib stream in a file. Bytes after the end of the
// stream are ignored. Damaged data, a read error and a stream cut off before
// its end all end the bytes: Read then delivers fewer than asked and
// everything after is empty. Never throws after construction.
class TInflateSource {
 public:
  // Throws EFOpenError when the file cannot be opened or is a folder.
  explicit TInflateSource(const std::string& sFileName);
  ~TInflateSource();
  TInflateSource(const TInflateSource&) = delete;
  TInflateSource& operator=(const TInflateSource&) = delete;

  // Copies up to n decompressed bytes into dst; returns the count copied.
  size_t Read(uint8_t* dst, size_t n);
  // Compressed bytes consumed so far, and the file's size.
  uint64_t CompressedPos() const { return FStream.total_in; }
  uint64_t FileSize() const { return FFileSize; }
  void Close();

 private:
  bool Refill();  // false once the stream has ended or failed

  int FFd = -1;
  uint64_t FFileSize = 0;
  z_stream FStream{};
  bool FStreamOpen = false;
  bool FDone = false;  // end of stream, damage, cut-off tail or read error
  std::vector<uint8_t> FIn;
  std::vector<uint8_t> FOut;
  size_t FOutHead = 0;  // next byte to deliver in FOut
  size_t FOutTail = 0;  // end of valid bytes in FOut
};

// A zlib stream (level 1, window 15, memory level 8, default strategy) written
// to a new file. Every file it writes begins with 0x78 0x01.
class TDeflateSink {
 public:
  // Throws EFCreateError when the file cannot be created.
  explicit TDeflateSink(const std::string& sFileName);
  // Finishes quietly when Finish was not called; never throws.
  ~TDeflateSink();
  TDeflateSink(const TDeflateSink&) = delete;
  TDeflateSink& operator=(const TDeflateSink&) = delete;

  // Compresses n bytes; throws EWriteError on a write error (and on every
  // call after one).
  void Write(const void* src, size_t n);
  // Writes the pending bytes and the trailer, then closes the file. Throws
  // EWriteError when any of it fails. Idempotent after success.
  void Finish();

 private:
  void Deflate(int flush);
  void Flush(size_t n);
  void Release() noexcept;

  std::string FFileName;
  int FFd = -1;
  z_stream FStream{};
  bool FStreamOpen = false;
  bool FFailed = false;
  std::vector<uint8_t> FOut;
  size_t FOutUsed = 0;  // compressed bytes in FOut not yet written
};

}  // namespace qel
