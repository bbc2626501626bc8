// qel-bench: times the scan and the split against plain inflate and deflate,
// in one run, on two generated recordings (the generator's, and a smoother one
// like a plant's temperatures), and prints the figures with their ratios to T,
// the plain zlib inflate of the whole file, and I, ISA-L's inflate of it (the
// reader's floor). The writers' yardsticks are zlib's one-thread deflate (D),
// `pigz -1 -z -p N` and ISA-L's deflate of exactly the bytes the split kept.
// The scan runs with and without the channels' statistics, as it reads by
// default and read ahead. Last it times a
// file of many tiny blocks.
//
//   qel-bench [--rows N] [--channels N] [--keep N] [--dir FOLDER] [--no-double]
//             [--tiny-blocks N] [--merge-only]
//
// Then the merge of a split's series against that split, and split --verify
// against the split (--merge-only: these alone).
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

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "tools/RecordGen.h"

namespace fs = std::filesystem;

namespace {

using Clock = std::chrono::steady_clock;

struct Figure {
  std::string name;
  double seconds = 0;
  long peakKiB = 0;    // 0: measured in-process, not shown
  uint64_t bytes = 0;  // size of what it wrote; 0: not shown
  double cpu = 0;      // user + system seconds of a program, all its threads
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
  const auto tv = [](const timeval& t) {
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) * 1e-6;
  };
  Figure f{name, Seconds(start), usage.ru_maxrss, 0, tv(usage.ru_utime) + tv(usage.ru_stime)};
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

#ifdef QEL_HAVE_ISAL
// ISA-L's deflate of a buffer at a level (1 to 3), raw; returns the size.
uint64_t IsalDeflate(const std::vector<uint8_t>& raw, int level) {
  static const uint32_t kLevelBuf[] = {0, ISAL_DEF_LVL1_DEFAULT, ISAL_DEF_LVL2_DEFAULT, ISAL_DEF_LVL3_DEFAULT};
  std::vector<uint8_t> levelBuf(kLevelBuf[level]);
  auto st = std::make_unique<isal_zstream>();
  isal_deflate_init(st.get());
  st->level = static_cast<uint32_t>(level);
  st->level_buf = levelBuf.data();
  st->level_buf_size = static_cast<uint32_t>(levelBuf.size());
  st->end_of_stream = 1;
  st->next_in = const_cast<uint8_t*>(raw.data());
  st->avail_in = static_cast<uint32_t>(raw.size());
  std::vector<uint8_t> out(1 << 17);
  uint64_t total = 0;
  do {
    st->next_out = out.data();
    st->avail_out = static_cast<uint32_t>(out.size());
    if (isal_deflate(st.get()) != COMP_OK) break;
    total += out.size() - st->avail_out;
  } while (st->internal_state.state != ZSTATE_END);
  return total;
}
#endif

std::string Generate(const std::string& dir, const std::string& tag, qel::TGenOptions o) {
  const std::string path = dir + "/bench-" + tag + "-" + std::to_string(o.channels) + "x" + std::to_string(o.rows) +
                           "x" + std::to_string(o.rowsPerBlock) + ".qel";
  if (!fs::exists(path)) {
    std::printf("generating %s ...\n", path.c_str());
    std::fflush(stdout);
    qel::GenerateRecordFile(path, o);
  }
  return path;
}

void RemoveOutputs(const std::string& dir) {
  for (const auto& e : fs::directory_iterator(dir))
    if (e.path().filename().string().rfind("bench-out", 0) == 0) fs::remove(e.path());
}

uint64_t SizeOf(const std::string& path) { return fs::exists(path) ? fs::file_size(path) : 0; }

struct Setup {
  std::string split, window, pigz, dir;
  bool bWindow = false;
  int keep = 8;
  int cores = 1;
  std::vector<std::pair<std::string, std::string>> env;
};

void PrintTable(const std::vector<Figure>& figures, double T, double I) {
  std::printf("%-34s %9s %7s %7s %8s %10s %12s\n", "step", "seconds", "x T", "x I", "cpu s", "peak MiB", "bytes");
  for (const Figure& f : figures) {
    std::printf("%-34s %9.3f %7.2f %7.2f ", f.name.c_str(), f.seconds, f.seconds / T, I > 0 ? f.seconds / I : 0.0);
    if (f.cpu > 0) std::printf("%8.3f ", f.cpu);
    else std::printf("%8s ", "-");
    if (f.peakKiB) std::printf("%10.1f ", static_cast<double>(f.peakKiB) / 1024.0);
    else std::printf("%10s ", "-");
    if (f.bytes) std::printf("%12llu\n", static_cast<unsigned long long>(f.bytes));
    else std::printf("%12s\n", "-");
  }
}

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0.0 : v[v.size() / 2];
}

