// Generator of realistic record files (.qel) for tests, benchmarks and the
// demo. The command-line tool qel-gen is a thin layer over GenerateRecordFile.
//
// A generated file holds every block type of the record layout, in this order:
//   header (CreateSave), btCreatorText, btCreatorVersion, btStartTime,
//   btModules, btChannelIntegers, btChannelWordPairs, btSensorNames, btUnits,
//   btChannelRecords, btChannelTexts, btExtra23, btExtra24, then the data
//   blocks (btData), each holding rowsPerBlock whole rows (the last one fewer).
//
// Determinism: the same options give a byte-identical file. Random numbers come
// from std::mt19937_64 (its output sequence is fixed by the standard) and are
// turned into values by the own helpers in RecordGen.cpp, not by the standard
// distributions, whose results differ between library implementations.
// Channel names, kinds and attributes depend on the channel index only, so
// channel i looks the same in a file of 8 channels and in one of 800.
#pragma once

#include <cstdint>
#include <string>

namespace qel {

// 2024-03-05 14:07:09 in days since 2000-01-01 00:00: the default start time.
inline constexpr double kGenDefaultStartTime = 8830.0 + (14 * 3600 + 7 * 60 + 9) / 86400.0;

struct TGenOptions {
  int channels = 8;
  int64_t rows = 10000;
  // Rows per data block; 0 = as many whole rows as fit into 65535 bytes.
  int rowsPerBlock = 0;
  // Share of empty cells (0xFFFFFFFF) in every channel but the sparse ones,
  // which are mostly empty whatever this says. 0..1.
  double emptyShare = 0.05;
  // Start of the recording in days since 2000-01-01 00:00 (2024-03-05 14:07:09).
  double startTime = kGenDefaultStartTime;
  // Spacing of the rows in seconds; > 0.
  double intervalSeconds = 1.0;
  uint64_t seed = 1;
  // A smoother recording, like a plant's temperatures: no noise, and every
  // value of the signal channels rounded to a tenth (few distinct values per
  // channel). The random draws stay the same, so do the empty cells.
  bool bSmooth = false;
};

struct TGenResult {
  std::string path;
  int channels = 0;
  int64_t rows = 0;
  int rowsPerBlock = 0;          // the value used (resolved default)
  int64_t blocks = 0;            // every block written, header included
  int64_t dataBlocks = 0;        // blocks of type btData
  int64_t emptyCells = 0;        // cells written as the empty-cell marker
  uint64_t compressedBytes = 0;  // size of the finished file
};

// What a channel carries. Assigned by channel index (see GenChannelInfo).
enum class TGenChannelKind {
  Sine,       // slow sine with drift and a little noise (temperature)
  Noise,      // noise around a mean (current)
  Quantised,  // slow signal rounded to multiples of 0.1 (pressure)
  Constant,   // one value in every row (set point)
  Sparse,     // mostly empty cells, a rising count when present (events)
  Counter,    // whole numbers that rise now and then (operating hours)
};

// Descriptive attributes of channel `channel` (0-based), UTF-8 text.
struct TGenChannelInfo {
  TGenChannelKind kind = TGenChannelKind::Sine;
  std::string module;  // one module per 8 channels
  std::string sensor;
  std::string unit;
  std::string text;  // btChannelTexts entry
};
TGenChannelInfo GenChannelInfo(int channel);

// Writes the record file. Throws std::invalid_argument for options that cannot
// make a valid file (nothing is created then), EFCreateError when the file
// cannot be created and EWriteError on a write error (the partial file is
// removed).
TGenResult GenerateRecordFile(const std::string& path, const TGenOptions& options);

// "YYYY-MM-DD HH:MM:SS" (or with 'T' between date and time) to days since
// 2000-01-01 00:00. Throws std::invalid_argument for any other text or an
// impossible date or time.
double ParseGenStartTime(const std::string& sText);

// Largest number of whole rows of `channels` values that fit into one block;
// 0 when not even one row fits.
int MaxRowsPerBlock(int channels);

}  // namespace qel
