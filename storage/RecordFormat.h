// The record file layout (.qel).
//
// A record file is one zlib stream (RFC 1950). Decompressed, it is a plain run
// of blocks with no index, end marker or checksum of its own:
//
//   +--------+--------+-----------------+
//   | type   | size   | payload         |   type, size: uint16 little-endian
//   | 2 B    | 2 B    | size bytes      |   size 1..65535 (0 is never written)
//   +--------+--------+-----------------+
//
// The first block is the header: type 0, size 15, payload
//   uint16 9, "VARENTIKS", uint16 1, uint16 0.
//
// Payload values lie back to back, little-endian, unaligned:
//   Longint int32, Smallint int16, Word uint16, Single float32, Double float64,
//   String = uint16 byte count n + n bytes of Windows-1252 text (count 0 reads
//   back as " ").
//
// Per-channel blocks hold one entry per channel (entry i = channel i) with no
// stored count: a reader takes entries while at least 2 payload bytes remain.
// A data block holds rows of (Double time, one Single per channel); a row never
// continues in the next block. Times are days since 2000-01-01 00:00.
#pragma once

#include <cstdint>

namespace qel {

enum TBlockType : uint16_t {
  btHeader = 0,
  btCreatorVersion = 1,    // String program, Word major, Word minor
  btStartTime = 2,         // Double start time
  btModules = 3,           // per channel: String module name
  btChannelIntegers = 4,   // per channel: Longint
  btChannelWordPairs = 5,  // per channel: Word, Word
  btSensorNames = 6,       // per channel: String sensor name
  btUnits = 7,             // per channel: String unit
  btData = 8,              // rows
  btChannelRecords = 11,   // per channel: Word, Word, Single, Single
  btChannelTexts = 13,     // per channel: String
  btCreatorText = 20,      // String program, String version text
  btExtra23 = 23,          // opaque, copied whole
  btExtra24 = 24,          // opaque, copied whole
};

inline constexpr uint16_t kMaxBlockSize = 65535;
inline constexpr uint16_t kHeaderBlockSize = 15;
inline constexpr uint16_t kHeaderWord1 = 1;
inline constexpr uint16_t kHeaderWord2 = 0;
inline constexpr const char* kSignature = "VARENTIKS";
inline constexpr const char* kInternalSignature = "PELMORATH";

// Day number of 2000-01-01 in the date-time convention (days since 1899-12-30).
inline constexpr double kDateTimeOf2000 = 36526.0;
// Latest plausible row time: 2099-12-07 00:00.
inline constexpr double kMaxPlausibleTime = 36500.0;

// The block rules every reader applies:
// - An entry (of a per-channel block) or a row (of a data block) starts only
//   where at least 2 payload bytes remain; a single last byte is no entry.
inline bool EntryFollows(uint16_t pos, uint16_t size) { return pos + 1 < size; }
// - The per-channel blocks: entry i belongs to channel i (btModules: the
//   channels themselves).
inline bool IsPerChannelBlock(uint16_t type) {
  switch (type) {
    case btModules:
    case btChannelIntegers:
    case btChannelWordPairs:
    case btSensorNames:
    case btUnits:
    case btChannelRecords:
    case btChannelTexts: return true;
    default: return false;
  }
}

// Row time test: not NaN, 0.0 <= t <= 36500.0 (days since 2000-01-01).
inline bool IsPlausibleTime(double t) { return t >= 0.0 && t <= kMaxPlausibleTime; }

// Process-wide internal-mode switch read by the header check. Start-up turns
// it on when the settings hold the internal-mode code; off by default.
void SetInternalMode(bool bOn);
bool IsInternalMode();
// The settings value that turns internal mode on (a build setting).
int InternalModeCode();

}  // namespace qel
