/*
 * Makes a temporary folder, points the environment into it, and undoes both at the end. The
 * constructor notes each old value before changing it, and the destructor writes these back and
 * then deletes the folder. One sandbox spans the whole run and those of single tests lie inside
 * it, so a later one must end before an earlier one for the right values to return.
 */
#include "settings/tests/Sandbox.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>

#include "platform/tests/TestSystem.h"

namespace qel::test {
namespace {

namespace fs = std::filesystem;

// A process-wide sandbox, so that even tests without a fixture of their own
// never see the real user's environment.
class TProcessSandbox : public ::testing::Environment {
 public:
  void SetUp() override { FBox = std::make_unique<TSandbox>(); }
  void TearDown() override { FBox.reset(); }

 private:
  std::unique_ptr<TSandbox> FBox;
};

// GoogleTest takes ownership of the object and deletes it. The registration runs while globals are
// initialised, before the tests start.
[[maybe_unused]] ::testing::Environment* const gEnvironment = ::testing::AddGlobalTestEnvironment(new TProcessSandbox);

}  // namespace

TSandbox::TSandbox() {
  // A new folder of this process's own: create_directory is false for one
  // that is there already.
  std::random_device random;
  for (int attempt = 0; FRoot.empty(); ++attempt) {
    // Ends the loop when the cause is not a taken name, such as a temporary folder that cannot be
    // written.
    if (attempt == 100) throw std::runtime_error("cannot create a sandbox folder");
    const fs::path candidate = fs::temp_directory_path() / ("qel-settings-test-" + std::to_string(random()));
    std::error_code ec;
    if (fs::create_directory(candidate, ec)) FRoot = candidate.string();
  }
  FHome = Path("home");
  FRegistry = Path("registry.reg");
  fs::create_directories(FHome);

  // nullopt means unset. LC_ALL overrides the other locale variables, so "C" settles the language.
  const std::pair<const char*, std::optional<std::string>> vars[] = {
      {"HOME", FHome},
      {"XDG_CONFIG_HOME", Path("home/.config")},
      {"XDG_DATA_HOME", Path("home/.local/share")},
      {"XDG_CACHE_HOME", Path("home/.cache")},
      {"XDG_STATE_HOME", Path("home/.local/state")},
      {"XDG_DOCUMENTS_DIR", std::nullopt},
      {"QEL_REGISTRY_FILE", FRegistry},
      {"LC_ALL", "C"},
      {"LC_MESSAGES", std::nullopt},
      {"LANG", std::nullopt},
  };
  for (const auto& [name, value] : vars) {
    const char* old = std::getenv(name);
    // Copied at once, since changing the environment may invalidate the pointer from getenv.
    FSaved.emplace_back(name, old ? std::optional<std::string>(old) : std::nullopt);
    if (value) {
      qel::test::SetEnv(name, value->c_str());
    } else {
      qel::test::UnsetEnv(name);
    }
  }
}

TSandbox::~TSandbox() {
  for (const auto& [name, old] : FSaved) {
    if (old) {
      qel::test::SetEnv(name.c_str(), old->c_str());
    } else {
      qel::test::UnsetEnv(name.c_str());
    }
  }
  // The error code keeps remove_all from throwing out of a destructor.
  std::error_code ec;
  fs::remove_all(FRoot, ec);
}

void WriteFile(const std::string& sPath, const std::string& sBytes) {
  fs::create_directories(fs::path(sPath).parent_path());
  std::ofstream out(sPath, std::ios::binary | std::ios::trunc);
  out << sBytes;
  if (!out) throw std::runtime_error("cannot write " + sPath);
}

// A file that cannot be opened gives an empty string, not an exception.
std::string ReadFile(const std::string& sPath) {
  std::ifstream in(sPath, std::ios::binary);
  std::ostringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

}  // namespace qel::test
