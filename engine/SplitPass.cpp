// The split pass: writes the selected channels of the input into an output
// record file, continuing in numbered files ("name_E001.qel", ...) once the
// rows of the current file pass the row limit. Every non-data block written is
// kept in the header store and repeated at the head of each continuation
// file, so that every output file is a complete record file by itself.
#include <cstdio>

#include "engine/ChannelList.h"
#include "engine/SplitterThread.h"
#include "settings/LanguageText.h"
#include "storage/ByteOrder.h"
#include "storage/DataFile.h"
#include "storage/Errors.h"
#include "storage/RecordFormat.h"
#include "util/Ansi.h"
#include "util/FileUtils.h"
#include "util/Values.h"
#include "util/Version.h"

namespace qel {
namespace {

constexpr int32_t kMinRowLimit = 100000;
constexpr size_t kMaxHeaderStore = 4u << 20;


// "run.qel" -> "run_E001.qel": the extension is always ".qel"; at least three digits.
std::string ContinuationName(const std::string& sOutFile, int32_t number) {
  char digits[16];
  std::snprintf(digits, sizeof digits, "%03d", number);
  return ChangeExt(sOutFile, std::string("_E") + digits + ".qel");
}

}  // namespace

void TSplitterThread::SplitFile() {
  TChannelList& list = JobRecord();
  FFileHeader.Clear();
  if (list.MaxFileAmount < kMinRowLimit) list.MaxFileAmount = kMinRowLimit;

  // The output is created (and so emptied) before the input is read: refuse
  // the input under its own name and under any other name for the same file.
  if (list.sInpFile == list.sOutFile || IsSameFileAsInput(list.sOutFile)) {
    PostAnswer(0, LoadText(rsSameFile));
    FResult = rcSameFile;
    return;
  }

  std::unique_ptr<TDataFile> input;
  bool bHeaderOk = false;
  try {
    input = TDataFile::CreateLoad(list.sInpFile);
    bHeaderOk = input->IsLoadOk();
  } catch (const std::exception&) {
    input.reset();
    PostAnswer(0, FormatText(rsCannotOpenInput, list.sInpFile));
    FResult = rcInputFailed;
    return;
  }
  if (!bHeaderOk) return;  // not a record file: no text, result 1000

  try {
    FOutFile = TDataFile::CreateSave(list.sOutFile);
  } catch (const std::exception&) {
    FOutFile.reset();
    PostAnswer(0, FormatText(rsCannotOpenOutput, list.sOutFile));
    FResult = rcOutputFailed;
    return;
  }
  FStats.OutFiles.push_back(list.sOutFile);
  FStats.InputSize = input->FileSize();
  FContinuation = 0;
  FRowsInFile = 0;
  bool bCreatorWritten = false;
  bool bEndedQuietly = false;  // a continuation file could not be created
  std::exception_ptr error;

  try {
    while (!bEndedQuietly) {
      if (!input->ReadBlock()) {
        FResult = rcSplitDone;
        break;
      }
      if (Terminated()) break;
      ++FStats.BlocksRead;
      FStats.InputConsumed = input->CompressedPos();
      PostAnswer(0, FormatText(rsBlockRead, std::to_string(FStats.BlocksRead)));

      switch (input->BlockType()) {
        case btCreatorVersion:
        case btCreatorText:
          if (!bCreatorWritten) {
            bCreatorWritten = true;
            WriteCreatorBlocks();
          }
          break;
        case btStartTime:
        case btExtra23:
        case btExtra24:
          FOutFile->CopyBlock(*input);
          StoreAndWrite();
          break;
        case btModules:
        case btChannelIntegers:
        case btChannelWordPairs:
        case btSensorNames:
        case btUnits:
        case btChannelRecords:
        case btChannelTexts:
          CopyChannelEntries(*input);
          break;
        case btData:
          bEndedQuietly = !SplitDataBlock(*input);
          break;
        default:
          break;  // the header and unknown types do not reach the output
      }
    }
    // Success is decided only once the output is complete on disk.
    if (!bEndedQuietly) FOutFile->Close();
  } catch (...) {
    if (FResult == rcSplitDone) FResult = rcNoResult;
    error = std::current_exception();
  }

  if (!bEndedQuietly) EndOfPassReport(rcSplitDone, rsConverted);
  input.reset();
  FOutFile.reset();  // after a failure: closes quietly, keeping what was written
  if (error) std::rethrow_exception(error);
}

// Appends the block being built to the header store, then writes it. Every
// continuation file repeats the whole store, so it must not grow with the
// input: past kMaxHeaderStore (some 64 full blocks, far more than the
// definitions of any recording) the split ends with the write error.
void TSplitterThread::StoreAndWrite() {
  if (FFileHeader.Size() + 8 + FOutFile->Buffer().Size() > kMaxHeaderStore) {
    throw EWriteError("More than " + std::to_string(kMaxHeaderStore) + " bytes of blocks to repeat in every output file");
  }
  FOutFile->storeBufStream(FFileHeader);
  FOutFile->WriteBlock();
}

// This program's own creator blocks, written once where the input's first
// creator block stood.
void TSplitterThread::WriteCreatorBlocks() {
  const std::string exe = GetExeName();
  const std::string program = Utf8ToAnsi(GetFileName(exe));
  const uint32_t version = GetFileVersion(exe);
  FOutFile->NewBlock(btCreatorText);
  FOutFile->WriteString(program);
  FOutFile->WriteString(Utf8ToAnsi(GetFileVersionText(exe)));
  StoreAndWrite();
  FOutFile->NewBlock(btCreatorVersion);
  FOutFile->WriteString(program);
  FOutFile->WriteWord(static_cast<uint16_t>(version >> 16));
  FOutFile->WriteWord(static_cast<uint16_t>(version & 0xFFFF));
  StoreAndWrite();
}

// Rewrites a per-channel block with the entries of the selected channels.
// Entries pass through unchanged (strings as raw 8-bit text, so a stored empty
// string is written back as one blank).
void TSplitterThread::CopyChannelEntries(TDataFile& input) {
  TChannelList& list = JobRecord();
  const uint16_t type = input.BlockType();
  const bool bAddChannels = FMode == TSplitMode::smAutoSplit && type == btModules;
  FOutFile->NewBlock(type);
  for (int i = 0; input.BlockPos() + 1 < input.BlockSize(); ++i) {
    switch (type) {
      case btChannelIntegers: {
        const int32_t v = input.ReadLongint();
        if (IsChannelActive(i)) FOutFile->WriteLongint(v);
        break;
      }
      case btChannelWordPairs: {
        const uint16_t a = input.ReadWord();
        const uint16_t b = input.ReadWord();
        if (IsChannelActive(i)) {
          FOutFile->WriteWord(a);
          FOutFile->WriteWord(b);
        }
        break;
      }
      case btChannelRecords: {
        const uint16_t a = input.ReadWord();
        const uint16_t b = input.ReadWord();
        const float x = input.ReadSingle();
        const float y = input.ReadSingle();
        if (IsChannelActive(i)) {
          FOutFile->WriteWord(a);
          FOutFile->WriteWord(b);
          FOutFile->WriteSingle(x);
          FOutFile->WriteSingle(y);
        }
        break;
      }
      default: {  // modules, sensor names, units, channel texts: one string
        const std::string s = input.ReadString();
        if (bAddChannels) {
          TChannel& channel = list.Add();
          channel.sModul = AnsiToUtf8(s);
          channel.bActive = true;
        }
        if (IsChannelActive(i)) FOutFile->WriteString(s);
        break;
      }
    }
  }
  StoreAndWrite();  // a block without entries is neither stored nor written
}

// Copies the rows of one data block that carry a value in a selected channel,
// with the values of the selected channels only. Returns false when the pass
// must end at once because a continuation file could not be created.
bool TSplitterThread::SplitDataBlock(TDataFile& input) {
  TChannelList& list = JobRecord();
  if (FRowsInFile > list.MaxFileAmount && !OpenNextOutFile()) return false;

  // The channels are listed at the first row, so that a block without rows
  // costs nothing per channel.
  std::vector<TChannel*> channels;
  std::vector<TChannel*> selected;
  bool bListed = false;

  FOutFile->NewBlock(btData);
  while (input.BlockPos() + 1 < input.BlockSize()) {
    const double t = input.ReadDouble();
    if (!IsPlausibleTime(t)) break;  // the rest of this block is dropped
    if (!bListed) {
      const int count = list.Count();
      channels.reserve(static_cast<size_t>(count));
      for (int i = 0; i < count; ++i) {
        channels.push_back(&list.GetItem(i));
        if (IsChannelActive(i)) selected.push_back(channels.back());
      }
      bListed = true;
    }
    const uint8_t* row = input.TakeBytes(channels.size() * sizeof(float));  // a short row raises the read error
    for (TChannel* channel : channels) {
      channel->value = LoadLittle<float>(row);
      row += sizeof(float);
    }
    bool bHasValue = false;
    for (const TChannel* channel : selected) bHasValue = bHasValue || IsValidValue(channel->value);
    if (!bHasValue) continue;
    FOutFile->WriteDouble(t);
    for (const TChannel* channel : selected) FOutFile->WriteSingle(channel->value);
    FStats.Values += static_cast<int64_t>(selected.size());
    ++FRowsInFile;
  }
  FOutFile->WriteBlock();  // data blocks never go into the header store
  return true;
}

// Closes the current output file (completely: a failure raises the write
// error) and opens the next continuation file with the header store at its
// head. False, with 65195 sent and result 1003, when it cannot be created.
bool TSplitterThread::OpenNextOutFile() {
  TChannelList& list = JobRecord();
  FOutFile->Close();
  FOutFile.reset();
  ++FContinuation;
  FRowsInFile = 0;
  const std::string name = ContinuationName(list.sOutFile, FContinuation);
  if (name == list.sInpFile || IsSameFileAsInput(name)) {
    PostAnswer(0, FormatText(rsCannotOpenOutput, name));
    FResult = rcOutputFailed;
    return false;
  }
  try {
    FOutFile = TDataFile::CreateSave(name);
  } catch (const std::exception&) {
    FOutFile.reset();
    PostAnswer(0, FormatText(rsCannotOpenOutput, name));
    FResult = rcOutputFailed;
    return false;
  }
  FStats.OutFiles.push_back(name);
  FFileHeader.SetPosition(0);
  while (FOutFile->restoreBufStream(FFileHeader)) FOutFile->WriteBlock();
  return true;
}

}  // namespace qel
