// Test entry: a sandboxed environment (no real user's file is ever touched),
// the offscreen platform, German texts, one QApplication and one job record
// for every test.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <QApplication>

#include <filesystem>
#include <string>

#include "engine/ChannelList.h"
#include "settings/Language.h"
#include "settings/QelReg.h"

int main(int argc, char** argv) {
  namespace fs = std::filesystem;
  std::string root = (fs::temp_directory_path() / "qel-window-test-XXXXXX").string();
  if (::mkdtemp(root.data()) == nullptr) return 2;
  const fs::path home = fs::path(root) / "home";
  const fs::path runtime = fs::path(root) / "runtime";
  fs::create_directories(home);
  fs::create_directories(runtime);
  fs::permissions(runtime, fs::perms::owner_all, fs::perm_options::replace);
  ::setenv("HOME", home.c_str(), 1);
  ::setenv("XDG_CONFIG_HOME", (home / ".config").c_str(), 1);
  ::setenv("XDG_DATA_HOME", (home / ".local/share").c_str(), 1);
  ::setenv("XDG_CACHE_HOME", (home / ".cache").c_str(), 1);
  ::setenv("XDG_STATE_HOME", (home / ".local/state").c_str(), 1);
  ::setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
  ::setenv("QEL_REGISTRY_FILE", (fs::path(root) / "registry.reg").c_str(), 1);
  ::setenv("QT_QPA_PLATFORM", "offscreen", 1);

  int rc = 0;
  {
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    qel::ReadRegSettings(qel::kProgramName);
    qel::SetLanguage(qel::LanguageRes(), 0, 0);
    qel::CreateJobRecord();
    rc = RUN_ALL_TESTS();
    qel::FreeJobRecord();
  }
  std::error_code ec;
  fs::remove_all(root, ec);
  return rc;
}
