// The model of the window's channel list over a scanned job record: the
// figures of a fresh scan every one ticked under the filter in force, and
// every tick action reaching the picker and the views.
#include <QSignalSpy>

#include <functional>

#include "app/window/ChannelModel.h"
#include "app/window/tests/WindowFixture.h"

namespace qel::test {
namespace {

class ChannelModelTest : public WindowTest {
 protected:
  // The job record of a scan of a file of `channels` channels.
  TChannelList Scanned(int channels) {
    TChannelList job;
    job.sInpFile = Generate("in.qel", channels, 300);
    EXPECT_EQ(RunWorker(TSplitMode::smRead, job, {}).code, rcScanDone);
    return job;
  }
  // The check boxes as a view reads them.
  static std::vector<bool> Ticks(const TChannelModel& model) {
    std::vector<bool> ticks;
    for (int i = 0; i < model.rowCount(); ++i) {
      ticks.push_back(model.index(i, TChannelModel::colTick).data(Qt::CheckStateRole).toInt() == Qt::Checked);
    }
    return ticks;
  }
  static std::vector<int> ShownRows(const TChannelModel& model) {
    std::vector<int> rows;
    for (int i = 0; i < model.Picker().Count(); ++i)
      if (model.Picker().Shown(i)) rows.push_back(i);
    return rows;
  }
  // Whether a dataChanged signal the spy caught covers the row's check box.
  static bool Reported(const QSignalSpy& spy, int row) {
    for (const QList<QVariant>& signal : spy) {
      const auto from = signal[0].value<QModelIndex>(), to = signal[1].value<QModelIndex>();
      const auto roles = signal[2].value<QList<int>>();
      if (from.row() <= row && row <= to.row() && from.column() <= TChannelModel::colTick &&
          TChannelModel::colTick <= to.column() && (roles.isEmpty() || roles.contains(Qt::CheckStateRole))) {
        return true;
      }
    }
    return false;
  }
};

// A fresh scan lists every channel ticked, its figures beside it, under the
// filter in force; emptied and filled again, the same.
TEST_F(ChannelModelTest, FillTicksEveryChannelUnderTheFilterInForce) {
  const TChannelList job = Scanned(24);  // modules 1..3, eight channels each
  TChannelModel model;
  model.SetFilter("druck");
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    model.Fill(job);
    ASSERT_EQ(model.rowCount(), 24);
    EXPECT_EQ(model.Picker().Filter(), "druck");
    EXPECT_EQ(ShownRows(model), (std::vector<int>{2, 10, 18}));  // one "Druck" channel per module
    EXPECT_EQ(Ticks(model), std::vector<bool>(24, true));
    EXPECT_EQ(model.index(5, TChannelModel::colSensor).data().toString().toStdString(), GenChannelInfo(5).sensor);
    EXPECT_EQ(model.Envelope(5).size(), job.GetItem(5).Stats.Envelope.size());
    model.Clear();
    EXPECT_EQ(model.rowCount(), 0);
    EXPECT_EQ(model.Picker().Filter(), "druck");
  }
}

// Each tick action changes the picker as it says, the check boxes show the
// picker, and every row whose tick changed is reported to the views.
TEST_F(ChannelModelTest, EveryTickActionReachesThePickerAndTheViews) {
  TChannelModel model;
  model.Fill(Scanned(24));
  model.SetFilter("druck");  // rows 2, 10 and 18 shown
  struct Case {
    const char* name;
    std::function<void(TChannelModel&)> act;
    int ticked;  // afterwards
  };
  const Case cases[] = {
      {"None", [](TChannelModel& m) { m.TickShown(false); }, 21},
      {"untick module 2", [](TChannelModel& m) { m.TickModule(GenChannelInfo(8).module, false); }, 14},
      {"Invert", [](TChannelModel& m) { m.InvertShown(); }, 17},
      {"Space on rows 0 and 1",
       [](TChannelModel& m) {
         m.ToggleRows({0, 1});
       },
       15},
      {"click on row 1",
       [](TChannelModel& m) { EXPECT_TRUE(m.setData(m.index(1, 0), Qt::Checked, Qt::CheckStateRole)); }, 16},
      {"tick module 1", [](TChannelModel& m) { m.TickModule(GenChannelInfo(0).module, true); }, 17},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<bool> before = Ticks(model);
    QSignalSpy spy(&model, &QAbstractItemModel::dataChanged);
    c.act(model);
    const std::vector<bool> after = Ticks(model);
    EXPECT_EQ(model.Picker().TickedCount(), c.ticked);
    for (int i = 0; i < model.rowCount(); ++i) {
      EXPECT_EQ(after[i], model.Picker().Ticked(i)) << "row " << i;
      if (after[i] != before[i]) {
        EXPECT_TRUE(Reported(spy, i)) << "row " << i;
      }
    }
  }
}

// Only the check box column takes a tick, and only as a check state.
TEST_F(ChannelModelTest, OnlyTheCheckBoxTakesATick) {
  TChannelModel model;
  model.Fill(Scanned(3));
  for (int column = 0; column < model.columnCount(); ++column) {
    EXPECT_EQ(bool(model.flags(model.index(1, column)) & Qt::ItemIsUserCheckable), column == TChannelModel::colTick)
        << column;
  }
  struct Case {
    const char* name;
    int row, column, role;
  };
  for (const Case& c : {Case{"module column", 1, TChannelModel::colModule, Qt::CheckStateRole},
                        Case{"text", 1, TChannelModel::colTick, Qt::EditRole},
                        Case{"no such row", 3, TChannelModel::colTick, Qt::CheckStateRole}}) {
    SCOPED_TRACE(c.name);
    EXPECT_FALSE(model.setData(model.index(c.row, c.column), Qt::Unchecked, c.role));
    EXPECT_EQ(model.Picker().TickedCount(), 3);
  }
}

}  // namespace
}  // namespace qel::test
