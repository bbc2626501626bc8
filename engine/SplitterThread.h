// TSplitterThread: one worker per operation on a record file: the thread, the
// answers and the stop. The pass itself (engine/ScanPass.h, SplitPass.h,
// ExportPass.h) is an object the worker makes for the run.
//
// The worker runs one pass (scan, split or export) on its caller's job record
// and reports through a single answer procedure: every status text arrives
// with Index 0; exactly one final answer carries the result code (never 0)
// and an empty text. Answers are synchronous: the worker waits until the
// front end's thread has run each one, so they arrive in order, and inside
// the final answer the front end may read the job record. A worker started
// by Create frees itself after its final answer; the front end must drop its
// reference inside that answer.
//
// Ending while a worker runs: Terminate, stop serving answers (the
// dispatcher's close), TSplitterThread::WaitForAll, then free the job record.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "storage/InputEnd.h"

namespace qel {

class TAnswerDispatcher;
class TChannelList;

// smMerge: one record file (a series) from several (TChannelList::Merge), this
// program's own; the family's three come first.
enum class TSplitMode : uint8_t { smRead = 0, smSplit = 1, smAutoSplit = 2, smMerge = 3 };

// Result codes: the Index of the final answer.
enum TResultCode : uint32_t {
  rcScanDone = 1,
  rcStopped = 2,
  rcSplitDone = 3,
  rcNoResult = 1000,      // not a record file (no text), or an error (rsError)
  rcSameFile = 1001,      // input and output are the same file
  rcInputFailed = 1002,   // the input cannot be opened
  rcOutputFailed = 1003,  // an output file cannot be created
};

// The least row limit a split takes: a smaller one is raised to it.
inline constexpr int32_t kMinRowLimit = 100000;
// The row limit of a split that names none (the unattended window, the
// console tool without --limit).
inline constexpr int32_t kDefaultRowLimit = 200000;

// Runs on the front end's thread. Index 0: sText is a status text (UTF-8).
using TAnswerProc = std::function<void(uint32_t Index, const std::string& sText)>;

// Figures of the pass; valid to read inside any answer (the worker waits).
enum class TOutputAtFailure { None, Kept, Removed, Unfinished };

struct TPassStats {
  int64_t BlocksRead = 0;
  int64_t Values = 0;                 // counted (scan) or written (split)
  int64_t RowsWritten = 0;            // split: data rows written, over every output file
  uint64_t InputConsumed = 0;         // compressed bytes read so far
  uint64_t InputSize = 0;             // size of the input file
  bool bRowSeen = false;              // scan: a plausible row time was met
  bool bStartTimeSeen = false;        // scan: a start time block was met
  std::vector<std::string> OutFiles;  // every output file finished under its name, in order

