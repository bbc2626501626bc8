#include "engine/SplitterThread.h"

#include <stdexcept>
#include <charconv>

#include "engine/AnswerDispatch.h"
#include "engine/ChannelList.h"
#include "engine/Definitions.h"
#include "engine/WorkerThreads.h"
#include "settings/LanguageText.h"
#include "settings/OwnText.h"
#include "storage/DataFile.h"
#include "storage/Errors.h"
#include "storage/RecordFormat.h"

namespace qel {

TSplitterThread::TSplitterThread(TSplitMode Mode, TChannelList& Job, TAnswerProc AnswerProc,
                                 TAnswerDispatcher& Dispatcher, TPassOptions Options)
    : FMode(Mode),
      FJob(Job),
      FOptions(Options),
      FAnswerProc(std::move(AnswerProc)),
      FDispatcher(Dispatcher),
      FCallAnswerProc([this] { CallAnswerProc(); }) {}

TSplitterThread* TSplitterThread::Create(TSplitMode Mode, TChannelList& Job, TAnswerProc AnswerProc,
                                         TAnswerDispatcher& Dispatcher, TPassOptions Options) {
  auto* worker = new TSplitterThread(Mode, Job, std::move(AnswerProc), Dispatcher, Options);
  try {
    workers::Start([worker] {
      worker->Execute();
      delete worker;  // frees itself after the final answer
    });
  } catch (...) {
    delete worker;
    throw;
  }
  return worker;
}

void TSplitterThread::WaitForAll() { workers::WaitForAll(); }
int TSplitterThread::Running() { return workers::Running(); }

// The frame around both passes: exactly one final answer on every path. An
// exception that left the pass is dropped after the final answer, so a damaged
// file never ends the process.
void TSplitterThread::Execute() {
  FResult = rcNoResult;
  try {
    if (FMode == TSplitMode::smRead) {
      ScanFile();
    } else {
      SplitFile();
    }
  } catch (...) {
    // The pass has reported it as rsError (or rsCancel) already.
  }
  // The statistics of the rows read, on every end of a scan, like the counts.
  if (FMode == TSplitMode::smRead && FOptions.bChannelStats) {
    try {
      FChannelStats.Publish(FJob);
    } catch (...) {  // no memory for the copies: the channels keep empty statistics
    }
  }
  PostAnswer(FResult, std::string());
}

// Worker's thread. sText must stay valid until the answer has run.
void TSplitterThread::PostAnswer(uint32_t Index, const std::string& sText) {
  FAnswerIndex = Index;
  FAnswerText = &sText;
  FDispatcher.RunAndWait(FCallAnswerProc);
}

// The front end's thread (or the worker's, with TInlineAnswerDispatcher).
void TSplitterThread::CallAnswerProc() const {
  if (FAnswerProc) FAnswerProc(FAnswerIndex, *FAnswerText);
}

// Ends a pass that could not start: one status text and the result code.
void TSplitterThread::EndWith(uint32_t resultCode, const std::string& sText) {
  PostAnswer(0, sText);
  FResult = resultCode;
}

// The same text as FormatText(rsBlockRead, number), built without allocating.
// The next block of a pass that writes (split, export), counted and
// answered. False at the end of the input (the pass is done: rcSplitDone and
// how the input ended are noted) and on a stop.
bool TSplitterThread::NextOutputBlock(TDataFile& input) {
  if (!input.ReadBlock()) {
    FStats.InputEnd = input.InputEnd();
    FResult = rcSplitDone;
    return false;
  }
  if (Terminated()) return false;
  ReportBlockRead(input);
  return true;
}

void TSplitterThread::ReportBlockRead(const TDataFile& input) {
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

void TSplitterThread::EndOfPassReport(uint32_t successCode, uint32_t successText) {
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

// Opens the input and checks its header block, the same way for both passes.
// Null after the answers of a failure: rsCannotOpenInput with rcInputFailed
// when it cannot be opened (or its signature runs past the header block),
// nothing with rcNoResult when it is not a record file.
//
// The cause in FStats: the system's text when the file cannot be opened,
// "not a record file (reason)" otherwise, with the input's end when the
// header block could not be read.
std::unique_ptr<TDataFile> TSplitterThread::OpenInput() {
  const TChannelList& list = FJob;
  std::unique_ptr<TDataFile> input;
  auto notARecordFile = [&] {
    const THeaderFault fault = input->HeaderFault();
    const TOwnText reason = fault == THeaderFault::WrongSignature  ? otWrongSignature
                            : fault == THeaderFault::DamagedHeader ? otDamagedHeader
                                                                   : otNoHeaderBlock;
    NoteError(list.sInpFile, FormatOwnText(otNotARecordFile, {OwnText(reason)}));
    FStats.InputEnd = input->InputEnd();
  };
  try {
    const TReadMode read = list.Storage.read.value_or(FMode == TSplitMode::smRead ? TReadMode::Serial : DefaultReadMode());
    input = TDataFile::CreateLoad(list.sInpFile, list.Storage.inflate, read);
    if (!input->IsLoadOk()) {
      notARecordFile();
      return nullptr;
    }
  } catch (const std::exception& e) {
    if (input) {
      notARecordFile();  // the header block's signature runs past its end
    } else if (const auto* special = dynamic_cast<const ENotRegularFile*>(&e)) {
      NoteError(list.sInpFile, NotRegularFileText(special->FileType()));
    } else {
      const auto* error = dynamic_cast<const EQelError*>(&e);
      NoteError(list.sInpFile, error ? error->Cause() : std::string(e.what()));
    }
    EndWith(rcInputFailed, FormatText(rsCannotOpenInput, list.sInpFile));
    return nullptr;
  }
  // A split of the channels a scan listed reads the file the scan read, not
  // another one renamed over its name in between.
  if (FMode == TSplitMode::smSplit && list.Scanned.bKnown && input->FileId() != list.Scanned.file) {
    NoteError(list.sInpFile, OwnText(otInputReplaced));
    EndWith(rcNoResult, LoadText(rsError));
    return nullptr;
  }
  FStats.InputSize = input->FileSize();
  return input;
}

void TSplitterThread::NoteError(const std::string& sFile, const std::string& sCause) {
  FStats.sErrorFile = sFile;
  FStats.sError = sCause;
}

// Keeps the cause of the exception in flight (call inside a catch): a value
// that runs past its block names the input's block; an error about a file
// names that file; another storage error (a block the format cannot hold)
// names the output being written, or the input in a scan.
void TSplitterThread::NoteFailure(const TDataFile* input, const std::string& sOutFile) {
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

void TSplitterThread::EndRowsAt(const TDataFile& input, const std::string& sWhy) {
  FStats.InputEnd = TInputEnd{};
  FStats.InputEnd.kind = TInputEndKind::Definitions;
  FStats.InputEnd.compressedOffset = input.CompressedPos();
  FStats.InputEnd.fileSize = input.FileSize();
  FStats.InputEnd.sCause = sWhy;
}

void TSplitterThread::NoteImplausibleTime(const TDataFile& input) {
  ++FStats.ImplausibleBlocks;
  // From the time just read to the block's end.
  FStats.ImplausibleBytes += static_cast<int64_t>(input.BlockSize()) - static_cast<int64_t>(input.BlockPos()) +
                             static_cast<int64_t>(sizeof(double));
}

TSplitterThread::TBlockStep TSplitterThread::CheckDefinitions(TDataFile& input, TDefinitions& definitions,
                                                               bool& bCompared) {
  const uint16_t type = input.BlockType();
  if (TDefinitions::IsPerChannel(type)) {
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
    if (definitions.RowsFit()) return TBlockStep::Write;
  } else {
    return TBlockStep::Write;
  }
  EndRowsAt(input, definitions.Fault());
  FResult = FMode == TSplitMode::smRead ? rcScanDone : rcSplitDone;  // read to where the rows end
  return TBlockStep::EndRows;
}

void TSplitterThread::CompareWithScan(const TDefinitions& definitions) const {
  if (FMode != TSplitMode::smSplit) return;
  const TChannelList& list = FJob;
  const bool bSame = list.Scanned.bKnown ? definitions.Digest() == list.Scanned.definitions
                                         : definitions.Width() == list.Count();
  if (!bSame) {
    const std::string cause = OwnText(otInputRedefined);
    throw EInputChanged(list.sInpFile + ": " + cause, list.sInpFile, cause);
  }
}

// After a failure that removed the output being written: the cause goes on to
// say that its name was not written (a device written directly excepted) and,
// for a series, how many files before it are complete.
void TSplitterThread::NoteNotWritten(const std::string& sOutFile, bool bSeries) {
  if (WrittenDirectly(sOutFile, FStats.OutFiles.empty() ? TNameOrigin::Given : TNameOrigin::Derived)) return;
  std::string note = FormatOwnText(otNotWritten, {sOutFile});
  if (bSeries && !FStats.OutFiles.empty()) {
    note += "; " + FormatOwnText(otFinishedBefore, {std::to_string(FStats.OutFiles.size())});
  }
  FStats.sError += FStats.sError.empty() ? note : "; " + note;
}

bool TSplitterThread::IsChannelActive(int Index) const {
  const TChannelList& list = FJob;
  return Index >= 0 && Index < list.Count() && list.GetItem(Index).bActive;
}

}  // namespace qel
