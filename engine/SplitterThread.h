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

#include "storage/MemoryStream.h"

namespace qel {

class TAnswerDispatcher;
class TDataFile;

enum class TSplitMode : uint8_t { smRead = 0, smSplit = 1, smAutoSplit = 2 };

// Result codes: FResult and the Index of the final answer.
enum TResultCode : uint32_t {
  rcScanDone = 1,
  rcStopped = 2,
  rcSplitDone = 3,
  rcNoResult = 1000,     // not a record file (no text), or an error (65168)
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

class TSplitterThread {
 public:
  // Starts a worker at once. The returned pointer is valid until the final
  // answer has run; the dispatcher must outlive the worker.
  static TSplitterThread* Create(TSplitMode Mode, TAnswerProc AnswerProc, TAnswerDispatcher& Dispatcher);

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
  TSplitterThread(TSplitMode Mode, TAnswerProc AnswerProc, TAnswerDispatcher& Dispatcher);
  ~TSplitterThread();

  void Execute();
  void PostAnswer(uint32_t Index, const std::string& sText);
  void CallAnswerProc();
  void ScanFile();
  void SplitFile();
  void EndOfPassReport(uint32_t successCode, uint32_t successText);
  bool IsChannelActive(int Index) const;
  bool OpenNextOutFile();
  bool IsSameFileAsInput(const std::string& sFile) const;
  void StoreAndWrite();
  void WriteCreatorBlocks();
  void CopyChannelEntries(TDataFile& input);
  bool SplitDataBlock(TDataFile& input);
  void CountDataRows(TDataFile& input, int64_t rowWidth);

  TSplitMode FMode;
  TAnswerProc FAnswerProc;
  TAnswerDispatcher& FDispatcher;
  int32_t FAnswerIndex = 0;
  std::string FAnswerText;
  uint32_t FResult = rcNoResult;
  TMemoryStream FFileHeader;  // split: every non-data block written so far
  std::atomic<bool> FTerminated{false};
  TPassStats FStats;

  // Split pass state.
  std::unique_ptr<TDataFile> FOutFile;  // the output file being written
  int32_t FContinuation = 0;  // 0 for the first output, then 1, 2, ...
  int64_t FRowsInFile = 0;
};

}  // namespace qel