// Every figure of one recording, printed with the aims.
void BenchRecording(const Setup& su, const std::string& label, const qel::TGenOptions& gen, bool bDouble) {
  const std::string input = Generate(su.dir, label, gen);
  const std::string keepList = "1-" + std::to_string(su.keep);
  const std::string out = su.dir + "/bench-out.qel";
  const std::string noLimit = "2000000000";
  auto withZlib = su.env;
  withZlib.emplace_back("QEL_INFLATE", "zlib");
  const std::vector<std::string> splitKept = {su.split,     "split",  input,     out,
                                              "--channels", keepList, "--limit", noLimit};
  auto splitWith = [&](std::vector<std::string> extra) {
    std::vector<std::string> a = splitKept;
    a.insert(a.end(), extra.begin(), extra.end());
    return a;
  };

  // In-process figures first, each with its buffers released before any
  // program is started: a forked child's peak memory counts the pages it
  // shares with its parent at the fork.
  std::vector<Figure> figures;
  uint64_t rawBytes = 0, compressedBytes = 0;
  double T = 0, I = 0;
  {
    const std::vector<uint8_t> z = ReadFile(input);
    compressedBytes = z.size();
    auto start = Clock::now();
    rawBytes = ZlibInflate(z, nullptr);
    T = Seconds(start);
    figures.push_back({"zlib inflate (T)", T});
    start = Clock::now();
    if (IsalInflate(z) == rawBytes) {
      I = Seconds(start);
      figures.push_back({"ISA-L inflate (I)", I});
    }
  }

  RemoveOutputs(su.dir);
  // The scan with and without the channels' statistics (filled counts,
  // ranges, envelopes), to show what they cost, as it reads by default (on
  // the worker's thread) and read ahead (QEL_READ=ahead): nine rounds,
  // taking turns; the table shows the best of each, the ratios are the
  // median of the rounds' ratios, so that a busy moment of the machine
  // decides neither.
  auto ahead = su.env;
  ahead.emplace_back("QEL_READ", "ahead");
  Figure scan{"scan (info)", 1e300}, scanNoStats{"scan, no statistics", 1e300};
  Figure scanAhead{"scan, read ahead", 1e300}, scanAheadNoStats{"scan, read ahead, no stats", 1e300};
  std::vector<double> statsRatio, statsRatioAhead;
  {
    for (int round = 0; round < 9; ++round) {
      double seconds[4] = {};
      int k = 0;
      for (Figure* f : {&scan, &scanNoStats, &scanAhead, &scanAheadNoStats}) {
        std::vector<std::string> argv = {su.split, "info", input};
        if (f == &scanNoStats || f == &scanAheadNoStats) argv.push_back("--no-stats");
        const bool bAhead = f == &scanAhead || f == &scanAheadNoStats;
        const Figure run = RunProcess(f->name, argv, bAhead ? ahead : su.env);
        seconds[k++] = run.seconds;
        if (run.seconds < f->seconds) *f = run;
      }
      statsRatio.push_back(seconds[0] / seconds[1]);
      statsRatioAhead.push_back(seconds[2] / seconds[3]);
    }
    for (const Figure& f : {scan, scanNoStats, scanAhead, scanAheadNoStats}) figures.push_back(f);
  }
  figures.push_back(RunProcess("scan, zlib reader", {su.split, "info", input}, withZlib));
  Figure one = RunProcess("split, --threads 1", splitWith({"--threads", "1"}), su.env);
  one.bytes = SizeOf(out);
  Figure parallel = RunProcess("split, default (" + std::to_string(su.cores) + " threads)", splitKept, su.env);
  parallel.bytes = SizeOf(out);
  Figure isal;
  if (I > 0) {
    isal = RunProcess("split, --compressor isal", splitWith({"--compressor", "isal"}), su.env);
    isal.bytes = SizeOf(out);
  }
  Figure zlibReader = RunProcess("split, zlib reader", splitKept, withZlib);
  zlibReader.bytes = SizeOf(out);

  // The writers' yardsticks on exactly the bytes that split kept.
  std::vector<Figure> writers;
  uint64_t keptBytes = 0;
  double D = 0;
  {
    std::vector<uint8_t> kept;
    ZlibInflate(ReadFile(out), [&](const uint8_t* p, size_t n) { kept.insert(kept.end(), p, p + n); });
    keptBytes = kept.size();
    z_stream d{};
    deflateInit2(&d, 1, Z_DEFLATED, 15, 8, Z_DEFAULT_STRATEGY);
    std::vector<uint8_t> zbuf(1 << 17);
    uint64_t zBytes = 0;
    const auto start = Clock::now();
    d.next_in = kept.data();
    d.avail_in = static_cast<uInt>(kept.size());
    int rc;
    do {
      d.next_out = zbuf.data();
      d.avail_out = static_cast<uInt>(zbuf.size());
      rc = deflate(&d, Z_FINISH);
      zBytes += zbuf.size() - d.avail_out;
    } while (rc == Z_OK);
    deflateEnd(&d);
    D = Seconds(start);
    writers.push_back({"zlib deflate kept (D)", D, 0, zBytes});
#ifdef QEL_HAVE_ISAL
    for (int level = 1; level <= 3; ++level) {
      const auto t = Clock::now();
      const uint64_t n = IsalDeflate(kept, level);
      writers.push_back({"ISA-L deflate kept, level " + std::to_string(level), Seconds(t), 0, n + 6});
    }
#endif
    if (!su.pigz.empty()) {
      std::ofstream(su.dir + "/bench-out-kept.raw", std::ios::binary)
          .write(reinterpret_cast<const char*>(kept.data()), static_cast<std::streamsize>(kept.size()));
    }
  }
  if (!su.pigz.empty()) {
    const std::string p = std::to_string(su.cores);
    Figure f = RunProcess("pigz -1 -z -p " + p + " kept",
                          {su.pigz, "-1", "-z", "-p", p, "-k", "-f", su.dir + "/bench-out-kept.raw"});
    f.peakKiB = 0;
    f.bytes = SizeOf(su.dir + "/bench-out-kept.raw.zz");
    writers.push_back(f);
  }
  figures.insert(figures.end(), writers.begin(), writers.end());
  figures.push_back(one);
  figures.push_back(parallel);
  if (I > 0) figures.push_back(isal);
  figures.push_back(zlibReader);

  const Figure autoSplit =
      RunProcess("split all (console)", {su.split, "split", input, out, "--limit", noLimit}, su.env);
  figures.push_back(autoSplit);
  Figure windowSplit;
  if (su.bWindow) {
    windowSplit = RunProcess("split all (window)", {su.window, input, out, noLimit}, su.env, 3);
    figures.push_back(windowSplit);
  }
  // The CSV export of the kept channels, beside their split.
  const Figure exportKept = RunProcess(
      "export kept (CSV)", {su.split, "export", input, su.dir + "/bench-out.csv", "--channels", keepList}, su.env);
  figures.push_back(exportKept);
  RemoveOutputs(su.dir);

  // A batch of four files of a quarter of the rows each, one and two at once.
  Figure batchOne, batchTwo;
  {
    qel::TGenOptions quarterRows = gen;
    quarterRows.rows /= 4;
    const std::string quarter = Generate(su.dir, label + "-quarter", quarterRows);
    std::vector<std::string> batch = {su.split,     "split", "--out-dir", su.dir + "/bench-out-batch",
                                      "--channels", keepList};
    for (int i = 0; i < 4; ++i) {
      const std::string copy = su.dir + "/bench-out-" + std::to_string(i) + ".qel";
      fs::copy_file(quarter, copy, fs::copy_options::overwrite_existing);
      batch.push_back(copy);
    }
    for (const char* jobs : {"1", "2"}) {
      auto argv = batch;
      argv.insert(argv.begin() + 4, {"--jobs", jobs});
      (jobs[0] == '1' ? batchOne : batchTwo) =
          RunProcess(std::string("batch of 4 quarters, --jobs ") + jobs, argv, su.env);
      figures.push_back(jobs[0] == '1' ? batchOne : batchTwo);
      fs::remove_all(su.dir + "/bench-out-batch");
    }
    RemoveOutputs(su.dir);
  }

  if (bDouble) {
    qel::TGenOptions twice = gen;
    twice.rows *= 2;
    const std::string input2 = Generate(su.dir, label, twice);
    figures.push_back(RunProcess("scan (info), 2x file", {su.split, "info", input2}, su.env));
    figures.push_back(RunProcess("split " + std::to_string(su.keep) + " kept, 2x file",
                                 {su.split, "split", input2, out, "--channels", keepList, "--limit", noLimit}, su.env));
    RemoveOutputs(su.dir);
  }

  std::printf("\n== %s: %s\n  %.1f MB compressed, %.1f MB uncompressed, %d channels, %lld rows; %d kept = %.1f MB\n\n",
              label.c_str(), input.c_str(), static_cast<double>(compressedBytes) / 1e6,
              static_cast<double>(rawBytes) / 1e6, gen.channels, static_cast<long long>(gen.rows), su.keep,
              static_cast<double>(keptBytes) / 1e6);
  PrintTable(figures, T, I);
  std::printf("\n");
  std::printf("scan with / without statistics    %.2f   median of 9 rounds (aim: no measurable drop)\n",
              Median(statsRatio));
  std::printf("                                  %.2f   read ahead\n", Median(statsRatioAhead));
  if (I > 0) {
    const double bound = std::max(I, (I + D) / 2);
    std::printf("scan / I                          %.2f   (aim <= 1.10)\n", scan.seconds / I);
    std::printf("split default / max(I, (I+D)/2)   %.2f   (aim <= 1.10)\n", parallel.seconds / bound);
    std::printf("split isal / I                    %.2f   (aim <= 1.20)\n", isal.seconds / I);
    std::printf("isal output / zlib one-thread     %.3f\n",
                static_cast<double>(isal.bytes) / static_cast<double>(one.bytes));
  }
  std::printf("split --threads 1 / T             %.2f   (was 1.57 and 1.14-1.22)\n", one.seconds / T);
  std::printf("parallel output / one-thread      %.4f   (aim <= 1.01)\n",
              static_cast<double>(parallel.bytes) / static_cast<double>(one.bytes));
  if (su.bWindow)
    std::printf("window / console split            %.2f   (aim <= 1.10)\n", windowSplit.seconds / autoSplit.seconds);
  std::printf("export / split default, same kept %.2f   (aim <= 1.50)\n", exportKept.seconds / parallel.seconds);
  std::printf("batch --jobs 2 / --jobs 1          %.2f   (aim close to 0.50 on two idle cores)\n",
              batchTwo.seconds / batchOne.seconds);
  // On paper: the reader is one thread (I); the compression spreads over the
  // other cores. With 8 cores the split takes about max(I, D / 7 + overhead).
  if (I > 0) {
    const double perThread = parallel.seconds > 0 ? D : 0;
    std::printf("on paper, 8 cores: split ~ max(I, D/7) = %.3f s = %.2f T (the reader is the long pole)\n",
                std::max(I, perThread / 7), std::max(I, perThread / 7) / T);
  }
}

