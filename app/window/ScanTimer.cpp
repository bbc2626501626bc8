// qel_window_scan INPUT [RUNS]: how long the window's interactive scan takes.
//
// Opens the interactive window (on the platform Qt is given; offscreen
// without a display), answers Start's dialog with INPUT and runs the
// event loop until the scan's final answer, RUNS times (default 3). Prints
// one line per run and the best, in seconds of wall time: the figure to set
// beside `qel-split info INPUT`. Exit code 0 when every scan completed.
// Not installed; writes nothing.
#include <QApplication>
#include <QElapsedTimer>
#include <QPushButton>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "app/window/MainForm.h"
#include "engine/SplitterThread.h"
#include "settings/Language.h"
#include "settings/SettingsRecord.h"

int main(int argc, char** argv) {
  if (argc < 2 || argc > 3) {
    std::fprintf(stderr, "usage: qel_window_scan INPUT [RUNS]\n");
    return 2;
  }
  if (qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY")) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
  }
  const std::string input = argv[1];
  const int runs = argc == 3 ? std::max(1, std::atoi(argv[2])) : 3;
  QApplication app(argc, argv);
  qel::InitSettingsAndLanguage(qel::kProgramName, qel::TDataFolder::Leave);

  double best = 0.0;
  for (int run = 0; run < runs; ++run) {
    qel::TForm1 form({});
    form.ChooseInputFile = [&input](const std::string&, std::string& sFile) {
      sFile = input;
      return true;
    };
    form.show();
    auto* start = form.findChild<QPushButton*>(QStringLiteral("btnStart"));
    QElapsedTimer clock;
    // Start is on again at the scan's final answer; a look every 10 ms
    // errs by at most that much.
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
      if (start->isEnabled()) QCoreApplication::quit();
    });
    QTimer::singleShot(0, [&] {
      clock.start();
      start->click();
      poll.start(10);
    });
    QApplication::exec();
    const double seconds = static_cast<double>(clock.nsecsElapsed()) / 1e9;
    if (qel::LastAnswer != qel::rcScanDone) {
      std::fprintf(stderr, "qel_window_scan: the scan ended with %u\n", qel::LastAnswer);
      return 1;
    }
    std::printf("window scan %d: %.3f s\n", run + 1, seconds);
    best = run == 0 ? seconds : std::min(best, seconds);
  }
  std::printf("window scan best: %.3f s\n", best);
  return 0;
}
