/*
 * Runs the built program as a child process whose output goes to files and whose TMPDIR is temp_,
 * so a test can look at both while it runs. pid_ ties the methods together: a finished wait sets
 * it to -1, and the destructor kills and reaps a child that was not waited for.
 */
#include "qrfconv_process.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

namespace qrfconv::testing {

namespace fs = std::filesystem;

std::string ReadAll(const std::string& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

QrfconvProcess::QrfconvProcess(const ScratchFolder& scratch, std::vector<std::string> args,
                               const std::string& name, const std::string& tempFolder)
    : out_(scratch / (name + ".stdout")),
      err_(scratch / (name + ".stderr")),
      temp_(tempFolder.empty() ? scratch / (name + ".tmp") : tempFolder) {
  fs::create_directories(temp_);
  pid_ = fork();
  if (pid_ == 0) {
    dup2(open(out_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600), STDOUT_FILENO);
    dup2(open(err_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600), STDERR_FILENO);
    setenv("TMPDIR", temp_.c_str(), 1);
    // As from a terminal, even when the tests run under nohup.
    signal(SIGHUP, SIG_DFL);
    const std::string program = std::string(QRF_BINARY_DIR) + "/bin/qrfconv";
    // execv needs an array that ends in a null pointer. The entries point into program and args,
    // which must stay alive until the call.
    std::vector<char*> argv{const_cast<char*>(program.c_str())};
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    execv(program.c_str(), argv.data());
    // Reached when execv fails. _exit leaves the test's copied buffers and exit handlers alone,
    // and Wait then returns 127.
    _exit(127);
  }
}

QrfconvProcess::~QrfconvProcess() {
  // Needed because kill with -1 would signal every process the user may signal.
  if (pid_ <= 0) return;
  kill(pid_, SIGKILL);
  waitpid(pid_, nullptr, 0);
}

int QrfconvProcess::Wait() {
  int status = 0;
  waitpid(pid_, &status, 0);
  pid_ = -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

std::optional<int> QrfconvProcess::WaitFor(std::chrono::seconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  while (std::chrono::steady_clock::now() < deadline) {
    int status = 0;
    if (waitpid(pid_, &status, WNOHANG) == pid_) {
      pid_ = -1;
      return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  // Past the deadline the child is killed and reaped, so nullopt also means that it no longer
  // runs.
  kill(pid_, SIGKILL);
  waitpid(pid_, nullptr, 0);
  pid_ = -1;
  return std::nullopt;
}

void QrfconvProcess::Interrupt(int signal) { kill(pid_, signal); }

std::string QrfconvProcess::Out() const { return ReadAll(out_); }
std::string QrfconvProcess::Err() const { return ReadAll(err_); }

std::vector<std::string> QrfconvProcess::OutLines() const {
  std::istringstream text(Out());
  std::vector<std::string> lines;
  for (std::string line; std::getline(text, line);) lines.push_back(line);
  return lines;
}

std::vector<std::string> QrfconvProcess::TemporaryFiles() const {
  std::vector<std::string> files;
  try {
    for (const auto& entry : fs::recursive_directory_iterator(temp_)) {
      files.push_back(entry.path().string());
    }
  } catch (const fs::filesystem_error&) {
    // A folder went away while it was read: the process is still at work.
    return TemporaryFiles();
  }
  return files;
}

bool QrfconvProcess::CaptureRunning() const {
  for (const std::string& file : TemporaryFiles()) {
    // The name is compared at any depth, as TemporaryFiles searches subfolders too.
    if (fs::path(file).filename() == ".video") return true;
  }
  return false;
}

}  // namespace qrfconv::testing
