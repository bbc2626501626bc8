#include "engine/WorkerRun.h"

#include <future>

#include "engine/AnswerDispatch.h"

namespace qel {

// The answers run on the worker's thread (TInlineAnswerDispatcher): the
// handler, the stop query and `result` are touched only there until the
// worker has ended, and WaitForAll's join orders them before the return.
TWorkerResult RunWorker(TSplitMode mode, const TAnswerHandler& onAnswer, const TStopQuery& stopWanted,
                        TPassOptions options) {
  TWorkerResult result;
  TInlineAnswerDispatcher dispatcher;
  // The worker's pointer reaches its own thread through the promise: its
  // first answer may come before Create has returned here.
  std::promise<TSplitterThread*> started;
  std::future<TSplitterThread*> startedFuture = started.get_future();
  TSplitterThread* worker = nullptr;  // worker's thread; valid until its final answer has run
  bool bStopSent = stopWanted && stopWanted();
  TSplitterThread* const created = TSplitterThread::Create(
      mode,
      [&](uint32_t index, const std::string& sText) {
        if (worker == nullptr) worker = startedFuture.get();
        const TPassStats& stats = worker->Stats();
        if (onAnswer) onAnswer(index, sText, stats);
        if (index == 0) {
          if (!bStopSent && stopWanted && stopWanted()) {
            worker->Terminate();
            bStopSent = true;
          }
          return;
        }
        result.code = index;
        result.stats = stats;
      },
      dispatcher, options);
  // A stop wanted before the start reaches the worker before its first
  // answer has run (that answer waits for the promise).
  if (bStopSent) created->Terminate();
  started.set_value(created);
  TSplitterThread::WaitForAll();
  return result;
}

}  // namespace qel
