// The split pass: writes the selected channels of the input into an output
// record file, continuing in numbered files ("name_E001.qel", ...) once the
// rows of the current file pass the row limit. Every non-data block written is
// kept in the header store and repeated at the head of each continuation
// file, so that every output file is a complete record file by itself.
#include "engine/ChannelList.h"
#include "engine/Definitions.h"
#include "engine/KeptRows.h"
#include "engine/OutputSeries.h"
#include "engine/SplitterThread.h"
#include "settings/LanguageText.h"
#include "settings/OwnText.h"
#include "storage/ByteOrder.h"
#include "storage/DataFile.h"
#include "storage/Errors.h"
#include "storage/RecordFormat.h"
#include "util/Ansi.h"
#include "util/FileUtils.h"
#include "util/Values.h"
#include "util/Version.h"

namespace qel {
void TSplitterThread::SplitFile() {
  TChannelList& list = FJob;
  if (list.OutFormat == TOutputFormat::Csv) return ExportFile();
  if (list.MaxFileAmount < kMinRowLimit) list.MaxFileAmount = kMinRowLimit;
  // The output is created (and so emptied) before the input is read: refuse
  // the input under its own name and under any other name for the same file.
  if (IsSameFile(list.sInpFile, list.sOutFile)) {
    NoteError(list.sOutFile, OwnText(otIsTheInput));
    return EndWith(rcSameFile, LoadText(rsSameFile));
  }
  const std::unique_ptr<TDataFile> input = OpenInput();
  if (!input) return;
  TOutputSeries output(list.sOutFile, list.sInpFile, list.Storage, FStats.OutFiles);
  if (!output.OpenFirst()) {
    NoteError(list.sOutFile, output.FailureCause());
    return EndWith(rcOutputFailed, FormatText(rsCannotOpenOutput, list.sOutFile));
  }

  // The unattended split lists the channels itself, every one kept; after a
  // scan the channels found are compared with the listed ones.
  TChannelList found;
  if (FMode == TSplitMode::smAutoSplit) list.Clear();
  TDefinitions definitions(FMode == TSplitMode::smAutoSplit ? list : found, true, list.sInpFile);
  bool bCreatorWritten = false;
  bool bCompared = false;
  try {
    while (NextOutputBlock(*input)) {
      const TBlockStep step = CheckDefinitions(*input, definitions, bCompared);
      if (step == TBlockStep::EndRows) break;
      if (step == TBlockStep::Skip) continue;
      if (!SplitBlock(*input, output, bCreatorWritten, definitions.FirstEntry())) return;  // reported; no closing text
    }
    if (!bCompared && FResult == rcSplitDone) CompareWithScan(definitions);
    // Success is decided only once the output is complete under its name.
    output.Close();
  } catch (...) {
    FResult = rcNoResult;
    NoteFailure(input.get(), output.FileName());
    // A pass that fails leaves no part of a file under an output's name: the
    // file being written is removed (its name keeps what it held before);
    // the files finished before it stay, and the cause says so.
    output.Abandon();
    NoteNotWritten(output.FileName(), true);
  }
  if (!FStats.OutFiles.empty()) FStats.OtherSeriesFiles = OtherSeriesFiles(list.sOutFile, FStats.OutFiles);
  EndOfPassReport(rcSplitDone, rsConverted);
}

// Writes what one input block contributes to the output. False when the pass
// must end at once because a continuation file could not be created.
bool TSplitterThread::SplitBlock(TDataFile& input, TOutputSeries& output, bool& bCreatorWritten, int firstEntry) {
  if (TDefinitions::IsPerChannel(input.BlockType())) {
    CopyChannelEntries(input, output, firstEntry);
    return true;
  }
  switch (input.BlockType()) {
    case btCreatorVersion:
    case btCreatorText:
      if (!bCreatorWritten) {
        bCreatorWritten = true;
        WriteCreatorBlocks(output);
      }
      return true;
    case btStartTime:
    case btExtra23:
    case btExtra24:
      output.File().CopyBlock(input);
      output.WriteRepeatedBlock();
      return true;
    case btData:
      return SplitDataBlock(input, output);
    default:
      return true;  // the header and unknown types do not reach the output
  }
}

// This program's own creator blocks, written once where the input's first
// creator block stood.
void TSplitterThread::WriteCreatorBlocks(TOutputSeries& output) {
  const std::string exe = GetExeName();
  const std::string program = Utf8ToAnsi(GetFileName(exe));
  const uint32_t version = GetFileVersion(exe);
  TDataFile& out = output.File();
  out.NewBlock(btCreatorText);
  out.WriteString(program);
  out.WriteString(Utf8ToAnsi(GetFileVersionText(exe)));
  output.WriteRepeatedBlock();
  out.NewBlock(btCreatorVersion);
  out.WriteString(program);
  out.WriteWord(static_cast<uint16_t>(version >> 16));
  out.WriteWord(static_cast<uint16_t>(version & 0xFFFF));
  output.WriteRepeatedBlock();
}

// Rewrites a per-channel block with the entries of the selected channels;
// its first entry belongs to channel firstEntry (a second modules block
// appends channels). Entries pass through unchanged (strings as raw 8-bit
// text, so a stored empty string is written back as one blank).
void TSplitterThread::CopyChannelEntries(TDataFile& input, TOutputSeries& output, int firstEntry) {
  const uint16_t type = input.BlockType();
  TDataFile& out = output.File();
  out.NewBlock(type);
  for (int i = firstEntry; input.BlockPos() + 1 < input.BlockSize(); ++i) {
    switch (type) {
      case btChannelIntegers: {
        const int32_t v = input.ReadLongint();
        if (IsChannelActive(i)) out.WriteLongint(v);
        break;
      }
      case btChannelWordPairs: {
        const uint16_t a = input.ReadWord();
        const uint16_t b = input.ReadWord();
        if (IsChannelActive(i)) {
          out.WriteWord(a);
          out.WriteWord(b);
        }
        break;
      }
      case btChannelRecords: {
        const uint16_t a = input.ReadWord();
        const uint16_t b = input.ReadWord();
        const float x = input.ReadSingle();
        const float y = input.ReadSingle();
        if (IsChannelActive(i)) {
          out.WriteWord(a);
          out.WriteWord(b);
          out.WriteSingle(x);
          out.WriteSingle(y);
        }
        break;
      }
      default: {  // modules, sensor names, units, channel texts: one string
        const std::string s = input.ReadString();
        if (IsChannelActive(i)) out.WriteString(s);
        break;
      }
    }
  }
  output.WriteRepeatedBlock();  // a block without entries is neither stored nor written
}

// Copies the rows of one data block that carry a value in a selected channel,
// with the values of the selected channels only. Returns false when the pass
// must end at once because a continuation file could not be created.
bool TSplitterThread::SplitDataBlock(TDataFile& input, TOutputSeries& output) {
  TChannelList& list = FJob;
  if (output.RowsInFile() > list.MaxFileAmount && !output.OpenNext()) {
    NoteError(output.FileName(), output.FailureCause());
    EndWith(rcOutputFailed, FormatText(rsCannotOpenOutput, output.FileName()));
    return false;
  }

  TDataFile& out = output.File();
  out.NewBlock(btData);
  ForEachKeptRow(input, [&](double t, const std::vector<TChannel*>& selected) {
    out.WriteDouble(t);
    for (const TChannel* channel : selected) out.WriteSingle(channel->value);
    FStats.Values += static_cast<int64_t>(selected.size());
    ++FStats.RowsWritten;
    output.CountRow();
  });
  out.WriteBlock();  // data blocks never go into the header store
  return true;
}

}  // namespace qel