// The merge against the split that made its series, on the same rows, and
// split --verify against the split: five rounds taking turns, the table
// showing the best of each, the ratios the median of the rounds' ratios.
void BenchMerge(const Setup& su, const qel::TGenOptions& gen) {
  const std::string input = Generate(su.dir, "generator", gen);
  const std::string folder = su.dir + "/bench-out-merge";
  const std::string part = folder + "/part.qel", merged = folder + "/merged.qel";
  Figure split{"split all, series", 1e300}, verify{"split all, series, --verify", 1e300};
  Figure merge{"merge the series back", 1e300}, mergeTwo{"merge of its two halves", 1e300};
  std::vector<double> mergeRatio, verifyRatio, mergeTwoRatio;
  // The two halves of the rows as two recordings (each a series), which a
  // merge reads once before writing and once to copy.
  const std::string halves = su.dir + "/bench-out-halves";
  fs::remove_all(halves);
  fs::create_directories(halves);
  const std::string middle = "+" + std::to_string(static_cast<int64_t>(gen.rows * gen.intervalSeconds / 2)) + "s";
  RunProcess("first half", {su.split, "split", input, halves + "/a.qel", "--to", middle}, su.env);
  RunProcess("second half", {su.split, "split", input, halves + "/b.qel", "--from", middle}, su.env);
  for (int round = 0; round < 5; ++round) {
    fs::remove_all(folder);
    fs::create_directories(folder);
    const Figure s = RunProcess(split.name, {su.split, "split", input, part}, su.env);
    const Figure m = RunProcess(merge.name, {su.split, "merge", merged, part}, su.env);
    fs::remove_all(folder);
    fs::create_directories(folder);
    const Figure v = RunProcess(verify.name, {su.split, "split", input, part, "--verify"}, su.env);
    fs::remove_all(folder);
    fs::create_directories(folder);
    const Figure two =
        RunProcess(mergeTwo.name, {su.split, "merge", merged, halves + "/b.qel", halves + "/a.qel"}, su.env);
    mergeTwoRatio.push_back(two.seconds / s.seconds);
    if (two.seconds < mergeTwo.seconds) mergeTwo = two;
    mergeRatio.push_back(m.seconds / s.seconds);
    verifyRatio.push_back(v.seconds / s.seconds);
    if (s.seconds < split.seconds) split = s;
    if (m.seconds < merge.seconds) merge = m;
    if (v.seconds < verify.seconds) verify = v;
  }
  fs::remove_all(folder);
  fs::remove_all(halves);
  std::printf("\n== merge and --verify: %s\n\n", input.c_str());
  PrintTable({split, verify, merge, mergeTwo}, split.seconds, 0);
  std::printf("\nmerge / split of the same rows      %.2f   median of 5 rounds (aim <= 1.10)\n", Median(mergeRatio));
  std::printf("merge of two recordings / split     %.2f   median of 5 rounds (read twice: the checks first)\n",
              Median(mergeTwoRatio));
  std::printf("split --verify / split              %.2f   median of 5 rounds (aim <= 1.15)\n", Median(verifyRatio));
}

