// qrfconv as a script runs it: a process of its own, its output in files,
// its private temporary folder under a folder the test chooses.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <csignal>
#include <optional>
#include <string>
#include <vector>

#include "scratch_folder.h"

namespace qrfconv::testing {

class QrfconvProcess {
 public:
  // name tells the output files of several processes apart; the process's
  // TMPDIR is tempFolder, or a folder of its own in scratch when empty.
  QrfconvProcess(const ScratchFolder& scratch, std::vector<std::string> args,
                 const std::string& name = "qrfconv", const std::string& tempFolder = "");
  ~QrfconvProcess();  // kills a process that was not waited for
  QrfconvProcess(const QrfconvProcess&) = delete;
  QrfconvProcess& operator=(const QrfconvProcess&) = delete;

  // The exit status, or 128 + the signal that ended it.
  int Wait();
  // Nothing when it still ran after timeout; it has been killed then.
  std::optional<int> WaitFor(std::chrono::seconds timeout);
  void Interrupt(int signal = SIGINT);

  std::string Out() const;
  std::string Err() const;
  std::vector<std::string> OutLines() const;
  // Files the process left in its temporary folder, its private one included.
  std::vector<std::string> TemporaryFiles() const;
  // ".video" exists: a job is capturing.
  bool CaptureRunning() const;

 private:
  std::string out_;
  std::string err_;
  std::string temp_;
  pid_t pid_ = -1;
};

std::string ReadAll(const std::string& path);

}  // namespace qrfconv::testing
