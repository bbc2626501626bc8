/*
 * Builds a synthetic recording from options and a seed and writes it block by block.
 * GenerateRecordFile describes the channels, has CheckOptions refuse whatever cannot fit, draws
 * one TChannelModel per channel, then writes the head blocks and the data rows through a
 * TGenWriter that keeps the block count. Checking comes before the file is created, so refused
 * options leave nothing on disk. Model parameters and cell values come from two separate random
 * streams, each consumed in a fixed order; adding, dropping or reordering a draw changes the
 * generated values after it. ParseGenStartTime supplies start times in the day count the row times
 * use.
 */
#include "tools/RecordGen.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <filesystem>
#include <functional>
#include <memory>
#include <random>
#include <stdexcept>
#include <string_view>
#include <vector>

#include "storage/DataFile.h"
#include "storage/RecordFormat.h"
#include "util/Ansi.h"
#include "util/FileUtils.h"
#include "util/Values.h"

namespace qel {

namespace {

// These values end up in btCreatorText and btCreatorVersion, so changing one changes the bytes of
// every generated file. Keep the text and the two numbers in step.
constexpr const char* kProgramName = "qel-gen";
constexpr const char* kProgramVersionText = "1.00.00";
constexpr uint16_t kProgramMajor = 1;
constexpr uint16_t kProgramMinor = 0;

// Also the length of kSlots, so every full module carries each slot exactly once.
constexpr int kChannelsPerModule = 8;
constexpr int kRowHeadBytes = 8;  // Double row time
constexpr int kCellBytes = 4;     // Single per channel
// Lower bound for sparse channels: a larger emptyShare still wins, a smaller one has no effect on
// them.
constexpr double kSparseEmptyShare = 0.97;
constexpr double kSecondsPerDay = 86400.0;
constexpr double kTwoPi = 6.283185307179586;

// ---- Random numbers -------------------------------------------------------
// Own helpers over the raw 64-bit output of std::mt19937_64: the standard fixes
// that sequence, but not the results of its distributions.

// Uniform in [0, 1) from the top 53 bits.
double Uniform01(uint64_t x) { return static_cast<double>(x >> 11) * 0x1.0p-53; }

// Roughly standard normal: Irwin-Hall sum of four 16-bit uniforms, scaled to
// variance 1. Plain arithmetic, so the same on every platform.
double ApproxNormal(uint64_t x) {
  // Each 16-bit part is centred in its step by the 0.5, which makes the mean of the sum exactly 2.
  // Four uniforms have variance 4/12 = 1/3, hence the factor sqrt(3). The sum stays inside 0..4,
  // so the result never goes beyond about 3.46 either way.
  double sum = 0.0;
  for (int k = 0; k < 4; ++k) sum += (static_cast<double>((x >> (16 * k)) & 0xFFFFu) + 0.5) / 65536.0;
  return (sum - 2.0) * 1.7320508075688772;  // sqrt(3)
}

double Between(double lo, double hi, double u) { return lo + (hi - lo) * u; }

// ---- Channel slots --------------------------------------------------------
// Channel i takes slot i % 8: what it measures and how its values behave.

struct TSlot {
  // Selects the formula in CellValue; the ranges below only matter where that formula reads them.
  TGenChannelKind kind;
  const char* sensor;  // UTF-8, followed by " <channel number>"
  const char* unit;    // UTF-8
  double baseLo, baseHi;
  double ampLo, ampHi;
  // Slots without a wave use 1..1, which keeps the period nonzero.
  double periodLo, periodHi;  // seconds
  double driftPerHour;        // largest absolute drift
  double sigmaLo, sigmaHi;
  // Applied to the base in MakeModel and again to the finished value in CellValue. SmoothValue
  // adds its own rounding only where this is below 0.1.
  double quantum;  // values rounded to multiples of this; 0 = not
  uint16_t decimals;
  int32_t colour;  // 0x00BBGGRR
};

// Indexed by channel % 8, so the position of an entry decides which channels get it. Moving an
// entry gives existing channel numbers another sensor, unit and signal.
constexpr std::array<TSlot, kChannelsPerModule> kSlots = {{
    {TGenChannelKind::Sine, "Temperatur", "°C", 15, 25, 2, 8, 1200, 10800, 0.05, 0.03, 0.08, 0, 1, 0x000000FF},
    {TGenChannelKind::Noise, "Strom", "µA", 200, 800, 0, 0, 1, 1, 0, 5, 25, 0, 1, 0x00008000},
    {TGenChannelKind::Quantised, "Druck ü", "bar", 1.5, 4.5, 0.2, 0.8, 600, 3600, 0.01, 0.01, 0.03, 0.1, 1, 0x00FF0000},
    {TGenChannelKind::Sine, "Durchfluss", "m³/h", 5, 50, 1, 10, 1800, 7200, 0.1, 0.1, 0.3, 0, 2, 0x00808000},
    {TGenChannelKind::Constant, "Sollwert", "°C", 18, 24, 0, 0, 1, 1, 0, 0, 0, 0.5, 1, 0x00800080},
    {TGenChannelKind::Noise, "Spannung", "V", 228, 232, 0, 0, 1, 1, 0, 0.3, 1.0, 0, 2, 0x00008080},
    {TGenChannelKind::Sparse, "Störung", "Anz.", 1, 1, 0, 0, 1, 1, 0, 0, 0, 1, 0, 0x00000080},
    {TGenChannelKind::Counter, "Laufzeit", "h", 1000, 50000, 0, 0, 1, 1, 0, 0, 0, 1, 0, 0x00404040},
}};

// Reused cyclically: the seventh module is "Kessel 7". The appended module number keeps the names
// distinct.
constexpr std::array<const char*, 6> kModuleNames = {"Kessel",  "Halle Süd", "Außenstation",
                                                     "Lüftung", "Pumpwerk",  "Kühlung"};

// Per-channel parameters drawn from the seed; a fixed number of draws per
// channel, in channel order, so channel i does not depend on the count.
struct TChannelModel {
  // Points into kSlots, which has static lifetime, so models can be copied and moved freely.
  const TSlot* slot = nullptr;
  double base = 0, amp = 0, period = 1, phase = 0, drift = 0, sigma = 0;
};

// Fixed for all kinds, even those that ignore some of the numbers. Channel i uses draws 6*i to
// 6*i+5 of the setup stream.
constexpr int kDrawsPerChannel = 6;

// Must be called for channels 0, 1, 2 and so on with the same generator, since the channel's
// parameters depend on how many numbers were taken before it.
TChannelModel MakeModel(int channel, std::mt19937_64& rng) {
  std::array<double, kDrawsPerChannel> u{};
  for (double& x : u) x = Uniform01(rng());
  TChannelModel m;
  m.slot = &kSlots[static_cast<size_t>(channel % kChannelsPerModule)];
  const TSlot& s = *m.slot;
  m.base = Between(s.baseLo, s.baseHi, u[0]);
  // Puts the base on the grid of its slot. A set point with u[0] = 0.3 starts as 18 + 6 * 0.3 =
  // 19.8, which is 39.6 steps of 0.5, rounded to 40 steps, or 20.0.
  if (s.quantum > 0) m.base = std::round(m.base / s.quantum) * s.quantum;
  m.amp = Between(s.ampLo, s.ampHi, u[1]);
  m.period = Between(s.periodLo, s.periodHi, u[2]);
  m.phase = kTwoPi * u[3];
  // Maps [0, 1) to [-1, 1) so that channels drift up or down: u[4] = 0.25 with 0.05 per hour gives
  // -0.025 per hour.
  m.drift = s.driftPerHour * (2.0 * u[4] - 1.0);
  m.sigma = Between(s.sigmaLo, s.sigmaHi, u[5]);
  return m;
}

// The value of a channel at `seconds` after the start; `noise` is standard
// normal, `u` uniform in [0, 1), both fresh for this cell.
float CellValue(const TChannelModel& m, double seconds, double noise, double u) {
  const TSlot& s = *m.slot;
  double v = 0.0;
  switch (s.kind) {
    case TGenChannelKind::Sine:
    case TGenChannelKind::Quantised:
      // Seconds are counted from the first row, not from midnight, so the start time has no
      // influence on the values.
      v = m.base + m.amp * std::sin(kTwoPi * seconds / m.period + m.phase) + m.drift * seconds / 3600.0 +
          m.sigma * noise;
      break;
    case TGenChannelKind::Noise: v = m.base + m.sigma * noise; break;
    case TGenChannelKind::Constant: v = m.base; break;
    case TGenChannelKind::Sparse:
      // u stays below 1, so the floor is at most 8 and the code at most 9; u = 0.5 gives 1 + 4 =
      // 5.
      v = 1.0 + std::floor(u * 9.0);  // an event code 1..9
      break;
    // The rounding below turns this into whole hours. With a whole base the count first steps up
    // after 1800 s, then every 3600 s: base 1200 reads 1202 at 5400 s, since 1201.5 rounds up.
    case TGenChannelKind::Counter: v = m.base + seconds / 3600.0; break;
  }
  if (s.quantum > 0) v = std::round(v / s.quantum) * s.quantum;
  return static_cast<float>(v);
}

// The value of a smooth recording: the signal without noise, rounded to a
// tenth unless the channel has a coarser quantum.
float SmoothValue(const TChannelModel& m, double seconds, double u) {
  // Zero noise leaves a Noise channel at its constant base, while a sparse channel still gets its
  // event code from u.
  const double v = CellValue(m, seconds, 0.0, u);
  if (m.slot->quantum >= 0.1) return static_cast<float>(v);
  return static_cast<float>(std::round(v * 10.0) / 10.0);
}

// ---- Validation -----------------------------------------------------------

const char* BlockName(uint16_t type) {
  // Wording for the error message of CheckPerChannelBlock only; a type without its own case still
  // gets a usable message because the type number is printed too.
  switch (type) {
    case btModules: return "module";
    case btChannelIntegers: return "channel integer";
    case btChannelWordPairs: return "channel word pair";
    case btSensorNames: return "sensor name";
    case btUnits: return "unit";
    case btChannelRecords: return "channel record";
    case btChannelTexts: return "channel text";
    default: return "per-channel";
  }
}

// Adds up what a block with one entry per channel will occupy and throws if it exceeds one block;
// these blocks are not split. entryBytes must match what WriteHeadBlocks writes per channel, so a
// change of layout there needs the same change in CheckOptions.
void CheckPerChannelBlock(uint16_t type, int channels, const std::function<size_t(int)>& entryBytes) {
  size_t total = 0;
  for (int c = 0; c < channels; ++c) total += entryBytes(c);
  if (total > kMaxBlockSize) {
    throw std::invalid_argument(std::to_string(channels) + " channels do not fit: the " + BlockName(type) +
                                " block (type " + std::to_string(type) + ") would hold " + std::to_string(total) +
                                " bytes, a block holds at most " + std::to_string(kMaxBlockSize));
  }
}

// Measured after conversion, because an umlaut takes two bytes in UTF-8 and the text is stored as
// ANSI. The 2 is the overhead per string.
size_t AnsiStringBytes(const std::string& sUtf8) { return 2 + Utf8ToAnsi(sUtf8).size(); }

// infos must hold one entry per channel. GenerateRecordFile leaves it empty for a count below 1,
// which is why the channel count has to be tested first, before infos is indexed.
void CheckOptions(const TGenOptions& o, const std::vector<TGenChannelInfo>& infos) {
  if (o.channels < 1) throw std::invalid_argument("channel count must be at least 1");
  if (o.rows < 0) throw std::invalid_argument("row count must not be negative");
  // 0 passes, since it asks for the default that GenerateRecordFile fills in after this check.
  if (o.rowsPerBlock < 0) throw std::invalid_argument("rows per block must be at least 1");
  // Written as a negated range so that NaN, which fails every comparison, is refused as well.
  if (!(o.emptyShare >= 0.0 && o.emptyShare <= 1.0)) throw std::invalid_argument("empty share must lie in 0..1");
  if (!(o.intervalSeconds > 0.0 && std::isfinite(o.intervalSeconds))) {
    throw std::invalid_argument("interval must be a positive number of seconds");
  }

  // Per-channel blocks, in the order they are written.
  const int n = o.channels;
  CheckPerChannelBlock(btModules, n, [&](int c) { return AnsiStringBytes(infos[static_cast<size_t>(c)].module); });
  CheckPerChannelBlock(btChannelIntegers, n, [](int) { return size_t{4}; });
  CheckPerChannelBlock(btChannelWordPairs, n, [](int) { return size_t{4}; });
  CheckPerChannelBlock(btSensorNames, n, [&](int c) { return AnsiStringBytes(infos[static_cast<size_t>(c)].sensor); });
  CheckPerChannelBlock(btUnits, n, [&](int c) { return AnsiStringBytes(infos[static_cast<size_t>(c)].unit); });
  // Two words and two singles. With 65535-byte blocks this one alone limits a file to 5461
  // channels (65532 bytes).
  CheckPerChannelBlock(btChannelRecords, n, [](int) { return size_t{12}; });
  CheckPerChannelBlock(btChannelTexts, n, [&](int c) { return AnsiStringBytes(infos[static_cast<size_t>(c)].text); });

  const int maxRows = MaxRowsPerBlock(n);
  if (maxRows == 0) {
    throw std::invalid_argument(std::to_string(n) + " channels do not fit: one data row needs " +
                                std::to_string(kRowHeadBytes + int64_t{kCellBytes} * n) +
                                " bytes, a block holds at most " + std::to_string(kMaxBlockSize));
  }
  if (o.rowsPerBlock > maxRows) {
    throw std::invalid_argument("rows per block " + std::to_string(o.rowsPerBlock) +
                                " too large: a block holds at most " + std::to_string(maxRows) + " rows of " +
                                std::to_string(n) + " channels");
  }

  // Row times must pass the readers' plausibility test.
  const double last =
      o.startTime + static_cast<double>(std::max<int64_t>(o.rows - 1, 0)) * o.intervalSeconds / kSecondsPerDay;
  if (!IsPlausibleTime(o.startTime) || !IsPlausibleTime(last)) {
    throw std::invalid_argument("row times must lie between 2000-01-01 00:00:00 and 2099-12-07 00:00:00");
  }
}

// ---- Writing --------------------------------------------------------------

class TGenWriter {
 public:
  // Keeps references only: the file and the result must outlive the writer.
  TGenWriter(TDataFile& file, TGenResult& result) : FFile(file), FResult(result) {}

