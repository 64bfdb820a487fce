#pragma once
// The built program as a user runs it: a child process with its own arguments and
// environment, its exit code and what it wrote on stdout and stderr.

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

struct RunResult {
  int Code = -1;  // the exit status, or 1000 + the signal that ended it
  std::string Out, Err;
};

namespace run_binary_detail {
inline std::string Drain(int fd) {
  std::string text;
  char buffer[4096];
  for (;;) {
    const ssize_t n = read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    text.append(buffer, static_cast<std::size_t>(n));
  }
  close(fd);
  return text;
}
}  // namespace run_binary_detail

// Runs program with args; env holds NAME=VALUE to set and NAME alone to unset. Standard
// input is /dev/null. Both outputs are read through files so that neither can fill a pipe.
inline RunResult RunBinary(const std::string& program, const std::vector<std::string>& args,
                           const std::vector<std::string>& env = {}) {
  char outName[] = "/tmp/frant-run-out-XXXXXX";
  char errName[] = "/tmp/frant-run-err-XXXXXX";
  const int out = mkstemp(outName);
  const int err = mkstemp(errName);
  unlink(outName);
  unlink(errName);
  const pid_t pid = fork();
  if (pid == 0) {
    const int in = open("/dev/null", O_RDONLY);
    dup2(in, 0);
    dup2(out, 1);
    dup2(err, 2);
    for (const std::string& e : env) {
      const std::size_t eq = e.find('=');
      if (eq == std::string::npos) {
        unsetenv(e.c_str());
      } else {
        setenv(e.substr(0, eq).c_str(), e.substr(eq + 1).c_str(), 1);
      }
    }
    std::vector<char*> argv{const_cast<char*>(program.c_str())};
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    execv(program.c_str(), argv.data());
    _exit(127);
  }
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  RunResult result;
  result.Code = WIFEXITED(status) ? WEXITSTATUS(status) : 1000 + WTERMSIG(status);
  lseek(out, 0, SEEK_SET);
  lseek(err, 0, SEEK_SET);
  result.Out = run_binary_detail::Drain(out);
  result.Err = run_binary_detail::Drain(err);
  return result;
}
