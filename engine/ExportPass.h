// TExportPass: the rows a split would keep (the same channels, row filter and
// time range) written into one CSV file instead of record files. A line per
// row: the row time "YYYY-MM-DD HH:MM:SS.mmm" (the fraction after the decimal
// sign), then one field per kept channel (empty for an empty cell). Answers
// as the split pass gives them. Private to the engine.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/WritingPass.h"

namespace qel {

class TCsvFile;

class TExportPass final : public TWritingPass {
 public:
  TExportPass(TPassLink& link, TChannelList& job, TSplitMode mode, TPassStats& stats);
  ~TExportPass() override;

 private:
  bool OpenOutput(std::string& sCause) override;
  bool TakeBlock(TDataFile& input, const TDefinitions& definitions) override;
  void CloseOutput() override;
  void AbandonOutput() noexcept override;
  const std::string& OutputName() const override { return FJob.sOutFile; }
  bool WritesSeries() const override { return false; }

  // "time", then "module/sensor [unit]" per ticked channel.
  std::string HeaderLine() const;

  std::unique_ptr<TCsvFile> FCsv;
  bool FHeaderWritten = false;
  std::string FLines;                 // the lines of the block at hand, their room kept from block to block
  std::vector<uint8_t> FDigestBytes;  // the block's rows in the digest's bytes
};

}  // namespace qel
