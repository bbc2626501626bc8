// qel-gen: writes a realistic record file (.qel) for tests, benchmarks and the
// demo. See RecordGen.h for what the file holds.
//
// Exit status: 0 after writing the file (or after --help / --version),
// 1 on any error, which is one line on stderr prefixed "qel-gen: ".
#include <CLI/CLI.hpp>

#include <cstdint>
#include <exception>
#include <iostream>
#include <optional>
#include <string>

#include "BuildConfig.h"
#include "platform/Console.h"
#include "tools/RecordGen.h"
#include "util/DecimalText.h"
#include "util/TextEscape.h"

namespace {

constexpr const char* kName = "qel-gen";

// A number check whose message says what is wanted (CLI11's own checks print
// their bounds in full, up to 1.8e308).
CLI::Validator NumberCheck(bool (*bOk)(double), const std::string& sWanted) {
  return CLI::Validator(
      [=](std::string& sValue) -> std::string {
        double value = 0;
        if (!CLI::detail::lexical_cast(sValue, value) || !bOk(value)) return "must be " + sWanted + ", not " + sValue;
        return {};
      },
      sWanted);
}

// Every integer option is read as a decimal number, leading zeros allowed
// ("--rows 0500000" is 500000): CLI11 alone takes a leading 0 for octal and
// 0x for hex. The text is made canonical before any check reads it.
template <typename T>
CLI::Option* AddInteger(CLI::App& app, const std::string& sName, T& target, const std::string& sDescription) {
  return app.add_option(sName, target, sDescription)
      ->transform(CLI::Validator(
          [](std::string& sValue) -> std::string {
            const std::optional<std::string> canonical = qel::CanonicalDecimal(sValue);
            if (!canonical) return "must be a decimal integer, not " + qel::EscapeControls(sValue);
            sValue = *canonical;
            return {};
          },
          ""));
}

int Fail(std::string message) {
  for (char& ch : message) {
    if (ch == '\n' || ch == '\r') ch = ' ';
  }
  while (!message.empty() && message.back() == ' ') message.pop_back();
  std::cerr << kName << ": " << message << '\n';
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  qel::TGenOptions options;
  std::string output;
  std::string start = "2024-03-05 14:07:09";

  CLI::App app{
      "Writes a realistic record file (.qel) for tests, benchmarks and the demo.\n"
      "The same options and seed give a byte-identical file.",
      kName};
  app.set_version_flag("--version", std::string(kName) + " " + std::to_string(QEL_VERSION_MAJOR) + "." +
                                        std::to_string(QEL_VERSION_MINOR) + "." + std::to_string(QEL_VERSION_RELEASE));
  app.footer("Whole numbers are decimal: --rows 0500000 is 500000; 0x10, 1e5 and 1_000 are refused.");
  app.add_option("OUTPUT", output, "Record file to write (replaced if it exists)")->required();
  AddInteger(app, "--channels", options.channels, "Number of channels")
      ->capture_default_str()
      ->check(NumberCheck([](double v) { return v >= 1; }, "at least 1"));
  AddInteger(app, "--rows", options.rows, "Number of data rows")
      ->capture_default_str()
      ->check(NumberCheck([](double v) { return v >= 0; }, "at least 0"));
  AddInteger(app, "--rows-per-block", options.rowsPerBlock,
             "Rows per data block [default: as many whole rows as fit into 65535 bytes]")
      ->check(NumberCheck([](double v) { return v >= 1; }, "at least 1"));
  app.add_option("--empty-share", options.emptyShare,
                 "Share of empty cells (0xFFFFFFFF) outside the sparse channels, 0..1")
      ->capture_default_str()
      ->check(NumberCheck([](double v) { return v >= 0 && v <= 1; }, "in 0..1"));
  app.add_option("--start", start, "Time of the first row, \"YYYY-MM-DD HH:MM:SS\"")->capture_default_str();
  app.add_option("--interval", options.intervalSeconds, "Row spacing in seconds")
      ->capture_default_str()
      ->check(NumberCheck([](double v) { return v > 0; }, "above 0"));
  AddInteger(app, "--seed", options.seed, "Seed of the random numbers")
      ->capture_default_str()
      ->check(NumberCheck([](double v) { return v >= 0; }, "at least 0"));
  app.add_flag("--smooth", options.bSmooth,
               "Smoother values (no noise, rounded to a tenth), like a plant's temperatures");

  qel::os::TProgramArguments args(argc, argv);
  try {
    app.parse(args.Count(), args.Values());
  } catch (const CLI::CallForHelp&) {
    std::cout << app.help();
    return 0;
  } catch (const CLI::CallForAllHelp&) {
    std::cout << app.help("", CLI::AppFormatMode::All);
    return 0;
  } catch (const CLI::CallForVersion& e) {
    std::cout << e.what() << '\n';
    return 0;
  } catch (const CLI::ParseError& e) {
    return Fail(std::string(e.what()) + " (see --help)");
  }

  try {
    options.startTime = qel::ParseGenStartTime(start);
    const qel::TGenResult r = qel::GenerateRecordFile(output, options);
    // Blocks after the header, as qel-split info counts them.
    std::cout << "wrote " << r.path << ": " << r.channels << " channels, " << r.rows << " rows, " << r.blocks - 1
              << " blocks (" << r.dataBlocks << " data, up to " << r.rowsPerBlock << " rows each), "
              << r.compressedBytes << " bytes compressed\n";
  } catch (const std::exception& e) {
    return Fail(e.what());
  }
  return 0;
}
