// TSplitterThread: one worker per operation on a record file.
//
// The worker runs one pass (scan, or split) on the job record and reports
// through a single answer procedure: every status text arrives with Index 0;
// exactly one final answer carries the result code (never 0) and an empty
// text. Answers are synchronous: the worker waits until the front end's thread
// has run each one, so they arrive in order, and inside the final answer the
// front end may read the job record. After its final answer the worker frees
// itself; the front end must drop its reference inside that answer.
//
// Ending while a worker runs: Terminate, stop serving answers (the
// dispatcher's close), TSplitterThread::WaitForAll, then FreeJobRecord.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>


namespace qel {

class TAnswerDispatcher;
class TDataFile;
struct TChannel;

enum class TSplitMode : uint8_t { smRead = 0, smSplit = 1, smAutoSplit = 2 };

// Result codes: FResult and the Index of the final answer.
enum TResultCode : uint32_t {
  rcScanDone = 1,
  rcStopped = 2,
  rcSplitDone = 3,
  rcNoResult = 1000,     // not a record file (no text), or an error (rsError)
  rcSameFile = 1001,     // input and output are the same file
  rcInputFailed = 1002,  // the input cannot be opened
  rcOutputFailed = 1003, // an output file cannot be created
};

// Runs on the front end's thread. Index 0: sText is a status text (UTF-8).
using TAnswerProc = std::function<void(uint32_t Index, const std::string& sText)>;

// Figures of the pass; valid to read inside any answer (the worker waits).
struct TPassStats {
  int64_t BlocksRead = 0;
  int64_t Values = 0;  // counted (scan) or written (split)
  uint64_t InputConsumed = 0;  // compressed bytes read so far
  uint64_t InputSize = 0;      // size of the input file
  bool bRowSeen = false;       // scan: a plausible row time was met
  bool bStartTimeSeen = false; // scan: a start time block was met
  std::vector<std::string> OutFiles;  // split: every output file created, in order
};

// How a pass runs beyond its mode.
struct TPassOptions {
  // Scan: end at the first data block as a completed scan (result rcScanDone),
  // with the channels, names, units and start time read, no values counted
  // and no closing total. The definitions come before the data, so the
  // channel list is complete by then.
  bool bDefinitionsOnly = false;
};

class TOutputSeries;

class TSplitterThread {
 public:
  // Starts a worker at once. The returned pointer is valid until the final
  // answer has run; the dispatcher must outlive the worker. Throws
  // std::system_error when no thread can be started.
  static TSplitterThread* Create(TSplitMode Mode, TAnswerProc AnswerProc, TAnswerDispatcher& Dispatcher,
                                 TPassOptions Options = {});

  // Any thread: asks the pass to stop after the block in progress.
  void Terminate() { FTerminated.store(true, std::memory_order_relaxed); }
  bool Terminated() const { return FTerminated.load(std::memory_order_relaxed); }
  const TPassStats& Stats() const { return FStats; }

  // Waits until every worker of the process has finished and its thread has
  // ended. Front end's thread; answers must be served or the dispatcher closed.
  static void WaitForAll();
  // Number of workers whose thread has not ended yet.
  static int Running();

 private:
  TSplitterThread(TSplitMode Mode, TAnswerProc AnswerProc, TAnswerDispatcher& Dispatcher, TPassOptions Options);

  void Execute();
  void PostAnswer(uint32_t Index, const std::string& sText);
  void CallAnswerProc() const;
  void EndWith(uint32_t resultCode, const std::string& sText);
  void ReportBlockRead(const TDataFile& input);
  void EndOfPassReport(uint32_t successCode, uint32_t successText);
  std::unique_ptr<TDataFile> OpenInput();
  bool IsChannelActive(int Index) const;

  // Scan pass.
  void ScanFile();
  void CountDataRows(TDataFile& input, int64_t rowWidth);
  // Split pass.
  void SplitFile();
  bool SplitBlock(TDataFile& input, TOutputSeries& output, bool& bCreatorWritten);
  void WriteCreatorBlocks(TOutputSeries& output);
  void CopyChannelEntries(TDataFile& input, TOutputSeries& output);
  bool SplitDataBlock(TDataFile& input, TOutputSeries& output);

  TSplitMode FMode;
  TPassOptions FOptions;
  TAnswerProc FAnswerProc;
  TAnswerDispatcher& FDispatcher;
  uint32_t FResult = rcNoResult;
  std::atomic<bool> FTerminated{false};
  TPassStats FStats;

  // The answer being delivered: set on the worker's thread before the post,
  // read by CallAnswerProc inside it (the worker waits meanwhile).
  uint32_t FAnswerIndex = 0;
  const std::string* FAnswerText = nullptr;
  // Built once, so that a post allocates nothing.
  std::function<void()> FCallAnswerProc;
  // The block text of the language in force, split at its "%s" when the pass
  // sends its first block text, and the buffer each block text is built in:
  // a block costs no allocation and no table look-up.
  bool FBlockTextSplit = false;
  bool FBlockTextHasNumber = false;  // the text has a "%s"
  std::string FBlockTextHead, FBlockTextTail, FBlockText;
  // Split pass: a data block's channels and the selected ones, refilled for
  // every data block in place.
  std::vector<TChannel*> FRowChannels, FRowSelected;
};

}  // namespace qel
