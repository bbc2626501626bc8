#include "app/window/SplitterApp.h"

#include <QApplication>
#include <QIcon>
#include <QLibraryInfo>
#include <QTranslator>

#include <cstring>
#include <iostream>
#include <vector>

#include "app/window/MainForm.h"
#include "engine/ChannelList.h"
#include "engine/PassReport.h"
#include "settings/Language.h"
#include "settings/LanguageText.h"
#include "settings/OwnText.h"
#include "settings/RegistryStore.h"
#include "settings/SettingsRecord.h"
#include "settings/StorageChoice.h"
#include "ui/widgets/QelDlg.h"
#include "util/TextEscape.h"

namespace qel {
namespace {

bool EnvSet(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr && *value != '\0';
}

QtMessageHandler gPreviousHandler = nullptr;
bool gScreenless = false;

// Without a screen Qt warns that no window manager takes the window's size
// hints (at every resize), and that it made up a runtime folder (under cron):
// neither is for the log of an unattended run, whose stderr carries the
// status. Everything else passes.
void QuietScreenless(QtMsgType type, const QMessageLogContext& context, const QString& message) {
  if (gScreenless && (message == QLatin1String("This plugin does not support propagateSizeHints()") ||
                      message.startsWith(QLatin1String("QStandardPaths: XDG_RUNTIME_DIR not set")))) {
    return;
  }
  if (gPreviousHandler) {
    gPreviousHandler(type, context, message);
  } else {
    std::cerr << message.toStdString() << '\n';
  }
}

}  // namespace

TDisplayChoice ChooseDisplay(int argc, char** argv) {
  if (EnvSet("DISPLAY") || EnvSet("WAYLAND_DISPLAY") || EnvSet("QT_QPA_PLATFORM")) {
    return TDisplayChoice::kAsConfigured;
  }
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "-platform") == 0) return TDisplayChoice::kAsConfigured;
  }
  const int params = argc - 1;
  return params == 2 || params == 3 ? TDisplayChoice::kOffscreen : TDisplayChoice::kNone;
}

int RunSplitterApp(int argc, char** argv) {
  const TDisplayChoice display = ChooseDisplay(argc, argv);
  if (display == TDisplayChoice::kNone) {
    // Parameters that are not INPUT OUTPUT [LIMIT] open the window, as the
    // family's program does; say first what is missing for a run without one.
    const int params = argc - 1;
    if (params == 1) std::cerr << "qel_splitter: OUTPUT is missing after INPUT.\n";
    if (params > 3) std::cerr << "qel_splitter: " << params << " parameters; at most INPUT OUTPUT LIMIT.\n";
    std::cerr << "qel_splitter: no display for the window (neither DISPLAY nor WAYLAND_DISPLAY is set).\n"
                 "To split without a window: qel_splitter INPUT OUTPUT [LIMIT]\n";
    return 1;
  }
  if (display == TDisplayChoice::kOffscreen) qputenv("QT_QPA_PLATFORM", "offscreen");
  const QByteArray platform = qgetenv("QT_QPA_PLATFORM");
  gScreenless = platform == "offscreen" || platform == "minimal";
  gPreviousHandler = qInstallMessageHandler(QuietScreenless);

  QApplication app(argc, argv);  // takes out Qt's own options
  QCoreApplication::setApplicationName(QStringLiteral("Splitter "));
  QGuiApplication::setDesktopFileName(QStringLiteral("qel_splitter"));
  QApplication::setWindowIcon(QIcon(QStringLiteral(":/qel_splitter.png")));

  // Settings before the language, the language before any caption is set.
  InitSettingsAndLanguage(kProgramName, TDataFolder::Create);
  // A settings file that was not read shows nowhere in the window, as
  // before; stderr, where an unattended run reports, names it and why.
  if (const std::string warning = SettingsFileWarning(); !warning.empty()) {
    std::cerr << ToolLine("qel_splitter", SettingsFileName(), OwnText(otWarning) + ": " + warning) << '\n';
  }
  // Qt's own dialog texts (file dialog labels, the replace question) in the
  // same language, when Qt's translations are installed.
  QTranslator qtTexts;
  static const char* const kQtLanguage[] = {"de", "en", "fr"};
  if (iLanguage >= 0 && iLanguage <= 2 &&
      qtTexts.load(QStringLiteral("qtbase_") + QString::fromLatin1(kQtLanguage[iLanguage]),
                   QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
    QCoreApplication::installTranslator(&qtTexts);
  }
  if (IsValidated()) QelDlg.ShowMsg(LoadText(rsLeavingValidated), mtWarning);

  std::vector<std::string> params(argv + 1, argv + argc);
  int exitCode = 0;
  {
    TForm1 form(std::move(params));
    form.show();
    QApplication::exec();
    // Nobody saw the window: its last status goes to stderr.
    if (form.Unattended() && IsScreenless() && form.StatusShown()) {
      // A refused start says why as every cause line does: after the program's name.
      const std::string text = form.StatusText();
      std::cerr << (form.StartRejected() ? ToolLine("qel_splitter", "", text) : EscapeControls(text)) << '\n';
    }
    // The cause of a failure and a warning about the input: a window that
    // closes itself shows them too briefly, so every unattended run prints them.
    if (form.Unattended()) std::cerr << form.ProblemLines() << std::flush;
    exitCode = form.StartRejected() ? 1 : static_cast<int>(LastAnswer);
  }  // ends a worker that still runs, and waits for it
  return exitCode;
}

}  // namespace qel
