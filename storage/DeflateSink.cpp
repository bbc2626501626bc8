#include "storage/DeflateSink.h"

#include <algorithm>

#include "storage/Errors.h"

namespace qel {

TDeflateSink::TDeflateSink(const std::string& sFileName, TNameOrigin origin) : TSerialSink(sFileName) {
  CreateFile(origin);
  if (deflateInit2(&FStream, 1, Z_DEFLATED, 15, 8, Z_DEFAULT_STRATEGY) != Z_OK) {
    throw EFCreateError("Cannot create file \"" + sFileName + "\": zlib initialisation failed", sFileName,
                        "zlib initialisation failed");
  }
  FStreamOpen = true;
}

TDeflateSink::~TDeflateSink() { EndQuietly(); }

void TDeflateSink::ReleaseEngine() noexcept {
  if (FStreamOpen) deflateEnd(&FStream);
  FStreamOpen = false;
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
      if (bFull || bEnd) Flush();
      if (pass == Z_FINISH ? bEnd : (FStream.avail_in == 0 && !bFull)) break;
    }
  } while (n > 0);
}

}  // namespace qel
