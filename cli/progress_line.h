// The one updating line a terminal shows while a file converts.
#pragma once

#include <chrono>
#include <cstdio>
#include <string>

namespace qrfconv {

class ProgressLine {
 public:
  // Nothing is drawn when `enabled` is false (not a terminal, or quiet).
  ProgressLine(std::FILE* terminal, bool enabled) : terminal_(terminal), enabled_(enabled) {}

  void Start(const std::string& name);
  void Update(int percent);
  // Draws text as the line, for a run that composes its own.
  void Show(const std::string& text);
  // Wipes the line so the file's result line takes its place.
  void Clear();

 private:
  std::FILE* terminal_;
  bool enabled_;
  std::string name_;
  std::chrono::steady_clock::time_point started_;
  bool drawn_ = false;
};

// "1:02:03" style, as the program writes times.
std::string FormatDuration(std::chrono::seconds duration);

}  // namespace qrfconv
