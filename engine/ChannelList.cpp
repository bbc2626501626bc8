#include "engine/ChannelList.h"

#include <stdexcept>

namespace qel {

TChannel& TChannelList::GetItem(int Index) {
  if (Index < 0 || Index >= Count())
    throw std::out_of_range("List index out of bounds (" + std::to_string(Index) + ")");
  return *FItems[static_cast<size_t>(Index)];
}

const TChannel& TChannelList::GetItem(int Index) const { return const_cast<TChannelList*>(this)->GetItem(Index); }

TChannel& TChannelList::Add() {
  if (Count() >= kMaxChannels) throw std::length_error("More than " + std::to_string(kMaxChannels) + " channels");
  FItems.push_back(std::make_unique<TChannel>());
  return *FItems.back();
}

void TChannelList::Clear() { FItems.clear(); }

}  // namespace qel
