// orvandel-host run as a child process in a simulator folder, for the bridge's
// tests: its standard output and error to files (or standard error to a
// pseudo-terminal), its exit status with a timeout.
#pragma once

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "test_files.h"

namespace fs = std::filesystem;

inline bool writeAll(int fd, const std::string& text) {
  size_t done = 0;
  while (done < text.size()) {
    ssize_t n = ::write(fd, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<size_t>(n);
  }
  return true;
}

inline double now() {
  using namespace std::chrono;
  return duration<double>(steady_clock::now().time_since_epoch()).count();
}

// orvandel-host in a simulator folder, standard output and error to files (or
// standard error to a terminal, read back by terminalText).
class Host {
 public:
  explicit Host(const fs::path& folder) : folder_(folder) {}
  ~Host() {
    if (pid_ > 0) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
    }
    if (stdin_ >= 0) ::close(stdin_);
    if (terminal_ >= 0) ::close(terminal_);
  }
  fs::path startIn;  // the folder the host starts in; the test's own when empty
  bool terminalStderr = false;
  bool ownGroup = false;  // a process group of its own, so a test can kill it with its children
  void start(const std::vector<std::string>& args, bool pipeStdin = false) {
    std::vector<std::string> all = {ORVANDEL_HOST_PATH, "--plugin", ORVANDEL_PLUGIN_PATH, "--dir", folder_.string()};
    all.insert(all.end(), args.begin(), args.end());
    int in[2] = {-1, -1};
    if (pipeStdin) {
      ASSERT_EQ(::pipe(in), 0);
    }
    int slave = -1;
    if (terminalStderr) {
      termios raw{};
      ::cfmakeraw(&raw);
      ASSERT_EQ(::openpty(&terminal_, &slave, nullptr, &raw, nullptr), 0);
    }
    pid_ = ::fork();
    ASSERT_GE(pid_, 0);
    if (pid_ == 0) {
      if (ownGroup) ::setpgid(0, 0);
      if (pipeStdin) {
        ::dup2(in[0], 0);
        ::close(in[1]);
      }
      if (!startIn.empty() && ::chdir(startIn.c_str()) != 0) ::_exit(126);
      int out = ::open((folder_ / "host.out").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      int err = terminalStderr ? slave : ::open((folder_ / "host.err").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      ::dup2(out, 1);
      ::dup2(err, 2);
      std::vector<char*> argv;
      for (std::string& a : all) argv.push_back(&a[0]);
      argv.push_back(nullptr);
      ::execv(argv[0], argv.data());
      ::_exit(127);
    }
    if (pipeStdin) {
      ::close(in[0]);
      stdin_ = in[1];
    }
    if (slave >= 0) ::close(slave);
  }
  void writeStdin(const std::string& text) { ASSERT_TRUE(writeAll(stdin_, text)); }
  void closeStdin() {
    ::close(stdin_);
    stdin_ = -1;
  }
  bool alive() const { return pid_ > 0 && ::kill(pid_, 0) == 0; }
  pid_t pid() const { return pid_; }
  void signal(int sig) { ::kill(pid_, sig); }
  // Exit status, or -1 after the timeout (the process is then killed).
  int wait(double seconds = 60) {
    const double end = now() + seconds;
    int status = 0;
    while (now() < end) {
      readTerminal();
      pid_t r = ::waitpid(pid_, &status, WNOHANG);
      if (r == pid_) {
        pid_ = -1;
        readTerminal();
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return -1;
  }
  std::string out() const { return readFile(folder_ / "host.out"); }
  std::string err() const { return terminalStderr ? terminalText_ : readFile(folder_ / "host.err"); }

 private:
  void readTerminal() {
    char buffer[4096];
    for (pollfd p{terminal_, POLLIN, 0}; terminal_ >= 0 && ::poll(&p, 1, 0) == 1;) {
      const ssize_t n = ::read(terminal_, buffer, sizeof buffer);
      if (n <= 0) break;
      terminalText_.append(buffer, static_cast<size_t>(n));
    }
  }
  fs::path folder_;
  pid_t pid_ = -1;
  int stdin_ = -1, terminal_ = -1;
  std::string terminalText_;
};

