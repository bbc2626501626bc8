// qel-bench: times the scan (with and without the channels' statistics) and the
// split against plain inflate and deflate on one generated recording, in one
// run, and prints the figures and their ratios to T, the plain zlib inflate of
// the whole file.
//
//   qel-bench [--rows N] [--channels N] [--keep N] [--dir FOLDER] [--no-double]
//
// The programs run as separate processes so that their peak memory (maximum
// resident set size) can be read from wait4(). Unless --no-double is given, the
// scan and the split also run on a recording twice as long, to show that
// memory does not grow with the file.
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <zlib.h>

#ifdef QEL_HAVE_ISAL
#include <isa-l/igzip_lib.h>
#endif

#include <malloc.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "tools/RecordGen.h"

namespace fs = std::filesystem;

namespace {

using Clock = std::chrono::steady_clock;

struct Figure {
  std::string name;
  double seconds = 0;
  long peakKiB = 0;  // 0: measured in-process, not shown
};

double Seconds(Clock::time_point since) { return std::chrono::duration<double>(Clock::now() - since).count(); }

// Runs a program with extra environment settings, waits for it, and returns
// its wall time and peak memory. Any exit status but `expected` ends the run.
Figure RunProcess(const std::string& name, const std::vector<std::string>& argv,
                  const std::vector<std::pair<std::string, std::string>>& env = {}, int expected = 0) {
  std::fflush(stdout);
  malloc_trim(0);  // the child's peak counts the pages it shares with us at the fork
  const auto start = Clock::now();
  const pid_t pid = fork();
  if (pid == 0) {
    for (const auto& [key, value] : env) setenv(key.c_str(), value.c_str(), 1);
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    if (!freopen("/dev/null", "w", stdout) || !freopen("/dev/null", "w", stderr)) _exit(127);
    execv(args[0], args.data());
    _exit(127);
  }
  int status = 0;
  struct rusage usage {};
  wait4(pid, &status, 0, &usage);
  Figure f{name, Seconds(start), usage.ru_maxrss};
  if (!WIFEXITED(status) || WEXITSTATUS(status) != expected) {
    std::fprintf(stderr, "qel-bench: %s ended with status %d\n", argv[0].c_str(), status);
    std::exit(1);
  }
  return f;
}

std::vector<uint8_t> ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Inflates a whole zlib stream held in memory; calls sink with each piece.
uint64_t ZlibInflate(const std::vector<uint8_t>& z, const std::function<void(const uint8_t*, size_t)>& sink) {
  z_stream s{};
  inflateInit(&s);
  std::vector<uint8_t> out(1 << 17);
  s.next_in = const_cast<Bytef*>(z.data());
  s.avail_in = static_cast<uInt>(z.size());
  uint64_t total = 0;
  int rc;
  do {
    s.next_out = out.data();
    s.avail_out = static_cast<uInt>(out.size());
    rc = inflate(&s, Z_NO_FLUSH);
    const size_t have = out.size() - s.avail_out;
    total += have;
    if (sink) sink(out.data(), have);
  } while (rc == Z_OK);
  inflateEnd(&s);
  return total;
}

uint64_t IsalInflate(const std::vector<uint8_t>& z) {
#ifdef QEL_HAVE_ISAL
  auto st = std::make_unique<inflate_state>();
  isal_inflate_init(st.get());
  st->crc_flag = ISAL_ZLIB;
  std::vector<uint8_t> out(1 << 17);
  st->next_in = const_cast<uint8_t*>(z.data());
  st->avail_in = static_cast<uint32_t>(z.size());
  uint64_t total = 0;
  while (st->block_state != ISAL_BLOCK_FINISH) {
    st->next_out = out.data();
    st->avail_out = static_cast<uint32_t>(out.size());
    if (isal_inflate(st.get()) < 0) break;
    const size_t have = out.size() - st->avail_out;
    if (have == 0 && st->avail_in == 0) break;
    total += have;
  }
  return total;
#else
  (void)z;
  return 0;
#endif
}

std::string Generate(const std::string& dir, int channels, int64_t rows) {
  const std::string path = dir + "/bench-" + std::to_string(channels) + "x" + std::to_string(rows) + ".qel";
  if (!fs::exists(path)) {
    std::printf("generating %s ...\n", path.c_str());
    std::fflush(stdout);
    qel::TGenOptions o;
    o.channels = channels;
    o.rows = rows;
    o.seed = 42;
    qel::GenerateRecordFile(path, o);
  }
  return path;
}

void RemoveOutputs(const std::string& dir) {
  for (const auto& e : fs::directory_iterator(dir))
    if (e.path().filename().string().rfind("bench-out", 0) == 0) fs::remove(e.path());
}

}  // namespace

