// The fast writer under a TDataFile: ISA-L's deflate in a zlib stream with the
// family's header bytes 0x78 0x01 and the Adler-32 trailer. Its files are
// valid zlib streams that every reader of the family reads, a few percent
// larger than zlib's level 1 and several times faster to write.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "storage/SerialSink.h"

struct isal_zstream;

namespace qel {

// Exists in every build; without ISA-L the constructor throws EFCreateError
// (the choice of writer falls back to zlib before it gets here).
//
// Thread affinity: none inside; one thread at a time (TThreadedDeflateSink
// runs it on its writer thread).
class TIsalDeflateSink final : public TSerialSink {
 public:
  // ISA-L's level 2: of its levels 1 to 3 the best size for its speed on
  // record files (level 1 is a little faster and some 9 % larger, level 3
  // slower for under 1 % less).
  static constexpr int kLevel = 2;

  // Creates the file under its hidden name (TOutputFile); Finish moves it
  // to sFileName. Throws EFCreateError when it cannot be created.
  explicit TIsalDeflateSink(const std::string& sFileName, TNameOrigin origin = TNameOrigin::Given);
  ~TIsalDeflateSink() override;

 private:
  void Compress(const uint8_t* src, size_t n) override;
  void EndStream() override;
  void ReleaseEngine() noexcept override;
  void Deflate(const uint8_t* src, size_t n, bool bEnd);

  std::unique_ptr<isal_zstream> FStream;
  std::vector<uint8_t> FLevelBuf;
  uint32_t FAdler = 1;  // Adler-32 of the content so far
};

}  // namespace qel
