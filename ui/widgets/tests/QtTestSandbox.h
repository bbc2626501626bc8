// Shared start of the Qt test programs: a private folder with HOME, the XDG
// folders and the registry file pointed into it (no real user's file is ever
// touched), and the offscreen platform. Call before the QApplication exists.
#pragma once

#include <stdlib.h>

#include <filesystem>
#include <string>

namespace qel::test {

// Returns the folder (remove it at the end), or "" when it cannot be made.
inline std::string EnterQtTestSandbox(const char* sPrefix) {
  namespace fs = std::filesystem;
  std::string root = (fs::temp_directory_path() / (std::string(sPrefix) + "-XXXXXX")).string();
  if (::mkdtemp(root.data()) == nullptr) return std::string();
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
  return root;
}

}  // namespace qel::test
