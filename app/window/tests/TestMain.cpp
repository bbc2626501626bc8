// Test entry: a sandboxed environment (no real user's file is ever touched),
// the offscreen platform, German texts, one QApplication and one job record
// for every test.
#include <gtest/gtest.h>

#include <QApplication>

#include <filesystem>
#include <string>

#include "engine/ChannelList.h"
#include "settings/Language.h"
#include "settings/SettingsRecord.h"
#include "ui/widgets/tests/QtTestSandbox.h"

int main(int argc, char** argv) {
  const std::string root = qel::test::EnterQtTestSandbox("qel-window-test");
  if (root.empty()) return 2;

  int rc = 0;
  {
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    // A documents folder, so that the window's data folder is made below it
    // and the file dialogs have a folder to begin in.
    std::filesystem::create_directories(root + "/home/Documents");
    qel::ReadRegSettings(qel::kProgramName, qel::TDataFolder::Create);
    qel::SetLanguage(qel::LanguageRes(), 0, 0);
    rc = RUN_ALL_TESTS();
  }
  std::error_code ec;
  std::filesystem::remove_all(root, ec);
  return rc;
}
