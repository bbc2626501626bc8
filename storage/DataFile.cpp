/*
 * Reads and writes a container of typed blocks over a compressed stream. One block at a time lives
 * in FBuf: a writer calls NewBlock, adds values and calls WriteBlock, while a reader calls
 * ReadBlock and takes the values out in the same order. An object has either a sink or a source,
 * depending on the function that created it. CreateSave writes the header block itself, and
 * IsLoadOk must be the first read, as it consumes that block.
 */
#include "storage/DataFile.h"

#include "storage/ByteSink.h"
#include "storage/Errors.h"
#include "storage/InflateSource.h"
#include "storage/IsalDeflateSink.h"
#include "storage/ParallelDeflateSink.h"
#include "storage/ReadAheadSource.h"
#include "storage/RecordFormat.h"
#include "storage/ThreadedDeflateSink.h"
#include "util/Ansi.h"

namespace qel {

TDataFile::TDataFile() = default;

TDataFile::~TDataFile() {
  // Members end in reverse order; the sink's destructor finishes the stream
  // quietly when Close was not called. A composed block is dropped.
}

std::unique_ptr<TDataFile> TDataFile::CreateLoad(const std::string& sFileName, TInflateEngine engine, TReadMode mode) {
  std::unique_ptr<TDataFile> file(new TDataFile());
  auto source = std::make_unique<TInflateSource>(sFileName, engine);
  if (mode == TReadMode::Ahead) {
    file->FSource = std::make_unique<TReadAheadSource>(std::move(source));
  } else {
    file->FSource = std::move(source);
  }
  return file;
}

std::unique_ptr<TDataFile> TDataFile::CreateSave(const std::string& sFileName) {
  TStorageOptions options;
  options.compressor = TCompressor::Zlib;
  options.deflateThreads = 1;
  return CreateSave(sFileName, options);
}

std::unique_ptr<TDataFile> TDataFile::CreateSave(const std::string& sFileName, const TStorageOptions& options,
                                                 TNameOrigin origin) {
  std::unique_ptr<TDataFile> file(new TDataFile());
  // A request for ISA-L where it is not available falls through to zlib, with the thread count
  // then choosing between the parallel and the single-threaded sink.
  if (options.compressor == TCompressor::Isal && HaveIsal()) {
    file->FSink =
        std::make_unique<TThreadedDeflateSink>(sFileName, std::make_unique<TIsalDeflateSink>(sFileName, origin));
  } else if (options.deflateThreads > 1) {
    file->FSink = std::make_unique<TParallelDeflateSink>(sFileName, options.deflateThreads, origin);
  } else {
    file->FSink = std::make_unique<TThreadedDeflateSink>(sFileName, origin);
  }
  try {
    file->NewBlock(btHeader);
    file->WriteString(kSignature);
    file->WriteWord(kHeaderWord1);
    file->WriteWord(kHeaderWord2);
    file->WriteBlock();
  } catch (...) {
    file->Abandon();  // never a file of the header alone under the name
    throw;
  }
  return file;
}

// A block still being composed is not written here; WriteBlock has to come first.
void TDataFile::Close() {
  if (FSink) FSink->Finish();
  if (FSource) {
    FBuf.Clear();  // a block read may be a view of the source's bytes
    FSource->Close();
  }
}

void TDataFile::Abandon() noexcept {
  FBuf.Clear();
  if (FSink) FSink->Abandon();
}

bool TDataFile::IsLoadOk() {
  if (!ReadBlock() || BlockType() != btHeader || BlockSize() != kHeaderBlockSize) {
    FHeaderFault = THeaderFault::NoHeaderBlock;
    return false;
  }
  FHeaderFault = THeaderFault::DamagedHeader;  // kept when ReadString raises
  const std::string signature = ReadString();  // may raise EReadError
  const bool bOk = signature == kSignature || (IsInternalMode() && signature == kInternalSignature);
  FHeaderFault = bOk ? THeaderFault::None : THeaderFault::WrongSignature;
  return bOk;
}

void TDataFile::NewBlock(uint16_t wsType) {
  FBuf.Clear();
  FBlockType = wsType;
}

void TDataFile::WriteBlock() {
  // An empty block is skipped, because ReadBlock takes a size of 0 as the end of the blocks.
  if (FBuf.Size() == 0) return;
  if (!FSink) throw EWriteError("Block written to a container opened for reading");
  if (FBuf.Size() > kMaxBlockSize) {
    throw EWriteError("Block of type " + std::to_string(FBlockType) + " holds " + std::to_string(FBuf.Size()) +
                      " bytes; a block holds at most 65535");
  }
  // Type, then size, each as two bytes with the low byte first: type 1 with 300 bytes gives 01 00
  // 2C 01.
  uint8_t head[4];
  StoreLittle<uint16_t>(head, FBlockType);
  StoreLittle(head + 2, static_cast<uint16_t>(FBuf.Size()));
  FSink->Write(head, sizeof head);
  FSink->Write(FBuf.Data(), FBuf.Size());
  FBuf.Clear();
}

bool TDataFile::ReadBlock() {
  // Done before the source is read, as FBuf may still be a view of bytes that the next read makes
  // invalid.
  FBuf.Clear();
  if (!FSource) return false;
  uint8_t head[4];
  const size_t got = FSource->Read(head, sizeof head);
  // No bytes at all means the stream ended between two blocks; 1 to 3 bytes mean it ended inside a
  // block's head.
  if (got != sizeof head) return EndBlocks(got == 0);
  const uint16_t size = LoadLittle<uint16_t>(head + 2);
  if (size == 0) return EndBlocks(false);
  FBlockType = LoadLittle<uint16_t>(head);
  if (const uint8_t* inPlace = FSource->ReadInPlace(size)) {  // the usual case: no copy
    FBuf.View(inPlace, size);
    return true;
  }
  // The source does not hold the whole block in one piece, so it is read into memory of FBuf's
  // own.
  FBuf.Resize(size);
  if (FSource->Read(FBuf.Data(), size) != size) {
    FBuf.Clear();  // never part of a block
    return EndBlocks(false);
  }
  FBuf.SetPosition(0);
  return true;
}

// Records how the blocks ended (the first time) and answers false. The
// source's end stands, except that a proper end of the stream anywhere but
// between two blocks, and a block of size 0 (the stream goes on or not), are
// damage in the content.
bool TDataFile::EndBlocks(bool bAtBlockBoundary) {
  // Later calls of ReadBlock after the end must not replace the first finding.
  if (FInputEnd.kind != TInputEndKind::None) return false;
  FInputEnd = FSource->End();
  if (FInputEnd.kind == TInputEndKind::None) {  // a size-0 block inside the stream
    FInputEnd.fileSize = FSource->FileSize();
    FInputEnd.kind = TInputEndKind::Damaged;
    FInputEnd.compressedOffset = FSource->CompressedPos();
  } else if (FInputEnd.kind == TInputEndKind::Complete && !bAtBlockBoundary) {
    FInputEnd.kind = TInputEndKind::Damaged;
    FInputEnd.trailingBytes = 0;
  }
  return false;
}

void TDataFile::CopyBlock(const TDataFile& DataFile) {
  // DataFile must be another object: the buffer is cleared before the other one is read.
  FBuf.Clear();
  FBuf.Write(DataFile.FBuf.Data(), DataFile.FBuf.Size());
  FBlockType = DataFile.FBlockType;
}

// Appends the current block to a stream in memory with a head of 8 bytes, two 32-bit numbers,
// unlike the 4 bytes used in the file. An empty block adds nothing, so there is then nothing for
// restoreBufStream to take back.
void TDataFile::storeBufStream(TMemoryStream& stream) const {
  if (FBuf.Size() == 0) return;
  uint8_t head[8];
  StoreLittle<uint32_t>(head, FBlockType);
  StoreLittle(head + 4, static_cast<uint32_t>(FBuf.Size()));
  stream.Write(head, sizeof head);
  stream.Write(FBuf.Data(), FBuf.Size());
}

// With fewer than 8 bytes left, nothing is consumed and the current block stays. When the content
// is short, the head has been consumed and the block is left empty with the new type.
bool TDataFile::restoreBufStream(TMemoryStream& stream) {
  if (stream.Remaining() < 8) return false;
  uint8_t head[8];
  stream.Read(head, sizeof head);
  NewBlock(static_cast<uint16_t>(LoadLittle<uint32_t>(head)));
  const uint32_t size = LoadLittle<uint32_t>(head + 4);
  if (stream.Remaining() < size) return false;
  FBuf.Resize(size);
  stream.Read(FBuf.Data(), size);
  // Leaves the position at the end of the block, whereas ReadBlock leaves it at the start for
  // reading.
  FBuf.SetPosition(size);
  return true;
}

void TDataFile::RaiseReadError(size_t needed) const {
  throw EReadError("Stream read error: " + std::to_string(needed) + " bytes needed at position " +
                   std::to_string(FBuf.Position()) + " of a block of " + std::to_string(FBuf.Size()));
}

std::string TDataFile::ReadString() {
  const uint16_t count = ReadWord();
  // An empty string comes back as one blank, so a string written as "" does not read back equal.
  if (count == 0) return " ";
  // Checked before the string is allocated; the two bytes of the count have been consumed by then.
  if (FBuf.Remaining() < count) RaiseReadError(count);
  std::string s(count, '\0');
  FBuf.Read(s.data(), count);
  return s;
}

void TDataFile::SkipBytes(size_t n) {
  if (FBuf.Remaining() < n) RaiseReadError(n);
  FBuf.SetPosition(FBuf.Position() + n);
}

void TDataFile::WriteString(std::string_view sData) {
  // The limit is that of the two-byte count. The count shares the block with the text, so a string
  // alone in its block can have at most 65533 bytes before WriteBlock refuses it.
  if (sData.size() > kMaxBlockSize) {
    throw EWriteError("String of " + std::to_string(sData.size()) + " bytes; a string holds at most 65535");
  }
  WriteWord(static_cast<uint16_t>(sData.size()));
  FBuf.Write(sData.data(), sData.size());
}

std::string TDataFile::ReadText() { return AnsiToUtf8(ReadString()); }
// The length limit applies to the converted ANSI bytes, not to the UTF-8 text passed in.
void TDataFile::WriteText(std::string_view sUtf8) { WriteString(Utf8ToAnsi(sUtf8)); }

// An object opened for writing has no source and answers these three with 0 or an empty identity.
uint64_t TDataFile::CompressedPos() const { return FSource ? FSource->CompressedPos() : 0; }
uint64_t TDataFile::FileSize() const { return FSource ? FSource->FileSize() : 0; }
TFileId TDataFile::FileId() const { return FSource ? FSource->FileId() : TFileId{}; }

}  // namespace qel
