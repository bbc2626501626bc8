// The one-stream zlib writer that a TDataFile's writer thread runs
// (TThreadedDeflateSink): a zlib stream deflated on the thread that calls it
// into a new file. It owns its file descriptor and its deflate state and
// ends both on every path.
#pragma once

#include <zlib.h>

#include <cstddef>
#include <cstdint>
#include <string>

#include "storage/SerialSink.h"

namespace qel {

// A zlib stream (level 1, window 15, memory level 8, default strategy) written
// to a new file. Every file it writes begins with 0x78 0x01. Compressed bytes
// collect in a buffer and reach the file when it is full or at Finish.
//
// Thread affinity: none inside; one thread at a time (TThreadedDeflateSink
// hands it from the caller to its writer thread and back).
class TDeflateSink final : public TSerialSink {
 public:
  // Creates the file under its hidden name (TOutputFile); Finish moves it
  // to sFileName. Throws EFCreateError when it cannot be created.
  explicit TDeflateSink(const std::string& sFileName, TNameOrigin origin = TNameOrigin::Given);
  ~TDeflateSink() override;

 private:
  void Compress(const uint8_t* src, size_t n) override { Deflate(src, n, Z_NO_FLUSH); }
  void EndStream() override { Deflate(nullptr, 0, Z_FINISH); }
  void ReleaseEngine() noexcept override;
  void Deflate(const uint8_t* src, size_t n, int flush);

  z_stream FStream{};
  bool FStreamOpen = false;
};

}  // namespace qel
