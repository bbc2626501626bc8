// TScanPass: lists the channels of the input in the job record (one channel
// per module entry, sensor names, units, value counts and, unless asked
// not to, their statistics) with the start time and the time range of the
// rows. Writes nothing to disk. Private to the engine.
#pragma once

#include "engine/ChannelStats.h"
#include "engine/Pass.h"

namespace qel {

class TScanPass final : public TPass {
 public:
  TScanPass(TPassLink& link, TChannelList& job, TPassStats& stats, TPassOptions options);
  void Run() override;
  // The statistics of the rows read go into the job's channels on every end
  // of the scan, like the counts.
  void Finish() override;

 private:
  void CountDataRows(TDataFile& input, int64_t rowWidth);

  TPassOptions FOptions;
  TChannelStatsCollector FChannelStats;  // the values' statistics so far
};

}  // namespace qel
