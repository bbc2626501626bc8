// TScanPass: lists the channels of the input in the job record (one channel
// per module entry, sensor names, units, value counts and, unless asked
// not to, their statistics) with the start time and the time range of the
// rows. Writes nothing to disk. Private to the engine.
#pragma once

#include <cstddef>
#include <utility>
#include <vector>

#include "engine/ChannelStats.h"
#include "engine/Pass.h"
#include "engine/RowsDigest.h"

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
  bool NoteDigestRow(const TDataFile& input, size_t at, size_t cellBytes);

  TPassOptions FOptions;
  TChannelStatsCollector FChannelStats;  // the values' statistics so far
  // The rows' digest (TPassOptions::bRowsDigest): a data block's rows with a
  // value, in runs of neighbouring rows, taken once the block was read whole
  // (a block cut short by a damaged row gives none, as a split writes none).
  TRowsDigest FRowsDigest;
  std::vector<std::pair<size_t, size_t>> FRuns;  // offset and bytes in the block
  bool FDigestOk = true;
  int64_t FDigestRows = 0;
};

}  // namespace qel
