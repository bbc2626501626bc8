#include "storage/DeflateSink.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "storage/Errors.h"
#include "storage/SysError.h"

namespace qel {
namespace {

constexpr size_t kOutChunk = 128 * 1024;  // compressed bytes per write()

}  // namespace

TDeflateSink::TDeflateSink(const std::string& sFileName) : FFileName(sFileName), FOut(kOutChunk) {
  FFd = ::open(sFileName.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (FFd < 0) throw SysFailure<EFCreateError>("Cannot create file", sFileName, errno);
  if (deflateInit2(&FStream, 1, Z_DEFLATED, 15, 8, Z_DEFAULT_STRATEGY) != Z_OK) {
    ::close(FFd);
    FFd = -1;
    throw EFCreateError("Cannot create file \"" + sFileName + "\": zlib initialisation failed", sFileName,
                        "zlib initialisation failed");
  }
  FStreamOpen = true;
}

TDeflateSink::~TDeflateSink() {
  if (!FFinished && !FFailed) {
    try {
      FinishStream();
    } catch (...) {
      // Quiet by contract: callers that care call Finish themselves.
    }
  }
  Release();
}

void TDeflateSink::Release() noexcept {
  if (FStreamOpen) deflateEnd(&FStream);
  FStreamOpen = false;
  if (FFd >= 0) ::close(FFd);
  FFd = -1;
}

// Records the first failure (Write and Finish raise it from then on) and
// raises this one.
void TDeflateSink::Fail(const std::string& sMessage, const std::string& sCause) {
  if (!FFailed) {
    FFailure = sMessage;
    FFailureCause = sCause;
  }
  FFailed = true;
  throw EWriteError(sMessage, FFileName, sCause);
}

void TDeflateSink::RaiseFailure() const {
  throw EWriteError(FFailure.empty() ? "Cannot write file \"" + FFileName + "\"" : FFailure, FFileName, FFailureCause);
}

void TDeflateSink::Flush(size_t n) {
  if (const int err = WriteAllTo(FFd, FOut.data(), n)) {
    Fail(SysError("Cannot write file", FFileName, err), std::strerror(err));
  }
}

// Runs deflate until it has taken all input (Z_NO_FLUSH) or written the end
// of the stream (Z_FINISH). Output collects in FOut and goes to the file only
// when FOut is full or the stream ends, so small blocks cost no system call.
void TDeflateSink::Deflate(const uint8_t* src, size_t n, int flush) {
  do {
    const size_t k = std::min<size_t>(n, 1u << 30);  // avail_in is 32-bit
    FStream.next_in = const_cast<Bytef*>(src);
    FStream.avail_in = static_cast<uInt>(k);
    src += k;
    n -= k;
    const int pass = n == 0 ? flush : Z_NO_FLUSH;
    for (;;) {
      FStream.next_out = FOut.data() + FOutUsed;
      FStream.avail_out = static_cast<uInt>(FOut.size() - FOutUsed);
      const int rc = deflate(&FStream, pass);
      if (rc == Z_STREAM_ERROR) Fail("Cannot write file \"" + FFileName + "\": compressor state error");
      FOutUsed = FOut.size() - FStream.avail_out;
      const bool bFull = FStream.avail_out == 0;
      const bool bEnd = pass == Z_FINISH && rc == Z_STREAM_END;
      if (bFull || bEnd) {
        Flush(FOutUsed);
        FOutUsed = 0;
      }
      if (pass == Z_FINISH ? bEnd : (FStream.avail_in == 0 && !bFull)) break;
    }
  } while (n > 0);
}

// Writes the trailer and closes the file; raises on any failure.
void TDeflateSink::FinishStream() {
  Deflate(nullptr, 0, Z_FINISH);
  deflateEnd(&FStream);
  FStreamOpen = false;
  const int fd = FFd;
  FFd = -1;
  if (::close(fd) != 0) {
    const int err = errno;
    Fail(SysError("Cannot close file", FFileName, err), std::strerror(err));
  }
}

void TDeflateSink::Write(const void* src, size_t n) {
  if (FFinished) throw EWriteError("Cannot write file \"" + FFileName + "\": stream is closed");
  if (FFailed) RaiseFailure();
  Deflate(static_cast<const uint8_t*>(src), n, Z_NO_FLUSH);
}

void TDeflateSink::Finish() {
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
