// The preview plot's detail read: when the plot is zoomed in past the scan's
// buckets, the rows of the time window shown are read again from the
// recording for the channels shown, and reduced on the way to per-column
// ranges (PlotColumns.h) finer than the buckets.
//
// It is a rows pass (TOutputFormat::Rows, engine/ChannelList.h) run by
// RunWorker on a std::thread of its own, on a job record of its own made
// from the scan's (CopyScanned, engine/ChannelList.h): the window's job record is never touched, so
// a split may run meanwhile. Another read, the end of the plot's recording
// or the plot's end stop it; the stop is looked at after every block, and
// the destructor waits for the thread.
//
// Thread affinity: made and destroyed on one thread (the GUI's); the done
// handler runs on the reading thread.
#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

#include "app/window/PlotColumns.h"
#include "engine/ChannelList.h"

namespace qel {

// A finished detail read: per channel read, the columns over the window.
struct TDetail {
  TTimeWindow window;
  TEnvelopeGrid grid;                             // the columns as buckets (TColumnCollector::Grid)
  std::vector<int> channels;                      // the channels' indices in the job record, ascending
  std::vector<std::vector<TValueRange>> columns;  // per entry of channels
  // The columns of a channel; nullptr when it was not read.
  const std::vector<TValueRange>* Of(int channel) const;
};

class TDetailRead {
 public:
  // Called on the reading thread after a complete read; never after a stop
  // or a failure (the plot keeps what it had).
  using TDone = std::function<void(std::shared_ptr<TDetail>)>;

  // Starts reading at once. job: made by CopyScanned (taken over; its ticks,
  // range, format and receiver are set here); channels: indices in it,
  // ascending, at least one; columns: at least 1. Throws std::system_error
  // when no thread can be started.
  TDetailRead(TChannelList job, std::vector<int> channels, const TTimeWindow& window, int columns, TDone done);
  // Asks the pass to stop and waits for the thread.
  ~TDetailRead();
  TDetailRead(const TDetailRead&) = delete;
  TDetailRead& operator=(const TDetailRead&) = delete;

  const TTimeWindow& Window() const { return FWindow; }
  const std::vector<int>& Channels() const { return FChannels; }
  int Columns() const { return FColumns; }

 private:
  void Run() noexcept;

  TChannelList FJob;  // the reading thread's alone while it runs
  const std::vector<int> FChannels;
  const TTimeWindow FWindow;
  const int FColumns;
  const TDone FDone;
  std::atomic<bool> FStop{false};
  std::thread FThread;  // last: started once everything above is set
};

}  // namespace qel
