// TDataFile: a block container file (see RecordFormat.h for the bytes).
//
// A container is either writing (CreateSave) or reading (CreateLoad) for its
// whole life. A writer composes one block in its buffer with typed writes and
// appends it with WriteBlock; a reader pulls one whole block at a time with
// ReadBlock and takes typed values out of it. Only one block is held in memory.
//
// Thread affinity: a container belongs to one thread at a time; a threaded or
// parallel writer deflates on threads of its own inside.
#pragma once

#include <bit>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <utility>

#include "storage/ByteOrder.h"
#include "storage/FileId.h"
#include "storage/InputEnd.h"
#include "storage/MemoryStream.h"
#include "storage/OutputFile.h"
#include "storage/RecordFormat.h"
#include "storage/StorageOptions.h"

namespace qel {

class TByteSink;
class TByteSource;

// Why IsLoadOk refused a file.
enum class THeaderFault : uint8_t {
  None,            // accepted, or not checked yet
  NoHeaderBlock,   // no first block, or one that is not a header block
  WrongSignature,  // a header block with another signature
  DamagedHeader,   // the signature's length runs past the header block (IsLoadOk threw)
};

class TDataFile {
 public:
  // Opens an existing regular file for reading; reads nothing yet. Throws
  // EFOpenError (ENotRegularFile for a FIFO, a device or a socket).
  // The engine changes the speed only, never the blocks of an intact file
  // (see TInflateSource for damaged ones); the read mode changes neither the
  // blocks nor how they end.
  static std::unique_ptr<TDataFile> CreateLoad(const std::string& sFileName,
                                               TInflateEngine engine = FastestInflateEngine(),
                                               TReadMode mode = TReadMode::Serial);
  // Creates the file and writes the header block. The file is written under a
  // hidden name and takes its name only at a successful Close (or the quiet
  // finish of the destructor), replacing what held it (TOutputFile); until
  // then the name keeps what it held. Throws EFCreateError when the file
  // cannot be created, EWriteError on a write error. One zlib stream,
  // deflated on a writer thread of its own.
  static std::unique_ptr<TDataFile> CreateSave(const std::string& sFileName);
  // The same with every writing choice: the compressor and the number of
  // deflate threads (see TStorageOptions).
  // origin: Derived for a name the program made up (a continuation file),
  // which never writes through a link there.
  static std::unique_ptr<TDataFile> CreateSave(const std::string& sFileName, const TStorageOptions& options,
                                               TNameOrigin origin = TNameOrigin::Given);

  // Never throws. A writer that was neither closed nor abandoned finishes its
  // stream quietly and moves it to its name (errors are dropped and the file
  // removed: call Close to see them); a composed block is lost.
  ~TDataFile();
  TDataFile(const TDataFile&) = delete;
  TDataFile& operator=(const TDataFile&) = delete;

  // Writer: finishes the compressed stream (pending bytes and the zlib trailer),
  // closes the file and moves it to its name. Throws EWriteError when any of
  // it fails (full disk); the file is then removed and the name keeps what it
  // held. Reader: closes the file. Idempotent.
  void Close();
  // Writer: stops writing and removes the unfinished file; its name keeps
  // what it held. Nothing after Close. Never throws; a composed block is lost.
  void Abandon() noexcept;

  // Reads the first block and tells whether it is an acceptable header block.
  // Throws EReadError only when the signature's length runs past the payload.
  // HeaderFault() then tells why it refused.
  bool IsLoadOk();
  THeaderFault HeaderFault() const { return FHeaderFault; }

  // Empties the buffer and sets the block type.
  void NewBlock(uint16_t wsType);
  // Appends the composed block (type, size, whole buffer) and empties the
  // buffer; an empty buffer writes nothing. BlockType stays. Throws
  // EWriteError on a write error or a payload above 65535 bytes.
  void WriteBlock();
  // Loads the next block with the position at 0. False when no further block
  // can be read: end of stream, damaged data, cut-off file, short head, size 0.
  // Never throws and never delivers part of a block. InputEnd() then tells
  // which: a stream that ends properly inside a block, or a block of size 0,
  // counts as Damaged.
  bool ReadBlock();
  // Reader: how the blocks ended, as the first false ReadBlock found it; kind
  // None before that.
  const TInputEnd& InputEnd() const { return FInputEnd; }
  // Makes the current block a copy of DataFile's current block.
  void CopyBlock(const TDataFile& DataFile);
  // Appends the current block to a header store: uint32 type, uint32 size,
  // payload. An empty block stores nothing.
  void storeBufStream(TMemoryStream& stream) const;
  // Takes the next header-store record as the current block. False when the
  // store holds less than a record head or less than the record's payload.
  bool restoreBufStream(TMemoryStream& stream);

