#include "engine/SplitterThread.h"

#include "engine/AnswerDispatch.h"
#include "engine/ChannelList.h"
#include "engine/WorkerThreads.h"
#include "settings/LanguageText.h"
#include "storage/DataFile.h"

namespace qel {

TSplitterThread::TSplitterThread(TSplitMode Mode, TAnswerProc AnswerProc, TAnswerDispatcher& Dispatcher,
                                 TPassOptions Options)
    : FMode(Mode), FOptions(Options), FAnswerProc(std::move(AnswerProc)), FDispatcher(Dispatcher) {}

TSplitterThread* TSplitterThread::Create(TSplitMode Mode, TAnswerProc AnswerProc, TAnswerDispatcher& Dispatcher,
                                         TPassOptions Options) {
  auto* worker = new TSplitterThread(Mode, std::move(AnswerProc), Dispatcher, Options);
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
      FChannelStats.Publish(JobRecord());
    } catch (...) {  // no memory for the copies: the channels keep empty statistics
    }
  }
  PostAnswer(FResult, std::string());
}

void TSplitterThread::PostAnswer(uint32_t Index, const std::string& sText) {
  FDispatcher.RunAndWait([&] {
    if (FAnswerProc) FAnswerProc(Index, sText);
  });
}

// Ends a pass that could not start: one status text and the result code.
void TSplitterThread::EndWith(uint32_t resultCode, const std::string& sText) {
  PostAnswer(0, sText);
  FResult = resultCode;
}

void TSplitterThread::ReportBlockRead(const TDataFile& input) {
  ++FStats.BlocksRead;
  FStats.InputConsumed = input.CompressedPos();
  PostAnswer(0, FormatText(rsBlockRead, std::to_string(FStats.BlocksRead)));
}

void TSplitterThread::EndOfPassReport(uint32_t successCode, uint32_t successText) {
  if (FResult == successCode) {
    PostAnswer(0, FormatText(successText, std::to_string(FStats.Values)));
  } else if (Terminated()) {
    PostAnswer(0, LoadText(rsCancel));
    FResult = rcStopped;
  } else {
    PostAnswer(0, LoadText(rsError));
  }
}

// Opens the input and checks its header block, the same way for both passes.
// Null after the answers of a failure: rsCannotOpenInput with rcInputFailed
// when it cannot be opened (or its signature runs past the header block),
// nothing with rcNoResult when it is not a record file.
std::unique_ptr<TDataFile> TSplitterThread::OpenInput() {
  const TChannelList& list = JobRecord();
  std::unique_ptr<TDataFile> input;
  try {
    input = TDataFile::CreateLoad(list.sInpFile, list.Storage.inflate);
    if (!input->IsLoadOk()) return nullptr;
  } catch (const std::exception&) {
    EndWith(rcInputFailed, FormatText(rsCannotOpenInput, list.sInpFile));
    return nullptr;
  }
  FStats.InputSize = input->FileSize();
  return input;
}

bool TSplitterThread::IsChannelActive(int Index) const {
  const TChannelList& list = JobRecord();
  return Index >= 0 && Index < list.Count() && list.GetItem(Index).bActive;
}

}  // namespace qel
