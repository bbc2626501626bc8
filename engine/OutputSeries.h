// The series of output files of one split: the first output as chosen, then
// continuation files "name_E001.qel", "name_E002.qel", ... once the rows of
// the current file pass the row limit. Every non-data block written is kept in
// the header store and repeated at the head of each continuation file, so that
// every output file is a complete record file by itself.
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

class TOutputSeries {
 public:
  // Names every file it creates into created, in order.
  TOutputSeries(std::string sFirstFile, std::string sInputFile, const TStorageOptions& storage,
                std::vector<std::string>& created);

  // Creates the first output file. False when it cannot be created.
  bool OpenFirst();
  // Closes the current file completely (a failure raises EWriteError) and
  // creates the next continuation file with the header store at its head.
  // False when it cannot be created or would be the input; FileName() then
  // names it and no file is open.
  bool OpenNext();
  // Finishes the current file; raises EWriteError when any of it fails.
  void Close();

  // The file being written; valid after a successful OpenFirst/OpenNext.
  TDataFile& File() { return *FFile; }
  const std::string& FileName() const { return FFileName; }
  // After OpenFirst or OpenNext answered false: why FileName() could not be
  // created (the system's text, or that it is the input file).
  const std::string& FailureCause() const { return FFailureCause; }
  int64_t RowsInFile() const { return FRowsInFile; }
  void CountRow() { ++FRowsInFile; }

  // Appends the block composed in File() to the header store, then writes it.
  // The store must not grow with the input: past kMaxHeaderStore bytes the
  // split ends with EWriteError.
  void WriteRepeatedBlock();

  static constexpr size_t kMaxHeaderStore = 4u << 20;  // some 64 full blocks

 private:
  bool Create(const std::string& sName);

  std::string FFirstFile;
  std::string FInputFile;
  TStorageOptions FStorage;
  std::vector<std::string>& FCreated;
  std::unique_ptr<TDataFile> FFile;  // null between files and after a failure
  std::string FFileName;
  std::string FFailureCause;
  int32_t FContinuation = 0;  // 0 for the first output, then 1, 2, ...
  int64_t FRowsInFile = 0;
  TMemoryStream FHeaderStore;  // every non-data block written so far
};

}  // namespace qel
