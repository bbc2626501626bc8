// The reading side under a TDataFile: the decompressed bytes of one zlib
// stream in a file, inflated through zlib or ISA-L. It owns its file
// handle and its inflate state and ends both on every path.
#pragma once

#include <zlib.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/Files.h"
#include "storage/ByteSource.h"
#include "storage/InputEnd.h"
#include "storage/StorageOptions.h"

struct inflate_state;

namespace qel {

// Decompressed bytes of one zlib stream in a file. Bytes after the end of the
// stream are ignored. Damaged data, a read error and a stream cut off before
// its end all end the bytes: Read then delivers fewer than asked and
// everything after is empty. Never throws after construction. End() tells
// which of these ended the bytes.
//
// Both engines deliver the same bytes from every valid or cut-off stream; on
// damaged data ISA-L may deliver a few bytes more before it stops, never
// other bytes. Both report the same kind of end for the same file; on damaged
// data the offsets at which they stop may differ by the few bytes one engine
// decodes further (see End). Asking for ISA-L in a build without it reads
// through zlib.
class TInflateSource final : public TByteSource {
 public:
  // Throws EFOpenError when the file cannot be opened or is a folder.
  TInflateSource(const std::string& sFileName, TInflateEngine engine);
  ~TInflateSource();
  TInflateSource(const TInflateSource&) = delete;
  TInflateSource& operator=(const TInflateSource&) = delete;

  size_t Read(uint8_t* dst, size_t n) override;
  const uint8_t* ReadInPlace(size_t n) override;
  // The next decompressed bytes without a copy: fills the source's output
  // buffer (up to its end or the end of the bytes), swaps it with `buffer`
  // and returns how many bytes from buffer[0] it holds; 0 at the end of the
  // bytes. `buffer`, of any size, becomes the next output buffer, so the
  // size of the buffers handed in sets the size of the chunks after the
  // first. For a reader of whole chunks (TReadAheadSource); bytes left by an
  // earlier Read come first. May throw std::bad_alloc (nothing else).
  size_t TakeChunk(std::vector<uint8_t>& buffer);
  uint64_t CompressedPos() const override { return FConsumed; }
  uint64_t FileSize() const override { return FFileSize; }
  TFileId FileId() const override { return FFileId; }
  const TInputEnd& End() const override { return FEnd; }
  void Close() override;

 private:
  bool Refill();  // false once the stream has ended or failed
  void Produce(size_t wanted);
  bool ReadInput();  // false at the end of the file or on a read error
  void EndAs(TInputEndKind kind, uint64_t offset, std::string sCause = {});
  void EndComplete(uint64_t held = 0);  // the stream's end: counts the bytes after it
  void InflateZlib();                   // one step of each engine into FOut
  void InflateIsal();

  TInflateEngine FEngine;
  os::TFileHandle FFile = os::kNoFile;
  uint64_t FFileSize = 0;
  TFileId FFileId;
  uint64_t FConsumed = 0;  // compressed bytes handed to the engine and used
  uint64_t FFileRead = 0;  // bytes read from the file
  TInputEnd FEnd;
  z_stream FStream{};
  std::unique_ptr<inflate_state> FIsal;
  bool FStreamOpen = false;
  bool FDone = false;  // end of stream, damage, cut-off tail or read error
  std::vector<uint8_t> FIn;
  uint8_t* FInNext = nullptr;  // unconsumed input
  size_t FInAvail = 0;
  std::vector<uint8_t> FOut;
  size_t FOutHead = 0;  // next byte to deliver in FOut
  size_t FOutTail = 0;  // end of valid bytes in FOut
};

}  // namespace qel
