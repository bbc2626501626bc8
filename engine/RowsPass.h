// TRowsPass: the rows a split would keep (the same channels, row filter and
// time range) handed to the job's TRowReceiver, a data block's at a time,
// instead of being written to a file. Answers as the split pass gives them;
// it names no output file. Private to the engine.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "engine/WritingPass.h"

namespace qel {

class TRowsPass final : public TWritingPass {
 public:
  using TWritingPass::TWritingPass;

 private:
  bool OpenOutput(std::string& sCause) override;
  bool TakeBlock(TDataFile& input, const TDefinitions& definitions) override;
  void CloseOutput() override { NoteRowsDigest(); }
  void AbandonOutput() noexcept override {}
  const std::string& OutputName() const override { return FNoFile; }
  bool WritesSeries() const override { return false; }

  const std::string FNoFile;
  // A block's rows, their room kept from block to block.
  std::vector<int64_t> FTimes;
  std::vector<float> FValues;
  std::vector<uint8_t> FDigestBytes;             // the block's rows in the digest's bytes
  std::vector<std::pair<size_t, size_t>> FRuns;  // DigestWholeRows: neighbouring rows kept (offset, bytes)
  void DigestWholeRows(TDataFile& input, int width);
};

}  // namespace qel
