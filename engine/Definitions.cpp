#include "engine/Definitions.h"

#include <algorithm>

#include "settings/OwnText.h"
#include "storage/ByteOrder.h"
#include "storage/DataFile.h"
#include "storage/Errors.h"
#include "storage/RecordFormat.h"

namespace qel {

bool TRepeatRule::IsRepeat(uint16_t type, std::span<const uint8_t> payload, int channels) const {
  if (type >= FLast.size() || !FSeen[type]) return false;
  if (type != btModules && channels != FChannels[type]) return false;
  const std::vector<uint8_t>& last = FLast[type];
  return std::equal(last.begin(), last.end(), payload.begin(), payload.end());
}

void TRepeatRule::Note(uint16_t type, std::span<const uint8_t> payload, int channels) {
  if (type >= FLast.size()) return;
  FLast[type].assign(payload.begin(), payload.end());
  FChannels[type] = channels;
  FSeen[type] = true;
}

namespace {

// Whether the data block's payload reads as whole rows of `width` values, to
// its last byte but one, with plausible times in order. Rows read at the
// wrong width take values for times: those are rarely all plausible, and
// hardly ever in order.
bool RowsReadWhole(const TMemoryStream& payload, int width) {
  const size_t rowBytes = sizeof(double) + static_cast<size_t>(width) * sizeof(float);
  const size_t size = payload.Size();
  double last = 0.0;
  for (size_t pos = 0; EntryFollows(static_cast<uint16_t>(pos), static_cast<uint16_t>(size)); pos += rowBytes) {
    if (size - pos < rowBytes) return false;
    const double t = LoadLittle<double>(payload.Data() + pos);
    if (!IsPlausibleTime(t) || t < last) return false;
    last = t;
  }
  return true;
}

}  // namespace

TDefinitions::TDefinitions(TChannelList& target, bool bActivate, std::string sInput)
    : FTarget(target), FActivate(bActivate), FInput(std::move(sInput)) {}

TDefinitions::TTake TDefinitions::Take(TDataFile& input) {
  const uint16_t type = input.BlockType();
  const std::span<const uint8_t> payload(input.Buffer().Data(), input.Buffer().Size());
  if (FRepeats.IsRepeat(type, payload, Width())) {
    if (type == btModules && !FRowsBegun) {
      // Read once; the first data block tells whether the rows agree.
      for (; input.EntryFollows(); ++FRepeatedModules) input.ReadString();
      input.RestartBlock();
    }
    return TTake::Repeat;
  }

  if (type != btModules && Width() == 0) return TTake::Orphan;
  FFirstEntry = type == btModules ? Width() : 0;
  if (type == btModules) {
    if (FRowsBegun) {
      // The entries of the block, to say what the rows would change into.
      int entries = 0;
      for (; input.EntryFollows(); ++entries) input.ReadString();
      input.RestartBlock();
      FFault = FormatOwnText(otChannelsChange, {std::to_string(Width()), std::to_string(Width() + entries)});
      return TTake::Fault;
    }
    while (input.EntryFollows()) {
      std::string text = input.ReadText();
      TChannel& channel = FTarget.Add();
      channel.bActive = FActivate;
      AddText(channel.sModul, std::move(text));
    }
  } else if (type == btSensorNames || type == btUnits) {
    const bool bNames = type == btSensorNames;
    int i = 0;
    for (; input.EntryFollows(); ++i) {
      std::string text = input.ReadText();
      if (i < FTarget.Count()) {
        TChannel& channel = FTarget.GetItem(i);
        AddText(bNames ? channel.sName : channel.sUnit, std::move(text));
      }
    }
    if (bNames) FSensorNames = i;
  }
  input.RestartBlock();
  FRepeats.Note(type, payload, Width());
  return TTake::Taken;
}

bool TDefinitions::RowsFit(const TDataFile& input) {
  const bool bFirstRows = !FRowsBegun;
  FRowsBegun = true;
  const int wider = Width() + FRepeatedModules;
  if (FSensorNames && *FSensorNames != Width()) {
    FFault = FRepeatedModules > 0 && *FSensorNames == wider
                 ? FormatOwnText(otModulesTwiceByNames, {std::to_string(Width()), std::to_string(wider)})
                 : FormatOwnText(otWidthDisagrees, {std::to_string(Width()), std::to_string(*FSensorNames)});
    return false;
  }
  if (bFirstRows && FRepeatedModules > 0 && !RowsReadWhole(input.Buffer(), Width()) &&
      RowsReadWhole(input.Buffer(), wider)) {
    FFault = FormatOwnText(otModulesTwiceByRows, {std::to_string(Width()), std::to_string(wider)});
    return false;
  }
  return true;
}

// Replaces a text, keeping the count of bytes held (a text replaced gives its
// bytes back).
void TDefinitions::AddText(std::string& into, std::string text) {
  FTextBytes = FTextBytes - into.size() + text.size();
  if (FTextBytes > kMaxTextBytes) {
    const std::string cause = FormatOwnText(otDefinitionsTooLarge, {std::to_string(kMaxTextBytes)});
    throw EQelError(FInput + ": " + cause, FInput, cause);
  }
  into = std::move(text);
}

uint64_t TDefinitions::Digest() const {
  // FNV-1a over the count and every text, each text closed by a 0 byte.
  uint64_t h = 14695981039346656037ull;
  auto mix = [&h](const std::string& s) {
    for (unsigned char c : s) h = (h ^ c) * 1099511628211ull;
    h = (h ^ 0u) * 1099511628211ull;
  };
  mix(std::to_string(Width()));
  for (int i = 0; i < Width(); ++i) {
    const TChannel& c = FTarget.GetItem(i);
    mix(c.sModul);
    mix(c.sName);
    mix(c.sUnit);
  }
  return h;
}

}  // namespace qel
