#include "engine/Pass.h"

#include <charconv>
#include <stdexcept>

#include "engine/Definitions.h"
#include "engine/RowsDigest.h"
#include "settings/LanguageText.h"
#include "settings/OwnText.h"
#include "storage/DataFile.h"
#include "storage/Errors.h"
#include "storage/RecordFormat.h"

namespace qel {

TPass::TPass(TPassLink& link, TChannelList& job, TSplitMode mode, TPassStats& stats)
    : FJob(job), FMode(mode), FStats(stats), FLink(link) {}

// Ends a pass that could not start: one status text and the result code.
void TPass::EndWith(uint32_t resultCode, const std::string& sText) {
  PostAnswer(0, sText);
  FResult = resultCode;
}

void TPass::ReportBlockRead(const TDataFile& input) {
  ++FStats.BlocksRead;
  FStats.InputConsumed = input.CompressedPos();
  if (!FBlockTextSplit) {
    const std::string text = LoadText(rsBlockRead);
    const size_t at = text.find("%s");
    FBlockTextHead = text.substr(0, at);
    FBlockTextTail = at == std::string::npos ? std::string() : text.substr(at + 2);
    FBlockTextHasNumber = at != std::string::npos;
    FBlockTextSplit = true;
  }
  FBlockText.assign(FBlockTextHead);
  if (FBlockTextHasNumber) {
    char digits[24];
    char* end = std::to_chars(digits, digits + sizeof digits, FStats.BlocksRead).ptr;
    FBlockText.append(digits, static_cast<size_t>(end - digits));
    FBlockText.append(FBlockTextTail);
  }
  PostAnswer(0, FBlockText);
}

void TPass::EndOfPassReport(uint32_t successCode, uint32_t successText) {
  if (FResult == successCode) {
    PostAnswer(0, FormatText(successText, std::to_string(FStats.Values)));
  } else if (Terminated()) {
    PostAnswer(0, LoadText(rsCancel));
    FResult = rcStopped;
    NoteError(std::string(), std::string());  // a stop is no failure, whatever interrupted it
  } else {
    PostAnswer(0, LoadText(rsError));
  }
}

// The cause in FStats: the system's text when the file cannot be opened,
// "not a record file (reason)" otherwise, with the input's end when the
// header block could not be read.
std::unique_ptr<TDataFile> TPass::OpenInput() {
  std::unique_ptr<TDataFile> input;
  auto notARecordFile = [&] {
    const THeaderFault fault = input->HeaderFault();
    const TOwnText reason = fault == THeaderFault::WrongSignature  ? otWrongSignature
                            : fault == THeaderFault::DamagedHeader ? otDamagedHeader
                                                                   : otNoHeaderBlock;
    NoteError(FJob.sInpFile, FormatOwnText(otNotARecordFile, {OwnText(reason)}));
    FStats.InputEnd = input->InputEnd();
  };
  try {
    const TReadMode read =
        FJob.Storage.read.value_or(FMode == TSplitMode::smRead ? TReadMode::Serial : DefaultReadMode());
    input = TDataFile::CreateLoad(FJob.sInpFile, FJob.Storage.inflate, read);
    if (!input->IsLoadOk()) {
      notARecordFile();
      return nullptr;
    }
  } catch (const std::exception& e) {
    if (input) {
      notARecordFile();  // the header block's signature runs past its end
    } else if (const auto* special = dynamic_cast<const ENotRegularFile*>(&e)) {
      NoteError(FJob.sInpFile, NotRegularFileText(special->FileType()));
    } else {
      const auto* error = dynamic_cast<const EQelError*>(&e);
      NoteError(FJob.sInpFile, error ? error->Cause() : std::string(e.what()));
    }
    EndWith(rcInputFailed, FormatText(rsCannotOpenInput, FJob.sInpFile));
    return nullptr;
  }
  // A split of the channels a scan listed reads the file the scan read, not
  // another one renamed over its name in between.
  if (FMode == TSplitMode::smSplit && FJob.Scanned.bKnown && input->FileId() != FJob.Scanned.file) {
    NoteError(FJob.sInpFile, OwnText(otInputReplaced));
    EndWith(rcNoResult, LoadText(rsError));
    return nullptr;
  }
  FStats.InputSize = input->FileSize();
  return input;
}

void TPass::NoteFinishedFiles(TRowsDigest& fileDigest, uint32_t cells) {
  while (FStats.OutFileDigests.size() < FStats.OutFiles.size()) {
    FStats.OutFileRows.push_back(fileDigest.Rows());
    FStats.OutFileDigests.push_back(fileDigest.Text(cells));
    fileDigest.Reset();
  }
}

void TPass::NoteError(const std::string& sFile, const std::string& sCause) {
  FStats.sErrorFile = sFile;
  FStats.sError = sCause;
}

// Keeps the cause of the exception in flight (call inside a catch): a value
// that runs past its block names the input's block; an error about a file
// names that file; another storage error (a block the format cannot hold)
// names the output being written, or the input in a scan.
void TPass::NoteFailure(const TDataFile* input, const std::string& sOutFile) {
  const std::string& sInput = FJob.sInpFile;
  const std::string& sOther = sOutFile.empty() ? sInput : sOutFile;
  try {
    throw;
  } catch (const EReadError&) {
    const std::string type = input ? std::to_string(input->BlockType()) : std::string("?");
    NoteError(sInput, FormatOwnText(otDamagedBlock, {std::to_string(FStats.BlocksRead), type}));
  } catch (const EQelError& e) {
    NoteError(e.FileName().empty() ? sOther : e.FileName(), e.Cause());
  } catch (const std::length_error&) {
    NoteError(sInput, FormatOwnText(otTooManyChannels, {std::to_string(TChannelList::kMaxChannels)}));
  } catch (const std::exception& e) {
    NoteError(sOther, e.what());
  } catch (...) {
    NoteError(sOther, "?");
  }
}

void TPass::EndRowsAt(const TDataFile& input, const std::string& sWhy) {
  FStats.InputEnd = TInputEnd{};
  FStats.InputEnd.kind = TInputEndKind::Definitions;
  FStats.InputEnd.compressedOffset = input.CompressedPos();
  FStats.InputEnd.fileSize = input.FileSize();
  FStats.InputEnd.sCause = sWhy;
}

void TPass::NoteImplausibleTime(const TDataFile& input) {
  ++FStats.ImplausibleBlocks;
  // From the time just read to the block's end.
  FStats.ImplausibleBytes += static_cast<int64_t>(input.BlockSize()) - static_cast<int64_t>(input.BlockPos()) +
                             static_cast<int64_t>(sizeof(double));
}

TPass::TBlockStep TPass::CheckDefinitions(TDataFile& input, TDefinitions& definitions, bool& bCompared) {
  const uint16_t type = input.BlockType();
  if (IsPerChannelBlock(type)) {
    switch (definitions.Take(input)) {
      case TDefinitions::TTake::Repeat: return TBlockStep::Skip;
      case TDefinitions::TTake::Orphan: ++FStats.BlocksBeforeChannels; return TBlockStep::Skip;
      case TDefinitions::TTake::Taken: return TBlockStep::Write;
      case TDefinitions::TTake::Fault: break;
    }
  } else if (type == btData) {
    if (!definitions.RowsHaveChannels()) {
      ++FStats.BlocksBeforeChannels;
      return TBlockStep::Skip;
    }
    if (!bCompared) CompareWithScan(definitions);
    bCompared = true;
    if (definitions.RowsFit(input)) return TBlockStep::Write;
  } else if (type == btStartTime) {
    // One rule for every pass: the block holds a Double, as the scan reads
    // it; a shorter one is a damaged block (the read error), not copied.
    input.ReadDouble();
    input.RestartBlock();
    return TBlockStep::Write;
  } else {
    return TBlockStep::Write;
  }
  EndRowsAt(input, definitions.Fault());
  FResult = FMode == TSplitMode::smRead ? rcScanDone : rcSplitDone;  // read to where the rows end
  return TBlockStep::EndRows;
}

void TPass::CompareWithScan(const TDefinitions& definitions) const {
  if (FMode != TSplitMode::smSplit) return;
  const bool bSame =
      FJob.Scanned.bKnown ? definitions.Digest() == FJob.Scanned.definitions : definitions.Width() == FJob.Count();
  if (!bSame) {
    const std::string cause = OwnText(otInputRedefined);
    throw EInputChanged(FJob.sInpFile + ": " + cause, FJob.sInpFile, cause);
  }
}

}  // namespace qel
