#include "storage/IsalDeflateSink.h"

#include <algorithm>

#include "storage/Errors.h"
#include "storage/VectorState.h"

#ifdef QEL_HAVE_ISAL
#include <isa-l/igzip_lib.h>
#else
struct isal_zstream {};  // never created without ISA-L
#endif

namespace qel {

TIsalDeflateSink::TIsalDeflateSink(const std::string& sFileName, TNameOrigin origin) : TSerialSink(sFileName) {
#ifdef QEL_HAVE_ISAL
  CreateFile(origin);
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
  static_cast<void>(origin);
  throw EFCreateError("Cannot create file \"" + sFileName + "\": this build has no ISA-L");
#endif
}

TIsalDeflateSink::~TIsalDeflateSink() { EndQuietly(); }

void TIsalDeflateSink::ReleaseEngine() noexcept { FStream.reset(); }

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

// The last block and the Adler-32 (big-endian).
void TIsalDeflateSink::EndStream() {
  Deflate(nullptr, 0, true);
  if (FOut.size() - FOutUsed < 4) Flush();
  for (int shift = 24; shift >= 0; shift -= 8) FOut[FOutUsed++] = static_cast<uint8_t>(FAdler >> shift);
}

// avail_in is 32-bit.
void TIsalDeflateSink::Compress(const uint8_t* src, size_t n) {
  while (n > 0) {
    const size_t k = std::min<size_t>(n, 1u << 30);
    Deflate(src, k, false);
    src += k;
    n -= k;
  }
}

}  // namespace qel