// A legal file of many tiny blocks (one row of one channel each): what a
// block costs beyond its own work, in the console tool and in the window.
void BenchTinyBlocks(const Setup& su, int64_t blocks) {
  qel::TGenOptions o;
  o.channels = 1;
  o.rows = blocks;
  o.rowsPerBlock = 1;
  o.seed = 3;
  const std::string input = Generate(su.dir, "tiny", o);
  const std::string out = su.dir + "/bench-out.qel";
  std::vector<Figure> figures;
  figures.push_back(RunProcess("scan (info)", {su.split, "info", input}, su.env));
  const Figure console = RunProcess("split all (console)", {su.split, "split", input, out}, su.env);
  figures.push_back(console);
  Figure window;
  if (su.bWindow) {
    window = RunProcess("split all (window)", {su.window, input, out}, su.env, 3);
    figures.push_back(window);
  }
  RemoveOutputs(su.dir);
  std::printf("\n== many tiny blocks: %s, %lld blocks of one row\n\n", input.c_str(), static_cast<long long>(blocks));
  std::printf("%-34s %9s %8s %10s %12s\n", "step", "seconds", "cpu s", "peak MiB", "us / block");
  for (const Figure& f : figures) {
    std::printf("%-34s %9.3f %8.3f %10.1f %12.3f\n", f.name.c_str(), f.seconds, f.cpu,
                static_cast<double>(f.peakKiB) / 1024.0, f.seconds * 1e6 / static_cast<double>(blocks));
  }
  std::printf("\nscan / 7 s (before)                %.3f   (aim < 0.10)\n", figures[0].seconds / 7.0);
  std::printf("console split, all its work       %.3f us cpu / block\n",
              console.cpu * 1e6 / static_cast<double>(blocks));
  if (su.bWindow) {
    std::printf("window's dispatcher per block      %.2f us wall, %.2f us cpu   ((window - console split) / blocks)\n",
                (window.seconds - console.seconds) * 1e6 / static_cast<double>(blocks),
                (window.cpu - console.cpu) * 1e6 / static_cast<double>(blocks));
  }
}

