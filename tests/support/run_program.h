// Runs a program with arguments, standard input and a working folder, and
// collects its exit status and output. With `terminal`, standard output is a
// pseudo-terminal instead of a pipe (POSIX systems only).
#pragma once

#include <string>
#include <vector>

namespace testing_support {

struct ProgramResult {
  int status = -1;  // exit status, or 128 + signal
  std::string out;
  std::string err;
};

struct ProgramOptions {
  std::string input;
  std::string folder;
  bool terminal = false;
  std::vector<std::string> environment;  // NAME=VALUE added to the current environment
  std::vector<std::string> unset;        // NAMEs taken out of it
};

}  // namespace testing_support

#ifdef _WIN32
#include "run_program_windows.h"
#else
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>

namespace testing_support {

inline ProgramResult RunProgram(const std::string& program, const std::vector<std::string>& args,
                                const ProgramOptions& options = {}) {
  std::signal(SIGPIPE, SIG_IGN);  // a child that stops reading must not end the test
  int in_pipe[2], out_pipe[2], err_pipe[2];
  if (pipe(in_pipe) != 0 || pipe(err_pipe) != 0) std::abort();
  int terminal_fd = -1;
  if (options.terminal) {
    int secondary = -1;
    if (openpty(&terminal_fd, &secondary, nullptr, nullptr, nullptr) != 0) std::abort();
    out_pipe[0] = terminal_fd;
    out_pipe[1] = secondary;
  } else if (pipe(out_pipe) != 0) {
    std::abort();
  }
  const pid_t child = fork();
  if (child == 0) {
    dup2(in_pipe[0], 0);
    dup2(out_pipe[1], 1);
    dup2(err_pipe[1], 2);
    for (int fd : {in_pipe[0], in_pipe[1], out_pipe[0], out_pipe[1], err_pipe[0], err_pipe[1]})
      close(fd);
    if (!options.folder.empty() && chdir(options.folder.c_str()) != 0) _exit(126);
    for (const std::string& name : options.unset) unsetenv(name.c_str());
    for (const std::string& setting : options.environment)
      putenv(const_cast<char*>(setting.c_str()));
    std::vector<char*> argv{const_cast<char*>(program.c_str())};
    for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    execv(program.c_str(), argv.data());
    _exit(127);
  }
  close(in_pipe[0]);
  close(out_pipe[1]);
  close(err_pipe[1]);

  ProgramResult result;
  std::size_t written = 0;
  int to_child = in_pipe[1];
  if (options.input.empty()) {
    close(to_child);
    to_child = -1;
  }
  int from_out = out_pipe[0], from_err = err_pipe[0];
  while (from_out >= 0 || from_err >= 0) {
    pollfd fds[3];
    nfds_t count = 0;
    if (to_child >= 0) fds[count++] = {to_child, POLLOUT, 0};
    if (from_out >= 0) fds[count++] = {from_out, POLLIN, 0};
    if (from_err >= 0) fds[count++] = {from_err, POLLIN, 0};
    if (poll(fds, count, -1) < 0) {
      if (errno == EINTR) continue;
      break;
    }
    for (nfds_t i = 0; i < count; ++i) {
      if (fds[i].revents == 0) continue;
      if (fds[i].fd == to_child) {
        const ssize_t put =
            write(to_child, options.input.data() + written, options.input.size() - written);
        if (put > 0) written += static_cast<std::size_t>(put);
        if (put <= 0 || written == options.input.size()) {
          close(to_child);
          to_child = -1;
        }
        continue;
      }
      char block[65536];
      const ssize_t got = read(fds[i].fd, block, sizeof block);
      std::string& sink = fds[i].fd == from_out ? result.out : result.err;
      if (got > 0) {
        sink.append(block, static_cast<std::size_t>(got));
      } else {  // end of output (EIO on a terminal whose other end is gone)
        close(fds[i].fd);
        (fds[i].fd == from_out ? from_out : from_err) = -1;
      }
    }
  }
  if (to_child >= 0) close(to_child);
  int status = 0;
  waitpid(child, &status, 0);
  result.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return result;
}

}  // namespace testing_support
#endif
