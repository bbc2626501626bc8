#include "engine/OutputSeries.h"

#include <sys/stat.h>

#include <cstdio>

#include "settings/OwnText.h"
#include "storage/Errors.h"
#include "util/FileUtils.h"

namespace qel {

std::string ContinuationName(const std::string& sOutFile, int32_t number) {
  char digits[16];
  std::snprintf(digits, sizeof digits, "%03d", number);
  return ChangeExt(sOutFile, std::string("_E") + digits + ".qel");
}

bool IsSameFile(const std::string& sFileA, const std::string& sFileB) {
  if (sFileA == sFileB) return true;
  struct stat a {}, b {};
  if (::stat(sFileA.c_str(), &a) != 0 || ::stat(sFileB.c_str(), &b) != 0) return false;
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

TOutputSeries::TOutputSeries(std::string sFirstFile, std::string sInputFile, const TStorageOptions& storage,
                             std::vector<std::string>& created)
    : FFirstFile(std::move(sFirstFile)), FInputFile(std::move(sInputFile)), FStorage(storage), FCreated(created) {}

bool TOutputSeries::OpenFirst() { return Create(FFirstFile); }

bool TOutputSeries::OpenNext() {
  Close();
  FFile.reset();
  ++FContinuation;
  FRowsInFile = 0;
  const std::string name = ContinuationName(FFirstFile, FContinuation);
  if (IsSameFile(FInputFile, name)) {
    FFileName = name;
    FFailureCause = OwnText(otIsTheInput);
    return false;
  }
  if (!Create(name)) return false;
  FHeaderStore.SetPosition(0);
  while (FFile->restoreBufStream(FHeaderStore)) FFile->WriteBlock();
  return true;
}

bool TOutputSeries::Create(const std::string& sName) {
  FFileName = sName;
  try {
    FFile = TDataFile::CreateSave(sName, FStorage);
  } catch (const EQelError& e) {
    FFile.reset();
    FFailureCause = e.Cause();
    return false;
  } catch (const std::exception& e) {
    FFile.reset();
    FFailureCause = e.what();
    return false;
  }
  FCreated.push_back(sName);
  return true;
}

void TOutputSeries::Close() {
  if (FFile) FFile->Close();
}

void TOutputSeries::WriteRepeatedBlock() {
  if (FHeaderStore.Size() + 8 + FFile->Buffer().Size() > kMaxHeaderStore) {
    throw EWriteError("More than " + std::to_string(kMaxHeaderStore) + " bytes of blocks to repeat in every output file");
  }
  FFile->storeBufStream(FHeaderStore);
  FFile->WriteBlock();
}

}  // namespace qel