int main(int argc, char** argv) {
  mallopt(M_MMAP_THRESHOLD, 256 * 1024);  // large buffers go back to the system when freed
  int64_t rows = 3000000;
  int channels = 32;
  int keep = 8;
  bool bDouble = true;
  std::string dir = (fs::temp_directory_path() / "qel-bench").string();
  for (int i = 1; i < argc; ++i) {
    const std::string opt = argv[i];
    const bool hasValue = i + 1 < argc;
    if (opt == "--rows" && hasValue) rows = std::stoll(argv[++i]);
    else if (opt == "--channels" && hasValue) channels = std::stoi(argv[++i]);
    else if (opt == "--keep" && hasValue) keep = std::stoi(argv[++i]);
    else if (opt == "--dir" && hasValue) dir = argv[++i];
    else if (opt == "--no-double") bDouble = false;
    else {
      std::fprintf(stderr, "usage: qel-bench [--rows N] [--channels N] [--keep N] [--dir FOLDER] [--no-double]\n");
      return 2;
    }
  }
  const std::string bin = fs::canonical("/proc/self/exe").parent_path().string();
  const std::string split = bin + "/qel-split", window = bin + "/qel_splitter";
  const bool bWindow = fs::exists(window);
  fs::create_directories(dir);
  const std::string input = Generate(dir, channels, rows);
  const std::string keepList = "1-" + std::to_string(keep);
  const std::string out = dir + "/bench-out.qel";
  const std::string noLimit = "2000000000";
  const std::vector<std::pair<std::string, std::string>> quietEnv = {
      {"QEL_REGISTRY_FILE", dir + "/none.reg"}, {"QT_QPA_PLATFORM", "offscreen"}};
  auto withZlib = quietEnv;
  withZlib.emplace_back("QEL_INFLATE", "zlib");

  // In-process figures first, each with its buffers released before any
  // program is started: a forked child's peak memory counts the pages it
  // shares with its parent at the fork.
  std::vector<Figure> figures;
  uint64_t rawBytes = 0, compressedBytes = 0;
  {
    const std::vector<uint8_t> z = ReadFile(input);
    compressedBytes = z.size();
    auto start = Clock::now();
    rawBytes = ZlibInflate(z, nullptr);
    figures.push_back({"zlib inflate (T)", Seconds(start)});
    start = Clock::now();
    if (IsalInflate(z) == rawBytes) figures.push_back({"ISA-L inflate", Seconds(start)});
  }

  RemoveOutputs(dir);
  // The scan with and without the channels' statistics (filled counts,
  // ranges, envelopes), to show what they cost: three rounds, taking turns,
  // the best of each, so that a busy moment of the machine does not decide.
  {
    Figure withStats{"scan (info)", 1e300}, without{"scan, no statistics", 1e300};
    for (int round = 0; round < 3; ++round) {
      for (Figure* f : {&withStats, &without}) {
        std::vector<std::string> argv = {split, "info", input};
        if (f == &without) argv.push_back("--no-stats");
        const Figure run = RunProcess(f->name, argv, quietEnv);
        if (run.seconds < f->seconds) *f = run;
      }
    }
    figures.push_back(withStats);
    figures.push_back(without);
  }
  figures.push_back(RunProcess("scan, zlib reader", {split, "info", input}, withZlib));
  const std::string keptName = "split " + std::to_string(keep) + " kept";
  figures.push_back(RunProcess(keptName, {split, "split", input, out, "--channels", keepList, "--limit", noLimit}, quietEnv));
  // Plain level-1 deflate of exactly the bytes that split wrote.
  uint64_t keptBytes = 0;
  {
    std::vector<uint8_t> kept;
    ZlibInflate(ReadFile(out), [&](const uint8_t* p, size_t n) { kept.insert(kept.end(), p, p + n); });
    keptBytes = kept.size();
    z_stream d{};
    deflateInit2(&d, 1, Z_DEFLATED, 15, 8, Z_DEFAULT_STRATEGY);
    std::vector<uint8_t> zbuf(1 << 17);
    const auto start = Clock::now();
    d.next_in = kept.data();
    d.avail_in = static_cast<uInt>(kept.size());
    int rc;
    do {
      d.next_out = zbuf.data();
      d.avail_out = static_cast<uInt>(zbuf.size());
      rc = deflate(&d, Z_FINISH);
    } while (rc == Z_OK);
    deflateEnd(&d);
    figures.insert(figures.begin() + 1, {"zlib deflate kept (D)", Seconds(start)});
  }
  figures.push_back(RunProcess("split, zlib reader", {split, "split", input, out, "--channels", keepList, "--limit", noLimit}, withZlib));
  const Figure autoSplit = RunProcess("split all (console)", {split, "split", input, out, "--limit", noLimit}, quietEnv);
  figures.push_back(autoSplit);
  Figure windowSplit;
  if (bWindow) {
    windowSplit = RunProcess("split all (window)", {window, input, out, noLimit}, quietEnv, 3);
    figures.push_back(windowSplit);
  }
  // The CSV export of the kept channels, beside their split.
  const std::string exportName = "export " + std::to_string(keep) + " kept (CSV)";
  figures.push_back(RunProcess(exportName, {split, "export", input, dir + "/bench-out.csv", "--channels", keepList}, quietEnv));
  RemoveOutputs(dir);

  // A batch of four files of a quarter of the rows each, one and two at once.
  {
    const std::string quarter = Generate(dir, channels, rows / 4);
    std::vector<std::string> batch = {split, "split", "--out-dir", dir + "/bench-out-batch", "--channels", keepList};
    for (int i = 0; i < 4; ++i) {
      const std::string copy = dir + "/bench-out-" + std::to_string(i) + ".qel";
      fs::copy_file(quarter, copy, fs::copy_options::overwrite_existing);
      batch.push_back(copy);
    }
    for (const char* jobs : {"1", "2"}) {
      auto argv = batch;
      argv.insert(argv.begin() + 4, {"--jobs", jobs});
      figures.push_back(RunProcess(std::string("batch of 4, --jobs ") + jobs, argv, quietEnv));
      fs::remove_all(dir + "/bench-out-batch");
    }
    RemoveOutputs(dir);
  }

  std::vector<Figure> doubled;
  std::string input2;
  if (bDouble) {
    input2 = Generate(dir, channels, rows * 2);
    doubled.push_back(RunProcess("scan (info), 2x file", {split, "info", input2}, quietEnv));
    doubled.push_back(RunProcess("split " + std::to_string(keep) + " kept, 2x file",
                                 {split, "split", input2, out, "--channels", keepList, "--limit", noLimit}, quietEnv));
    RemoveOutputs(dir);
  }

  const double T = figures[0].seconds;
  auto find = [&](const std::string& name) {
    for (const Figure& f : figures)
      if (f.name == name) return f.seconds;
    return 0.0;
  };
  std::printf("\ninput: %s\n  %.1f MB compressed, %.1f MB uncompressed, %d channels, %lld rows; %d kept = %.1f MB\n\n",
              input.c_str(), static_cast<double>(compressedBytes) / 1e6, static_cast<double>(rawBytes) / 1e6, channels,
              static_cast<long long>(rows), keep, static_cast<double>(keptBytes) / 1e6);
  std::printf("%-28s %9s %8s %10s\n", "step", "seconds", "x T", "peak MiB");
  for (const auto* list : {&figures, &doubled}) {
    for (const Figure& f : *list) {
      std::printf("%-28s %9.3f %8.2f ", f.name.c_str(), f.seconds, f.seconds / T);
      if (f.peakKiB) std::printf("%10.1f\n", static_cast<double>(f.peakKiB) / 1024.0);
      else std::printf("%10s\n", "-");
    }
  }
  const double D = find("zlib deflate kept (D)");
  const double S = find(keptName);
  std::printf("\nsplit / T                   %.2f   (aim <= 1.10)\n", S / T);
  std::printf("split / (T + D)             %.2f   (aim <= 1.10)\n", S / (T + D));
  std::printf("scan / T                    %.2f   (aim <= 0.60 with ISA-L)\n", find("scan (info)") / T);
  std::printf("scan, zlib reader / T       %.2f   (aim <= 1.10)\n", find("scan, zlib reader") / T);
  std::printf("scan / scan no statistics   %.2f   (aim <= 1.05)\n", find("scan (info)") / find("scan, no statistics"));
  if (bWindow) std::printf("window / console split      %.2f   (aim <= 1.10)\n", windowSplit.seconds / autoSplit.seconds);
  std::printf("export / split, same kept   %.2f   (aim <= 1.50)\n", find(exportName) / S);
  std::printf("batch --jobs 2 / --jobs 1   %.2f   (aim close to 0.50 on two cores)\n",
              find("batch of 4, --jobs 2") / find("batch of 4, --jobs 1"));
  return 0;
}
