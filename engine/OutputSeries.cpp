#include "engine/OutputSeries.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <utility>

#include "platform/Files.h"
#include "settings/OwnText.h"
#include "storage/Errors.h"
#include "util/FileUtils.h"
#include "util/TextFold.h"

namespace qel {

std::string ContinuationName(const std::string& sOutFile, int32_t number) {
  char digits[16];
  std::snprintf(digits, sizeof digits, "%03d", number);
  return ChangeExt(sOutFile, std::string("_E") + digits + ".qel");
}

int32_t ContinuationNumber(const std::string& sStem, const std::string& sFileName) {
  const std::string head = sStem + "_E";
  const std::string tail = ".qel";
  if (sFileName.size() < head.size() + 3 + tail.size()) return 0;
  if (sFileName.compare(0, head.size(), head) != 0) return 0;
  if (sFileName.compare(sFileName.size() - tail.size(), tail.size(), tail) != 0) return 0;
  const std::string digits = sFileName.substr(head.size(), sFileName.size() - head.size() - tail.size());
  if (digits.size() < 3 || digits.size() > 9) return 0;
  for (const char c : digits) {
    if (c < '0' || c > '9') return 0;
  }
  // Written with at least three digits: a fourth digit never leads with 0.
  if (digits.size() > 3 && digits[0] == '0') return 0;
  const int32_t number = std::stoi(digits);
  return number;
}

namespace {

// "dir/run.qel" -> {"dir/", "run"}: the folder as written and the stem.
std::pair<std::string, std::string> FolderAndStem(const std::string& sFile) {
  const std::string name = GetFileName(sFile);
  const std::string folder = sFile.substr(0, sFile.size() - name.size());
  const std::string changed = ChangeExt(name, "");
  return {folder, changed};
}

// Whether sName (a whole path) is the first file or a continuation name of the
// series that starts with sFirst.
bool InSeries(const std::string& sFirst, bool bSeries, const std::string& sName) {
  if (sName == sFirst) return true;
  if (!bSeries) return false;
  const auto [folder, stem] = FolderAndStem(sFirst);
  if (sName.compare(0, folder.size(), folder) != 0) return false;
  const std::string rest = sName.substr(folder.size());
  return GetFileName(rest) == rest && ContinuationNumber(stem, rest) > 0;
}

}  // namespace

bool SeriesCanMeet(const std::string& sFirstA, bool bSeriesA, const std::string& sFirstB, bool bSeriesB) {
  if (InSeries(sFirstA, bSeriesA, sFirstB) || InSeries(sFirstB, bSeriesB, sFirstA)) return true;
  if (!bSeriesA || !bSeriesB) return false;
  // Two continuation names meet only when both series share folder and stem.
  return FolderAndStem(sFirstA) == FolderAndStem(sFirstB);
}

bool IsSameFile(const std::string& sFileA, const std::string& sFileB) {
  return sFileA == sFileB || os::IsSameFile(sFileA, sFileB);
}

std::vector<std::string> OtherSeriesFiles(const std::string& sFirst, const std::vector<std::string>& written) {
  const auto [folder, stem] = FolderAndStem(sFirst);
  std::vector<std::pair<int32_t, std::string>> found;
  std::error_code ec;
  const std::filesystem::path where = FsPath(folder.empty() ? std::string(".") : folder);
  for (std::filesystem::directory_iterator it(where, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = FsName(it->path().filename());
    const int32_t number = ContinuationNumber(stem, name);
    if (number <= 0) continue;
    const std::string path = folder + name;
    if (std::find(written.begin(), written.end(), path) == written.end()) found.emplace_back(number, path);
  }
  std::sort(found.begin(), found.end());
  std::vector<std::string> names;
  for (auto& [number, path] : found) names.push_back(std::move(path));
  return names;
}

TOutputSeries::TOutputSeries(std::string sFirstFile, std::string sInputFile, const TStorageOptions& storage,
                             std::vector<std::string>& created)
    : FFirstFile(std::move(sFirstFile)), FInputFile(std::move(sInputFile)), FStorage(storage), FCreated(created) {}

TOutputSeries::~TOutputSeries() {
  try {
    Close();
  } catch (...) {
    // Quiet by contract; the failed file was removed.
  }
}

bool TOutputSeries::OpenFirst() { return Create(FFirstFile, TNameOrigin::Given); }

bool TOutputSeries::OpenNext() {
  Close();
  ++FContinuation;
  FRowsInFile = 0;
  const std::string name = ContinuationName(FFirstFile, FContinuation);
  if (IsSameFile(FInputFile, name)) {
    FFileName = name;
    FFailureCause = OwnText(otIsTheInput);
    return false;
  }
  if (!Create(name, TNameOrigin::Derived)) return false;
  FHeaderStore.SetPosition(0);
  while (FFile->restoreBufStream(FHeaderStore)) FFile->WriteBlock();
  return true;
}

bool TOutputSeries::Create(const std::string& sName, TNameOrigin origin) {
  FFileName = sName;
  try {
    FFile = TDataFile::CreateSave(sName, FStorage, origin);
  } catch (const EQelError& e) {
    FFile.reset();
    FFailureCause = e.Cause();
    return false;
  } catch (const std::exception& e) {
    FFile.reset();
    FFailureCause = e.what();
    return false;
  }
  return true;
}

void TOutputSeries::Close() {
  if (!FFile) return;
  FFile->Close();  // a failure keeps FFile: its destructor does nothing more
  FFile.reset();
  FCreated.push_back(FFileName);
}

void TOutputSeries::Abandon() noexcept {
  if (!FFile) return;
  FFile->Abandon();
  FFile.reset();
}

void TOutputSeries::WriteRepeatedBlock() {
  if (FHeaderStore.Size() + 8 + FFile->Buffer().Size() > kMaxHeaderStore) {
    throw EWriteError("More than " + std::to_string(kMaxHeaderStore) +
                      " bytes of blocks to repeat in every output file");
  }
  FFile->storeBufStream(FHeaderStore);
  FFile->WriteBlock();
}

bool SeriesCanMeetIgnoringCase(const std::string& sFirstA, bool bSeriesA, const std::string& sFirstB, bool bSeriesB) {
  const std::string a = FoldedText(sFirstA), b = FoldedText(sFirstB);
  // Whether the folded name is a continuation name of the series that starts
  // with the folded first: its folder and stem, "_e", then the digits and the
  // extension as ContinuationNumber takes them after a stem of its own.
  const auto continues = [](const std::string& first, const std::string& name) {
    const auto [folder, stem] = FolderAndStem(first);
    const std::string head = folder + stem + "_e";
    return name.size() > head.size() && name.compare(0, head.size(), head) == 0 &&
           ContinuationNumber("s", "s_E" + name.substr(head.size())) > 0;
  };
  if (a == b || (bSeriesA && continues(a, b)) || (bSeriesB && continues(b, a))) return true;
  return bSeriesA && bSeriesB && FolderAndStem(a) == FolderAndStem(b);
}

}  // namespace qel
