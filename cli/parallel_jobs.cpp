/*
 * Converts several files at once by starting one qrfconv process per file and watching its two
 * pipes. The loop in ParallelRun::Run starts children up to the limit, prints finished lines in
 * the order of the files, redraws the progress line, waits for output and collects children whose
 * pipes have both closed. A child's stdout becomes its result line; its stderr carries the reports
 * that ReportProgress writes and TakeReports reads. A stop starts no further files, but the loop
 * still runs until the last child has ended.
 */
#include "parallel_jobs.h"

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string_view>

#include "file_converter.h"
#include "options/job_params.h"
#include "options/status_texts.h"
#include "progress_line.h"

namespace qrfconv {
namespace {

// Shared by the writer and the reader of a report such as "progress 42". The space belongs to the
// prefix, so the number starts right behind it.
constexpr std::string_view kProgressReport = "progress ";
// As often as a run of one file at a time looks for Ctrl-C.
constexpr int kPollMs = 100;

// Settled in one pass before any child starts, each choice recorded before the next is asked for,
// because the children cannot see each other's names. The result has the same indexes as
// line.files.
std::vector<std::string> SettledDestinations(const CommandLine& line) {
  options::BatchDestinations taken;
  std::vector<std::string> destinations;
  for (const std::string& source : line.files) {
    destinations.push_back(taken.Unwritten(options::DestinationFor(source, line.outputFolder)));
    taken.Written(destinations.back());
  }
  return destinations;
}

// A descriptor of -1 means closed, and a child is collected once both are. Nothing closes them on
// destruction, so a Child can be moved about within the list without losing its pipes.
struct Child {
  std::size_t file = 0;
  pid_t pid = -1;
  int out = -1;  // its stdout: the result line
  int err = -1;  // its stderr: progress reports, and anything else it says
  std::string outText;
  std::string errText;  // a line not yet complete
  int percent = 0;
};

// Resetting to -1 makes a second call harmless and is what marks the pipe as finished.
void Close(int& fd) {
  if (fd >= 0) close(fd);
  fd = -1;
}

// Starts qrfconv for one file with its stdout and stderr on pipes to this
// process. Returns 0 or the error number.
int Spawn(const std::string& program, std::vector<std::string> args, Child* child) {
  int out[2];
  int err[2];
  // Close-on-exec keeps these ends out of children started later. One that inherited a write end
  // would hold the pipe open, and its end would not be seen until that child ended too. The dup2
  // copies below do not carry the flag, so the child keeps its own stdout and stderr.
  if (pipe2(out, O_CLOEXEC) != 0) return errno;
  if (pipe2(err, O_CLOEXEC) != 0) {
    // Saved first, since close may change errno.
    const int error = errno;
    Close(out[0]);
    Close(out[1]);
    return error;
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
  posix_spawn_file_actions_adddup2(&actions, err[1], STDERR_FILENO);
  // Until the child has its own handler, a stop ends it, before it has
  // made any file.
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  sigset_t none;
  sigset_t stops;
  sigemptyset(&none);
  sigemptyset(&stops);
  sigaddset(&stops, SIGINT);
  sigaddset(&stops, SIGTERM);
  sigaddset(&stops, SIGQUIT);
  // Blocked and ignored signals are both inherited across a spawn, so the mask is emptied and the
  // stop signals are set back to their default action.
  posix_spawnattr_setsigmask(&attributes, &none);
  posix_spawnattr_setsigdefault(&attributes, &stops);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

  std::vector<char*> argv;
  // The pointers lead into args, this function's own copy, which lives until posix_spawn has
  // returned. The list must end with a null pointer.
  for (std::string& arg : args) argv.push_back(arg.data());
  argv.push_back(nullptr);
  const int error =
      posix_spawn(&child->pid, program.c_str(), &actions, &attributes, argv.data(), environ);
  posix_spawnattr_destroy(&attributes);
  posix_spawn_file_actions_destroy(&actions);
  // The parent has to drop its write ends, or reading would never reach the end of the pipe after
  // the child exits.
  Close(out[1]);
  Close(err[1]);
  if (error != 0) {
    Close(out[0]);
    Close(err[0]);
    return error;
  }
  child->out = out[0];
  child->err = err[0];
  return 0;
}

// Appends what the pipe holds; closes it at its end.
void ReadSome(int& fd, std::string& text) {
  char buffer[4096];
  // One read per call, made after poll has reported the pipe, so it does not block. Anything
  // beyond the buffer is reported again on the next turn.
  const ssize_t count = read(fd, buffer, sizeof buffer);
  if (count < 0 && errno == EINTR) return;
  // An error other than an interruption is treated like the end of the pipe, so a broken one
  // cannot keep the run going.
  if (count <= 0) {
    Close(fd);
    return;
  }
  text.append(buffer, static_cast<std::size_t>(count));
}

struct Ending {
  std::string line;  // empty: a converted file of a quiet run
  bool converted = false;
};

// The exit status decides first, then the child's own words, and only a silent child is described
// from its wait status. One killed by signal 9 without output gives "Not converted: its process
// was ended by signal 9".
Ending EndingOf(const Child& child, int waitStatus, const std::string& destination) {
  const int code = WIFEXITED(waitStatus) ? WEXITSTATUS(waitStatus) : -1;
  if (code == kExitConverted) return {child.outText, true};
  if (!child.outText.empty()) return {child.outText, false};
  // It ended before it could say: stopped before its handler was in place,
  // or a fault.
  const int signal = WIFSIGNALED(waitStatus) ? WTERMSIG(waitStatus) : 0;
  if (code == kExitInterrupted || signal == SIGINT || signal == SIGTERM || signal == SIGHUP ||
      signal == SIGQUIT) {
    return {ResultLine(destination, options::kStatusCancel), false};
  }
  const std::string how = signal != 0 ? "was ended by signal " + std::to_string(signal)
                                      : "ended with status " + std::to_string(code);
  return {ResultLine(destination, "Not converted: its process " + how), false};
}

// Files are handled by their index in line.files: printed_ never passes started_, and started_
// never passes the number of files. The command line and console are held by reference and must
// outlive the object.
class ParallelRun {
 public:
  ParallelRun(const CommandLine& line, std::size_t jobs, const Console& console)
      : line_(line),
        jobs_(jobs),
        console_(console),
        destinations_(SettledDestinations(line)),
        results_(line.files.size()),
        progress_(console.err, console.terminal && !line.quiet) {}

  int Run(const std::atomic<bool>& interrupt) {
    bool stopping = false;
    for (;;) {
      if (interrupt.load() && !stopping) {
        stopping = true;
        // Ctrl-C at a terminal reaches every process of the group; a signal
        // sent to this one alone reaches no child.
        for (const Child& child : running_) kill(child.pid, SIGINT);
      }
      // With two jobs and three files, files 0 and 1 start at once and file 2 waits until one of
      // them is collected. A file whose process cannot start takes no place, so the next is tried
      // immediately.
      while (!stopping && running_.size() < jobs_ && started_ < line_.files.size()) {
        Start(started_++);
      }
      // Comes before the exit test so that the last results, and those of files that could not
      // start, are still printed.
      PrintReadyResults();
      if (running_.empty()) break;
      Draw();
      WaitForOutput();
      EndFinishedChildren();
    }
    progress_.Clear();
    // An interrupt outranks the result of the files, even if each of them was converted.
    return interrupt.load() ? kExitInterrupted : status_;
  }

 private:
  void Start(std::size_t file) {
    std::vector<std::string> args{"qrfconv"};
    args.insert(args.end(), line_.jobOptions.begin(), line_.jobOptions.end());
    // The "--" keeps a file name that begins with a dash from being read as an option.
    args.insert(args.end(), {"--job-destination", destinations_[file], "--", line_.files[file]});
    Child child;
    child.file = file;
    if (const int error = Spawn(console_.program, std::move(args), &child)) {
      results_[file] = ResultLine(destinations_[file], "Not converted: no process could start (" +
                                                           std::string(std::strerror(error)) + ")");
      status_ = kExitSomeFailed;
      return;
    }
    running_.push_back(std::move(child));
  }

  void WaitForOutput() {
    // Child i owns entries 2i and 2i + 1, so running_ must not change before the results are read.
    // poll skips a closed descriptor of -1 and leaves its revents at 0.
    std::vector<pollfd> fds;
    for (const Child& child : running_) {
      fds.push_back({child.out, POLLIN, 0});
      fds.push_back({child.err, POLLIN, 0});
    }
    // Interrupted by a signal, it returns at once.
    if (poll(fds.data(), fds.size(), kPollMs) <= 0) return;
    for (std::size_t i = 0; i < running_.size(); ++i) {
      Child& child = running_[i];
      // Tests for any event, not just POLLIN: a hang-up without data must also lead to a read,
      // which then closes the pipe.
      if (fds[2 * i].revents != 0) ReadSome(child.out, child.outText);
      if (fds[2 * i + 1].revents != 0) {
        ReadSome(child.err, child.errText);
        TakeReports(child);
      }
    }
  }

  void TakeReports(Child& child) {
    // Only whole lines are taken; the rest waits for more. After "progress 4" nothing happens, and
    // when "2\nprogr" follows, the percentage becomes 42 and "progr" is kept.
    for (auto end = child.errText.find('\n'); end != std::string::npos;
         end = child.errText.find('\n')) {
      const std::string said = child.errText.substr(0, end);
      child.errText.erase(0, end + 1);
      if (said.starts_with(kProgressReport)) {
        const char* number = said.data() + kProgressReport.size();
        // Without a number after the prefix the earlier percentage stays.
        std::from_chars(number, said.data() + said.size(), child.percent);
      } else {
        Say(console_.err, said + "\n");
      }
    }
    // Once stderr is closed nothing can complete the last line, so it is passed on with a newline
    // added.
    if (child.err < 0 && !child.errText.empty()) {
      Say(console_.err, child.errText + "\n");
      child.errText.clear();
    }
  }

  void EndFinishedChildren() {
    for (auto child = running_.begin(); child != running_.end();) {
      // Waiting for both pipes to close means the result line is complete before it is judged.
      if (child->out >= 0 || child->err >= 0) {
        ++child;
        continue;
      }
      int waitStatus = 0;
      while (waitpid(child->pid, &waitStatus, 0) < 0 && errno == EINTR) {
      }
      const Ending ending = EndingOf(*child, waitStatus, destinations_[child->file]);
      results_[child->file] = ending.line;
      if (!ending.converted) status_ = kExitSomeFailed;
      ++done_;
      child = running_.erase(child);
    }
  }

  // Each file's line once every earlier file's is out.
  void PrintReadyResults() {
    // If file 1 ends before file 0, its line is held in results_, and both come out when file 0
    // ends. An empty line, from a quiet run, is passed over without printing.
    for (; printed_ < started_ && results_[printed_]; ++printed_) {
      if (!results_[printed_]->empty()) Say(console_.out, *results_[printed_]);
    }
  }

  // The progress line is cleared so the text does not run into it. Forgetting drawn_ makes the
  // next Draw paint again even if its text is unchanged.
  void Say(std::FILE* stream, const std::string& text) {
    progress_.Clear();
    drawn_.clear();
    std::fputs(text.c_str(), stream);
    std::fflush(stream);
  }

  void Draw() {
    std::vector<RunningFile> files;
    for (const Child& child : running_) files.push_back({destinations_[child.file], child.percent});
    const std::string text =
        ParallelProgressText(done_, line_.files.size(), files,
                             std::chrono::duration_cast<std::chrono::seconds>(
                                 std::chrono::steady_clock::now() - runStart_));
    // Skips repainting the same text, since the loop can turn many times a second.
    if (text == drawn_) return;
    progress_.Show(text);
    drawn_ = text;
  }

  const CommandLine& line_;
  const std::size_t jobs_;
  const Console& console_;
  const std::vector<std::string> destinations_;
  // No value means still open; an empty string means ended with nothing to print.
  std::vector<std::optional<std::string>> results_;  // by file, once it has ended
  std::vector<Child> running_;
  std::size_t started_ = 0;
  std::size_t printed_ = 0;
  std::size_t done_ = 0;
  int status_ = kExitConverted;
  ProgressLine progress_;
  std::string drawn_;
  const std::chrono::steady_clock::time_point runStart_ = std::chrono::steady_clock::now();
};

}  // namespace

void ReportProgress(std::FILE* parent, int percent) {
  // A string_view promises no terminating null, so its length is passed as the precision, which
  // printf takes as an int.
  std::fprintf(parent, "%.*s%d\n", static_cast<int>(kProgressReport.size()), kProgressReport.data(),
               percent);
  // Flushed each time, or a buffered stream could hold reports back from the parent.
  std::fflush(parent);
}

int ConvertInParallel(const CommandLine& line, std::size_t jobs, const Console& console,
                      const std::atomic<bool>& interrupt) {
  return ParallelRun(line, jobs, console).Run(interrupt);
}

// With 1 of 3 files done and out/a.qrf at 40 the text begins "1 of 3 done  a.qrf 40%"; folders are
// left out.
std::string ParallelProgressText(std::size_t done, std::size_t total,
                                 const std::vector<RunningFile>& running,
                                 std::chrono::seconds elapsed) {
  std::string text = std::to_string(done) + " of " + std::to_string(total) + " done";
  for (const RunningFile& file : running) {
    text += "  " + std::filesystem::path(file.destination).filename().string() + " " +
            std::to_string(file.percent) + "%";
  }
  return text + "  elapsed " + FormatDuration(elapsed);
}

}  // namespace qrfconv
