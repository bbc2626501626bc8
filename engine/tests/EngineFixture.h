// Runs workers the way a front end does: a job record, an answer queue served
// on the test's thread, and the answers collected in order.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/ChannelList.h"
#include "engine/SplitterThread.h"
#include "engine/WorkerRun.h"
#include "settings/LanguageText.h"
#include "storage/DataFile.h"
#include "storage/RecordFormat.h"
#include "storage/tests/TestFiles.h"
#include "tools/RecordGen.h"

namespace qel::test {

struct Answer {
  uint32_t index;
  std::string text;
};

// A record file read back: each block's type and payload.
struct Block {
  uint16_t type;
  Bytes payload;
};

inline std::vector<Block> ReadBlocks(const std::string& path) {
  std::vector<Block> blocks;
  auto f = TDataFile::CreateLoad(path);
  if (!f->IsLoadOk()) return blocks;
  while (f->ReadBlock()) {
    const TMemoryStream& b = f->Buffer();
    blocks.push_back({f->BlockType(), Bytes(b.Data(), b.Data() + b.Size())});
  }
  return blocks;
}

inline int64_t CountRows(const std::vector<Block>& blocks, int width) {
  int64_t rows = 0;
  for (const Block& b : blocks) {
    if (b.type == btData) rows += static_cast<int64_t>(b.payload.size() / (8 + 4 * static_cast<size_t>(width)));
  }
  return rows;
}

// Builds a record file block by block with the container's own writer.
class RecordBuilder {
 public:
  explicit RecordBuilder(const std::string& path) : FFile(TDataFile::CreateSave(path)) {}
  RecordBuilder& Strings(uint16_t type, const std::vector<std::string>& entries) {
    FFile->NewBlock(type);
    for (const std::string& s : entries) FFile->WriteText(s);
    FFile->WriteBlock();
    return *this;
  }
  RecordBuilder& StartTime(double days) {
    FFile->NewBlock(btStartTime);
    FFile->WriteDouble(days);
    FFile->WriteBlock();
    return *this;
  }
  // Rows of (time, values...); a value of NaN bits FFFFFFFF is the empty cell.
  RecordBuilder& Data(const std::vector<std::vector<double>>& rows) {
    FFile->NewBlock(btData);
    for (const auto& row : rows) {
      FFile->WriteDouble(row[0]);
      for (size_t i = 1; i < row.size(); ++i) FFile->WriteSingle(static_cast<float>(row[i]));
    }
    FFile->WriteBlock();
    return *this;
  }
  TDataFile& file() { return *FFile; }
  void Close() { FFile->Close(); }

 private:
  std::unique_ptr<TDataFile> FFile;
};

class EngineTest : public ::testing::Test {
 protected:
  TempDir dir;
  std::vector<Answer> answers;
  TPassStats stats;
  // The worker is asked to stop inside the answer for block stopAt (the one
  // in which stats.BlocksRead reaches it), before its first answer for 0,
  // never for -1.
  int64_t stopAt = -1;

  TChannelList record;  // the test's job record

  void TearDown() override { TSplitterThread::WaitForAll(); }
  TChannelList& job() { return record; }

  // Runs one worker to its final answer and returns that answer's code. With
  // bLean only the last answer is kept (a flood of blocks does not fill the
  // test's own memory) and the protocol is not checked.
  uint32_t Run(TSplitMode mode, TPassOptions options = {}, bool bLean = false) {
    answers.clear();
    bool bStop = stopAt == 0;
    const TWorkerResult result = RunWorker(
        mode, record,
        [&](uint32_t index, const std::string& text, const TPassStats& now) {
          if (bLean && index == 0 && !answers.empty()) answers.pop_back();
          answers.push_back({index, text});
          if (index == 0 && stopAt > 0 && now.BlocksRead == stopAt) bStop = true;
        },
        [&] { return bStop; }, options);
    stats = result.stats;
    EXPECT_EQ(answers.back().index, result.code);
    if (!bLean) {
      EXPECT_TRUE(answers.back().text.empty());
      EXPECT_NE(answers.back().index, 0u);
      for (size_t i = 0; i + 1 < answers.size(); ++i) EXPECT_EQ(answers[i].index, 0u);
    }
    return result.code;
  }
  // Status texts only, in order.
  std::vector<std::string> Texts() const {
    std::vector<std::string> t;
    for (const Answer& a : answers)
      if (a.index == 0) t.push_back(a.text);
    return t;
  }
  std::string LastText() const {
    const auto t = Texts();
    return t.empty() ? std::string("<none>") : t.back();
  }

  TGenResult Generate(const std::string& name, TGenOptions options = {}) {
    return GenerateRecordFile(dir / name, options);
  }
};

}  // namespace qel::test
