#pragma once
// What the benchmark programs share besides the fetch baseline: the row
// count they are asked for, the median of a few timed rounds (wall time or
// the thread's processor time), and the
// Google Benchmark run of the registered cases.

#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <time.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

// A count from the environment variable env, overridden by an argument
// "option=N" (taken out of argv so that Google Benchmark never sees it);
// fallback when neither is given.
inline int BenchCount(int& argc, char** argv, const char* env, const char* option, int fallback) {
  int count = fallback;
  if (const char* value = std::getenv(env)) count = std::atoi(value);
  const std::size_t length = std::strlen(option);
  for (int i = 1; i < argc; ++i) {
    if (std::strncmp(argv[i], option, length) != 0 || argv[i][length] != '=') continue;
    count = std::atoi(argv[i] + length + 1);
    for (int k = i; k + 1 < argc; ++k) argv[k] = argv[k + 1];
    --argc;
    break;
  }
  return count;
}

// Rows from TULVO_BENCH_ROWS or "--rows=N".
inline int BenchRowCount(int& argc, char** argv, int fallback = 1000000) {
  return BenchCount(argc, argv, "TULVO_BENCH_ROWS", "--rows", fallback);
}

// A new folder of the run's own under $TMPDIR (else /tmp).
inline std::string NewBenchFolder() {
  const char* tmp = std::getenv("TMPDIR");
  std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/tulvo-bench-XXXXXX";
  std::vector<char> name(pattern.begin(), pattern.end());
  name.push_back('\0');
  if (!::mkdtemp(name.data())) throw std::runtime_error("mkdtemp failed");
  return name.data();
}

// The median wall time in milliseconds of work over rounds runs, prepare
// running untimed before each.
inline double MedianMilliseconds(const std::function<void()>& prepare, const std::function<void()>& work,
                                 int rounds = 9) {
  std::vector<double> times;
  for (int i = 0; i < rounds; ++i) {
    prepare();
    const auto start = std::chrono::steady_clock::now();
    work();
    const auto end = std::chrono::steady_clock::now();
    times.push_back(std::chrono::duration<double, std::milli>(end - start).count());
  }
  std::sort(times.begin(), times.end());
  return times[times.size() / 2];
}

// The calling thread's processor time so far, in seconds: a round timed
// with it leaves out the waits for a processor on a busy machine.
inline double ThreadCpuSeconds() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// The median processor time of the calling thread in milliseconds of work
// over rounds runs, prepare running untimed before each: what the work
// itself costs, without the time it waits for a processor on a busy machine.
inline double MedianThreadCpuMilliseconds(const std::function<void()>& prepare, const std::function<void()>& work,
                                          int rounds = 9) {
  auto now = [] {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) * 1e-6;
  };
  std::vector<double> times;
  for (int i = 0; i < rounds; ++i) {
    prepare();
    const double start = now();
    work();
    times.push_back(now() - start);
  }
  std::sort(times.begin(), times.end());
  return times[times.size() / 2];
}

// Runs the registered benchmarks; false when the arguments were not
// understood.
inline bool RunRegisteredBenchmarks(int& argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return false;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return true;
}
