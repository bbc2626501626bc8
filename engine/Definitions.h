// The channels' definitions as every pass reads them: one rule for the width
// of the rows and for definitions that come again.
//
// - The channels are the entries of the modules blocks, in order; the rows
//   hold one value per channel, so every pass reads them at Width().
// - A per-channel block that repeats, byte for byte, the last block of its
//   type repeats what is known: it adds no channel and changes nothing, and a
//   split does not write it again (a logger that writes its definitions
//   again, before or between the data blocks). Names and other entries count
//   as a repeat only while no channel was declared since (TRepeatRule). A
//   split asks the rule of the modules blocks it writes too, so that a new
//   one of its own is never one a reader skips.
// - A modules block taken as a repeat before the rows may have meant more
//   channels: where the sensor names count them, or the first data block's
//   rows read whole and in time order only at the width with its entries,
//   the rows end there and the fault says so, rather than being read at the
//   narrower width.
// - Another modules block adds channels before the first data block (the
//   family's reading); once rows of values were read it would change their
//   width under them, so the rows end there (Take answers Fault).
// - A sensor-names block whose entries are not one per channel leaves the
//   width in doubt; the rows end at the next data block (RowsFault).
// The rows before such a point are read as declared; the pass then ends as
// at an early end of its input (TInputEndKind::Definitions) and says why.
// - Blocks before the first module entry (per-channel blocks, data blocks)
//   belong to no channel and are skipped by every pass alike (Orphan; a data
//   block is asked with RowsHaveChannels), and counted.
//
// The texts held are bounded (kMaxTextBytes), so that a small file of long
// names (a few bytes of zlib each) cannot make a pass take gigabytes.
//
// Thread affinity: owned by one pass, on the worker's thread.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "engine/ChannelList.h"
#include "storage/Errors.h"

namespace qel {

// The input is not the file a scan listed, or its channels are not those
// listed: a split of the listed channels must not read it.
class EInputChanged : public EQelError {
 public:
  using EQelError::EQelError;
};

class TDataFile;

// Which per-channel blocks repeat what is known, so that readers skip them: a
// modules block of the same bytes as the last modules block; another
// per-channel block of the same bytes as the last block of its type while the
// channels are still as many as then (once more channels were declared, the
// same entries give names to channels that had none, as the family reads
// them). Skipping a repeat of the other types changes nothing; a modules block
// appends its entries as channels, so a writer whose new modules block would
// be a repeat must write it otherwise (TSplitPass adds the one byte after the
// last entry that every reader ignores).
class TRepeatRule {
 public:
  // channels: how many are declared when the block comes.
  bool IsRepeat(uint16_t type, std::span<const uint8_t> payload, int channels) const;
  // The block of that type now in force, taken with that many channels.
  void Note(uint16_t type, std::span<const uint8_t> payload, int channels);

 private:
  std::array<std::vector<uint8_t>, 14> FLast;
  std::array<int, 14> FChannels{};
  std::array<bool, 14> FSeen{};
};

class TDefinitions {
 public:
  // Bytes of module names, sensor names and units (UTF-8) a pass holds at
  // most; the same bound as the split's store of blocks to repeat.
  static constexpr size_t kMaxTextBytes = 4u << 20;

  enum class TTake {
    Taken,   // new definitions: read into the channels (a split writes them)
    Repeat,  // the last block of its type again: nothing changes, not written
    Orphan,  // a per-channel block before any channel: skipped, not written
    Fault,   // the rows cannot go on at their width: Fault() says why
  };

  // The channels go into `target` (which the caller has emptied):
  // new ones ticked when bActivate (a pass that keeps every channel).
  // sInput names the input in the errors raised.
  TDefinitions(TChannelList& target, bool bActivate, std::string sInput);

  // A per-channel block at `input`, read from position 0 and left at 0 again.
  // Throws EReadError for an entry that runs past the block, EQelError when
  // the texts pass kMaxTextBytes, std::length_error past
  // TChannelList::kMaxChannels channels.
  TTake Take(TDataFile& input);
  // Whether a data block's rows have channels to belong to (else the block
  // is skipped as an orphan).
  bool RowsHaveChannels() const { return Width() > 0; }
  // Before the rows of the data block at `input`: true when they can be read
  // at Width(); false when the pass must end its rows here (Fault() says
  // why). Leaves the block's position at 0.
  bool RowsFit(const TDataFile& input);
  const std::string& Fault() const { return FFault; }

  int Width() const { return FTarget.Count(); }
  // The channel of the first entry of the block Take last took: the channels
  // before it for a modules block (which appends), 0 for the others.
  int FirstEntry() const { return FFirstEntry; }
  // A digest of the definitions so far (channels, names, units), to tell
  // whether two reads of a file found the same channels.
  uint64_t Digest() const;

 private:
  void AddText(std::string& into, std::string text);

  TChannelList& FTarget;
  bool FActivate;
  std::string FInput;
  bool FRowsBegun = false;
  int FFirstEntry = 0;
  std::optional<int> FSensorNames;  // entries of the last sensor-names block
  // Entries of the modules blocks taken as repeats before the rows began.
  int FRepeatedModules = 0;
  size_t FTextBytes = 0;
  std::string FFault;
  TRepeatRule FRepeats;
};

}  // namespace qel
