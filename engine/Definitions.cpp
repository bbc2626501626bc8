#include "engine/Definitions.h"

#include <algorithm>

#include "settings/OwnText.h"
#include "storage/DataFile.h"
#include "storage/Errors.h"
#include "storage/RecordFormat.h"

namespace qel {

TDefinitions::TDefinitions(TChannelList& target, bool bActivate, std::string sInput)
    : FTarget(target), FActivate(bActivate), FInput(std::move(sInput)) {}

TDefinitions::TTake TDefinitions::Take(TDataFile& input) {
  const uint16_t type = input.BlockType();
  const TMemoryStream& payload = input.Buffer();
  std::vector<uint8_t>& last = FLast[type];
  if (FSeen[type] && last.size() == payload.Size() && std::equal(last.begin(), last.end(), payload.Data())) {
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
  last.assign(payload.Data(), payload.Data() + payload.Size());
  FSeen[type] = true;
  return TTake::Taken;
}

bool TDefinitions::RowsFit() {
  FRowsBegun = true;
  if (FSensorNames && *FSensorNames != Width()) {
    FFault = FormatOwnText(otWidthDisagrees, {std::to_string(Width()), std::to_string(*FSensorNames)});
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
