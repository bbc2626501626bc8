// One worker run for the callers that only record answers (the console tool,
// the tests, the fuzz targets, a library): the pass runs on the calling
// thread, and its answers run there inside each synchronous post (no hop
// between threads). Runs on different job records share nothing and may go on
// at the same time on different threads.
//
// The window's scans and splits do not use it: they serve their answers from
// its event loop. Its preview plot does, for the detail reads it runs on a
// std::thread of its own, each on a job record of its own.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "engine/SplitterThread.h"

namespace qel {

// Every answer, status texts (Index 0) and the final one, in order, on the
// calling thread inside the worker's post; stats are the pass's figures at that
// moment. Nothing else runs the handler meanwhile.
using TAnswerHandler = std::function<void(uint32_t Index, const std::string& sText, const TPassStats& stats)>;
// Asked before the pass starts, then after every status answer: true asks the worker to stop (once). The
// pass looks at a stop only between blocks, right before a block's answer, so
// asking between answers would stop it no sooner.
using TStopQuery = std::function<bool()>;

struct TWorkerResult {
  uint32_t code = rcNoResult;  // the final answer's result code
  TPassStats stats;            // the figures at the final answer
};

// Precondition: no other worker uses job. The job record is read and filled
// as the pass does; read it after the return (or inside an answer).
TWorkerResult RunWorker(TSplitMode mode, TChannelList& job, const TAnswerHandler& onAnswer,
                        const TStopQuery& stopWanted = {}, TPassOptions options = {});

}  // namespace qel
