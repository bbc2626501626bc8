#include "app/console/ConsoleJson.h"

#include <cmath>

#include <nlohmann/json.hpp>

#include "app/console/JsonName.h"
#include "engine/PassReport.h"
#include "notation/DateTimeText.h"
#include "notation/FloatText.h"
#include "notation/TimeText.h"

namespace qel {
namespace {

using nlohmann::json;

// The fields both objects share: the cause of a failure and how the input
// ended (null when the pass did not read to its end).
void AddCauseAndEnd(json& j, const TPassStats& stats, TJsonNames& names) {
  j["error"] = stats.sError.empty() ? json(nullptr) : json(stats.sError);
  j["error_file"] = stats.sError.empty() ? json(nullptr) : names.Name(stats.sErrorFile);
  j["implausible_times"] = {{"blocks", stats.ImplausibleBlocks}, {"bytes_skipped", stats.ImplausibleBytes}};
  j["blocks_before_channels"] = stats.BlocksBeforeChannels;
  const TInputEnd& end = stats.InputEnd;
  if (end.kind == TInputEndKind::None) {
    j["input_end"] = nullptr;
    return;
  }
  j["input_end"] = {
      {"kind", InputEndKindName(end.kind)},
      {"compressed_offset", end.compressedOffset},
      {"file_size", end.fileSize},
      {"blocks", stats.BlocksRead},
      {"rows", stats.RowsRead},
      {"trailing_bytes", end.trailingBytes},
      {"read_error", end.kind == TInputEndKind::ReadError ? json(end.sCause) : json(nullptr)},
      {"definitions", end.kind == TInputEndKind::Definitions ? json(end.sCause) : json(nullptr)},
  };
}
// A float as the JSON number of its shortest text (21.3, not
// 21.299999237060547); JSON has no infinities: "inf" and "-inf" as texts.
json FloatJson(float value) {
  if (std::isinf(value)) return value > 0 ? "inf" : "-inf";
  std::string text;
  AppendFloatText(text, value, '.');
  return std::stod(text);
}

// Seconds since 2000-01-01 in the date notation in force.
std::string RowTimeText(double seconds) { return DateTimeToText(0, 36526.0 + seconds / 86400.0); }

// Seconds since 2000-01-01 as ISO 8601, "2024-03-05T14:07:09.250" (the
// logger's clock, no zone), and as Unix seconds (the same clock taken as UTC),
// both to the millisecond.
json IsoTime(double seconds) {
  std::string text;
  AppendTimeText(text, std::llround(seconds * 1000.0));
  text[10] = 'T';
  return text;
}
json UnixTime(double seconds) {
  constexpr double k1970To2000 = 946684800.0;
  return static_cast<double>(std::llround((seconds + k1970To2000) * 1000.0)) / 1000.0;
}

// What became of the file being written when the pass failed: "kept"
// (finished with the rows before a damaged block of the input), "removed"
// (its writing failed), "unfinished" (the same for a device or a pipe
// written directly), null when nothing failed inside the loop.
json OutputAtFailureJson(TOutputAtFailure what) {
  switch (what) {
    case TOutputAtFailure::Kept: return "kept";
    case TOutputAtFailure::Removed: return "removed";
    case TOutputAtFailure::Unfinished: return "unfinished";
    case TOutputAtFailure::None: break;
  }
  return nullptr;
}

// The digests of the files written, beside "files".
json FileDigests(const TPassStats& stats, TJsonNames& names) {
  json files = json::array();
  for (size_t i = 0; i < stats.OutFiles.size() && i < stats.OutFileDigests.size(); ++i) {
    files.push_back({{"file", names.Name(stats.OutFiles[i])},
                     {"rows", stats.OutFileRows[i]},
                     {"rows_digest", stats.OutFileDigests[i]}});
  }
  return files;
}

// "verified", "verify_error", "verify_file": null without --verify.
void AddVerify(json& j, const TVerifyOutcome* verified, TJsonNames& names) {
  j["verified"] = verified ? json(verified->bOk && !verified->bStopped) : json(nullptr);
  j["verify_error"] = verified && !verified->bOk ? json(verified->sCause) : json(nullptr);
  j["verify_file"] = verified && !verified->bOk ? names.Name(verified->sFile) : json(nullptr);
}

json DigestJson(const TPassStats& stats) { return stats.RowsDigest.empty() ? json(nullptr) : json(stats.RowsDigest); }

}  // namespace

std::string InfoJson(const TWorkerResult& run, const TChannelList& job, const TWorkerResult& digest) {
  TJsonNames names;
  json channels = json::array();
  for (int i = 0; i < job.Count(); ++i) {
    const TChannel& c = job.GetItem(i);
    const bool bRange = !c.Stats.Range.Empty();
    channels.push_back({{"index", i + 1},
                        {"module", c.sModul},
                        {"sensor", c.sName},
                        {"unit", c.sUnit},
                        {"values", c.Amount},
                        {"values_filled", c.Stats.Filled},
                        {"min", bRange ? FloatJson(c.Stats.Range.Min) : json(nullptr)},
                        {"max", bRange ? FloatJson(c.Stats.Range.Max) : json(nullptr)}});
  }
  const bool bStartBlock = run.code == rcScanDone && run.stats.bStartTimeSeen;
  // A start time that is no time from 1899-12-30 to 9999-12-31 has no text:
  // its value stays, and the note says why the texts are null.
  const bool bStart = bStartBlock && DateTimeMsInRange(job.StartTime).has_value();
  const bool bRows = run.code == rcScanDone && run.stats.bRowSeen;
  json j = {
      {"result", run.code},
      {"input", names.Name(job.sInpFile)},
      {"start_time", bStart ? json(DateTimeToText(0, job.StartTime)) : json(nullptr)},
      {"start_time_value", bStartBlock ? json(job.StartTime) : json(nullptr)},
      {"start_time_note", bStartBlock && !bStart ? json(StartTimeText(job.StartTime, 0)) : json(nullptr)},
      {"first_time_s", bRows ? json(job.FirstTime) : json(nullptr)},
      {"last_time_s", bRows ? json(job.LastTime) : json(nullptr)},
      {"first_time", bRows ? json(RowTimeText(job.FirstTime)) : json(nullptr)},
      {"last_time", bRows ? json(RowTimeText(job.LastTime)) : json(nullptr)},
      {"first_in_file_time_s", bRows ? json(job.FileOrderFirstTime) : json(nullptr)},
      {"first_in_file_time", bRows ? json(RowTimeText(job.FileOrderFirstTime)) : json(nullptr)},
      {"start_time_iso", bStart ? IsoTime((job.StartTime - 36526.0) * 86400.0) : json(nullptr)},
      {"start_time_unix", bStart ? UnixTime((job.StartTime - 36526.0) * 86400.0) : json(nullptr)},
      {"first_time_iso", bRows ? IsoTime(job.FirstTime) : json(nullptr)},
      {"first_time_unix", bRows ? UnixTime(job.FirstTime) : json(nullptr)},
      {"last_time_iso", bRows ? IsoTime(job.LastTime) : json(nullptr)},
      {"last_time_unix", bRows ? UnixTime(job.LastTime) : json(nullptr)},
      {"first_in_file_time_iso", bRows ? IsoTime(job.FileOrderFirstTime) : json(nullptr)},
      {"values", run.stats.Values},
      {"blocks", run.stats.BlocksRead},
      {"channels", channels},
      {"rows_digest", digest.code == rcSplitDone ? DigestJson(digest.stats) : json(nullptr)},
      {"digest_rows", digest.code == rcSplitDone ? json(digest.stats.RowsWritten) : json(nullptr)},
  };
  AddCauseAndEnd(j, run.stats, names);
  return names.Dump(j);
}

// The fields of the series a split or a merge wrote.
void AddSeriesFields(json& j, const TWorkerResult& run, const TChannelList& job, TJsonNames& names) {
  j["output"] = names.Name(job.sOutFile);
  j["limit"] = job.MaxFileAmount;
  j["values_written"] = run.stats.Values;
  j["rows_written"] = run.stats.RowsWritten;
  j["blocks"] = run.stats.BlocksRead;
  j["files"] = names.Names(run.stats.OutFiles);
  j["other_series_files"] = names.Names(run.stats.OtherSeriesFiles);
  j["output_at_failure"] = OutputAtFailureJson(run.stats.OutputAtFailure);
  j["replaced_files"] = names.Names(run.stats.ReplacedFiles);
  j["one_stream"] = run.stats.bLimitPassedInStream;
  j["rows_digest"] = DigestJson(run.stats);
  j["file_digests"] = FileDigests(run.stats, names);
}

std::string SplitJson(const TWorkerResult& run, const TChannelList& job, const std::vector<std::string>& unmatched,
                      const TVerifyOutcome* verified) {
  TJsonNames names;
  json j = {
      {"result", run.code},
      {"input", names.Name(job.sInpFile)},
      {"select_unmatched", names.Names(unmatched)},
  };
  AddSeriesFields(j, run, job, names);
  AddVerify(j, verified, names);
  if (job.OutFormat == TOutputFormat::Csv) {  // an export writes one file whatever the rows
    for (const char* field : {"limit", "replaced_files", "one_stream"}) j.erase(field);
  }
  AddCauseAndEnd(j, run.stats, names);
  return names.Dump(j);
}

std::string MergeJson(const TWorkerResult& run, const TChannelList& job, const TVerifyOutcome* verified) {
  TJsonNames names;
  const TChannelSet set = job.Merge.channels;
  json j = {
      {"result", run.code},
      {"inputs", names.Names(job.Merge.inputs)},
      {"input_files", names.Names(run.stats.InputFiles)},
      {"channel_set", set == TChannelSet::Union    ? "union"
                      : set == TChannelSet::Common ? "common"
                                                   : "same"},
      {"overlap", job.Merge.bKeepOverlap ? "keep" : "refuse"},
      {"warnings", run.stats.Warnings},
      {"refused", run.stats.bRefused},
  };
  AddSeriesFields(j, run, job, names);
  AddVerify(j, verified, names);
  AddCauseAndEnd(j, run.stats, names);
  return names.Dump(j);
}

}  // namespace qel
