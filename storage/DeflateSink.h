// The serial writing side under a TDataFile: a zlib stream deflated on the
// caller's thread into a new file. It owns its file descriptor and its
// deflate state and ends both on every path.
#pragma once

#include <zlib.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "storage/ByteSink.h"

namespace qel {

// A zlib stream (level 1, window 15, memory level 8, default strategy) written
// to a new file. Every file it writes begins with 0x78 0x01. Compressed bytes
// collect in a buffer and reach the file when it is full or at Finish.
//
// Thread affinity: none inside; one thread at a time (TThreadedDeflateSink
// hands it from the caller to its writer thread and back).
class TDeflateSink final : public TByteSink {
 public:
  // Creates (replaces) the file. Throws EFCreateError when it cannot be
  // created.
  explicit TDeflateSink(const std::string& sFileName);
  ~TDeflateSink() override;
  TDeflateSink(const TDeflateSink&) = delete;
  TDeflateSink& operator=(const TDeflateSink&) = delete;

  // Compresses n bytes; throws EWriteError on a write error (and on every
  // call after one), and after Finish.
  void Write(const void* src, size_t n) override;
  void Finish() override;

 private:
  void Deflate(const uint8_t* src, size_t n, int flush);
  void Flush(size_t n);
  void FinishStream();
  void Release() noexcept;
  [[noreturn]] void Fail(const std::string& sMessage, const std::string& sCause = {});
  [[noreturn]] void RaiseFailure() const;

  std::string FFileName;
  int FFd = -1;
  z_stream FStream{};
  bool FStreamOpen = false;
  bool FFinished = false;  // Finish was called
  std::vector<uint8_t> FOut;
  size_t FOutUsed = 0;  // compressed bytes in FOut not yet written
  bool FFailed = false;
  std::string FFailure;  // the first failure's message
  std::string FFailureCause;  // its cause apart (the system's text), or ""
};

}  // namespace qel
