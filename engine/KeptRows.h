// The rows of a data block that a split keeps, shared by the split pass and
// the export. Private to the engine's passes.
#pragma once

#include <vector>

#include "engine/ChannelList.h"
#include "engine/SplitterThread.h"
#include "notation/TimeText.h"
#include "storage/ByteOrder.h"
#include "storage/DataFile.h"
#include "storage/RecordFormat.h"
#include "util/Values.h"

namespace qel {

// Calls onRow(t, selected) for every row of the data block at input that
// carries a value in a selected channel and lies in the job's time range; t
// is the row time (days since 2000-01-01), selected the selected channels in
// file order with the row's values in TChannel::value. The first implausible
// time ends the block; a short row raises the read error.
template <typename TOnRow>
void TSplitterThread::ForEachKeptRow(TDataFile& input, TOnRow&& onRow) {
  TChannelList& list = FJob;
  const TTimeRange& range = list.Range;
  // The channels are listed at the first row, so that a block without rows
  // costs nothing per channel; the lists keep their room from block to block.
  std::vector<TChannel*>& channels = FRowChannels;
  std::vector<TChannel*>& selected = FRowSelected;
  bool bListed = false;
  while (input.BlockPos() + 1 < input.BlockSize()) {
    const double t = input.ReadDouble();
    if (!IsPlausibleTime(t)) {  // the rest of this block is dropped
      NoteImplausibleTime(input);
      break;
    }
    if (!bListed) {
      const int count = list.Count();
      channels.clear();
      selected.clear();
      for (int i = 0; i < count; ++i) {
        channels.push_back(&list.GetItem(i));
        if (IsChannelActive(i)) selected.push_back(channels.back());
      }
      bListed = true;
    }
    const uint8_t* row = input.TakeBytes(channels.size() * sizeof(float));  // a short row raises the read error
    ++FStats.RowsRead;
    if (range.Active()) {
      const int64_t ms = RowTimeMs(t);
      if (!FFirstRowMs) FFirstRowMs = ms;
      const auto limit = [&](const TTimeBound& bound) { return bound.bRelative ? *FFirstRowMs + bound.ms : bound.ms; };
      if ((range.from && ms < limit(*range.from)) || (range.to && ms >= limit(*range.to))) continue;
    }
    ++FStats.RowsInRange;
    for (TChannel* channel : channels) {
      channel->value = LoadLittle<float>(row);
      row += sizeof(float);
    }
    bool bHasValue = false;
    for (const TChannel* channel : selected) bHasValue = bHasValue || IsValidValue(channel->value);
    if (!bHasValue) continue;
    onRow(t, selected);
  }
}

}  // namespace qel
