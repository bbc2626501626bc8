// Many inputs in one command (--out-dir): each input is handled by a child
// process of this program (the same command line plus the hidden option
// --batch-item N), up to --jobs at once. Children keep the one job record of a
// process each, and a file that fails or crashes cannot take the others along.
#pragma once

#include <string>

#include "app/console/ConsoleOptions.h"

namespace qel {

// DIR/<input's name>: as it is for a split, with ".csv" for an export.
std::string BatchOutput(const TConsoleOptions& options, const std::string& sInput);

// Runs every input of options (Batch()) and returns the exit status: 0 when
// every file completed, else the status of the first file in the order given
// that did not. Refuses, before anything is written, an output that is one of
// the inputs (exSameFile) and an output that two inputs share (exUsage), names
// compared without letter case where the output folder ignores it
// (os::FolderIgnoresCase, which may make and remove a probe file).
// Prints a line per finished file on stderr (and a progress line on a
// terminal); with --json one array of the files' objects on stdout.
int RunBatch(const TConsoleOptions& options, int argc, char** argv);

}  // namespace qel
