// Test entry: a sandboxed environment (no real user's file is ever touched),
// the offscreen platform, one QApplication for every test.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <QApplication>

#include <filesystem>
#include <string>

#include "settings/QelReg.h"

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
  namespace fs = std::filesystem;
  std::string root = (fs::temp_directory_path() / "qel-ui-test-XXXXXX").string();
  if (::mkdtemp(root.data()) == nullptr) return 2;
  const fs::path home = fs::path(root) / "home";
  fs::create_directories(home);
  const fs::path runtime = fs::path(root) / "runtime";
  fs::create_directories(runtime);
  fs::permissions(runtime, fs::perms::owner_all, fs::perm_options::replace);

  ::setenv("HOME", home.c_str(), 1);
  ::setenv("XDG_CONFIG_HOME", (home / ".config").c_str(), 1);
  ::setenv("XDG_DATA_HOME", (home / ".local/share").c_str(), 1);
  ::setenv("XDG_CACHE_HOME", (home / ".cache").c_str(), 1);
  ::setenv("XDG_STATE_HOME", (home / ".local/state").c_str(), 1);
  ::setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
  ::unsetenv("XDG_DOCUMENTS_DIR");
  ::setenv("QEL_REGISTRY_FILE", (fs::path(root) / "registry.reg").c_str(), 1);
  ::setenv("LC_ALL", "C.UTF-8", 1);
  ::setenv("QT_QPA_PLATFORM", "offscreen", 1);

  gDefaultHandler = qInstallMessageHandler(DropPlatformNoise);
  qel::InitRegSettings();
  int rc = 0;
  {
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    rc = RUN_ALL_TESTS();
  }
  std::error_code ec;
  fs::remove_all(root, ec);
  return rc;
}
