// The command line of qel-split, parsed. Kept apart from the tool's logic so
// that an edit of the one does not recompile the other (the parser library is
// heavy to compile).
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace qel {

struct TConsoleOptions {
  enum class TVerb { Info, Split };
  TVerb verb = TVerb::Info;
  std::string sInput;
  std::string sOutput;
  std::optional<int32_t> limit;
  std::string sChannels;  // "" keeps every channel without a scan
  bool bJson = false;
  bool bVerbose = false;
  // split: deflate threads (zlib; 1 = the one-thread writer) and the
  // compressor ("zlib" or "isal"); unset keeps the defaults of TStorageOptions.
  std::optional<int> threads;
  std::string sCompressor;
};

// Parses argv. Returns the options, or nothing with exitStatus set when the
// run ends here: help or version printed on stdout (0), or a usage error
// printed on stderr (exUsage).
std::optional<TConsoleOptions> ParseCommandLine(int argc, char** argv, int& exitStatus);

// "qel-split 1.0.0"
std::string VersionText();

}  // namespace qel
