// One worker run served on the calling thread, the way the console tool, the
// tests and the fuzz targets run a pass: create the worker on the job record,
// serve its answers until the final one, wait for its thread.
//
// The window does not use it: it serves answers from its event loop.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "engine/SplitterThread.h"

namespace qel {

// Every answer, status texts (Index 0) and the final one, on the calling
// thread while the worker waits; stats are the pass's figures at that moment.
using TAnswerHandler = std::function<void(uint32_t Index, const std::string& sText, const TPassStats& stats)>;
// Asked before the first answer, after every status answer and about every
// 100 ms between answers: true asks the worker to stop (once).
using TStopQuery = std::function<bool()>;

struct TWorkerResult {
  uint32_t code = rcNoResult;  // the final answer's result code
  TPassStats stats;            // the figures at the final answer
};

// Precondition: the job record exists and no other worker uses it. The job
// record is read and filled as the pass does; read it after the return.
TWorkerResult RunWorker(TSplitMode mode, const TAnswerHandler& onAnswer, const TStopQuery& stopWanted = {},
                        TPassOptions options = {});

}  // namespace qel