  // Why the pass failed, beside its result code; both "" unless the result is
  // a failure (1000..1003). sError is the cause: the system's text for an
  // open, read, write or close failure, "not a record file (reason)", the
  // message of a write error, a damaged block; our own texts in the language
  // in force. sErrorFile is the file it concerns (input or an output file).
  std::string sErrorFile;
  std::string sError;
  // How the input ended, once the pass read to its end (kind None after a
  // stop, an error inside the loop, or when the input never opened); also set
  // when the header block could not be read. Blocks until then: BlocksRead.
  TInputEnd InputEnd;
  int64_t RowsRead = 0;     // data rows read from the input (those with a plausible time)
  int64_t RowsInRange = 0;  // split, export: rows read that lie in the time range (all with none)
  // Data blocks whose rows ended at an implausible row time, and the bytes
  // from that time to the end of those blocks, which were skipped.
  int64_t ImplausibleBlocks = 0;
  int64_t ImplausibleBytes = 0;
  // Per-channel and data blocks before the first module entry, skipped: they
  // belong to no channel.
  int64_t BlocksBeforeChannels = 0;
  // Split: continuation files of the output's series that lie beside the
  // files this run wrote but were not written by it (an earlier run's), by
  // number. They are named, never removed.
  std::vector<std::string> OtherSeriesFiles;
  // Split, export: what became of the file being written when the pass
  // failed inside its loop. Kept: the input failed (a damaged block); the
  // file was finished with the rows before and is in OutFiles. Removed: the
  // writing failed; the file is gone and its name keeps what it held.
  // Unfinished: the same for an output written directly (a device, a pipe),
  // which holds the bytes written until then.
  TOutputAtFailure OutputAtFailure = TOutputAtFailure::None;
  // Split: continuation files this run wrote whose names held a file before
  // it began (an earlier run's, of this series or of another one with the
  // same stem), now replaced, in order. Said, never silent.
  std::vector<std::string> ReplacedFiles;
  // Split: the output is no regular file (a device, a pipe, stdout), so it
  // took every row in one stream; the rows passed the limit, which did not
  // apply there (no file is made beside such an output).
  bool bLimitPassedInStream = false;
  // Split, export, a read of the rows: the rows' digest (engine/RowsDigest.h)
  // of every row written or handed on, set once all of them are in finished
  // files (after a fault of the input too: the rows before it are kept);
  // "" when the pass ended without that (its writing failed).
  std::string RowsDigest;
  int64_t DigestRows = 0;  // scan with bRowsDigest: the rows RowsDigest took
  // Split, export: per file of OutFiles, in the same order, the rows it holds
  // and their digest.
  std::vector<int64_t> OutFileRows;
  std::vector<std::string> OutFileDigests;
  // Merge: every input file read, in the order of the recordings (by their
  // first row) and of the files of each; the warnings said on the way (a gap
  // in a series, an input given twice; each text names its files); and whether the
  // merge was refused before writing as asked (rows of two inputs overlap,
  // channels differ), a mistake of the command rather than of a file.
  std::vector<std::string> InputFiles;
  std::vector<std::string> Warnings;
  bool bRefused = false;
};

// How a pass runs beyond its mode.
struct TPassOptions {
  // Scan: end at the first data block as a completed scan (result rcScanDone),
  // with the channels, names, units and start time read, no values counted
  // and no closing total. The definitions come before the data, so the
  // channel list is complete by then.
  bool bDefinitionsOnly = false;
  // Scan: collect each channel's filled count, range and envelope
  // (engine/ChannelStats.h) into the job record. Off only to measure the
  // scan without them.
  bool bChannelStats = true;
  // Scan: the rows' digest of every channel (engine/RowsDigest.h), as a
  // read of the rows with every channel ticked and no range gives it, in
  // TPassStats::RowsDigest and DigestRows; taken on the scan's own read of
  // the rows. Left "" where the rows are wider or narrower than the channels
  // listed (such a read keeps other cells: the caller reads the rows again).
  bool bRowsDigest = false;
};

class TPass;

// The worker's side of a pass: the answers and the stop.
class TPassLink {
 public:
  // Hands an answer to the front end and returns once it has run; sText need
  // only last until then.
  virtual void PostAnswer(uint32_t Index, const std::string& sText) = 0;
  // Whether a stop was asked.
  virtual bool Terminated() const = 0;

 protected:
  ~TPassLink() = default;
};

class TSplitterThread final : public TPassLink {
 public:
  // Starts a worker at once. The returned pointer is valid until the final
  // answer has run; the dispatcher must outlive the worker. Throws
  // std::system_error when no thread can be started.
  // Job is the caller's job record, used by the worker until its final
  // answer has run (the hand-over rule of engine/ChannelList.h).
  static TSplitterThread* Create(TSplitMode Mode, TChannelList& Job, TAnswerProc AnswerProc,
                                 TAnswerDispatcher& Dispatcher, TPassOptions Options = {});

  // A worker for the calling thread: Run() runs its pass there and returns
  // after the final answer (RunWorker). Create's workers run Run() on a
  // thread of their own.
  TSplitterThread(TSplitMode Mode, TChannelList& Job, TAnswerProc AnswerProc, TAnswerDispatcher& Dispatcher,
                  TPassOptions Options = {});
  ~TSplitterThread();
  TSplitterThread(const TSplitterThread&) = delete;
  TSplitterThread& operator=(const TSplitterThread&) = delete;
  // The pass of the mode (a scan; a split, or an export for a job whose
  // OutFormat is Csv), then exactly one final answer on every path. An
  // exception that left the pass is dropped after the final answer, so a
  // damaged file never ends the process.
  void Run();

  // Any thread: asks the pass to stop after the block in progress.
  void Terminate() { FTerminated.store(true, std::memory_order_relaxed); }
  bool Terminated() const override { return FTerminated.load(std::memory_order_relaxed); }
  const TPassStats& Stats() const { return FStats; }

  // Waits until every worker that Create started has finished and its thread
  // has ended. Front end's thread; answers must be served or the dispatcher
  // closed.
  static void WaitForAll();
  // Number of workers started by Create whose thread has not ended yet.
  static int Running();

 private:
  // Worker's thread. sText must stay valid until the answer has run.
  void PostAnswer(uint32_t Index, const std::string& sText) override;
  void CallAnswerProc() const;
  std::unique_ptr<TPass> MakePass();

  TSplitMode FMode;
  TChannelList& FJob;
  TPassOptions FOptions;
  TAnswerProc FAnswerProc;
  TAnswerDispatcher& FDispatcher;
  std::atomic<bool> FTerminated{false};
  TPassStats FStats;  // the pass's figures, which every answer hands on

  // The answer being delivered: set on the worker's thread before the post,
  // read by CallAnswerProc inside it (the worker waits meanwhile).
  uint32_t FAnswerIndex = 0;
  const std::string* FAnswerText = nullptr;
  // Built once, so that a post allocates nothing.
  std::function<void()> FCallAnswerProc;
};

}  // namespace qel
