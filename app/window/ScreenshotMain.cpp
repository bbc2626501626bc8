// qel_window_shots OUTDIR: pictures of the window for the documentation.
//
// Runs the window of qel_splitter on the display it is given (scripts/
// screenshots starts a virtual one), answers its file dialogs itself, and
// saves what the screen shows of it as PNG files in OUTDIR:
//   window-de.png, window-en.png   interactive, a scanned recording listed
//   window-unattended.png          the compact window during a split
//   window-warning.png             a scanned recording that was cut off (English)
//   channels-de.png, channels-en.png
//                                  a recording of 120 channels, filtered, six
//                                  ticked (one hidden by the filter), in the preview plot
#include <QAbstractProxyModel>
#include <QApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QIcon>
#include <QLineEdit>
#include <QPixmap>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <QTreeView>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <iostream>
#include <string>

#include "app/window/MainForm.h"
#include "engine/ChannelList.h"
#include "engine/SplitterThread.h"
#include "settings/Language.h"
#include "settings/SettingsRecord.h"
#include "tools/RecordGen.h"

namespace qel {
namespace {

// Turns the event loop until done() holds; false after a minute.
bool ServeUntil(const std::function<bool()>& done) {
  QDeadlineTimer deadline(60 * 1000);
  QTimer wake;
  wake.start(50);
  while (!done()) {
    if (deadline.hasExpired()) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
  }
  return true;
}

std::string StatusOf(const TForm1& form) { return form.StatusText(); }

// What the screen shows of the window, after it has been painted.
bool Save(TForm1& form, const QString& file) {
  if (!QTest::qWaitForWindowExposed(&form)) return false;
  form.repaint();
  QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
  QPixmap shot = form.screen()->grabWindow(form.winId());
  if (shot.isNull()) shot = form.grab();
  std::cout << "saved " << file.toStdString() << '\n';
  return shot.save(file, "PNG");
}

bool ShootInteractive(const QString& outDir, int language, const std::string& sample) {
  SetLanguage(LanguageRes(), language, 0);
  TForm1 form({});
  form.ChooseInputFile = [&](const std::string&, std::string& sFile) {
    sFile = sample;
    return true;
  };
  form.show();
  form.findChild<QPushButton*>(QStringLiteral("btnStart"))->click();
  if (!ServeUntil([&] { return form.findChild<QPushButton*>(QStringLiteral("btnContinue"))->isEnabled(); })) {
    return false;
  }
  // A user's choice: two channels unticked, one row selected.
  auto* list = form.findChild<QTreeView*>(QStringLiteral("ListView1"));
  auto* view = static_cast<QAbstractProxyModel*>(list->model());  // the channels, as the list shows them
  QAbstractItemModel* channels = view->sourceModel();
  channels->setData(channels->index(2, 0), Qt::Unchecked, Qt::CheckStateRole);
  channels->setData(channels->index(5, 0), Qt::Unchecked, Qt::CheckStateRole);
  list->setCurrentIndex(view->mapFromSource(channels->index(3, 0)));
  return Save(form, outDir + (language == 0 ? "/window-de.png" : "/window-en.png"));
}

bool ShootChannels(const QString& outDir, int language, const std::string& sample) {
  SetLanguage(LanguageRes(), language, 0);
  TForm1 form({});
  form.ChooseInputFile = [&](const std::string&, std::string& sFile) {
    sFile = sample;
    return true;
  };
  form.show();  // at the size it opens at
  form.findChild<QPushButton*>(QStringLiteral("btnStart"))->click();
  if (!ServeUntil([&] { return form.findChild<QPushButton*>(QStringLiteral("btnContinue"))->isEnabled(); })) {
    return false;
  }
  // A user's choice: every channel unticked but one, the temperatures
  // found (the one ticked is hidden now, as the line beside Next says),
  // five of them ticked (the preview's lanes), one looked at.
  form.findChild<QAbstractButton*>(QStringLiteral("btnUntickShown"))->click();
  auto* list = form.findChild<QTreeView*>(QStringLiteral("ListView1"));
  auto* view = static_cast<QAbstractProxyModel*>(list->model());
  QAbstractItemModel* channels = view->sourceModel();
  channels->setData(channels->index(1, 0), Qt::Checked, Qt::CheckStateRole);
  auto* filter = form.findChild<QLineEdit*>(QStringLiteral("edtFilter"));
  filter->setText(QStringLiteral("temp"));
  int ticked = 0;
  QModelIndex looked;
  for (int i = 0; i < channels->rowCount() && ticked < 5; ++i) {
    const QModelIndex shown = view->mapFromSource(channels->index(i, 0));
    if (!shown.isValid() || i % 16 != 0) continue;  // every second module's temperature
    channels->setData(channels->index(i, 0), Qt::Checked, Qt::CheckStateRole);
    if (++ticked == 2) looked = shown;
  }
  form.findChild<QAbstractButton*>(QStringLiteral("btnPreview"))->click();
  if (looked.isValid()) list->setCurrentIndex(looked);
  // A time range, shaded on the preview.
  form.findChild<QLineEdit*>(QStringLiteral("edtFrom"))->setText(QStringLiteral("+6h"));
  form.findChild<QLineEdit*>(QStringLiteral("edtTo"))->setText(QStringLiteral("+30h"));
  return Save(form, outDir + (language == 0 ? "/channels-de.png" : "/channels-en.png"));
}

// The warning beside the status line after a scan of a recording of which
// only the first third arrived.
bool ShootCutOff(const QString& outDir, const std::string& sample) {
  SetLanguage(LanguageRes(), 1, 0);
  const std::string cut = sample + ".cut.qel";
  std::filesystem::copy_file(sample, cut, std::filesystem::copy_options::overwrite_existing);
  std::filesystem::resize_file(cut, std::filesystem::file_size(sample) / 3);
  TForm1 form({});
  form.ChooseInputFile = [&](const std::string&, std::string& sFile) {
    sFile = cut;
    return true;
  };
  form.show();
  form.findChild<QPushButton*>(QStringLiteral("btnStart"))->click();
  if (!ServeUntil([&] { return form.findChild<QPushButton*>(QStringLiteral("btnContinue"))->isEnabled(); })) {
    return false;
  }
  return Save(form, outDir + "/window-warning.png");
}

bool ShootUnattended(const QString& outDir, const std::string& sample, const std::string& output) {
  SetLanguage(LanguageRes(), 0, 0);
  TForm1 form({sample, output, "100000"});
  form.show();
  // The worker waits in each answer, so the window stays mid-split while
  // the picture is taken.
  if (!ServeUntil([&] { return StatusOf(form).find("Block 40 ") != std::string::npos; })) return false;
  const bool saved = Save(form, outDir + "/window-unattended.png");
  ServeUntil([&] { return !form.isVisible(); });
  return saved;
}

}  // namespace
}  // namespace qel

