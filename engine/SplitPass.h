// TSplitPass: writes the ticked channels of the input into an output record
// file, continuing in numbered files ("name_E001.qel", ...) once the rows of
// the current file pass the row limit. Every non-data block written is kept
// in the header store and repeated at the head of each continuation file, so
// that every output file is a complete record file by itself. Private to the
// engine.
#pragma once

#include "engine/Definitions.h"
#include "engine/OutputSeries.h"
#include "engine/WritingPass.h"

namespace qel {

// This program's creator blocks (text, then version) into the output, kept
// to be repeated; sCreator as TChannelList::sCreator.
void WriteCreatorBlocks(TOutputSeries& output, const std::string& sCreator);

class TSplitPass final : public TWritingPass {
 public:
  // Raises the job's row limit to kMinRowLimit when it is smaller (the job
  // then holds the raised limit).
  TSplitPass(TPassLink& link, TChannelList& job, TSplitMode mode, TPassStats& stats);

 private:
  bool OpenOutput(std::string& sCause) override;
  std::string OutputThatIsInput(std::string& sCause) const override;
  bool TakeBlock(TDataFile& input, const TDefinitions& definitions) override;
  void CloseOutput() override;
  void AbandonOutput() noexcept override { FOutput.Abandon(); }
  const std::string& OutputName() const override { return FOutput.FileName(); }
  bool WritesSeries() const override { return true; }
  void AfterOutput() override;

  void CopyChannelEntries(TDataFile& input, int firstEntry);
  bool SplitDataBlock(TDataFile& input, int width);

  TOutputSeries FOutput;
  TRepeatRule FWritten;          // the modules blocks written, as a reader of the output will judge them
  bool FCreatorWritten = false;  // this program's creator blocks stand where the input's first one stood
};

}  // namespace qel
