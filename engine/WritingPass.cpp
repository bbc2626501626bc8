#include "engine/WritingPass.h"

#include <memory>
#include <stdexcept>

#include "engine/Definitions.h"
#include "engine/OutputSeries.h"
#include "settings/LanguageText.h"
#include "settings/OwnText.h"
#include "storage/Errors.h"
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
    const bool bInputFault = IsInputFault();
    NoteFailure(input.get(), OutputName());
    if (bInputFault) {
      KeepOutput();
    } else {
      // A pass whose writing failed leaves no part of a file under an
      // output's name: the file being written is removed (its name keeps what
      // it held before); the files finished before it stay, and the cause
      // says so.
      AbandonOutput();
      NoteNotWritten(OutputName(), WritesSeries());
    }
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

// Call inside a catch. The input's own fault: a value that runs past its
// block, definitions past the bounds. What was written before it is sound.
bool TWritingPass::IsInputFault() const {
  try {
    throw;
  } catch (const EReadError&) {
    return true;
  } catch (const std::length_error&) {
    return true;  // more channels than a list holds
  } catch (const EInputChanged&) {
    return false;  // another file than the one listed: nothing of it is wanted
  } catch (const EQelError& e) {
    return !e.FileName().empty() && e.FileName() == FJob.sInpFile;  // definitions past the names' bound
  } catch (...) {
    return false;
  }
}

// After a fault of the input: the file being written is finished with the
// rows of the blocks before the damaged one, as the family's program closes
// its outputs "as far as written", and the cause says what the files hold.
// Finishing can fail in turn (a full disk); the file is then removed as
// after any write error.
void TWritingPass::KeepOutput() {
  const size_t before = FStats.OutFiles.size();
  try {
    CloseOutput();
  } catch (...) {
    std::string sCause = FStats.sError;
    const std::string sFile = FStats.sErrorFile;
    NoteFailure(nullptr, OutputName());
    AbandonOutput();
    NoteNotWritten(OutputName(), WritesSeries());
    NoteError(sFile, sCause + "; " + FStats.sError);
    return;
  }
  if (FStats.OutFiles.size() == before) return;  // no file was open (the rows handed to a reader)
  FStats.OutputAtFailure = TOutputAtFailure::Kept;
  const std::string rows = std::to_string(FStats.RowsWritten), block = std::to_string(FStats.BlocksRead);
  const std::vector<std::string>& files = FStats.OutFiles;
  const std::string note =
      files.size() == 1
          ? FormatOwnText(otKeptRows, {files.front(), rows, block})
          : FormatOwnText(otKeptRowsSeries, {files.front(), files.back(), std::to_string(files.size()), rows, block});
  FStats.sError += "; " + note;
}

uint32_t TWritingPass::KeptCells(int width) {
  uint32_t cells = 0;
  for (int i = 0; i < width; ++i) cells += IsChannelActive(i) ? 1 : 0;
  FKeptCells = cells;
  return cells;
}

// Before any data block: the ticked channels.
uint32_t TWritingPass::KeptCellsKnown() const {
  if (FKeptCells) return *FKeptCells;
  uint32_t cells = 0;
  for (int i = 0; i < FJob.Count(); ++i) cells += FJob.GetItem(i).bActive ? 1 : 0;
  return cells;
}

void TWritingPass::NoteFinishedFiles() { TPass::NoteFinishedFiles(FFileDigest, KeptCellsKnown()); }

void TWritingPass::NoteNotWritten(const std::string& sOutFile, bool bSeries) {
  if (sOutFile.empty()) return;  // no file (the rows handed to a reader)
  if (WrittenDirectly(sOutFile, FStats.OutFiles.empty() ? TNameOrigin::Given : TNameOrigin::Derived)) {
    FStats.OutputAtFailure = TOutputAtFailure::Unfinished;
    return;
  }
  FStats.OutputAtFailure = TOutputAtFailure::Removed;
  std::string note = FormatOwnText(otNotWritten, {sOutFile});
  if (bSeries && !FStats.OutFiles.empty()) {
    note += "; " + FormatOwnText(otFinishedBefore, {std::to_string(FStats.OutFiles.size())});
  }
  FStats.sError += FStats.sError.empty() ? note : "; " + note;
}

}  // namespace qel
