// How the reading of a record file ended. The reader keeps reading tolerantly
// (every block before the end is delivered, as ever); this only tells why the
// blocks ended, so that the passes can say so beside their result.
#pragma once

#include <cstdint>
#include <string>

namespace qel {

enum class TInputEndKind : uint8_t {
  None,         // the blocks have not ended yet (or the reader was never asked past them)
  Complete,     // the zlib stream ended properly, after a whole block
  CutOff,       // the file ended inside the stream
  Damaged,      // the stream's data is invalid, or its content ends inside a
                // block or at a block of size 0
  ReadError,    // reading the file failed; sCause holds the system's text
  Definitions,  // the channels' definitions change or disagree, so that the
                // rows after them cannot be read as declared; sCause says how
                // (set by the passes, never by the reader)
};

// The kind's name for machines (the console's JSON, the Python package):
// "complete", "cut_off", "damaged", "read_error", "definitions"; "" for None.
inline const char* InputEndKindName(TInputEndKind kind) {
  switch (kind) {
    case TInputEndKind::Complete: return "complete";
    case TInputEndKind::CutOff: return "cut_off";
    case TInputEndKind::Damaged: return "damaged";
    case TInputEndKind::ReadError: return "read_error";
    case TInputEndKind::Definitions: return "definitions";
    default: return "";
  }
}

struct TInputEnd {
  TInputEndKind kind = TInputEndKind::None;
  // Compressed bytes of the file used when the end was found: the stream's
  // length (Complete), the file's length (CutOff), where the engine stopped
  // at the damage (Damaged; zlib and ISA-L may stop a few bytes apart), the
  // bytes read before the failure (ReadError).
  uint64_t compressedOffset = 0;
  uint64_t fileSize = 0;       // bytes of the file when the end was found (it may have grown since
                               // it was opened); 0 when unknown
  uint64_t trailingBytes = 0;  // Complete: bytes after the stream's end (ignored)
  std::string sCause;          // ReadError: the system's text, e.g. "Input/output error";
                               // Definitions: what disagrees, in the language in force
};

// True for every end but a proper one: the input ended early.
inline bool EndedEarly(const TInputEnd& end) {
  return end.kind == TInputEndKind::CutOff || end.kind == TInputEndKind::Damaged ||
         end.kind == TInputEndKind::ReadError || end.kind == TInputEndKind::Definitions;
}

}  // namespace qel
