#include "storage/IsalDeflateSink.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "storage/Errors.h"
#include "storage/SysError.h"
#include "storage/VectorState.h"

#ifdef QEL_HAVE_ISAL
#include <isa-l/igzip_lib.h>
#else
struct isal_zstream {};  // never created without ISA-L
#endif

namespace qel {
namespace {

constexpr size_t kOutChunk = 128 * 1024;  // compressed bytes per write()

}  // namespace

TIsalDeflateSink::TIsalDeflateSink(const std::string& sFileName) : FFileName(sFileName), FOut(kOutChunk) {
#ifdef QEL_HAVE_ISAL
  FFd = ::open(sFileName.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (FFd < 0) throw SysFailure<EFCreateError>("Cannot create file", sFileName, errno);
  FStream = std::make_unique<isal_zstream>();
  isal_deflate_init(FStream.get());
  static_assert(kLevel == 2);
  FLevelBuf.resize(ISAL_DEF_LVL2_DEFAULT);
  FStream->level = kLevel;
  FStream->level_buf = FLevelBuf.data();
  FStream->level_buf_size = static_cast<uint32_t>(FLevelBuf.size());
  FStream->gzip_flag = IGZIP_DEFLATE;  // raw deflate: the zlib wrapper is ours
  FStream->hist_bits = 15;             // a 32 KiB window, as the header says
  FOut[0] = 0x78;
  FOut[1] = 0x01;
  FOutUsed = 2;
#else
  throw EFCreateError("Cannot create file \"" + sFileName + "\": this build has no ISA-L");
#endif
}

TIsalDeflateSink::~TIsalDeflateSink() {
  if (!FFinished && !FFailed) {
    try {
      FinishStream();
    } catch (...) {
      // Quiet by contract: callers that care call Finish themselves.
    }
  }
  Release();
}

void TIsalDeflateSink::Release() noexcept {
  FStream.reset();
  if (FFd >= 0) ::close(FFd);
  FFd = -1;
}

void TIsalDeflateSink::Fail(const std::string& sMessage, const std::string& sCause) {
  if (!FFailed) {
    FFailure = sMessage;
    FFailureCause = sCause;
  }
  FFailed = true;
  throw EWriteError(sMessage, FFileName, sCause);
}

void TIsalDeflateSink::RaiseFailure() const {
  throw EWriteError(FFailure.empty() ? "Cannot write file \"" + FFileName + "\"" : FFailure, FFileName, FFailureCause);
}

void TIsalDeflateSink::Flush() {
  if (const int err = WriteAllTo(FFd, FOut.data(), FOutUsed)) {
    Fail(SysError("Cannot write file", FFileName, err), std::strerror(err));
  }
  FOutUsed = 0;
}

// Runs ISA-L until it has taken all input or, with bEnd, written the last
// block; output goes to the file whenever FOut is full.
void TIsalDeflateSink::Deflate(const uint8_t* src, size_t n, bool bEnd) {
#ifdef QEL_HAVE_ISAL
  isal_zstream& st = *FStream;
  if (n != 0) FAdler = isal_adler32(FAdler, src, n);
  st.next_in = const_cast<uint8_t*>(src);
  st.avail_in = static_cast<uint32_t>(n);
  st.end_of_stream = bEnd ? 1 : 0;
  st.flush = NO_FLUSH;
  for (;;) {
    st.next_out = FOut.data() + FOutUsed;
    st.avail_out = static_cast<uint32_t>(FOut.size() - FOutUsed);
    const int rc = isal_deflate(&st);
    ClearUpperVectorState();
    if (rc != COMP_OK) Fail("Cannot write file \"" + FFileName + "\": compressor state error");
    FOutUsed = FOut.size() - st.avail_out;
    const bool bDone = bEnd ? st.internal_state.state == ZSTATE_END : st.avail_in == 0;
    const bool bFull = FOutUsed == FOut.size();  // more output may be pending
    if (bFull) Flush();
    if (bDone && !bFull) break;
  }
#else
  (void)src;
  (void)n;
  (void)bEnd;
#endif
}

// Writes the last block, the Adler-32 (big-endian) and closes the file.
void TIsalDeflateSink::FinishStream() {
  Deflate(nullptr, 0, true);
  if (FOut.size() - FOutUsed < 4) Flush();
  for (int shift = 24; shift >= 0; shift -= 8) FOut[FOutUsed++] = static_cast<uint8_t>(FAdler >> shift);
  Flush();
  FStream.reset();
  const int fd = FFd;
  FFd = -1;
  if (::close(fd) != 0) {
    const int err = errno;
    Fail(SysError("Cannot close file", FFileName, err), std::strerror(err));
  }
}

void TIsalDeflateSink::Write(const void* src, size_t n) {
  if (FFinished) throw EWriteError("Cannot write file \"" + FFileName + "\": stream is closed");
  if (FFailed) RaiseFailure();
  // avail_in is 32-bit.
  const auto* p = static_cast<const uint8_t*>(src);
  while (n > 0) {
    const size_t k = std::min<size_t>(n, 1u << 30);
    Deflate(p, k, false);
    p += k;
    n -= k;
  }
}

void TIsalDeflateSink::Finish() {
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
