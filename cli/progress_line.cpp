/*
 * Redraws one terminal line in place: Start stores the name and the clock, Update composes the
 * text, Show draws it and Clear wipes it, with drawn_ recording whether there is anything to wipe.
 */
#include "progress_line.h"

#include "options/status_texts.h"

namespace qrfconv {
namespace {

constexpr const char* kEraseLine = "\r\033[K";

}  // namespace

std::string FormatDuration(std::chrono::seconds duration) {
  return options::ClockText(duration.count());
}

void ProgressLine::Start(const std::string& name) {
  name_ = name;
  started_ = std::chrono::steady_clock::now();
  Update(0);
}

void ProgressLine::Update(int percent) {
  if (!enabled_) return;
  const auto elapsed = std::chrono::steady_clock::now() - started_;
  std::string remaining = "-:--:--";
  // Assumes a steady pace: 30 s elapsed at 25 percent gives 30 * 75 / 25 = 90 s left. Zero percent
  // keeps the placeholder, as it would divide by zero.
  if (percent > 0) {
    remaining = FormatDuration(
        std::chrono::duration_cast<std::chrono::seconds>(elapsed * (100 - percent) / percent));
  }
  char done[16];
  std::snprintf(done, sizeof done, "%3d%%", percent);
  Show(name_ + "  " + done + "  elapsed " +
       FormatDuration(std::chrono::duration_cast<std::chrono::seconds>(elapsed)) + "  remaining " +
       remaining);
}

void ProgressLine::Show(const std::string& text) {
  if (!enabled_) return;
  std::fprintf(terminal_, "%s%s", kEraseLine, text.c_str());
  std::fflush(terminal_);
  drawn_ = true;
}

void ProgressLine::Clear() {
  if (!drawn_) return;
  std::fputs(kEraseLine, terminal_);
  std::fflush(terminal_);
  drawn_ = false;
}

}  // namespace qrfconv
