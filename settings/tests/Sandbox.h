// A private folder for one test, with HOME, the XDG folders, the registry file
// and the locale pointed into it, so no test ever reads or writes the real
// user's files. Removed again with everything in it, and the variables are
// restored.
#pragma once

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace qel::test {

class TSandbox {
 public:
  TSandbox();
  ~TSandbox();
  TSandbox(const TSandbox&) = delete;
  TSandbox& operator=(const TSandbox&) = delete;

  // Absolute path of sRelative inside the sandbox.
  std::string Path(const std::string& sRelative) const { return FRoot + "/" + sRelative; }
  const std::string& Home() const { return FHome; }
  const std::string& RegistryFile() const { return FRegistry; }

 private:
  std::string FRoot;
  std::string FHome;
  std::string FRegistry;
  std::vector<std::pair<std::string, std::optional<std::string>>> FSaved;
};

// A path in one form for comparing: on Windows, where '\\' and '/' are the
// same delimiter, every '\\' becomes '/'; elsewhere it stays as it is.
inline std::string SamePath(std::string s) {
#ifdef _WIN32
  for (char& c : s) {
    if (c == '\\') c = '/';
  }
#endif
  return s;
}

// Fixture base: a fresh sandbox for every test.
class SandboxTest : public ::testing::Test {
 protected:
  TSandbox Box;
};

// Whole-file helpers; WriteFile creates missing folders.
void WriteFile(const std::string& sPath, const std::string& sBytes);
std::string ReadFile(const std::string& sPath);

}  // namespace qel::test
