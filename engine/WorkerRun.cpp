#include "engine/WorkerRun.h"

#include <chrono>

#include "engine/AnswerDispatch.h"

namespace qel {

TWorkerResult RunWorker(TSplitMode mode, const TAnswerHandler& onAnswer, const TStopQuery& stopWanted,
                        TPassOptions options) {
  TWorkerResult result;
  TAnswerQueue queue;
  TSplitterThread* worker = nullptr;  // valid until its final answer has run
  bool bStopSent = false;
  auto askStop = [&] {
    if (worker != nullptr && !bStopSent && stopWanted && stopWanted()) {
      worker->Terminate();
      bStopSent = true;
    }
  };
  worker = TSplitterThread::Create(
      mode,
      [&](uint32_t index, const std::string& sText) {
        const TPassStats& stats = worker->Stats();
        if (onAnswer) onAnswer(index, sText, stats);
        if (index == 0) {
          askStop();
          return;
        }
        result.code = index;
        result.stats = stats;
        worker = nullptr;  // it frees itself after this answer
      },
      queue, options);
  askStop();
  while (worker != nullptr) {
    queue.Serve(std::chrono::milliseconds(100));
    askStop();
  }
  TSplitterThread::WaitForAll();
  return result;
}

}  // namespace qel
