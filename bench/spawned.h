#pragma once
// Runs another program for a benchmark and measures it: exit status, wall
// time, processor time (user and system, of the program and its threads)
// and peak RSS. Its standard output can go to /dev/null, so a tool
// that prints much (ffprobe, cat) is timed without a terminal in the way.

#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include <chrono>
#include <fcntl.h>
#include <string>
#include <vector>

extern char** environ;

namespace spawned {

struct Result {
  int status = -1;
  double seconds = 0;
  double cpuSeconds = 0;
  long maxRssKb = 0;
};

inline Result Run(const std::vector<std::string>& args, bool discardOutput = false) {
  std::vector<char*> argv;
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (discardOutput) posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  Result result;
  const auto start = std::chrono::steady_clock::now();
  pid_t pid = 0;
  const int spawnedOk = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (spawnedOk != 0) return result;
  rusage usage{};
  wait4(pid, &result.status, 0, &usage);
  result.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  auto toSeconds = [](const timeval& t) {
    return static_cast<double>(t.tv_sec) + 1e-6 * static_cast<double>(t.tv_usec);
  };
  result.cpuSeconds = toSeconds(usage.ru_utime) + toSeconds(usage.ru_stime);
  result.maxRssKb = usage.ru_maxrss;
  return result;
}

}  // namespace spawned
