/*
 * Runs one pass over a job record and delivers its answers through the dispatcher. Run has
 * MakePass choose the pass, runs and finishes it, destroys it, then posts the result code. Status
 * texts and that final code both go through PostAnswer, which parks them in fields for
 * CallAnswerProc to read. Create hands the worker over to the thread that runs it.
 */
#include "engine/SplitterThread.h"

#include "engine/AnswerDispatch.h"
#include "engine/ChannelList.h"
#include "engine/ExportPass.h"
#include "engine/MergePass.h"
#include "engine/RowsPass.h"
#include "engine/ScanPass.h"
#include "engine/SplitPass.h"
#include "engine/WorkerThreads.h"

namespace qel {

TSplitterThread::TSplitterThread(TSplitMode Mode, TChannelList& Job, TAnswerProc AnswerProc,
                                 TAnswerDispatcher& Dispatcher, TPassOptions Options)
    : FMode(Mode),
      FJob(Job),
      FOptions(Options),
      FAnswerProc(std::move(AnswerProc)),
      FDispatcher(Dispatcher),
      FCallAnswerProc([this] { CallAnswerProc(); }) {}

TSplitterThread::~TSplitterThread() = default;

TSplitterThread* TSplitterThread::Create(TSplitMode Mode, TChannelList& Job, TAnswerProc AnswerProc,
                                         TAnswerDispatcher& Dispatcher, TPassOptions Options) {
  auto* worker = new TSplitterThread(Mode, Job, std::move(AnswerProc), Dispatcher, Options);
  try {
    workers::Start([worker] {
      worker->Run();
      delete worker;  // frees itself after the final answer
    });
  } catch (...) {
    // When no thread starts, the body that would free the worker never runs, so it is freed here.
    delete worker;
    throw;
  }
  return worker;
}

void TSplitterThread::WaitForAll() { workers::WaitForAll(); }
int TSplitterThread::Running() { return workers::Running(); }

std::unique_ptr<TPass> TSplitterThread::MakePass() {
  // The mode is tested before the output format: smMerge with Csv still merges, while smAutoSplit
  // with Digest gets TRowsPass.
  if (FMode == TSplitMode::smRead) return std::make_unique<TScanPass>(*this, FJob, FStats, FOptions);
  if (FMode == TSplitMode::smMerge) return std::make_unique<TMergePass>(*this, FJob, FStats);
  if (FJob.OutFormat == TOutputFormat::Csv) return std::make_unique<TExportPass>(*this, FJob, FMode, FStats);
  if (FJob.OutFormat == TOutputFormat::Rows || FJob.OutFormat == TOutputFormat::Digest)
    return std::make_unique<TRowsPass>(*this, FJob, FMode, FStats);
  return std::make_unique<TSplitPass>(*this, FJob, FMode, FStats);
}

void TSplitterThread::Run() {
  // Stays 1000 if MakePass throws, so the final answer is never 0, the index of a status text.
  uint32_t result = rcNoResult;
  try {
    std::unique_ptr<TPass> pass = MakePass();
    try {
      pass->Run();
    } catch (...) {
      // The pass has reported it as rsError (or rsCancel) already.
    }
    // Reached after a throwing Run too, so the result is read only once Finish has run.
    pass->Finish();
    result = pass->Result();
  } catch (...) {  // no memory for the pass: it never started
  }
  // The pass and its files are gone before the final answer.
  PostAnswer(result, std::string());
}

void TSplitterThread::PostAnswer(uint32_t Index, const std::string& sText) {
  FAnswerIndex = Index;
  // Only the address is kept, which suffices because RunAndWait returns after the answer has run.
  FAnswerText = &sText;
  FDispatcher.RunAndWait(FCallAnswerProc);
}

// The front end's thread (or the worker's, with TInlineAnswerDispatcher).
void TSplitterThread::CallAnswerProc() const {
  if (FAnswerProc) FAnswerProc(FAnswerIndex, *FAnswerText);
}

}  // namespace qel