int main(int argc, char** argv) {
  using namespace qel;
  QApplication app(argc, argv);
  if (argc != 2) {
    std::cerr << "usage: qel_window_shots OUTDIR\n";
    return 2;
  }
  QCoreApplication::setApplicationName(QStringLiteral("Splitter "));
  QApplication::setWindowIcon(QIcon(QStringLiteral(":/qel_splitter.png")));
  const QString outDir = QString::fromLocal8Bit(argv[1]);
  QDir().mkpath(outDir);
  InitSettingsAndLanguage(kProgramName, TDataFolder::Create);

  const std::string work =
      QDir::tempPath().toStdString() + "/qel-window-shots-" + std::to_string(QCoreApplication::applicationPid());
  QDir().mkpath(QString::fromStdString(work));
  TGenOptions o;
  o.channels = 12;
  o.rows = 60000;
  o.seed = 7;
  const std::string sample = GenerateRecordFile(work + "/sample.qel", o).path;

  TGenOptions wide;
  wide.channels = 120;
  wide.rows = 200000;
  wide.seed = 7;
  const std::string wideSample = GenerateRecordFile(work + "/wide.qel", wide).path;

  const bool ok = ShootInteractive(outDir, 0, sample) && ShootInteractive(outDir, 1, sample) &&
                  ShootChannels(outDir, 0, wideSample) && ShootChannels(outDir, 1, wideSample) &&
                  ShootCutOff(outDir, sample) && ShootUnattended(outDir, sample, work + "/sample_part.qel");
  TSplitterThread::WaitForAll();
  QDir(QString::fromStdString(work)).removeRecursively();
  if (!ok) std::cerr << "qel_window_shots: the window did not get where a picture was due\n";
  return ok ? 0 : 1;
}
