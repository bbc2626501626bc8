#include "app/console/ConsoleOptions.h"

#include <CLI/CLI.hpp>
#include <iostream>

#include "BuildConfig.h"
#include "app/console/ConsoleApp.h"
#include "settings/RegistryStore.h"
#include "storage/StorageOptions.h"

namespace qel {

std::string VersionText() {
  return std::string(kConsoleProgram) + " " + std::to_string(QEL_VERSION_MAJOR) + "." +
         std::to_string(QEL_VERSION_MINOR) + "." + std::to_string(QEL_VERSION_RELEASE);
}

std::optional<TConsoleOptions> ParseCommandLine(int argc, char** argv, int& exitStatus) {
  TConsoleOptions options;
  CLI::App app{"Lists the channels of a QEL record file and splits it into files with the chosen channels.",
               kConsoleProgram};
  app.set_version_flag("--version", VersionText());
  app.require_subcommand(1);
  app.footer(
      "Exit status: 0 completed, 1 not a record file or an error, 2 usage error, 3 input and output are the same "
      "file, 4 the input cannot be opened, 5 an output file cannot be created, 130 stopped.\n"
      "Settings (language, date notation) are read from " +
      RegistryFilePath() + " (QEL_REGISTRY_FILE overrides).");
  CLI::App* info = app.add_subcommand("info", "Scan a record file and list its channels.");
  info->add_option("INPUT", options.sInput, "Record file (.qel)")->required();
  info->add_flag("--json", options.bJson, "Print one JSON object on stdout");
  info->add_flag("--verbose", options.bVerbose, "Print every status text on stderr");
  CLI::App* split = app.add_subcommand("split", "Write the chosen channels into new record files.");
  split->add_option("INPUT", options.sInput, "Record file (.qel)")->required();
  split->add_option("OUTPUT", options.sOutput, "First output file; continuations are named OUTPUT_E001.qel, ...")
      ->required();
  split->add_option("--limit", options.limit, "Rows per output file (at least 100000; default 200000)");
  split->add_option("--channels", options.sChannels, "Channels to keep, numbered as info lists them: 1,3,5-8");
  split->add_flag("--json", options.bJson, "Print one JSON object on stdout");
  split->add_flag("--verbose", options.bVerbose, "Print every status text on stderr");
  split->add_option("--threads", options.threads,
                    "Threads that compress the output with zlib (default: the number of cores, " +
                        std::to_string(DefaultDeflateThreads()) + " here); 1 writes the one-thread stream")
      ->check(CLI::Range(1, 256));
  split->add_option("--compressor", options.sCompressor,
                    HaveIsal() ? "zlib (default, level 1 as the family writes) or isal (several times faster, "
                                 "files some 3 % larger)"
                               : "zlib (this build has no ISA-L)")
      ->check(HaveIsal() ? CLI::IsMember({"zlib", "isal"}) : CLI::IsMember({"zlib"}));

  try {
    app.parse(argc, argv);
  } catch (const CLI::CallForHelp& e) {
    exitStatus = app.exit(e);  // help on stdout, 0
    return std::nullopt;
  } catch (const CLI::CallForAllHelp& e) {
    exitStatus = app.exit(e);
    return std::nullopt;
  } catch (const CLI::CallForVersion& e) {
    exitStatus = app.exit(e);
    return std::nullopt;
  } catch (const CLI::ParseError& e) {
    std::cerr << kConsoleProgram << ": " << e.what() << "\n" << "Run '" << kConsoleProgram << " --help' for usage.\n";
    exitStatus = exUsage;
    return std::nullopt;
  }
  options.verb = info->parsed() ? TConsoleOptions::TVerb::Info : TConsoleOptions::TVerb::Split;
  return options;
}

}  // namespace qel
