// The JSON objects that `--json` prints on stdout, one per run. Kept apart
// from the tool's logic so that an edit of the one does not recompile the
// other (the JSON library is heavy to compile).
#pragma once

#include <string>
#include <vector>

#include "engine/ChannelList.h"
#include "engine/Verify.h"
#include "engine/WorkerRun.h"

namespace qel {

// After a scan: the result, the channels and the time range (a start time out
// of the range 1899-12-30 to 9999-12-31: null texts, its value and
// "start_time_note"). Text fields are
// UTF-8; invalid bytes in names from a damaged file are replaced, not thrown on.
// File names ("input", "output", "files", "error_file") keep their exact bytes
// (JsonName.h).
// "rows_digest" and "digest_rows": the rows' digest the pass `digest` found
// (a read of the rows a split with the run's choice writes; null when it did
// not run or failed) and the rows it took.
std::string InfoJson(const TWorkerResult& run, const TChannelList& job, const TWorkerResult& digest = {});
// After a split: the result, the limit in force, every file written and
// "select_unmatched", the --select patterns that matched no channel of the
// input while others did (unmatched; names' bytes kept).
// Both also carry "error" (null, or the cause of a failure), "error_file" and
// "input_end" (null, or how the input ended: kind "complete", "cut_off",
// "damaged" or "read_error", compressed_offset, file_size, blocks, rows,
// trailing_bytes, read_error).
// "rows_digest": of every row written (null unless all are in finished
// files); "file_digests": per file of "files", {"file", "rows",
// "rows_digest"}; "verified": null without --verify, else whether every file
// read back as written ("verify_error": the cause when not).
std::string SplitJson(const TWorkerResult& run, const TChannelList& job, const std::vector<std::string>& unmatched = {},
                      const TVerifyOutcome* verified = nullptr);

// After a merge: the fields of a split's object that apply (no "input",
// "select_unmatched"), and "inputs" (as given), "input_files" (every file
// read, recordings by their first row), "warnings" (a gap in a series, an
// input given twice), "refused" (true: rows that overlap or channels that
// differ; nothing written), "channel_set", "overlap".
std::string MergeJson(const TWorkerResult& run, const TChannelList& job, const TVerifyOutcome* verified = nullptr);

}  // namespace qel
