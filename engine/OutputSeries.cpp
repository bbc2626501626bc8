/*
 * Names, finds and writes the numbered files that one split output is spread over. The free
 * functions turn a first file's name into continuation names and back, and use that to find files
 * already in the folder, gaps in a run, and names on which two series or the input would collide.
 * TOutputSeries then writes one file at a time: a caller runs CheckBeforeWriting and OpenFirst,
 * sends non-data blocks through WriteRepeatedBlock, and calls OpenNext to change files. Each
 * continuation starts with a replay of the header store. Close alone reports a file as created,
 * while Abandon drops it unreported.
 */
#include "engine/OutputSeries.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <utility>

#include "platform/Files.h"
#include "settings/OwnText.h"
#include "storage/Errors.h"
#include "storage/OutputFile.h"
#include "util/FileUtils.h"
#include "util/TextFold.h"

namespace qel {

// The number is padded to three digits but never cut: 7 gives "_E007" and 1000 gives "_E1000". The
// buffer holds any int32_t, sign and terminator included.
std::string ContinuationName(const std::string& sOutFile, int32_t number) {
  char digits[16];
  std::snprintf(digits, sizeof digits, "%03d", number);
  return ChangeExt(sOutFile, std::string("_E") + digits + ".qel");
}

int32_t ContinuationNumber(const std::string& sStem, const std::string& sFileName) {
  const std::string head = sStem + "_E";
  const std::string tail = ".qel";
  // This length test comes first because the compare from the end and the substr below subtract
  // these sizes. For the stem "run" the least is 5 + 3 + 4 = 12 characters, exactly
  // "run_E001.qel".
  if (sFileName.size() < head.size() + 3 + tail.size()) return 0;
  if (sFileName.compare(0, head.size(), head) != 0) return 0;
  if (sFileName.compare(sFileName.size() - tail.size(), tail.size(), tail) != 0) return 0;
  const std::string digits = sFileName.substr(head.size(), sFileName.size() - head.size() - tail.size());
  // Nine digits at most keep std::stoi within int32_t: 999999999 fits, while ten digits could
  // overflow and throw.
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
  // The folder keeps its trailing separator, so folder + name gives back a path spelled like the
  // caller's. For a bare "run.qel" it is empty.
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
  // The rest must be a plain file name, so a file in a subfolder is no member even if its name
  // would fit.
  return GetFileName(rest) == rest && ContinuationNumber(stem, rest) > 0;
}

}  // namespace

bool SeriesCanMeet(const std::string& sFirstA, bool bSeriesA, const std::string& sFirstB, bool bSeriesB) {
  // Asked both ways, since either first file may itself look like a continuation: "run_E002.qel"
  // belongs to the series of "run.qel", but not the reverse.
  if (InSeries(sFirstA, bSeriesA, sFirstB) || InSeries(sFirstB, bSeriesB, sFirstA)) return true;
  if (!bSeriesA || !bSeriesB) return false;
  // Two continuation names meet only when both series share folder and stem.
  return FolderAndStem(sFirstA) == FolderAndStem(sFirstB);
}

bool IsSameFile(const std::string& sFileA, const std::string& sFileB) {
  // Equal text is enough by itself, so a name matches itself even when no file exists there yet.
  return sFileA == sFileB || os::IsSameFile(sFileA, sFileB);
}

