#include "storage/ZStreams.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "storage/Errors.h"

namespace qel {
namespace {

constexpr size_t kInChunk = 64 * 1024;
constexpr size_t kOutChunk = 128 * 1024;

std::string SysError(const char* what, const std::string& sFileName, int err) {
  return std::string(what) + " \"" + sFileName + "\": " + std::strerror(err);
}

}  // namespace

// ---------------------------------------------------------------- reading

TInflateSource::TInflateSource(const std::string& sFileName) : FIn(kInChunk), FOut(kOutChunk) {
  FFd = ::open(sFileName.c_str(), O_RDONLY | O_CLOEXEC);
  if (FFd < 0) throw EFOpenError(SysError("Cannot open file", sFileName, errno));
  struct stat st {};
  if (::fstat(FFd, &st) != 0 || S_ISDIR(st.st_mode)) {
    const int err = S_ISDIR(st.st_mode) ? EISDIR : errno;
    ::close(FFd);
    FFd = -1;
    throw EFOpenError(SysError("Cannot open file", sFileName, err));
  }
  FFileSize = S_ISREG(st.st_mode) ? static_cast<uint64_t>(st.st_size) : 0;
  if (inflateInit2(&FStream, 15) != Z_OK) {
    ::close(FFd);
    FFd = -1;
    throw EFOpenError("Cannot open file \"" + sFileName + "\": zlib initialisation failed");
  }
  FStreamOpen = true;
}

TInflateSource::~TInflateSource() { Close(); }

void TInflateSource::Close() {
  if (FStreamOpen) inflateEnd(&FStream);
  FStreamOpen = false;
  FDone = true;
  if (FFd >= 0) ::close(FFd);
  FFd = -1;
}

// Produces more decompressed bytes into FOut (which the caller has drained).
// Every way the stream can stop (its end, damaged data, a file that ends
// before the stream does, a read error) sets FDone: the reader then sees the
// end of the blocks.
bool TInflateSource::Refill() {
  FOutHead = FOutTail = 0;
  while (!FDone && FOutTail == 0) {
    if (FStream.avail_in == 0) {
      ssize_t got;
      do {
        got = ::read(FFd, FIn.data(), FIn.size());
      } while (got < 0 && errno == EINTR);
      if (got <= 0) {  // cut-off tail or read error
        FDone = true;
        break;
      }
      FStream.next_in = FIn.data();
      FStream.avail_in = static_cast<uInt>(got);
    }
    FStream.next_out = FOut.data();
    FStream.avail_out = static_cast<uInt>(FOut.size());
    const int rc = inflate(&FStream, Z_NO_FLUSH);
    FOutTail = FOut.size() - FStream.avail_out;
    if (rc == Z_STREAM_END) {
      FDone = true;  // trailing bytes after the stream are ignored
    } else if (rc != Z_OK && rc != Z_BUF_ERROR) {
      FDone = true;  // Z_DATA_ERROR, Z_NEED_DICT, Z_MEM_ERROR, Z_STREAM_ERROR
    }
  }
  return FOutTail != 0;
}

size_t TInflateSource::Read(uint8_t* dst, size_t n) {
  size_t done = 0;
  while (done < n) {
    if (FOutHead == FOutTail && !Refill()) break;
    const size_t k = std::min(n - done, FOutTail - FOutHead);
    std::memcpy(dst + done, FOut.data() + FOutHead, k);
    FOutHead += k;
    done += k;
  }
  return done;
}

// ---------------------------------------------------------------- writing

TDeflateSink::TDeflateSink(const std::string& sFileName) : FFileName(sFileName), FOut(kOutChunk) {
  FFd = ::open(sFileName.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (FFd < 0) throw EFCreateError(SysError("Cannot create file", sFileName, errno));
  if (deflateInit2(&FStream, 1, Z_DEFLATED, 15, 8, Z_DEFAULT_STRATEGY) != Z_OK) {
    ::close(FFd);
    FFd = -1;
    throw EFCreateError("Cannot create file \"" + sFileName + "\": zlib initialisation failed");
  }
  FStreamOpen = true;
}

TDeflateSink::~TDeflateSink() {
  if (FStreamOpen && !FFailed) {
    try {
      Finish();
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

void TDeflateSink::Flush(size_t n) {
  const uint8_t* p = FOut.data();
  while (n > 0) {
    const ssize_t put = ::write(FFd, p, n);
    if (put < 0 && errno == EINTR) continue;
    if (put <= 0) {
      FFailed = true;
      throw EWriteError(SysError("Cannot write file", FFileName, put < 0 ? errno : EIO));
    }
    p += put;
    n -= static_cast<size_t>(put);
  }
}

// Runs deflate until it has taken all input (Z_NO_FLUSH) or written the end
// of the stream (Z_FINISH). Output collects in FOut and goes to the file only
// when FOut is full or the stream ends, so small blocks cost no system call.
void TDeflateSink::Deflate(int flush) {
  for (;;) {
    FStream.next_out = FOut.data() + FOutUsed;
    FStream.avail_out = static_cast<uInt>(FOut.size() - FOutUsed);
    const int rc = deflate(&FStream, flush);
    if (rc == Z_STREAM_ERROR) {
      FFailed = true;
      throw EWriteError("Cannot write file \"" + FFileName + "\": compressor state error");
    }
    FOutUsed = FOut.size() - FStream.avail_out;
    const bool full = FStream.avail_out == 0;
    if (full || (flush == Z_FINISH && rc == Z_STREAM_END)) {
      Flush(FOutUsed);
      FOutUsed = 0;
    }
    if (flush == Z_FINISH ? rc == Z_STREAM_END : (FStream.avail_in == 0 && !full)) return;
  }
}

void TDeflateSink::Write(const void* src, size_t n) {
  if (FFailed || !FStreamOpen) throw EWriteError("Cannot write file \"" + FFileName + "\": stream is closed");
  const auto* p = static_cast<const uint8_t*>(src);
  while (n > 0) {  // avail_in is 32-bit
    const size_t k = std::min<size_t>(n, 1u << 30);
    FStream.next_in = const_cast<Bytef*>(p);
    FStream.avail_in = static_cast<uInt>(k);
    Deflate(Z_NO_FLUSH);
    p += k;
    n -= k;
  }
}

void TDeflateSink::Finish() {
  if (!FStreamOpen) {
    if (FFailed) throw EWriteError("Cannot write file \"" + FFileName + "\": an earlier write failed");
    return;
  }
  if (FFailed) {
    Release();
    throw EWriteError("Cannot write file \"" + FFileName + "\": an earlier write failed");
  }
  try {
    FStream.next_in = nullptr;
    FStream.avail_in = 0;
    Deflate(Z_FINISH);
  } catch (...) {
    Release();
    throw;
  }
  deflateEnd(&FStream);
  FStreamOpen = false;
  const int fd = FFd;
  FFd = -1;
  if (::close(fd) != 0) {
    FFailed = true;
    throw EWriteError(SysError("Cannot close file", FFileName, errno));
  }
}

}  // namespace qel