  // Typed reads at BlockPos; throw EReadError when the payload is too short.
  int32_t ReadLongint() { return ReadValue<int32_t>(); }
  int16_t ReadSmallint() { return ReadValue<int16_t>(); }
  uint16_t ReadWord() { return ReadValue<uint16_t>(); }
  float ReadSingle() { return std::bit_cast<float>(ReadValue<uint32_t>()); }
  double ReadDouble() { return std::bit_cast<double>(ReadValue<uint64_t>()); }
  // Raw 8-bit text (Windows-1252); a stored count of 0 reads as " ".
  std::string ReadString();
  // Advances BlockPos by n bytes; throws EReadError when fewer remain.
  void SkipBytes(size_t n);
  // The next n payload bytes in place (valid until the buffer changes);
  // advances BlockPos. Throws EReadError when fewer remain.
  const uint8_t* TakeBytes(size_t n) {
    if (FBuf.Remaining() < n) RaiseReadError(n);
    const uint8_t* p = std::as_const(FBuf).Data() + FBuf.Position();
    FBuf.SetPosition(FBuf.Position() + n);
    return p;
  }

  // Typed writes at BlockPos; the buffer grows as needed.
  void WriteLongint(int32_t ilData) { WriteValue(ilData); }
  void WriteSmallint(int16_t isData) { WriteValue(isData); }
  void WriteWord(uint16_t wsData) { WriteValue(wsData); }
  void WriteSingle(float dData) { WriteValue(std::bit_cast<uint32_t>(dData)); }
  void WriteDouble(double dData) { WriteValue(std::bit_cast<uint64_t>(dData)); }
  // One byte; after the last entry of a per-channel block it is read by no
  // reader (an entry needs two bytes to start).
  void WriteByte(uint8_t bData) { WriteValue(bData); }
  // Bytes as they are (a row copied as stored).
  void WriteBytes(std::span<const uint8_t> bytes) { FBuf.Write(bytes.data(), bytes.size()); }
  // Raw 8-bit text; throws EWriteError above 65535 bytes.
  void WriteString(std::string_view sData);

  // Convenience for callers holding UTF-8 text: converts with Ansi.h.
  std::string ReadText();
  void WriteText(std::string_view sUtf8);

  uint16_t BlockType() const { return FBlockType; }
  // Payload length and read/write position, as 16-bit numbers.
  uint16_t BlockSize() const { return static_cast<uint16_t>(FBuf.Size()); }
  uint16_t BlockPos() const { return static_cast<uint16_t>(FBuf.Position()); }
  // The buffer itself (for byte-exact copies and tests).
  const TMemoryStream& Buffer() const { return FBuf; }

  // Compressed bytes consumed from the input so far (reader; for progress).
  uint64_t CompressedPos() const;
  // Size of the input file in bytes when it was opened (reader), 0 when unknown.
  uint64_t FileSize() const;
  // Which file the reader opened (device and inode); not known for a writer.
  TFileId FileId() const;
  // Reader: back to the start of the current block's payload, to read it again.
  void RestartBlock() { FBuf.SetPosition(0); }
  // Whether another entry or row starts at BlockPos (EntryFollows of
  // storage/RecordFormat.h).
  bool EntryFollows() const { return qel::EntryFollows(BlockPos(), BlockSize()); }

 private:
  TDataFile();
  [[noreturn]] void RaiseReadError(size_t needed) const;
  bool EndBlocks(bool bAtBlockBoundary);

  template <typename T>
  T ReadValue() {
    if (FBuf.Remaining() < sizeof(T)) RaiseReadError(sizeof(T));
    const T value = LoadLittle<T>(std::as_const(FBuf).Data() + FBuf.Position());
    FBuf.SetPosition(FBuf.Position() + sizeof(T));
    return value;
  }
  template <typename T>
  void WriteValue(T value) {
    value = SwapLittle(value);
    FBuf.Write(&value, sizeof(T));
  }

  TMemoryStream FBuf;
  uint16_t FBlockType = 0;
  std::unique_ptr<TByteSource> FSource;  // reader only
  std::unique_ptr<TByteSink> FSink;      // writer only
  TInputEnd FInputEnd;                   // reader only
  THeaderFault FHeaderFault = THeaderFault::None;
};

}  // namespace qel
