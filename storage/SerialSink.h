// What the serial writers (zlib's TDeflateSink, ISA-L's TIsalDeflateSink)
// share: the file they create, the buffer in which compressed bytes collect
// until it is full or the stream ends, the first failure kept and raised
// again by every later call, and the Write/Finish contract of TByteSink. A
// writer adds its compressor.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "storage/ByteSink.h"

namespace qel {

class TSerialSink : public TByteSink {
 public:
  // Compresses n bytes; throws EWriteError on a write error (and on every
  // call after one), and after Finish.
  void Write(const void* src, size_t n) final;
  void Finish() final;

 protected:
  // Compressed bytes per write() of the buffer.
  static constexpr size_t kOutChunk = 128 * 1024;

  explicit TSerialSink(const std::string& sFileName);
  // Closes the file if a writer's constructor threw after creating it.
  ~TSerialSink() override;
  TSerialSink(const TSerialSink&) = delete;
  TSerialSink& operator=(const TSerialSink&) = delete;

  // Creates (replaces) the file; throws EFCreateError.
  void CreateFile();
  // For a writer's destructor, while its compressor still exists: finishes
  // the stream quietly unless it was finished or failed, then releases it.
  void EndQuietly() noexcept;
  // Writes the buffer's FOutUsed bytes to the file and empties it.
  void Flush();
  // Records the first failure (Write and Finish raise it from then on) and
  // raises this one.
  [[noreturn]] void Fail(const std::string& sMessage, const std::string& sCause = {});

  // The compressor: takes n bytes (the state is checked), writes the end of
  // the stream into the buffer (flushing when it fills), and ends itself.
  virtual void Compress(const uint8_t* src, size_t n) = 0;
  virtual void EndStream() = 0;
  virtual void ReleaseEngine() noexcept = 0;

  const std::string FFileName;
  std::vector<uint8_t> FOut;
  size_t FOutUsed = 0;  // compressed bytes in FOut not yet written

 private:
  void FinishStream();  // the end of the stream, then closes the file; raises on any failure
  void Release() noexcept;
  [[noreturn]] void RaiseFailure() const;

  int FFd = -1;
  bool FFinished = false;  // Finish was called
  bool FFailed = false;
  std::string FFailure;       // the first failure's message
  std::string FFailureCause;  // its cause apart (the system's text), or ""
};

}  // namespace qel
