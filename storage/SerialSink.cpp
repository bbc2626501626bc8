#include "storage/SerialSink.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "storage/Errors.h"
#include "storage/SysError.h"

namespace qel {

TSerialSink::TSerialSink(const std::string& sFileName) : FFileName(sFileName), FOut(kOutChunk) {}

TSerialSink::~TSerialSink() {
  if (FFd >= 0) ::close(FFd);
}

void TSerialSink::CreateFile() {
  FFd = ::open(FFileName.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (FFd < 0) throw SysFailure<EFCreateError>("Cannot create file", FFileName, errno);
}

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
  if (FFd >= 0) ::close(FFd);
  FFd = -1;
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
  if (const int err = WriteAllTo(FFd, FOut.data(), FOutUsed)) {
    Fail(SysError("Cannot write file", FFileName, err), std::strerror(err));
  }
  FOutUsed = 0;
}

void TSerialSink::FinishStream() {
  EndStream();
  Flush();
  ReleaseEngine();
  const int fd = FFd;
  FFd = -1;
  if (::close(fd) != 0) {
    const int err = errno;
    Fail(SysError("Cannot close file", FFileName, err), std::strerror(err));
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
