// What the serial writers (zlib's TDeflateSink, ISA-L's TIsalDeflateSink)
// share: the file they create, the buffer in which compressed bytes collect
// until it is full or the stream ends, the first failure kept and raised
// again by every later call, and the Write/Finish contract of TByteSink. A
// writer adds its compressor.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "storage/ByteSink.h"
#include "storage/OutputFile.h"

namespace qel {

class TSerialSink : public TByteSink {
 public:
  // Compresses n bytes; throws EWriteError on a write error (and on every
  // call after one), and after Finish.
  void Write(const void* src, size_t n) final;
  void Finish() final;
  void Abandon() noexcept final;

 protected:
  // Compressed bytes per write() of the buffer.
  static constexpr size_t kOutChunk = 128 * 1024;

  explicit TSerialSink(const std::string& sFileName);
  // Closes the file if a writer's constructor threw after creating it.
  ~TSerialSink() override;
  TSerialSink(const TSerialSink&) = delete;
  TSerialSink& operator=(const TSerialSink&) = delete;

  // Creates the file under its hidden name (TOutputFile); throws EFCreateError.
  void CreateFile(TNameOrigin origin);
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
  // The end of the stream, then closes the file and moves it to its name;
  // raises on any failure.
  void FinishStream();
  // Ends the compressor and the file; an unfinished file is removed.
  void Release() noexcept;
  [[noreturn]] void RaiseFailure() const;

  std::optional<TOutputFile> FFile;
  bool FFinished = false;  // Finish or Abandon was called
  bool FFailed = false;
  std::string FFailure;       // the first failure's message
  std::string FFailureCause;  // its cause apart (the system's text), or ""
};

}  // namespace qel
