/*
 * Runs a worker on the calling thread and returns its final code with a copy of its figures. The
 * answer procedure passes each answer to onAnswer first, then polls for a stop.
 */
#include "engine/WorkerRun.h"

#include "engine/AnswerDispatch.h"

namespace qel {

TWorkerResult RunWorker(TSplitMode mode, TChannelList& job, const TAnswerHandler& onAnswer,
                        const TStopQuery& stopWanted, TPassOptions options) {
  TWorkerResult result;
  TInlineAnswerDispatcher dispatcher;
  bool bStopSent = false;
  TSplitterThread* worker = nullptr;  // set before the first answer can run
  TSplitterThread run(
      mode, job,
      [&](uint32_t index, const std::string& sText) {
        // Read through the pointer because this lambda is built before run exists.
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
  worker = &run;
  // A stop asked this early still goes through Run, so the final answer still sets the result.
  if (stopWanted && stopWanted()) {
    run.Terminate();
    bStopSent = true;
  }
  run.Run();
  return result;
}

}  // namespace qel
