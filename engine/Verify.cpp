#include "engine/Verify.h"

#include <algorithm>
#include <atomic>
#include <mutex>
#include <thread>
#include <vector>

#include "engine/ChannelList.h"
#include "settings/OwnText.h"

namespace qel {
namespace {

// One file read back: "" when it holds what was written, else why not; the
// stop noted apart.
struct TReadBack {
  bool bStopped = false;
  std::string sCause;
};

TReadBack ReadBack(const TPassStats& written, size_t i, const TStorageOptions& storage, const TStopQuery& stopWanted) {
  TChannelList job;
  job.sInpFile = written.OutFiles[i];
  job.Storage = storage;
  job.OutFormat = TOutputFormat::Digest;
  // Every channel of the file: each row written holds a value.
  const TWorkerResult run = RunWorker(TSplitMode::smAutoSplit, job, {}, stopWanted);
  if (run.code == rcStopped) return {true, std::string()};
  const bool bRead = run.code == rcSplitDone && !EndedEarly(run.stats.InputEnd) && !run.stats.RowsDigest.empty();
  const bool bKnown = i < written.OutFileDigests.size() && i < written.OutFileRows.size();
  if (bRead && bKnown && run.stats.RowsWritten == written.OutFileRows[i] &&
      run.stats.RowsDigest == written.OutFileDigests[i] && run.stats.ImplausibleBlocks == 0) {
    return {};
  }
  if (!bRead) {
    std::string sWhy = run.stats.sError;
    if (sWhy.empty()) sWhy = InputEndKindName(run.stats.InputEnd.kind);
    return {false, FormatOwnText(otVerifyUnreadable, {sWhy})};
  }
  return {false, FormatOwnText(otVerifyDiffers, {std::to_string(run.stats.RowsWritten), run.stats.RowsDigest,
                                                 bKnown ? std::to_string(written.OutFileRows[i]) : "?",
                                                 bKnown ? written.OutFileDigests[i] : "?"})};
}

}  // namespace

// The files are read on up to two threads at once (each reads ahead on a
// thread of its own): the read back takes the cores the split's compression
// took. The first file that differs, in the series' order, is named.
TVerifyOutcome VerifyWritten(const TPassStats& written, const TStorageOptions& storage, const TStopQuery& stopWanted) {
  const size_t files = written.OutFiles.size();
  std::vector<TReadBack> results(files);
  std::atomic<size_t> next{0};
  std::atomic<bool> bDiffers{false};
  std::mutex stopLock;  // the caller's query is asked by one thread at a time
  const TStopQuery stop = [&]() {
    if (!stopWanted) return false;
    const std::lock_guard<std::mutex> hold(stopLock);
    return stopWanted();
  };
  const auto work = [&] {
    for (size_t i = next++; i < files && !bDiffers; i = next++) {
      results[i] = ReadBack(written, i, storage, stop);
      if (results[i].bStopped || !results[i].sCause.empty()) bDiffers = true;
    }
  };
  const size_t threads = std::min<size_t>({2, files, std::max(1u, std::thread::hardware_concurrency())});
  std::vector<std::thread> helpers;
  for (size_t t = 1; t < threads; ++t) helpers.emplace_back(work);
  work();
  for (std::thread& helper : helpers) helper.join();

  TVerifyOutcome outcome;
  for (size_t i = 0; i < files; ++i) {
    if (results[i].bStopped) {
      outcome.bStopped = true;
      return outcome;
    }
    if (!results[i].sCause.empty()) {
      outcome.bOk = false;
      outcome.sFile = written.OutFiles[i];
      outcome.sCause = results[i].sCause;
      return outcome;
    }
    ++outcome.files;
  }
  return outcome;
}

}  // namespace qel
