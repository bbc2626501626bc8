// The series of output files of one split: the first output as chosen, then
// continuation files "name_E001.qel", "name_E002.qel", ... once the rows of
// the current file pass the row limit. Every non-data block written is kept in
// the header store and repeated at the head of each continuation file, so that
// every output file is a complete record file by itself.
//
// Each file is written under a hidden name and takes its name only once it is
// finished (storage/OutputFile.h): a name holds either what it held before or
// a finished file of this series. A continuation name is made up here, so a
// link found there is replaced, never written through.
//
// Thread affinity: the worker's thread; owned by the split pass.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "storage/DataFile.h"
#include "storage/MemoryStream.h"
#include "storage/StorageOptions.h"

namespace qel {

// "run.qel" -> "run_E001.qel": the extension is always ".qel"; at least three digits.
std::string ContinuationName(const std::string& sOutFile, int32_t number);
// True when both names exist and are one file (a relative path, a symbolic or
// hard link, other letter case on a case-insensitive volume).
bool IsSameFile(const std::string& sFileA, const std::string& sFileB);

// "run_E001.qel" -> 1, "run_E1000.qel" -> 1000: the number of a continuation
// name of the series whose first file's stem is sStem (the first file's name
// without folder and extension), 0 when sFileName (without folder) is none
// ("run_E01.qel", "runE001.qel", "run_E000.qel", "run.qel"). Letter case
// counts, as in the names written.
int32_t ContinuationNumber(const std::string& sStem, const std::string& sFileName);
// Whether a file of the series that starts with sFirstA can have the name of
// a file of the series that starts with sFirstB (the first name or any
// continuation name of either), compared as written. bSeries false for an
// output of one file (a CSV file): only its own name counts.
bool SeriesCanMeet(const std::string& sFirstA, bool bSeriesA, const std::string& sFirstB, bool bSeriesB);

// The continuation files of the series that starts with sFirst that lie in
// its folder now and are not among `written` (an earlier run's, which a
// reader of the series would take for this run's), in the order of their
// numbers.
std::vector<std::string> OtherSeriesFiles(const std::string& sFirst, const std::vector<std::string>& written);
// The files of the series that starts with sFirst as a reader follows it:
// sFirst, then its continuation names in order while each is there. When a
// later continuation file of the series lies there beyond the first one
// missing, sMissing names that one and sLater the first beyond it (a gap);
// both "" otherwise.
std::vector<std::string> SeriesFiles(const std::string& sFirst, std::string& sMissing, std::string& sLater);
// The name of the series that starts with sFirst that is the file sInput:
// sFirst, or a continuation name (in its folder, of any letter case there)
// that leads to the input by any path or link; "" when none is. A series
// written on holds the input only so: refused before anything is written.
std::string SeriesNameOfInput(const std::string& sFirst, const std::string& sInput);
// The longest continuation name the series that starts with sFirst could
// need for an input of inputSize bytes at a row limit of limit: every file
// before the last holds more than limit rows, a row at least 8 bytes
// unpacked, and deflate packs at most 1032 bytes into one. At least
// "_E001".
std::string LongestContinuationName(const std::string& sFirst, uint64_t inputSize, int32_t limit);

class TOutputSeries {
 public:
  // Names every file that took its name into created, in order, and the
  // continuation files among them whose names held a file before (an earlier
  // run's, now replaced) into replaced.
  TOutputSeries(std::string sFirstFile, std::string sInputFile, const TStorageOptions& storage,
                std::vector<std::string>& created, std::vector<std::string>& replaced);

  // Before anything is written: false, with FailureCause(), when the longest
  // continuation name the series could need (LongestContinuationName) is
  // longer than its folder allows, or, with bKeepEarlier, when continuation
  // files of the series lie there already (they could be replaced).
  bool CheckBeforeWriting(uint64_t inputSize, int32_t limit, bool bKeepEarlier);
  // The first output is no regular file (a device, a named pipe, a socket,
  // this process's stdout): it is one stream, beside which no file is made.
  // OpenNext then keeps writing into it.
  bool OneStream() const { return FOneStream; }
  // A one stream took rows past the limit (OpenNext was asked for).
  bool LimitPassedInStream() const { return FLimitPassed; }

  // Creates the first output file. False when it cannot be created.
  bool OpenFirst();
  // Closes the current file completely (a failure raises EWriteError) and
  // creates the next continuation file with the header store at its head.
  // False when it cannot be created or would be the input; FileName() then
  // names it and no file is open. For OneStream(): the one file stays open
  // and takes the rows on (true).
  bool OpenNext();
  // Finishes the current file and moves it to its name; raises EWriteError
  // when any of it fails (the file is then removed, the name keeps what it
  // held). Nothing when no file is open.
  void Close();
  // Removes the current, unfinished file; its name keeps what it held. Files
  // finished before stay. Never throws.
  void Abandon() noexcept;
  // A file is being written (opened and neither closed nor abandoned).
  bool IsOpen() const { return FFile != nullptr; }
  // Closes a file still open quietly (it takes its name when that succeeds).
  ~TOutputSeries();
  TOutputSeries(const TOutputSeries&) = delete;
  TOutputSeries& operator=(const TOutputSeries&) = delete;

  // The file being written; valid after a successful OpenFirst/OpenNext.
  TDataFile& File() { return *FFile; }
  const std::string& FileName() const { return FFileName; }
  // After OpenFirst or OpenNext answered false: why FileName() could not be
  // created (the system's text, or that it is the input file).
  const std::string& FailureCause() const { return FFailureCause; }
  int64_t RowsInFile() const { return FRowsInFile; }
  void CountRows(int64_t rows) { FRowsInFile += rows; }

  // Appends the block composed in File() to the header store, then writes it.
  // The store must not grow with the input: past kMaxHeaderStore bytes the
  // split ends with EWriteError.
  void WriteRepeatedBlock();

  static constexpr size_t kMaxHeaderStore = 4u << 20;  // some 64 full blocks

 private:
  bool Create(const std::string& sName, TNameOrigin origin);

  std::string FFirstFile;
  std::string FInputFile;
  TStorageOptions FStorage;
  std::vector<std::string>& FCreated;
  std::vector<std::string>& FReplaced;
  bool FOneStream = false;
  bool FLimitPassed = false;
  bool FNameHeld = false;            // the current file's name held a file when it was created
  std::unique_ptr<TDataFile> FFile;  // null between files, after Close or Abandon and after a failure to open
  std::string FFileName;
  std::string FFailureCause;
  int32_t FContinuation = 0;  // 0 for the first output, then 1, 2, ...
  int64_t FRowsInFile = 0;
  TMemoryStream FHeaderStore;  // every non-data block written so far
};

// SeriesCanMeet for a folder that tells names apart without letter case
// (os::FolderIgnoresCase): names compared as util/TextFold.h folds them
// ("abc.qel" meets "ABC.QEL", "Ä.qel" meets "ä.qel").
bool SeriesCanMeetIgnoringCase(const std::string& sFirstA, bool bSeriesA, const std::string& sFirstB, bool bSeriesB);

}  // namespace qel
