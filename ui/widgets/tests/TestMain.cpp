// Test entry: a sandboxed environment (no real user's file is ever touched),
// the offscreen platform, one QApplication for every test.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <QApplication>

#include <filesystem>
#include <string>

#include "settings/SettingsRecord.h"
#include "ui/widgets/tests/QtTestSandbox.h"

namespace {

// The offscreen platform reports every window whose size hints it cannot
// pass on; that says nothing about the code under test.
QtMessageHandler gDefaultHandler = nullptr;

void DropPlatformNoise(QtMsgType type, const QMessageLogContext& context, const QString& sMessage) {
  if (sMessage.contains(QLatin1String("does not support propagateSizeHints"))) return;
  gDefaultHandler(type, context, sMessage);
}

}  // namespace

int main(int argc, char** argv) {
  const std::string root = qel::test::EnterQtTestSandbox("qel-ui-test");
  if (root.empty()) return 2;
  ::unsetenv("XDG_DOCUMENTS_DIR");
  ::setenv("LC_ALL", "C.UTF-8", 1);

  gDefaultHandler = qInstallMessageHandler(DropPlatformNoise);
  qel::InitRegSettings();
  int rc = 0;
  {
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    rc = RUN_ALL_TESTS();
  }
  std::error_code ec;
  std::filesystem::remove_all(root, ec);
  return rc;
}
