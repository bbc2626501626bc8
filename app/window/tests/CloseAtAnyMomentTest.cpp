// Closing the window at any moment of a split, fifty times: before the first
// answer, in the middle, after the last status text with the final answer on
// its way, and inside the final answer; on both roads, by a close request or
// by the window going away. No round may hang or crash (run it under ASan for
// leaks), every worker must end, and every output file written must be
// complete.
#include <QAbstractItemModel>

#include <filesystem>

#include "app/window/tests/WindowFixture.h"
#include "settings/LanguageText.h"
#include "storage/tests/TestFiles.h"

namespace qel::test {
namespace {

enum class Moment { BeforeFirstAnswer, Middle, FinalAnswerPending, InsideFinalAnswer };

TEST_F(WindowTest, CloseAtAnyMomentOfASplit) {
  const std::string in = Generate("in.qel", 4, 6000);  // 60 data blocks
  for (int round = 0; round < 50; ++round) {
    const bool bUnattended = round % 2 == 1;
    const auto moment = static_cast<Moment>(round / 2 % 4);
    const bool bGoneAtOnce = round / 8 % 2 == 1;  // else: a close request, served to the end
    SCOPED_TRACE("round " + std::to_string(round));
    const std::string out = Path("out" + std::to_string(round) + ".qel");

    bool bInsideFinal = false;
    auto armFinalHook = [&] {
      // The window empties its list inside every final answer but a scan's.
      QObject::connect(List()->model(), &QAbstractItemModel::modelReset, form.get(), [&] {
        if (moment != Moment::InsideFinalAnswer || bInsideFinal) return;
        bInsideFinal = true;
        form->close();
      });
    };
    if (bUnattended) {
      Open({in, out});
      armFinalHook();
    } else {
      Open();
      ASSERT_TRUE(Scan(in));
      ASSERT_EQ(LastAnswer, rcScanDone);
      armFinalHook();
      output = out;
      Button("btnContinue")->click();
    }

    switch (moment) {
      case Moment::BeforeFirstAnswer: break;
      case Moment::Middle: {
        const std::string block = FormatText(rsBlockRead, std::to_string(2 + round));
        ASSERT_TRUE(ServeUntil([&] { return Status() == block; }));
        break;
      }
      case Moment::FinalAnswerPending:
        // The closing total, whatever the count: "<n> values converted."
        ASSERT_TRUE(ServeUntil([&] { return Status().ends_with(FormatText(rsConverted, "")); }));
        break;
      case Moment::InsideFinalAnswer:
        ASSERT_TRUE(ServeUntil([&] { return bInsideFinal; }));
        EXPECT_FALSE(form->isVisible());
        break;
    }

    if (bGoneAtOnce) {
      form.reset();  // stops a running worker without serving it, waits for it
    } else {
      form->close();  // while a worker runs: refused, the worker told to stop
      ASSERT_TRUE(ServeUntil([&] { return TSplitterThread::Running() == 0; }));  // its final answer served
      form->close();  // closes at once (without waiting for the exit timer)
      ASSERT_TRUE(ServeUntil([&] { return !form->isVisible(); }));
      EXPECT_TRUE(LastAnswer == rcStopped || LastAnswer == rcSplitDone) << LastAnswer;
      form.reset();
    }
    EXPECT_EQ(TSplitterThread::Running(), 0);
    if (std::filesystem::exists(out)) {
      EXPECT_FALSE(Decompress(ReadAll(out)).empty()) << "incomplete " << out;
    }
  }
}

}  // namespace
}  // namespace qel::test
