#pragma once
// The built program as a user runs it: a child process with its own arguments and
// environment, its exit code and what it wrote on stdout and stderr, the latter a file or
// a terminal.

#include <fcntl.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

struct RunResult {
  int Code = -1;  // the exit status, or 1000 + the signal that ended it
  std::string Out, Err;
  long MaxRssKb = 0;  // the most memory the child held, as the kernel counted it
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

// In the child: the environment changed as asked, then the program.
[[noreturn]] inline void Exec(const std::string& program, const std::vector<std::string>& args,
                              const std::vector<std::string>& env) {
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

inline int Status(pid_t pid, long* maxRssKb = nullptr) {
  int status = 0;
  rusage usage{};
  while (wait4(pid, &status, 0, &usage) < 0 && errno == EINTR) {
  }
  if (maxRssKb != nullptr) *maxRssKb = usage.ru_maxrss;
  return WIFEXITED(status) ? WEXITSTATUS(status) : 1000 + WTERMSIG(status);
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
    run_binary_detail::Exec(program, args, env);
  }
  RunResult result;
  result.Code = run_binary_detail::Status(pid, &result.MaxRssKb);
  lseek(out, 0, SEEK_SET);
  lseek(err, 0, SEEK_SET);
  result.Out = run_binary_detail::Drain(out);
  result.Err = run_binary_detail::Drain(err);
  return result;
}

// The same with stderr on a terminal of its own (a pseudo-terminal that passes bytes
// through unchanged), as when a person watches the program in a shell.
inline RunResult RunBinaryOnTerminal(const std::string& program,
                                     const std::vector<std::string>& args,
                                     const std::vector<std::string>& env = {}) {
  RunResult result;
  const int master = posix_openpt(O_RDWR | O_NOCTTY);
  if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0) return result;
  const std::string slaveName = ptsname(master);
  char outName[] = "/tmp/frant-run-out-XXXXXX";
  const int out = mkstemp(outName);
  unlink(outName);
  const pid_t pid = fork();
  if (pid == 0) {
    const int slave = open(slaveName.c_str(), O_RDWR | O_NOCTTY);
    termios mode{};
    tcgetattr(slave, &mode);
    mode.c_oflag &= ~static_cast<tcflag_t>(OPOST);  // no \n to \r\n
    tcsetattr(slave, TCSANOW, &mode);
    const int in = open("/dev/null", O_RDONLY);
    dup2(in, 0);
    dup2(out, 1);
    dup2(slave, 2);
    close(master);
    close(slave);
    run_binary_detail::Exec(program, args, env);
  }
  // Read as it comes, so that a full terminal never stops the child; the read fails once
  // the child, the last holder of the other side, is gone.
  char buffer[4096];
  for (;;) {
    const ssize_t n = read(master, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    result.Err.append(buffer, static_cast<std::size_t>(n));
  }
  close(master);
  result.Code = run_binary_detail::Status(pid);
  lseek(out, 0, SEEK_SET);
  result.Out = run_binary_detail::Drain(out);
  return result;
}