// A small hostile recording: module blocks of one long name each (65533
// bytes of 0x80 or 0x81, taken in turns, each 196599 bytes once in UTF-8),
// deflated at level 9 to a few dozen bytes a block. Every pass must end it
// with a cause (exit 1) once the names pass their bound, without taking
// memory in proportion to what the names would take.
void BenchLongNames(const Setup& su, int names) {
  const std::string input = su.dir + "/long-names.qel";
  uLongf size = 0;
  {  // freed before the runs: a forked child counts the pages it shares with us
    std::vector<uint8_t> raw;
    const auto put16 = [&raw](uint16_t v) {
      raw.push_back(static_cast<uint8_t>(v));
      raw.push_back(static_cast<uint8_t>(v >> 8));
    };
    put16(0);
    put16(15);
    put16(9);
    for (char c : std::string("VARENTIKS")) raw.push_back(static_cast<uint8_t>(c));
    put16(1);
    put16(0);
    for (int i = 0; i < names; ++i) {
      put16(3);  // modules
      put16(65535);
      put16(65533);
      raw.insert(raw.end(), 65533, static_cast<uint8_t>(0x80 + i % 2));
    }
    size = compressBound(static_cast<uLong>(raw.size()));
    std::vector<uint8_t> z(size);
    compress2(z.data(), &size, raw.data(), static_cast<uLong>(raw.size()), 9);
    std::ofstream(input, std::ios::binary)
        .write(reinterpret_cast<const char*>(z.data()), static_cast<std::streamsize>(size));
  }
  malloc_trim(0);
  const std::string out = su.dir + "/bench-out.qel";
  std::vector<Figure> figures;
  figures.push_back(RunProcess("info", {su.split, "info", input}, su.env, 1));
  figures.push_back(RunProcess("info --json", {su.split, "info", input, "--json"}, su.env, 1));
  figures.push_back(RunProcess("export", {su.split, "export", input, su.dir + "/bench-out.csv"}, su.env, 1));
  figures.push_back(RunProcess("split", {su.split, "split", input, out}, su.env, 1));
  RemoveOutputs(su.dir);
  std::printf("\n== long names: %s, %lld bytes, %d module names of 65533 bytes\n\n", input.c_str(),
              static_cast<long long>(size), names);
  std::printf("%-34s %9s %10s\n", "step (each ends with exit 1)", "seconds", "peak MiB");
  for (const Figure& f : figures) {
    std::printf("%-34s %9.3f %10.1f\n", f.name.c_str(), f.seconds, static_cast<double>(f.peakKiB) / 1024.0);
  }
  std::printf("\n(before the names were bounded: info 398 MB, info --json 1.8 GB, export 1.17 GB on a 135 KB file)\n");
}

}  // namespace

