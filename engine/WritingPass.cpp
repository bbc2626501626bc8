#include "engine/WritingPass.h"

#include <memory>

#include "engine/Definitions.h"
#include "engine/OutputSeries.h"
#include "settings/LanguageText.h"
#include "settings/OwnText.h"
#include "storage/OutputFile.h"

namespace qel {

void TWritingPass::Run() {
  // The output is created (and so emptied) before the input is read: refuse
  // the input under its own name and under any other name for the same file.
  std::string sSameCause;
  if (const std::string sSame = OutputThatIsInput(sSameCause); !sSame.empty()) {
    NoteError(sSame, sSameCause);
    return EndWith(rcSameFile, LoadText(rsSameFile));
  }
  const std::unique_ptr<TDataFile> input = OpenInput();
  if (!input) return;
  if (std::string sCause; !OpenOutput(sCause)) {
    NoteError(FJob.sOutFile, sCause);
    return EndWith(rcOutputFailed, FormatText(rsCannotOpenOutput, FJob.sOutFile));
  }

  // The unattended pass lists the channels itself, every one kept; after a
  // scan the channels found are compared with the listed ones.
  TChannelList found;
  const bool bOwnList = FMode == TSplitMode::smAutoSplit;
  if (bOwnList) FJob.Clear();
  TDefinitions definitions(bOwnList ? FJob : found, true, FJob.sInpFile);
  bool bCompared = false;
  try {
    while (NextBlock(*input)) {
      const TBlockStep step = CheckDefinitions(*input, definitions, bCompared);
      if (step == TBlockStep::EndRows) break;
      if (step == TBlockStep::Skip) continue;
      if (!TakeBlock(*input, definitions)) return;  // reported; no closing text
    }
    if (!bCompared && FResult == rcSplitDone) CompareWithScan(definitions);
    // Success is decided only once the output is complete under its name.
    CloseOutput();
  } catch (...) {
    FResult = rcNoResult;
    NoteFailure(input.get(), OutputName());
    // A pass that fails leaves no part of a file under an output's name: the
    // file being written is removed (its name keeps what it held before);
    // the files finished before it stay, and the cause says so.
    AbandonOutput();
    NoteNotWritten(OutputName(), WritesSeries());
  }
  AfterOutput();
  EndOfPassReport(rcSplitDone, rsConverted);
}

std::string TWritingPass::OutputThatIsInput(std::string& sCause) const {
  if (!IsSameFile(FJob.sInpFile, FJob.sOutFile)) return std::string();
  sCause = OwnText(otIsTheInput);
  return FJob.sOutFile;
}

bool TWritingPass::NextBlock(TDataFile& input) {
  if (!input.ReadBlock()) {
    FStats.InputEnd = input.InputEnd();
    FResult = rcSplitDone;
    return false;
  }
  if (Terminated()) return false;
  ReportBlockRead(input);
  return true;
}

void TWritingPass::NoteNotWritten(const std::string& sOutFile, bool bSeries) {
  if (WrittenDirectly(sOutFile, FStats.OutFiles.empty() ? TNameOrigin::Given : TNameOrigin::Derived)) return;
  std::string note = FormatOwnText(otNotWritten, {sOutFile});
  if (bSeries && !FStats.OutFiles.empty()) {
    note += "; " + FormatOwnText(otFinishedBefore, {std::to_string(FStats.OutFiles.size())});
  }
  FStats.sError += FStats.sError.empty() ? note : "; " + note;
}

}  // namespace qel
