// Drives TForm1 in-process: generated record files in a temporary folder,
// the file dialogs answered by the test, the event loop turned until a
// condition holds.
#pragma once

#include <gtest/gtest.h>

#include <QAbstractProxyModel>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QTreeView>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/window/MainForm.h"
#include "engine/ChannelList.h"
#include "engine/SplitterThread.h"
#include "engine/WorkerRun.h"
#include "tools/RecordGen.h"
#include "ui/widgets/ValidateEditX.h"

namespace qel::test {

// Turns the event loop until done() holds. Gives up (false) only after a
// minute, far beyond any answer's time, so a fault fails instead of hanging.
inline bool ServeUntil(const std::function<bool()>& done) {
  QDeadlineTimer deadline(60 * 1000);
  QTimer wake;  // keeps the wait below from sleeping through the deadline
  wake.start(50);
  while (!done()) {
    if (deadline.hasExpired()) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
  }
  return true;
}

inline std::string Text(const QString& s) { return s.toStdString(); }

// A channel of a record file as a scan lists it.
struct ListedChannel {
  std::string module, sensor, unit;
  bool operator==(const ListedChannel&) const = default;
};

// The channels of a record file by a scan of its own.
inline std::vector<ListedChannel> ScanChannels(const std::string& path) {
  TChannelList job;
  job.sInpFile = path;
  const uint32_t code = RunWorker(TSplitMode::smRead, job, {}).code;
  std::vector<ListedChannel> channels;
  if (code != rcScanDone) return channels;
  for (int i = 0; i < job.Count(); ++i) {
    const TChannel& c = job.GetItem(i);
    channels.push_back({c.sModul, c.sName, c.sUnit});
  }
  return channels;
}

class WindowTest : public ::testing::Test {
 protected:
  QTemporaryDir dir;

  void SetUp() override {
    ASSERT_TRUE(dir.isValid());
    LastAnswer = 0;
    // Each test's window opens as at a first start (the file is in the sandbox).
    QFile::remove(TForm1::PlaceFile());
  }
  void TearDown() override {
    form.reset();
    EXPECT_EQ(TSplitterThread::Running(), 0);
  }

  std::string Path(const std::string& name) const { return (dir.path() + "/").toStdString() + name; }

  // A record file of `channels` channels and `rows` rows, 100 rows a block.
  std::string Generate(const std::string& name, int channels = 6, int64_t rows = 1000) {
    TGenOptions o;
    o.channels = channels;
    o.rows = rows;
    o.rowsPerBlock = 100;
    o.emptyShare = 0.0;  // every row keeps a value in every channel but the sparse ones
    return GenerateRecordFile(Path(name), o).path;
  }

  // A window whose dialogs answer with *input / *output (cancel when
  // empty) and record the start value they were given.
  TForm1& Open(std::vector<std::string> params = {}) {
    form = std::make_unique<TForm1>(std::move(params));
    form->ChooseInputFile = [this](const std::string& sStart, std::string& sFile) {
      inputStarts.push_back(sStart);
      sFile = input;
      return !input.empty();
    };
    form->ChooseOutputFile = [this](const std::string& sStart, std::string& sFile) {
      outputStarts.push_back(sStart);
      sFile = output;
      return !output.empty();
    };
    form->show();
    return *form;
  }

  template <typename T>
  T* Control(const char* name) const {
    T* control = form->findChild<T*>(QString::fromLatin1(name));
    EXPECT_NE(control, nullptr) << name;
    return control;
  }
  QPushButton* Button(const char* name) const { return Control<QPushButton>(name); }
  QTreeView* List() const { return Control<QTreeView>("ListView1"); }
  // The channels behind the list, in the file's order (the list may sort
  // them and the filter hide some).
  QAbstractItemModel* Channels() const { return static_cast<QAbstractProxyModel*>(List()->model())->sourceModel(); }
  // The channels, a channel's cell text and its check box, by the channel's
  // number in the file.
  int Rows() const { return Channels()->rowCount(); }
  QModelIndex ChannelIndex(int row, int column = 0) const { return Channels()->index(row, column); }
  std::string Cell(int row, int column) const { return ChannelIndex(row, column).data().toString().toStdString(); }
  bool Ticked(int row) const { return ChannelIndex(row).data(Qt::CheckStateRole).toInt() == Qt::Checked; }
  // Where the list shows a channel; invalid while the filter hides it.
  QModelIndex Index(int row, int column = 0) const {
    return static_cast<QAbstractProxyModel*>(List()->model())->mapFromSource(ChannelIndex(row, column));
  }
  // Ticks or unticks a row as a click on its check box does (the delegate's setData).
  void SetTick(int row, bool bTicked) const {
    ASSERT_TRUE(List()->model()->setData(Index(row), bTicked ? Qt::Checked : Qt::Unchecked, Qt::CheckStateRole));
  }
  // The status line's last text: what the line shows within a 1/25 s (at
  // once after a final answer and for the window's own messages).
  std::string Status() const { return form->StatusText(); }
  std::string StatusOnScreen() const { return Control<QLineEdit>("Edit1")->text().toStdString(); }
  std::string StartTime() const { return Control<QLineEdit>("edtStartTime")->text().toStdString(); }
  bool StartOn() const { return Button("btnStart")->isEnabled(); }
  bool ContinueOn() const { return Button("btnContinue")->isEnabled(); }

  // Clicks a button and serves the worker's answers until its final one
  // (Start is enabled again by every final answer). False on a hang.
  bool ClickAndServe(const char* button) {
    Button(button)->click();
    return ServeUntil([this] { return StartOn(); });
  }
  // Start on `path`, served to the end.
  bool Scan(const std::string& path) {
    input = path;
    return ClickAndServe("btnStart");
  }

  std::unique_ptr<TForm1> form;
  std::string input, output;
  std::vector<std::string> inputStarts, outputStarts;
};

}  // namespace qel::test
