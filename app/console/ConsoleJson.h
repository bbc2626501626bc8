// The JSON objects that `--json` prints on stdout, one per run. Kept apart
// from the tool's logic so that an edit of the one does not recompile the
// other (the JSON library is heavy to compile).
#pragma once

#include <string>
#include <vector>

#include "engine/ChannelList.h"
#include "engine/WorkerRun.h"

namespace qel {

// After a scan: the result, the channels and the time range (a start time out
// of the range 1899-12-30 to 9999-12-31: null texts, its value and
// "start_time_note"). Text fields are
// UTF-8; invalid bytes in names from a damaged file are replaced, not thrown on.
// File names ("input", "output", "files", "error_file") keep their exact bytes
// (JsonName.h).
std::string InfoJson(const TWorkerResult& run, const TChannelList& job);
// After a split: the result, the limit in force, every file written and
// "select_unmatched", the --select patterns that matched no channel of the
// input while others did (unmatched; names' bytes kept).
// Both also carry "error" (null, or the cause of a failure), "error_file" and
// "input_end" (null, or how the input ended: kind "complete", "cut_off",
// "damaged" or "read_error", compressed_offset, file_size, blocks, rows,
// trailing_bytes, read_error).
std::string SplitJson(const TWorkerResult& run, const TChannelList& job,
                      const std::vector<std::string>& unmatched = {});

}  // namespace qel
