/*
 * Turns the command line into a TConsoleOptions, or prints the help, the version or a usage error
 * and hands back an exit status instead. ParseCommandLine declares the verbs with CLI11 and binds
 * their options to one options object, one TShared and two separator texts, all local to the call;
 * the parse fills them and runs the validators on each value. What depends on several values
 * together is checked afterwards by Complete, or by ReadRange alone for info, which also move file
 * names and time bounds into the options. A validator or check reports by returning a text, where
 * an empty one means that the value holds.
 */
#include "app/console/ConsoleOptions.h"

#include <CLI/CLI.hpp>
#include <cctype>
#include <filesystem>
#include <iostream>

#include "BuildConfig.h"
#include "app/console/ConsoleApp.h"
#include "engine/SplitterThread.h"
#include "notation/DateTimeText.h"
#include "notation/TimeText.h"
#include "settings/OwnText.h"
#include "settings/RegistryStore.h"
#include "storage/StorageOptions.h"
#include "util/DecimalText.h"
#include "util/FileUtils.h"
#include "util/TextEscape.h"

namespace qel {

std::string VersionText() {
  return std::string(kConsoleProgram) + " " + std::to_string(QEL_VERSION_MAJOR) + "." +
         std::to_string(QEL_VERSION_MINOR) + "." + std::to_string(QEL_VERSION_RELEASE);
}

namespace {

// Every integer option is read as a decimal number, leading zeros allowed:
// CLI11 alone takes "0300000" for octal and "0x10" for hex. The text is made
// canonical before CLI11 reads it (a transform runs before every check).
CLI::Validator DecimalOnly() {
  // CLI11 hands the value over by reference, so assigning to s changes what later checks and the
  // conversion see.
  return CLI::Validator(
      [](std::string& s) -> std::string {
        // "0300000" goes on as "300000"; a text that is no decimal number, such as "0x10", ends
        // the parse with a message that shows it.
        const std::optional<std::string> canonical = CanonicalDecimal(s);
        if (!canonical) return FormatOwnText(otNotDecimal, {EscapeControls(s)});
        s = *canonical;
        return {};
      },
      "");
}

// Returns the option so that callers can chain a type name and checks. A range check added that
// way sees the canonical digits: --jobs 010 is tested as 10.
template <typename T>
CLI::Option* AddInteger(CLI::App* verb, const std::string& sName, T& target, const std::string& sDescription = "") {
  return verb->add_option(sName, target, sDescription)->transform(DecimalOnly());
}

// A --select value that names an existing file is an input that an unquoted
// pattern or a list after one --select put there (a shell, or the program on
// Windows, puts the matching file names in place of `Kessel*`): refused, never
// taken as a pattern.
CLI::Validator NoFileName() {
  return CLI::Validator(
      [](std::string& s) -> std::string {
        std::error_code ec;
        // With the error_code overload a name that the file system cannot look up counts as no
        // file instead of throwing. A folder's name passes too, since only regular files are
        // refused.
        if (s.empty() || !std::filesystem::is_regular_file(FsPath(s), ec)) return {};
        return FormatOwnText(otSelectNamesFile, {s});
      },
      "");
}

// The options split and export share.
struct TShared {
  // The names in the order given, and their roles depend on the verb: INPUT OUTPUT for split and
  // export, every one an input with --out-dir, OUTPUT INPUT... for merge. Complete hands them out;
  // info binds its one input directly and leaves this list empty.
  std::vector<std::string> files;
  // The times as typed, also for info and merge. ReadRange turns them into bounds, and an empty
  // text counts as not given.
  std::string sFrom, sTo;
};

// The channels and the time range: split, export and the digest of info.
void AddChannelRangeOptions(CLI::App* verb, TConsoleOptions& options, TShared& shared) {
  verb->add_option("--channels", options.sChannels, "Channels to keep, numbered as info lists them: 1,3,5-8")
      ->check(CLI::Validator(
          [](std::string& s) -> std::string {
            // True for an empty text as well as for one of spaces alone. The list itself is not
            // read here, so any other text passes on as typed.
            return s.find_first_not_of(' ') == std::string::npos ? OwnText(otChannelsEmpty) : "";
          },
          ""));
  // One pattern per --select: the names after it are inputs, never patterns.
  verb->add_option("--select", options.patterns,
                   "Channels to keep by 'module/sensor' pattern (* and ?, any letter case, accents composed or "
                   "not); one pattern each, repeatable: --select A --select B; with --channels: the union")
      ->type_name("PATTERN")
      ->expected(1)
      ->multi_option_policy(CLI::MultiOptionPolicy::TakeAll)
      ->allow_extra_args(false)
      ->check(NoFileName());
  verb->add_option("--from", shared.sFrom,
                   "Keep rows from this time on: a time as info prints it (also the date alone, its midnight, or "
                   "without seconds), '2024-03-05 14:07:09[.250]', '2024-03-05 14:07', '2024-03-05', or relative to "
                   "the first row in file order: +90s, +15m, +1h30m, +2d");
  // The start is inclusive and the end exclusive, so one run up to a time and another from that
  // same time on share no row.
  verb->add_option("--to", shared.sTo, "Keep rows before this time (same forms as --from)");
}

void AddChoiceOptions(CLI::App* verb, TConsoleOptions& options, TShared& shared) {
  // CLI11 only makes sure that there is at least one name. The right count depends on --out-dir,
  // which may come later on the command line, so Complete checks it after the parse.
  verb->add_option("FILES", shared.files, "INPUT OUTPUT, or with --out-dir every INPUT")->required();
  AddChannelRangeOptions(verb, options, shared);
  verb->add_option("--out-dir", options.sOutDir, "Handle every INPUT into DIR/<its name> (export: DIR/<its name>.csv)")
      ->type_name("DIR");
  // The range refuses 0, which leaves 0 free to mean "not given" when Complete looks for --jobs
  // without --out-dir. The empty description keeps CLI11's own range text out of the help.
  AddInteger(verb, "--jobs", options.jobs, "Files at once with --out-dir, 1 to 256 (default: the number of cores)")
      ->type_name("N")
      ->check(CLI::Range(1, 256).description(""));
  // An empty group hides an option from the help while the parser still accepts it.
  AddInteger(verb, "--batch-item", options.batchItem)->group("");  // a child of a batch
  AddInteger(verb, "--batch-parent", options.batchParent)->group("");
  verb->add_flag("--json", options.bJson, "Print one JSON object on stdout (an array with --out-dir)");
  verb->add_flag("--verbose", options.bVerbose, "Print every status text on stderr");
  verb->add_flag(
      "--strict", options.bStrict,
      "Exit with 6 when the input ended early (cut off, damaged, read error, definitions that do not fit the rows); "
      "split: refuse before writing (exit 5) when continuation files of OUTPUT's series lie there already");
}

// The separators of an export. A row's fields stand unquoted, so the field
// separator must be a character that no field holds: not in a time
// ("2024-03-05 14:07:09.250", AppendTimeText: digits - space : .) nor in a
// value (AppendFloatText: digits - + . e, the decimal sign, NaN, inf), which
// leaves no letter and no digit. The decimal sign must not read as part of a
// number either, nor make a spreadsheet read a time or a date (1:5, 1/5): a
// punctuation character other than - + : / and the quote.
bool InUnquotedField(unsigned char c) {
  // The parameter is unsigned because isalnum is undefined for negative values, which a plain char
  // from 0x80 up can have. Taking every letter covers the exponent's e, NaN and inf without cases
  // of their own.
  return std::isalnum(c) != 0 || c == ' ' || c == '-' || c == '+' || c == '.' || c == ':';
}

// The flag picks the stricter decimal rules or the field separator's. It is captured by value
// because the validator runs during the parse, long after this call has returned.
CLI::Validator Separator(bool bDecimal) {
  return CLI::Validator(
      [bDecimal](std::string& s) -> std::string {
        // Counts bytes, not characters: an accented letter in UTF-8 has two and is refused with
        // that count. An empty value is refused here as well, so an empty separator text later on
        // can only mean that the option was not given.
        if (s.size() != 1) return FormatOwnText(otOneCharacter, {std::to_string(s.size())});
        const auto c = static_cast<unsigned char>(s[0]);
        if (c == '"' || c == '\r' || c == '\n') return OwnText(otNoQuoteOrBreak);
        if (bDecimal) {
          // Comma and point pass; a space, a letter or a digit fails because it is not
          // punctuation. The test for 0x80 comes first, so ispunct is asked about ASCII only.
          if (c >= 0x80 || std::ispunct(c) == 0 || c == '-' || c == '+' || c == ':' || c == '/') {
            return OwnText(otDecimalRefused);
          }
        } else if (c >= 0x80 || (c < 0x20 && c != '\t') || c == 0x7F || InUnquotedField(c)) {
          // Tab is the one control character let through. Semicolon, comma and | pass as well, and
          // so does /, which is refused only as a decimal sign.
          return OwnText(otDelimiterRefused);
        }
        return {};
      },
      "CHAR");
}

// The time texts of --from and --to. Returns an error text, "" when they hold.
std::string ReadRange(TConsoleOptions& options, const TShared& shared) {
  // Leaves the bound unset when the text is empty, so that side of the range stays open. The
  // option's name is passed along only for the message.
  const auto bound = [](const char* name, const std::string& text, std::optional<TTimeBound>& out) -> std::string {
    if (text.empty()) return "";
    out = ReadTimeBound(text);
    if (out) return "";
    // 2024-03-05 14:07:09 in the date notation in force, as info prints times.
    const std::string example = DateTimeToText(0, 45356.0 + (14 * 3600 + 7 * 60 + 9) / 86400.0);
    // The example's day number counts from 1899-12-30: 36526 is 2000-01-01, 8830 days later is
    // 2024-03-05, and 50829 of 86400 seconds make 14:07:09.
    return FormatOwnText(otNotATime, {name, text, example});
  };
  // The first error wins: when --from cannot be read, --to is not looked at.
  if (std::string e = bound("--from", shared.sFrom, options.range.from); !e.empty()) return e;
  if (std::string e = bound("--to", shared.sTo, options.range.to); !e.empty()) return e;
  // Ends of one kind are known before reading: an empty range is a mistake.
  const auto& from = options.range.from;
  const auto& to = options.range.to;
  // --from +1h30m with --to +90s is refused, and so are equal ends, because the end is exclusive.
  // A relative and an absolute end cannot be compared before the first row's time is known, so
  // such a pair passes here.
  if (from && to && from->bRelative == to->bRelative && to->ms <= from->ms) {
    return FormatOwnText(otRangeEmpty, {shared.sTo, shared.sFrom});
  }
  return "";
}

// Checks what CLI11 cannot: the file count, the time texts, the separators.
// Returns an error text, "" when the options hold.
std::string Complete(TConsoleOptions& options, TShared& shared, const std::string& sDelimiter,
                     const std::string& sDecimal) {
  // Merge names its output first, the reverse of split: "merge a b c" writes a from b and c. The
  // count is tested before files[0] is touched. The return comes before the separator checks
  // because merge has no such options.
  if (options.verb == TConsoleOptions::TVerb::Merge) {
    if (shared.files.size() < 2) return OwnText(otExpectedFiles);
    options.sOutput = shared.files[0];
    options.inputs.assign(shared.files.begin() + 1, shared.files.end());
    return ReadRange(options, shared);
  }
  // With --out-dir every name is an input and sOutput stays unset, since each output's name is
  // derived from its input.
  if (options.Batch()) {
    options.inputs = shared.files;
  } else {
    if (shared.files.size() != 2) return OwnText(otExpectedFiles);
    // Refused rather than ignored, as a single input gives --jobs nothing to share out.
    if (options.jobs != 0) return OwnText(otJobsNeedOutDir);
    options.sInput = shared.files[0];
    options.sOutput = shared.files[1];
  }
  if (std::string e = ReadRange(options, shared); !e.empty()) return e;
  // The validator let through exactly one byte, so the first is the whole separator. Split does
  // not offer these options; its texts stay empty and the defaults remain.
  if (!sDelimiter.empty()) options.csv.cDelimiter = sDelimiter[0];
  if (!sDecimal.empty()) options.csv.cDecimal = sDecimal[0];
  // Compared after both are stored, so a given separator is also held against the other's default.
  // --decimal , alone is refused because the field separator is a comma by default; with
  // --delimiter ; added it passes.
  if (options.csv.cDelimiter == options.csv.cDecimal) return OwnText(otSeparatorsSame);
  return "";
}

}  // namespace

// Sets exitStatus only when it returns no options; on success the caller's value is left as it
// was. The bound variables are declared before app because CLI11 keeps references to them and
// writes through these during the parse.
std::optional<TConsoleOptions> ParseCommandLine(int argc, char** argv, int& exitStatus) {
  TConsoleOptions options;
  TShared shared;
  std::string sDelimiter, sDecimal;
  CLI::App app{"Lists the channels of a QEL record file and splits it into files with the chosen channels.",
               kConsoleProgram};
  app.set_version_flag("--version", VersionText());
  // Exactly one verb per run. This lets the verbs bind the same fields without mixing, and lets
  // the choice of the verb after the parse end in a plain else.
  app.require_subcommand(1);
  // Shared by the program's footer and that of info, which lists fewer exit statuses.
  const std::string common =
      "Numbers are decimal: --limit 0300000 is 300000; 0x10, 1e5 and 1_000 are refused.\n"
      "Control characters in names and file names show escaped (\\x1B, \\t, \\u009B) on stderr, and in the table "
      "when stdout is a terminal.\n"
      "A settings file that is not a regular file or holds more than 1 MiB is not read: the defaults, one warning.\n"
      "Settings (language, date notation) are read from " +
      RegistryFilePath() + " (QEL_REGISTRY_FILE overrides).";
  app.footer(
      "Exit status: 0 completed, 1 not a record file or an error, 2 usage error (also merge: inputs whose rows "
      "overlap, channels that differ), 3 input and output are the same "
      "file (also a name of the output's series), 4 the input cannot be opened, 5 an output file cannot be created, "
      "6 the input ended early (cut off, "
      "damaged, a read error or definitions that do not fit the rows; with --strict only), 7 a file written reads "
      "back otherwise (--verify), 130 stopped. With "
      "--out-dir: 0 when every file completed, else the status of the first file (in the order given) that did "
      "not.\n" +
      common);
  CLI::App* info = app.add_subcommand(
      "info",
      "Scan a record file and list its channels. With --json also its rows' digest (rows_digest, README): of every "
      "row a split keeps, or with --channels, --select, --from or --to of exactly the rows and cells a split with "
      "them writes (then also shown below the table).");
  info->add_option("INPUT", options.sInput, "Record file (.qel)")->required();
  info->add_flag("--json", options.bJson, "Print one JSON object on stdout");
  info->add_flag("--verbose", options.bVerbose, "Print every status text on stderr");
  info->add_flag(
      "--strict", options.bStrict,
      "Exit with 6 when the input ended early (cut off, damaged, read error, definitions that do not fit the rows)");
  info->add_flag("--no-stats", options.bNoStats)->group("");
  // Info takes the same choice of channels and times as a split, so that its digest can cover
  // exactly the rows and cells which that split would write.
  AddChannelRangeOptions(info, options, shared);  // the benchmark's scan without statistics
  // Only the statuses a scan can end with.
  info->footer(
      "Exit status: 0 completed, 1 not a record file or an error, 2 usage error, 4 the input cannot be opened, 6 "
      "the input ended early (cut off, damaged, a read error or definitions that do not fit the rows; with --strict "
      "only), 130 stopped.\n" +
      common);
  CLI::App* split = app.add_subcommand(
      "split",
      "Write the chosen channels into new record files (OUTPUT, then OUTPUT_E001.qel, ...). Continuation files "
      "there before are named when replaced. An OUTPUT that is no regular file (a pipe, /dev/stdout) takes every "
      "row: no continuation files, a note says the limit did not apply.");
  AddChoiceOptions(split, options, shared);
  AddInteger(split, "--limit", options.limit,
             "Once a file holds more rows than N, the next data block starts the next file, so a file holds a "
             "little more than N (at least " +
                 std::to_string(kMinRowLimit) + "; default " + std::to_string(kDefaultRowLimit) + ")")
      ->type_name("N");
  AddInteger(split, "--threads", options.threads,
             "Threads that compress the output with zlib, 1 to 256 (default: the number of cores); 1 writes the "
             "one-thread stream")
      ->type_name("N")
      ->check(CLI::Range(1, 256).description(""));
  // The allowed names depend on the build: without ISA-L, "isal" is a usage error and not a silent
  // change to zlib.
  split
      ->add_option("--compressor", options.sCompressor,
                   HaveIsal() ? "zlib (default, level 1 as the family writes) or isal (several times faster, "
                                "files some 3 % larger)"
                              : "zlib (this build has no ISA-L)")
      ->check(HaveIsal() ? CLI::IsMember({"zlib", "isal"}) : CLI::IsMember({"zlib"}));
  split->add_flag("--verify", options.bVerify,
                  "Read every file written back and compare its rows and their digest with those written; a "
                  "difference exits with 7 (the files stay)");
  CLI::App* exporter = app.add_subcommand(
      "export",
      "Write the rows of the chosen channels into a CSV file (a heading that begins with = + - @ gets a ' "
      "before it, against spreadsheet formulas).");
  AddChoiceOptions(exporter, options, shared);
  // Read into a text and not straight into the options' character, so that the validator sees the
  // whole value and an option left out stays recognizable as empty.
  exporter->add_option("--delimiter", sDelimiter, "Field separator (default ,); no letter, digit, space, - + . :")
      ->check(Separator(false));
  exporter->add_option("--decimal", sDecimal, "Decimal separator (default .); a punctuation character but - + : /")
      ->check(Separator(true));
  exporter->add_flag("--bom", options.csv.bBom, "Begin with a UTF-8 byte order mark (for spreadsheets)");

  CLI::App* merge = app.add_subcommand(
      "merge",
      "Write the rows of several record files into one (OUTPUT, then OUTPUT_E001.qel, ... past --limit, as split "
      "writes). Each INPUT is the first file of a series: INPUT_E001.qel, ... follow while there (a gap is a "
      "warning). The recordings are taken by their first row; their definitions and start time come from the "
      "earliest. Rows and cells are copied as stored; a row is kept when one of its cells holds a value. Refused "
      "with exit 2 and nothing written: rows of two inputs that overlap in time (see --overlap), channels that "
      "differ (see --channel-set).");
  // At least two names and, through the -1, no upper limit. "merge only.qel" therefore already
  // fails in the parse.
  merge->add_option("FILES", shared.files, "OUTPUT INPUT...")->required()->expected(2, -1);
  // The time options are declared here and not through AddChannelRangeOptions because merge offers
  // no choice of channels. They fill the same texts, so ReadRange serves all verbs.
  merge->add_option("--from", shared.sFrom,
                    "Keep rows from this time on (the forms of split; relative to the first "
                    "row of the earliest input)");
  merge->add_option("--to", shared.sTo, "Keep rows before this time (same forms as --from)");
  // The names must match exactly, letter case included: "Union" is refused.
  merge
      ->add_option("--channel-set", options.sChannelSet,
                   "same (default): every input has the same channels (module, sensor, unit), else refused; union: "
                   "every channel of any input, empty cells where an input lacks one; common: the channels of "
                   "every input")
      ->check(CLI::IsMember({"same", "union", "common"}));
  merge
      ->add_option("--overlap", options.sOverlap,
                   "refuse (default): inputs whose rows overlap in time are refused, naming both; keep: their rows "
                   "are merged in time order (of equal times, the input given first)")
      ->check(CLI::IsMember({"refuse", "keep"}));
  AddInteger(merge, "--limit", options.limit,
             "Once a file holds more rows than N, the next data block starts the next file (as split; at least " +
                 std::to_string(kMinRowLimit) + "; default " + std::to_string(kDefaultRowLimit) + ")")
      ->type_name("N");
  AddInteger(merge, "--threads", options.threads, "Threads that compress the output with zlib, 1 to 256 (as split)")
      ->type_name("N")
      ->check(CLI::Range(1, 256).description(""));
  merge->add_option("--compressor", options.sCompressor, "zlib or isal (as split)")
      ->check(HaveIsal() ? CLI::IsMember({"zlib", "isal"}) : CLI::IsMember({"zlib"}));
  merge->add_flag("--verify", options.bVerify, "Read every file written back and compare (as split; exit 7)");
  merge->add_flag("--json", options.bJson, "Print one JSON object on stdout");
  merge->add_flag("--verbose", options.bVerbose, "Print every status text on stderr");
  merge->add_flag("--strict", options.bStrict,
                  "Refuse before writing (exit 5) when continuation files of OUTPUT's series lie there already");
  merge->footer(
      "Example: qel-split merge week.qel mon.qel tue.qel wed.qel --json\n"
      "Exit status: 0 completed, 1 an input is not a record file, ended early, or an error, 2 usage error (also: "
      "inputs that overlap, channels that differ), 3 OUTPUT's series would hold an input, 4 an input cannot be "
      "opened, 5 an output file cannot be created, 7 a file written reads back otherwise (--verify), 130 "
      "stopped.");

  // The order of the handlers matters: help, version and leftover arguments are all thrown as
  // types derived from ParseError. Were that one caught first, --help would end as a usage error.
  try {
    app.parse(argc, argv);
  } catch (const CLI::CallForHelp& e) {
    exitStatus = app.exit(e);  // help on stdout, 0
    return std::nullopt;
  } catch (const CLI::CallForAllHelp& e) {
    exitStatus = app.exit(e);
    return std::nullopt;
  } catch (const CLI::CallForVersion& e) {
    // As with help, CLI11 prints the text itself and gives 0, so asking for the version counts as
    // success.
    exitStatus = app.exit(e);
    return std::nullopt;
  } catch (const CLI::ExtrasError&) {
    // The arguments no option took, in the order given (CLI11's own text
    // lists them backwards).
    std::string extras;
    // Leftovers may sit with the verb or with the program, so both are gathered, the verb's first.
    // "info a.qel b.qel c.qel" reports "b.qel c.qel".
    for (const CLI::App* verb : app.get_subcommands()) {
      for (const std::string& a : verb->remaining()) extras += (extras.empty() ? "" : " ") + a;
    }
    for (const std::string& a : app.remaining()) extras += (extras.empty() ? "" : " ") + a;
    // The arguments are repeated as typed, so they are escaped first: a control character in a
    // file name would otherwise act on the terminal.
    std::cerr << kConsoleProgram << ": " << EscapeControls(FormatOwnText(otNotExpected, {extras})) << "\n"
              << FormatOwnText(otRunHelp, {kConsoleProgram}) << "\n";
    exitStatus = exUsage;
    return std::nullopt;
  } catch (const CLI::ParseError& e) {
    std::cerr << kConsoleProgram << ": " << EscapeControls(e.what()) << "\n"
              << FormatOwnText(otRunHelp, {kConsoleProgram}) << "\n";
    exitStatus = exUsage;
    return std::nullopt;
  }
  options.verb = info->parsed()    ? TConsoleOptions::TVerb::Info
                 : split->parsed() ? TConsoleOptions::TVerb::Split
                 : merge->parsed() ? TConsoleOptions::TVerb::Merge
                                   : TConsoleOptions::TVerb::Export;
  // Info has no output and no separators, and its empty file list would fail the count in
  // Complete, so only its time range is checked.
  const std::string sError = options.verb == TConsoleOptions::TVerb::Info
                                 ? ReadRange(options, shared)
                                 : Complete(options, shared, sDelimiter, sDecimal);
  {
    // Errors found after the parse look like CLI11's own and end with the same status, so a caller
    // need not tell the two stages apart.
    if (!sError.empty()) {
      std::cerr << kConsoleProgram << ": " << EscapeControls(sError) << "\n"
                << FormatOwnText(otRunHelp, {kConsoleProgram}) << "\n";
      exitStatus = exUsage;
      return std::nullopt;
    }
  }
  return options;
}

}  // namespace qel