int main(int argc, char** argv) {
  mallopt(M_MMAP_THRESHOLD, 256 * 1024);  // large buffers go back to the system when freed
  int64_t rows = 3000000;
  int channels = 32;
  int64_t tinyBlocks = 460000;
  int longNames = 2000;
  bool bDouble = true;
  bool bMergeOnly = false;
  Setup su;
  su.dir = (fs::temp_directory_path() / "qel-bench").string();
  for (int i = 1; i < argc; ++i) {
    const std::string opt = argv[i];
    const bool hasValue = i + 1 < argc;
    if (opt == "--rows" && hasValue) rows = std::stoll(argv[++i]);
    else if (opt == "--channels" && hasValue) channels = std::stoi(argv[++i]);
    else if (opt == "--keep" && hasValue) su.keep = std::stoi(argv[++i]);
    else if (opt == "--dir" && hasValue) su.dir = argv[++i];
    else if (opt == "--tiny-blocks" && hasValue) tinyBlocks = std::stoll(argv[++i]);
    else if (opt == "--long-names" && hasValue) longNames = std::stoi(argv[++i]);
    else if (opt == "--no-double") bDouble = false;
    else if (opt == "--merge-only") bMergeOnly = true;
    else {
      std::fprintf(stderr,
                   "usage: qel-bench [--rows N] [--channels N] [--keep N] [--dir FOLDER] [--no-double] "
                   "[--tiny-blocks N] [--long-names N] [--merge-only]\n");
      return 2;
    }
  }
  const std::string bin = fs::canonical("/proc/self/exe").parent_path().string();
  su.split = bin + "/qel-split";
  su.window = bin + "/qel_splitter";
  su.bWindow = fs::exists(su.window);
  su.pigz = fs::exists("/usr/bin/pigz") ? "/usr/bin/pigz" : "";
  su.cores = std::max(1u, std::thread::hardware_concurrency());
  fs::create_directories(su.dir);
  su.env = {{"QEL_REGISTRY_FILE", su.dir + "/none.reg"}, {"QT_QPA_PLATFORM", "offscreen"}};
  if (su.pigz.empty()) std::printf("pigz not found (scripts/setup installs it): no pigz yardstick\n");

  qel::TGenOptions gen;
  gen.channels = channels;
  gen.rows = rows;
  gen.seed = 42;
  if (bMergeOnly) {
    BenchMerge(su, gen);
    return 0;
  }
  BenchRecording(su, "generator", gen, bDouble);
  BenchMerge(su, gen);
  qel::TGenOptions smooth = gen;
  smooth.bSmooth = true;
  BenchRecording(su, "smooth", smooth, false);
  if (tinyBlocks > 0) BenchTinyBlocks(su, tinyBlocks);
  if (longNames > 0) BenchLongNames(su, longNames);
  return 0;
}