std::vector<std::string> OtherSeriesFiles(const std::string& sFirst, const std::vector<std::string>& written) {
  const auto [folder, stem] = FolderAndStem(sFirst);
  std::vector<std::pair<int32_t, std::string>> found;
  std::error_code ec;
  const std::filesystem::path where = FsPath(folder.empty() ? std::string(".") : folder);
  // The error_code forms keep a missing or unreadable folder from throwing; the loop just ends
  // with what was found so far.
  for (std::filesystem::directory_iterator it(where, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = FsName(it->path().filename());
    const int32_t number = ContinuationNumber(stem, name);
    if (number <= 0) continue;
    const std::string path = folder + name;
    // The search compares text, so `written` must spell the folder the same way as sFirst does.
    if (std::find(written.begin(), written.end(), path) == written.end()) found.emplace_back(number, path);
  }
  // Sorting on the number first puts 999 before 1000; by name alone "_E1000" would come before
  // "_E999".
  std::sort(found.begin(), found.end());
  std::vector<std::string> names;
  for (auto& [number, path] : found) names.push_back(std::move(path));
  return names;
}

std::vector<std::string> SeriesFiles(const std::string& sFirst, std::string& sMissing, std::string& sLater) {
  std::vector<std::string> files{sFirst};
  for (int32_t number = 1;; ++number) {
    const std::string sNext = ContinuationName(sFirst, number);
    if (!FileExist(sNext)) break;
    files.push_back(sNext);
  }
  sMissing.clear();
  sLater.clear();
  // The continuation files there beyond the ones followed (in number order).
  if (const std::vector<std::string> others = OtherSeriesFiles(sFirst, files); !others.empty()) {
    // The files followed are the first one plus numbers 1 to n, so their count is the first
    // missing number. With run.qel, _E001 and _E002 present the size is 3, and _E003 is missing.
    sMissing = ContinuationName(sFirst, static_cast<int32_t>(files.size()));
    sLater = others.front();
  }
  return files;
}

namespace {

std::string AsciiLower(std::string s) {
  for (char& c : s) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return s;
}

}  // namespace

std::string SeriesNameOfInput(const std::string& sFirst, const std::string& sInput) {
  if (IsSameFile(sInput, sFirst)) return sFirst;
  // Every name in the folder that could be a continuation name on a volume
  // that ignores letter case; the name the series writes decides.
  const auto [folder, stem] = FolderAndStem(sFirst);
  const std::string head = AsciiLower(stem + "_E"), tail = ".qel";
  std::error_code ec;
  const std::filesystem::path where = FsPath(folder.empty() ? std::string(".") : folder);
  for (std::filesystem::directory_iterator it(where, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string lower = AsciiLower(FsName(it->path().filename()));
    // Without this length test the digits' length below could wrap around, because head and tail
    // might overlap in a short name.
    if (lower.size() <= head.size() + tail.size() || lower.compare(0, head.size(), head) != 0 ||
        lower.compare(lower.size() - tail.size(), tail.size(), tail) != 0) {
      continue;
    }
    const std::string digits = lower.substr(head.size(), lower.size() - head.size() - tail.size());
    // The digits are put back under the exact stem, so ContinuationNumber applies its own rules to
    // them. "RUN_e002.QEL" gives "002" and then 2, and the name tested against the input is
    // "run_E002.qel".
    const int32_t number = ContinuationNumber(stem, stem + "_E" + digits + tail);
    if (number <= 0) continue;
    const std::string name = ContinuationName(sFirst, number);
    if (IsSameFile(sInput, name)) return name;
  }
  return std::string();
}

std::string LongestContinuationName(const std::string& sFirst, uint64_t inputSize, int32_t limit) {
  constexpr uint64_t kMaxInflate = 1032;
  constexpr uint64_t kMinRowBytes = 8;
  // A negative limit counts as 0, so the divisor is at least 1. The addition is done in 64 bits,
  // where the largest int32_t limit cannot overflow.
  const uint64_t perFile = static_cast<uint64_t>(std::max(limit, 0)) + 1;
  // Capping the size first keeps the multiplication by 1032 from wrapping. For 1,000,000 bytes and
  // a limit of 999, that is 129,000,000 rows at 1000 per file, hence "_E129000".
  const uint64_t sizeBound = std::min<uint64_t>(inputSize, UINT64_MAX / kMaxInflate);
  const uint64_t files = sizeBound * kMaxInflate / kMinRowBytes / perFile;
  return ContinuationName(sFirst, static_cast<int32_t>(std::clamp<uint64_t>(files, 1, INT32_MAX)));
}

// The two vectors are held by reference and must outlive this object, since even the destructor
// may append to them. FOneStream is worked out from the member FFirstFile, which is declared
// earlier and so already set; the parameter has been moved from by then.
TOutputSeries::TOutputSeries(std::string sFirstFile, std::string sInputFile, const TStorageOptions& storage,
                             std::vector<std::string>& created, std::vector<std::string>& replaced)
    : FFirstFile(std::move(sFirstFile)),
      FInputFile(std::move(sInputFile)),
      FStorage(storage),
      FCreated(created),
      FReplaced(replaced),
      FOneStream(WrittenDirectly(FFirstFile, TNameOrigin::Given)) {}

bool TOutputSeries::CheckBeforeWriting(uint64_t inputSize, int32_t limit, bool bKeepEarlier) {
  FFileName = FFirstFile;
  if (FOneStream) return true;
  const std::string longest = LongestContinuationName(FFirstFile, inputSize, limit);
  const std::string folder = FolderAndStem(FFirstFile).first;
  const size_t maxName = os::MaxNameLength(folder);
  const size_t length = GetFileName(longest).size();
  if (length > maxName) {
    FFailureCause =
        FormatOwnText(otNamesTooLong, {GetFileName(longest), std::to_string(length), std::to_string(maxName)});
    return false;
  }
  if (bKeepEarlier) {
    // The empty list means nothing has been written yet, so every continuation file found in the
    // folder counts as an earlier one.
    const std::vector<std::string> there = OtherSeriesFiles(FFirstFile, {});
    if (!there.empty()) {
      FFailureCause = FormatOwnText(otSeriesThere, {std::to_string(there.size()), FileNamesText(there)});
      return false;
    }
  }
  return true;
}

// An open file is finished here, not dropped. Whoever wants an unfinished file gone must call
// Abandon before the object is destroyed.
TOutputSeries::~TOutputSeries() {
  try {
    Close();
  } catch (...) {
    // Quiet by contract; the failed file was removed.
  }
}

bool TOutputSeries::OpenFirst() { return Create(FFirstFile, TNameOrigin::Given); }

bool TOutputSeries::OpenNext() {
  if (FOneStream) {
    FLimitPassed = true;
    return true;
  }
  // The finished file must have its name before the next is begun. If this throws, neither the
  // number nor the row count has moved.
  Close();
  ++FContinuation;
  FRowsInFile = 0;
  const std::string name = ContinuationName(FFirstFile, FContinuation);
  // The input may itself carry a continuation name, and creating this file would then replace the
  // data still being read.
  if (IsSameFile(FInputFile, name)) {
    FFileName = name;
    FFailureCause = OwnText(otIsTheInput);
    return false;
  }
  os::TFileInfo there;
  // Looked up before Create, while the name still shows what an earlier run left. The flag is set
  // only after Create succeeds, and Close uses it to fill FReplaced.
  const bool bHeld = os::InfoOf(name, false, there) == 0;
  if (!Create(name, TNameOrigin::Derived)) return false;
  FNameHeld = bHeld;
  // Rewinding makes the replay start at the first stored block; the loop then writes the blocks in
  // their original order.
  FHeaderStore.SetPosition(0);
  while (FFile->restoreBufStream(FHeaderStore)) FFile->WriteBlock();
  return true;
}

bool TOutputSeries::Create(const std::string& sName, TNameOrigin origin) {
  FFileName = sName;
  try {
    FFile = TDataFile::CreateSave(sName, FStorage, origin);
  } catch (const EQelError& e) {
    // FFile must be null after a failure, because IsOpen, Close and Abandon all go by it.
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
  // Reached only when FFile->Close() did not throw, so FCreated lists finished files only.
  FCreated.push_back(FFileName);
  if (FNameHeld) FReplaced.push_back(FFileName);
  FNameHeld = false;
}

void TOutputSeries::Abandon() noexcept {
  if (!FFile) return;
  FFile->Abandon();
  FFile.reset();
  // Cleared so that the flag cannot pass to a file opened later.
  FNameHeld = false;
}

void TOutputSeries::WriteRepeatedBlock() {
  // Tested before anything is stored or written, so a refused block reaches neither the store nor
  // the file.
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
    // Folding has turned "_E" into "_e", which ContinuationNumber would refuse. So only what
    // follows the head is passed on, behind a made-up stem: "abc_e001.qel" becomes "s_E001.qel"
    // and gives 1. A separator in that part fails the digit test.
    const std::string head = folder + stem + "_e";
    return name.size() > head.size() && name.compare(0, head.size(), head) == 0 &&
           ContinuationNumber("s", "s_E" + name.substr(head.size())) > 0;
  };
  if (a == b || (bSeriesA && continues(a, b)) || (bSeriesB && continues(b, a))) return true;
  return bSeriesA && bSeriesB && FolderAndStem(a) == FolderAndStem(b);
}

}  // namespace qel
