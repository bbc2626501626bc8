// qel-bench: times the scan and the split against plain zlib on one generated
// recording, in one run, and prints the figures and their ratios.
//
//   qel-bench [--rows N] [--channels N] [--keep N] [--dir FOLDER]
//
// The programs are run as separate processes so that their peak memory
// (maximum resident set size) can be read from wait4().
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <zlib.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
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

// Runs a program, waits for it, and returns its wall time and peak memory.
Figure RunProcess(const std::string& name, const std::vector<std::string>& argv) {
  const auto start = Clock::now();
  const pid_t pid = fork();
  if (pid == 0) {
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
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    std::fprintf(stderr, "qel-bench: %s failed (status %d)\n", argv[0].c_str(), status);
    std::exit(1);
  }
  return f;
}

// Streams a zlib file through inflate; calls sink with each decompressed piece.
uint64_t InflateFile(const std::string& path, const std::function<void(const uint8_t*, size_t)>& sink) {
  std::ifstream in(path, std::ios::binary);
  z_stream s{};
  inflateInit(&s);
  std::vector<uint8_t> inBuf(1 << 16), outBuf(1 << 17);
  uint64_t total = 0;
  int rc = Z_OK;
  while (rc != Z_STREAM_END && in) {
    in.read(reinterpret_cast<char*>(inBuf.data()), static_cast<std::streamsize>(inBuf.size()));
    s.next_in = inBuf.data();
    s.avail_in = static_cast<uInt>(in.gcount());
    if (s.avail_in == 0) break;
    do {
      s.next_out = outBuf.data();
      s.avail_out = static_cast<uInt>(outBuf.size());
      rc = inflate(&s, Z_NO_FLUSH);
      const size_t have = outBuf.size() - s.avail_out;
      total += have;
      if (sink) sink(outBuf.data(), have);
    } while (s.avail_out == 0 && rc == Z_OK);
    if (rc != Z_OK && rc != Z_STREAM_END) break;
  }
  inflateEnd(&s);
  return total;
}

}  // namespace

int main(int argc, char** argv) {
  int64_t rows = 2500000;
  int channels = 32;
  int keep = 8;
  std::string dir = (fs::temp_directory_path() / "qel-bench").string();
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string opt = argv[i];
    if (opt == "--rows") rows = std::stoll(argv[i + 1]);
    else if (opt == "--channels") channels = std::stoi(argv[i + 1]);
    else if (opt == "--keep") keep = std::stoi(argv[i + 1]);
    else if (opt == "--dir") dir = argv[i + 1];
  }
  const std::string binDir = fs::canonical("/proc/self/exe").parent_path().string();
  fs::create_directories(dir);
  const std::string input = dir + "/bench-" + std::to_string(channels) + "x" + std::to_string(rows) + ".qel";
  if (!fs::exists(input)) {
    std::printf("generating %s ...\n", input.c_str());
    qel::TGenOptions o;
    o.channels = channels;
    o.rows = rows;
    o.seed = 42;
    qel::GenerateRecordFile(input, o);
  }

  std::vector<Figure> figures;
  // Plain inflate of the whole file: the floor for anything that reads it.
  auto start = Clock::now();
  const uint64_t rawBytes = InflateFile(input, nullptr);
  figures.push_back({"zlib inflate (T)", Seconds(start), 0});

  const std::string out = dir + "/bench-out.qel";
  for (const auto& e : fs::directory_iterator(dir))
    if (e.path().filename().string().rfind("bench-out", 0) == 0) fs::remove(e.path());
  const std::string keepList = "1-" + std::to_string(keep);
  figures.push_back(RunProcess("qel-split info", {binDir + "/qel-split", "info", input}));
  figures.push_back(RunProcess("qel-split split",
                               {binDir + "/qel-split", "split", input, out, "--channels", keepList, "--limit", "100000000"}));

  // Plain level-1 deflate of exactly the bytes the split wrote.
  std::vector<uint8_t> kept;
  InflateFile(out, [&](const uint8_t* p, size_t n) { kept.insert(kept.end(), p, p + n); });
  z_stream d{};
  deflateInit2(&d, 1, Z_DEFLATED, 15, 8, Z_DEFAULT_STRATEGY);
  std::vector<uint8_t> zbuf(1 << 17);
  start = Clock::now();
  d.next_in = kept.data();
  d.avail_in = static_cast<uInt>(kept.size());
  int rc;
  do {
    d.next_out = zbuf.data();
    d.avail_out = static_cast<uInt>(zbuf.size());
    rc = deflate(&d, Z_FINISH);
  } while (rc == Z_OK);
  deflateEnd(&d);
  figures.insert(figures.begin() + 1, {"zlib deflate kept (D)", Seconds(start), 0});

  const double T = figures[0].seconds, D = figures[1].seconds;
  std::printf("\ninput: %s\n  %.1f MB compressed, %.1f MB uncompressed, %d channels, %lld rows, %d kept (%.1f MB)\n\n",
              input.c_str(), static_cast<double>(fs::file_size(input)) / 1e6, static_cast<double>(rawBytes) / 1e6,
              channels, static_cast<long long>(rows), keep, static_cast<double>(kept.size()) / 1e6);
  std::printf("%-24s %9s %8s %10s\n", "step", "seconds", "x T", "peak MiB");
  for (const Figure& f : figures) {
    std::printf("%-24s %9.3f %8.2f ", f.name.c_str(), f.seconds, f.seconds / T);
    if (f.peakKiB) std::printf("%10.1f\n", static_cast<double>(f.peakKiB) / 1024.0); else std::printf("%10s\n", "-");
  }
  std::printf("\nscan / inflate            %.2f   (aim <= 1.15)\n", figures[2].seconds / T);
  std::printf("split / (inflate+deflate) %.2f   (aim <= 1.10)\n", figures[3].seconds / (T + D));
  for (const auto& e : fs::directory_iterator(dir))
    if (e.path().filename().string().rfind("bench-out", 0) == 0) fs::remove(e.path());
  return 0;
}