  void Begin(uint16_t type) { FFile.NewBlock(type); }
  // Counts after WriteBlock has returned, so a block whose write throws is not counted. Every
  // Begin needs its End before the next Begin.
  void End() {
    FFile.WriteBlock();
    ++FResult.blocks;
  }
  TDataFile& File() { return FFile; }
  TGenResult& Result() { return FResult; }

 private:
  TDataFile& FFile;
  TGenResult& FResult;
};

// Writes the blocks in front of the data. infos and models must have equal length and channel
// order, because entry c of every per-channel block belongs to channel c.
void WriteHeadBlocks(TGenWriter& w, const TGenOptions& o, const std::vector<TGenChannelInfo>& infos,
                     const std::vector<TChannelModel>& models) {
  TDataFile& f = w.File();
  const size_t n = infos.size();

  w.Begin(btCreatorText);
  f.WriteText(kProgramName);
  f.WriteText(kProgramVersionText);
  w.End();

  w.Begin(btCreatorVersion);
  f.WriteText(kProgramName);
  f.WriteWord(kProgramMajor);
  f.WriteWord(kProgramMinor);
  w.End();

  w.Begin(btStartTime);
  f.WriteDouble(o.startTime);
  w.End();

  w.Begin(btModules);
  for (size_t c = 0; c < n; ++c) f.WriteText(infos[c].module);
  w.End();

  w.Begin(btChannelIntegers);
  for (size_t c = 0; c < n; ++c) f.WriteLongint(models[c].slot->colour);
  w.End();

  w.Begin(btChannelWordPairs);  // module number, slot in the module
  for (size_t c = 0; c < n; ++c) {
    // Both numbers are 1-based: channel index 9 gives module 2, slot 2.
    f.WriteWord(static_cast<uint16_t>(c / kChannelsPerModule + 1));
    f.WriteWord(static_cast<uint16_t>(c % kChannelsPerModule + 1));
  }
  w.End();

  w.Begin(btSensorNames);
  for (size_t c = 0; c < n; ++c) f.WriteText(infos[c].sensor);
  w.End();

  w.Begin(btUnits);
  for (size_t c = 0; c < n; ++c) f.WriteText(infos[c].unit);
  w.End();

  w.Begin(btChannelRecords);  // kind, decimals, display range
  for (size_t c = 0; c < n; ++c) {
    const TChannelModel& m = models[c];
    // Four sigma is more than ApproxNormal can reach, and the extra 1 keeps the range open for
    // constant channels: a base of 21.5 gives 20 to 23.
    const double reach = m.amp + 4.0 * m.sigma + 1.0;
    f.WriteWord(static_cast<uint16_t>(m.slot->kind));
    f.WriteWord(m.slot->decimals);
    f.WriteSingle(static_cast<float>(std::floor(m.base - reach)));
    f.WriteSingle(static_cast<float>(std::ceil(m.base + reach)));
  }
  w.End();

  w.Begin(btChannelTexts);
  for (size_t c = 0; c < n; ++c) f.WriteText(infos[c].text);
  w.End();

  // Opaque blocks: raw bytes (NUL and high bytes included), odd size for 24.
  using namespace std::string_view_literals;
  w.Begin(btExtra23);
  f.WriteWord(0xA55A);
  // The sv suffix carries the length; as a plain C string the text would end at its leading NUL.
  f.WriteString("\x00\xFF\x80q"sv);
  w.End();

  w.Begin(btExtra24);
  f.WriteString("\x01\xFE\x7F"sv);
  w.End();
}

// Needs rowsPerBlock already resolved to at least 1: with 0 the inner loop would never advance i
// and the outer one would not end. Zero rows write no data block. Block boundaries do not touch
// the random stream, so another rowsPerBlock gives the same cells.
void WriteDataBlocks(TGenWriter& w, const TGenOptions& o, const std::vector<TChannelModel>& models) {
  TDataFile& f = w.File();
  // Copies the bit pattern; a numeric conversion would store a large ordinary number instead of
  // the marker.
  const float empty = std::bit_cast<float>(kEmptyCellBits);
  // The changed seed keeps the cells from replaying the numbers that MakeModel drew.
  std::mt19937_64 rng(o.seed ^ 0x9E3779B97F4A7C15ull);
  const int64_t perBlock = o.rowsPerBlock;
  for (int64_t i = 0; i < o.rows;) {
    w.Begin(btData);
    // The last block takes the remainder: 10 rows at 4 per block give 4, 4 and 2.
    const int64_t end = std::min(o.rows, i + perBlock);
    for (; i < end; ++i) {
      // Computed from the row index rather than summed up, so rounding errors do not build up over
      // a long recording.
      const double seconds = static_cast<double>(i) * o.intervalSeconds;
      f.WriteDouble(o.startTime + seconds / kSecondsPerDay);
      for (const TChannelModel& m : models) {
        // Two draws per cell whatever happens, so every cell's numbers are fixed.
        const double uEmpty = Uniform01(rng());
        // One number can serve as both noise and u because no channel kind uses both.
        const uint64_t raw = rng();
        const double share =
            m.slot->kind == TGenChannelKind::Sparse ? std::max(kSparseEmptyShare, o.emptyShare) : o.emptyShare;
        // uEmpty lies in [0, 1), so a share of 0 never gives an empty cell and a share of 1 always
        // does.
        if (uEmpty < share) {
          f.WriteSingle(empty);
          ++w.Result().emptyCells;
        } else {
          f.WriteSingle(o.bSmooth ? SmoothValue(m, seconds, Uniform01(raw))
                                  : CellValue(m, seconds, ApproxNormal(raw), Uniform01(raw)));
        }
      }
    }
    w.End();
    ++w.Result().dataBlocks;
  }
}

// Days since 1970-01-01 of a proleptic Gregorian date (H. Hinnant's days_from_civil).
int64_t DaysFromCivil(int64_t y, unsigned m, unsigned d) {
  // January and February count to the previous year, which puts the leap day at the end of the
  // counted year. 2000-01-01 becomes year 1999 with doy 306 and comes out as day 10957.
  y -= m <= 2 ? 1 : 0;
  // Rounds down for negative years too, where plain division would round towards zero.
  const int64_t era = (y >= 0 ? y : y - 399) / 400;
  const auto yoe = static_cast<unsigned>(y - era * 400);
  const unsigned doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + static_cast<int64_t>(doe) - 719468;
}

// 2000 is a leap year, 1900 is not.
bool IsLeapYear(int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

}  // namespace

// channel must not be negative, as the remainder would then index outside kSlots. Channel 9 takes
// slot 1 and module 1, giving "Strom 10", "Halle Süd 2" and "Kanal 10".
TGenChannelInfo GenChannelInfo(int channel) {
  const TSlot& s = kSlots[static_cast<size_t>(channel % kChannelsPerModule)];
  const int module = channel / kChannelsPerModule;
  const std::string number = std::to_string(channel + 1);
  TGenChannelInfo info;
  info.kind = s.kind;
  info.module =
      std::string(kModuleNames[static_cast<size_t>(module) % kModuleNames.size()]) + " " + std::to_string(module + 1);
  info.sensor = std::string(s.sensor) + " " + number;
  info.unit = s.unit;
  info.text = "Kanal " + number;
  return info;
}

// The row time is paid once per row: 8 channels need 8 + 4 * 8 = 40 bytes, so 65535 bytes hold
// 1638 rows. The 64-bit product cannot overflow for any int channel count.
int MaxRowsPerBlock(int channels) {
  if (channels < 0) return 0;
  const int64_t rowBytes = kRowHeadBytes + int64_t{kCellBytes} * channels;
  return static_cast<int>(kMaxBlockSize / rowBytes);
}

TGenResult GenerateRecordFile(const std::string& path, const TGenOptions& options) {
  // A copy, so the resolved rowsPerBlock does not reach the caller's options; it is reported in
  // the result instead.
  TGenOptions o = options;
  std::vector<TGenChannelInfo> infos;
  if (o.channels >= 1) {
    infos.reserve(static_cast<size_t>(o.channels));
    for (int c = 0; c < o.channels; ++c) infos.push_back(GenChannelInfo(c));
  }
  CheckOptions(o, infos);
  // Only after CheckOptions, which has made sure that at least one row fits.
  if (o.rowsPerBlock == 0) o.rowsPerBlock = MaxRowsPerBlock(o.channels);

  std::mt19937_64 setupRng(o.seed);
  std::vector<TChannelModel> models;
  models.reserve(infos.size());
  for (int c = 0; c < o.channels; ++c) models.push_back(MakeModel(c, setupRng));

  TGenResult result;
  result.path = path;
  result.channels = o.channels;
  result.rows = o.rows;
  result.rowsPerBlock = o.rowsPerBlock;

  // Outside the try: if creation fails, the exception passes on without removing whatever stands
  // at the path. The header written here is the one block that TGenWriter does not count.
  std::unique_ptr<TDataFile> file = TDataFile::CreateSave(path);  // header block
  result.blocks = 1;
  try {
    TGenWriter w(*file, result);
    WriteHeadBlocks(w, o, infos, models);
    WriteDataBlocks(w, o, models);
    // Inside the try, so an error that only shows on closing also removes the partial file.
    file->Close();
  } catch (...) {
    // Lets go of the file before the removal, since some platforms refuse to delete an open file.
    file.reset();  // never throws
    std::error_code ec;
    // The error_code form does not throw for a failed removal, so the caller still gets the
    // original error.
    std::filesystem::remove(FsPath(path), ec);
    throw;
  }
  file.reset();
  // Read after closing, when everything has been handed to the file system.
  result.compressedBytes = std::filesystem::file_size(FsPath(path));
  return result;
}

double ParseGenStartTime(const std::string& sText) {
  // Declared to return double although it always throws, so that the checks can be written as
  // "return fail()".
  const auto fail = [&]() -> double {
    throw std::invalid_argument("start time \"" + sText + "\" is not a valid \"YYYY-MM-DD HH:MM:SS\"");
  };
  // Positions of the separators in "YYYY-MM-DD HH:MM:SS".
  if (sText.size() != 19) return fail();
  // Every position must be a digit or its separator, so num below can subtract '0' without further
  // tests and no sign or blank gets through.
  for (size_t i = 0; i < sText.size(); ++i) {
    const char ch = sText[i];
    bool ok = ch >= '0' && ch <= '9';
    if (i == 4 || i == 7) ok = ch == '-';
    if (i == 10) ok = ch == ' ' || ch == 'T';
    if (i == 13 || i == 16) ok = ch == ':';
    if (!ok) return fail();
  }
  const auto num = [&](size_t pos, size_t len) {
    int v = 0;
    for (size_t i = pos; i < pos + len; ++i) v = v * 10 + (sText[i] - '0');
    return v;
  };
  const int year = num(0, 4), month = num(5, 2), day = num(8, 2);
  const int hour = num(11, 2), minute = num(14, 2), second = num(17, 2);
  static constexpr std::array<int, 12> kMonthDays = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (month < 1 || month > 12) return fail();
  const int monthDays = kMonthDays[static_cast<size_t>(month - 1)] + (month == 2 && IsLeapYear(year) ? 1 : 0);
  // A 29 February is accepted in leap years only, and second 60 is refused. Years before 2000 pass
  // here and give negative days; the range of times is a matter for CheckOptions.
  if (day < 1 || day > monthDays || hour > 23 || minute > 59 || second > 59) return fail();

  // Both dates count from 1970, so the difference counts from 2000-01-01: 2024-03-05 is 19787 -
  // 10957 = 8830, and 14:07:09 adds 50829 / 86400.
  const int64_t days =
      DaysFromCivil(year, static_cast<unsigned>(month), static_cast<unsigned>(day)) - DaysFromCivil(2000, 1, 1);
  return static_cast<double>(days) + (hour * 3600 + minute * 60 + second) / kSecondsPerDay;
}

}  // namespace qel
