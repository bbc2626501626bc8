// One worker run for the callers that only record answers (the console tool,
// the tests, the fuzz targets): create the worker on the job record, run its
// answers on its own thread inside each synchronous post (no hop between
// threads), wait for its thread to end.
//
// The window does not use it: it serves answers from its event loop.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "engine/SplitterThread.h"

namespace qel {

// Every answer, status texts (Index 0) and the final one, in order, on the
// worker's thread inside its post; stats are the pass's figures at that
// moment. Nothing else runs the handler meanwhile.
using TAnswerHandler = std::function<void(uint32_t Index, const std::string& sText, const TPassStats& stats)>;
// Asked on the calling thread before the worker starts, then on the worker's
// thread after every status answer: true asks the worker to stop (once). The
// pass looks at a stop only between blocks, right before a block's answer, so
// asking between answers would stop it no sooner.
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
