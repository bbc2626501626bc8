#include "storage/ReadAheadSource.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <exception>
#include <utility>

namespace qel {

TReadAheadSource::TReadAheadSource(std::unique_ptr<TInflateSource> source)
    : FFileSize(source->FileSize()), FFileId(source->FileId()), FSource(std::move(source)) {
  FEmpty.resize(kAheadChunks);  // sized by the inflate thread as it goes
  FThread = std::thread(&TReadAheadSource::Inflate, this);
}

TReadAheadSource::~TReadAheadSource() { Close(); }

void TReadAheadSource::Close() {
  if (FThread.joinable()) {
    {
      std::lock_guard lock(FMutex);
      FStop = true;
    }
    FChanged.notify_all();
    FThread.join();
  }
  if (FSource) FSource->Close();
  FCurrent = TChunk{};  // nothing is delivered after Close
  FHead = 0;
  FEnded = true;
}

// Fills empty chunks while the reader has room for them. The source never
// throws after construction but for a buffer it cannot allocate; that ends
// the bytes like a read error.
void TReadAheadSource::Inflate() {
  for (;;) {
    std::vector<uint8_t> buffer;
    {
      std::unique_lock lock(FMutex);
      FChanged.wait(lock, [&] { return FStop || !FEmpty.empty(); });
      if (FStop) return;
      buffer = std::move(FEmpty.back());
      FEmpty.pop_back();
    }
    TChunk chunk;
    TInputEnd end;
    bool bLast = false;
    try {
      // The chunks grow from 128 KiB to kChunkBytes over the first few, so a
      // small file costs no more memory than a serial read.
      const size_t wanted = std::min(kChunkBytes, kFirstChunkBytes << std::min<size_t>(FChunksMade++, 8));
      if (buffer.size() < wanted) buffer.resize(wanted);
      chunk.size = FSource->TakeChunk(buffer);
      chunk.compressedPos = FSource->CompressedPos();
      if (chunk.size == 0) end = FSource->End();
    } catch (const std::exception&) {
      chunk.size = 0;
      chunk.compressedPos = FSource->CompressedPos();
      end = FSource->End();
      if (end.kind == TInputEndKind::None) {
        end.kind = TInputEndKind::ReadError;
        end.compressedOffset = FSource->CompressedPos();
        end.sCause = std::strerror(ENOMEM);
      }
    }
    chunk.bytes = std::move(buffer);
    bLast = chunk.size == 0;
    {
      std::lock_guard lock(FMutex);
      if (bLast) {
        FEndInflated = std::move(end);
        FEndPos = chunk.compressedPos;
        FInflated = true;
      } else {
        FFull.push_back(std::move(chunk));
      }
    }
    FChanged.notify_all();
    if (bLast) return;
  }
}

// Hands the chunk just read back to the inflate thread and takes the next.
bool TReadAheadSource::NextChunk() {
  if (FEnded) return false;
  std::unique_lock lock(FMutex);
  if (!FCurrent.bytes.empty()) FEmpty.push_back(std::move(FCurrent.bytes));
  FCurrent = TChunk{};
  FHead = 0;
  lock.unlock();
  FChanged.notify_all();
  lock.lock();
  FChanged.wait(lock, [&] { return !FFull.empty() || FInflated; });
  if (FFull.empty()) {
    FEnd = FEndInflated;
    FPos = FEndPos;
    FEnded = true;
    return false;
  }
  FCurrent = std::move(FFull.front());
  FFull.pop_front();
  FPos = FCurrent.compressedPos;
  return true;
}

const uint8_t* TReadAheadSource::ReadInPlace(size_t n) {
  if (FHead == FCurrent.size && !NextChunk()) return nullptr;
  if (FCurrent.size - FHead < n) return nullptr;
  const uint8_t* p = FCurrent.bytes.data() + FHead;
  FHead += n;
  return p;
}

size_t TReadAheadSource::Read(uint8_t* dst, size_t n) {
  size_t done = 0;
  while (done < n) {
    if (FHead == FCurrent.size && !NextChunk()) break;
    const size_t k = std::min(n - done, FCurrent.size - FHead);
    std::memcpy(dst + done, FCurrent.bytes.data() + FHead, k);
    FHead += k;
    done += k;
  }
  return done;
}

}  // namespace qel
