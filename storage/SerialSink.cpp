/*
 * Carries compressed bytes from a writer's compressor through one buffer into the output file, and
 * makes the first failure a lasting state. Write passes input to the writer's Compress; Finish has
 * the writer end its stream, flushes the rest and commits the file. FFinished and FFailed decide
 * what later calls may still do.
 */
#include "storage/SerialSink.h"

#include "storage/Errors.h"
#include "storage/SysError.h"

namespace qel {

TSerialSink::TSerialSink(const std::string& sFileName) : FFileName(sFileName), FOut(kOutChunk) {}

TSerialSink::~TSerialSink() = default;  // FFile removes a file that was not finished

void TSerialSink::CreateFile(TNameOrigin origin) { FFile.emplace(FFileName, origin); }

// Has to run from the writer's own destructor: once the base destructor runs, EndStream and
// ReleaseEngine no longer dispatch to the writer.
void TSerialSink::EndQuietly() noexcept {
  if (!FFinished && !FFailed) {
    try {
      FinishStream();
    } catch (...) {
      // Quiet by contract: callers that care call Finish themselves.
    }
  }
  Release();
}

void TSerialSink::Release() noexcept {
  ReleaseEngine();
  if (FFile) FFile->Discard();  // nothing after a successful move to the name
}

void TSerialSink::Abandon() noexcept {
  if (FFinished) return;
  FFinished = true;
  if (!FFailed) FFailure = "Cannot write file \"" + FFileName + "\": abandoned unfinished";
  FFailed = true;  // Finish raises from now on
  Release();
}

void TSerialSink::Fail(const std::string& sMessage, const std::string& sCause) {
  if (!FFailed) {
    FFailure = sMessage;
    FFailureCause = sCause;
  }
  FFailed = true;
  throw EWriteError(sMessage, FFileName, sCause);
}

void TSerialSink::RaiseFailure() const {
  throw EWriteError(FFailure.empty() ? "Cannot write file \"" + FFileName + "\"" : FFailure, FFileName, FFailureCause);
}

void TSerialSink::Flush() {
  if (const int err = WriteAllTo(FFile->File(), FOut.data(), FOutUsed)) {
    Fail(SysError("Cannot write file", FFileName, err), os::ErrorText(err));
  }
  FOutUsed = 0;
}

void TSerialSink::FinishStream() {
  EndStream();
  // EndStream can leave its last bytes in FOut; they must reach the file before Commit moves it to
  // its name.
  Flush();
  ReleaseEngine();
  try {
    FFile->Commit();
  } catch (const EWriteError& e) {
    Fail(e.what(), e.Cause());
  }
}

void TSerialSink::Write(const void* src, size_t n) {
  if (FFinished) throw EWriteError("Cannot write file \"" + FFileName + "\": stream is closed");
  if (FFailed) RaiseFailure();
  Compress(static_cast<const uint8_t*>(src), n);
}

void TSerialSink::Finish() {
  if (FFinished) {
    if (FFailed) RaiseFailure();
    return;
  }
  // Set before the attempt, so a second Finish repeats the outcome instead of ending the stream
  // twice.
  FFinished = true;
  if (!FFailed) {
    try {
      FinishStream();
    } catch (const EWriteError&) {
      // recorded by Fail()
    }
  }
  if (FFailed) {
    Release();
    RaiseFailure();
  }
}

}  // namespace qel
