#include "app/window/PreviewDetail.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "engine/WorkerRun.h"

namespace qel {
namespace {

// Hands the pass's rows to the collector, on the reading thread.
class TCollectingReceiver final : public TRowReceiver {
 public:
  explicit TCollectingReceiver(TColumnCollector& collector) : FCollector(collector) {}
  void TakeRows(std::span<const int64_t> timesMs, std::span<const float> values) override {
    FCollector.Add(timesMs, values);
  }

 private:
  TColumnCollector& FCollector;
};

}  // namespace

const std::vector<TValueRange>* TDetail::Of(int channel) const {
  const auto at = std::lower_bound(channels.begin(), channels.end(), channel);
  if (at == channels.end() || *at != channel) return nullptr;
  return &columns[static_cast<size_t>(at - channels.begin())];
}

TDetailRead::TDetailRead(TChannelList job, std::vector<int> channels, const TTimeWindow& window, int columns,
                         TDone done)
    : FJob(std::move(job)),
      FChannels(std::move(channels)),
      FWindow(window),
      FColumns(std::max(columns, 1)),
      FDone(std::move(done)),
      FThread([this] { Run(); }) {}

TDetailRead::~TDetailRead() {
  FStop.store(true, std::memory_order_relaxed);
  if (FThread.joinable()) FThread.join();
}

void TDetailRead::Run() noexcept {
  try {
    for (int i : FChannels) FJob.GetItem(i).bActive = true;
    // Rows from the window's first millisecond up to and with its last: the
    // collector leaves out those past its end.
    FJob.Range.from = TTimeBound{false, static_cast<int64_t>(std::floor(FWindow.from * 1000.0))};
    FJob.Range.to = TTimeBound{false, static_cast<int64_t>(std::ceil(FWindow.to * 1000.0)) + 1};
    FJob.OutFormat = TOutputFormat::Rows;
    TColumnCollector collector(FWindow, FColumns, static_cast<int>(FChannels.size()));
    TCollectingReceiver receiver(collector);
    FJob.Rows = &receiver;
    const TWorkerResult run =
        RunWorker(TSplitMode::smSplit, FJob, {}, [this] { return FStop.load(std::memory_order_relaxed); });
    FJob.Rows = nullptr;
    if (run.code != rcSplitDone || FStop.load(std::memory_order_relaxed)) return;
    auto detail = std::make_shared<TDetail>();
    detail->window = FWindow;
    detail->grid = collector.Grid();
    detail->channels = FChannels;
    detail->columns = collector.Take();
    FDone(std::move(detail));
  } catch (...) {
    // A failure (memory) keeps the plot as it was: nothing is handed over.
  }
}

}  // namespace qel
