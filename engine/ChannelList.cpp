/*
 * Guards the channel list's limits, throwing on a bad index or on growth past the maximum, and
 * builds a fresh job record from a scanned one for another pass.
 */
#include "engine/ChannelList.h"

#include <stdexcept>

namespace qel {

TChannel& TChannelList::GetItem(int Index) {
  if (Index < 0 || Index >= Count())
    throw std::out_of_range("List index out of bounds (" + std::to_string(Index) + ")");
  return *FItems[static_cast<size_t>(Index)];
}

// The non-const overload only reads the list, so both share one bounds check.
const TChannel& TChannelList::GetItem(int Index) const { return const_cast<TChannelList*>(this)->GetItem(Index); }

TChannel& TChannelList::Add() {
  if (Count() >= kMaxChannels) throw std::length_error("More than " + std::to_string(kMaxChannels) + " channels");
  // Each channel has its own heap object, so references returned earlier stay valid when the
  // vector grows.
  FItems.push_back(std::make_unique<TChannel>());
  return *FItems.back();
}

void TChannelList::Clear() { FItems.clear(); }

TChannelList CopyScanned(const TChannelList& scanned) {
  TChannelList job;
  job.StartTime = scanned.StartTime;
  job.FirstTime = scanned.FirstTime;
  job.LastTime = scanned.LastTime;
  job.FileOrderFirstTime = scanned.FileOrderFirstTime;
  job.sInpFile = scanned.sInpFile;
  job.Storage = scanned.Storage;
  job.Scanned = scanned.Scanned;
  for (int i = 0; i < scanned.Count(); ++i) {
    const TChannel& from = scanned.GetItem(i);
    TChannel& c = job.Add();
    c.sModul = from.sModul;
    c.sName = from.sName;
    c.sUnit = from.sUnit;
    c.Amount = from.Amount;
  }
  return job;
}

}  // namespace qel
