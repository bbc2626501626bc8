// Runs workers the way a front end does: a job record, an answer queue served
// on the test's thread, and the answers collected in order.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/AnswerDispatch.h"
#include "engine/ChannelList.h"
#include "engine/SplitterThread.h"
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
  explicit RecordBuilder(const std::string& path) : f_(TDataFile::CreateSave(path)) {}
  RecordBuilder& Strings(uint16_t type, const std::vector<std::string>& entries) {
    f_->NewBlock(type);
    for (const std::string& s : entries) f_->WriteText(s);
    f_->WriteBlock();
    return *this;
  }
  RecordBuilder& StartTime(double days) {
    f_->NewBlock(btStartTime);
    f_->WriteDouble(days);
    f_->WriteBlock();
    return *this;
  }
  // Rows of (time, values...); a value of NaN bits FFFFFFFF is the empty cell.
  RecordBuilder& Data(const std::vector<std::vector<double>>& rows) {
    f_->NewBlock(btData);
    for (const auto& row : rows) {
      f_->WriteDouble(row[0]);
      for (size_t i = 1; i < row.size(); ++i) f_->WriteSingle(static_cast<float>(row[i]));
    }
    f_->WriteBlock();
    return *this;
  }
  TDataFile& file() { return *f_; }
  void Close() { f_->Close(); }

 private:
  std::unique_ptr<TDataFile> f_;
};

class EngineTest : public ::testing::Test {
 protected:
  TempDir dir;
  std::vector<Answer> answers;
  TPassStats stats;
  // Called inside each answer, on this thread, while the worker waits.
  std::function<void(TSplitterThread&, const Answer&)> onAnswer;

  void SetUp() override { CreateJobRecord(); }
  void TearDown() override {
    TSplitterThread::WaitForAll();
    FreeJobRecord();
  }
  TChannelList& job() { return JobRecord(); }

  // Runs one worker to its final answer and returns that answer's code.
  uint32_t Run(TSplitMode mode) {
    answers.clear();
    TAnswerQueue queue;
    TSplitterThread* worker = nullptr;
    bool finished = false;
    worker = TSplitterThread::Create(
        mode,
        [&](uint32_t index, const std::string& text) {
          answers.push_back({index, text});
          if (onAnswer) onAnswer(*worker, answers.back());
          if (index != 0) {
            stats = worker->Stats();
            finished = true;
            worker = nullptr;  // freed after this answer
          }
        },
        queue);
    while (!finished) queue.Serve(std::chrono::milliseconds(100));
    TSplitterThread::WaitForAll();
    EXPECT_TRUE(answers.back().text.empty());
    EXPECT_NE(answers.back().index, 0u);
    for (size_t i = 0; i + 1 < answers.size(); ++i) EXPECT_EQ(answers[i].index, 0u);
    return answers.back().index;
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
