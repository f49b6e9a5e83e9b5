// The outcome of a file in the words of the program's Status column, which
// qrfconv's result lines use too.
#pragma once

#include <cstdint>
#include <string>

namespace options {

inline constexpr const char* kStatusConverting = "Converting";
inline constexpr const char* kStatusFinish = "Finish";
inline constexpr const char* kStatusCancel = "Cancel";
inline constexpr const char* kStatusNoRates = "Please select a frame rate and a graphic data rate.";

// Who shows a text: the program names its menu item, qrfconv its option.
enum class Host { Program, Qrfconv };

// Why NewTranscoder could not open a source.
std::string OpenErrorText(std::int32_t result, Host host = Host::Program);

// A finished file's status: "Finish", with how many seconds of it were
// smoothed to fit when any were.
std::string FinishText(std::int64_t smoothedMilliseconds);

// What a WM_TRANSCODE_FAILED message said.
std::string FailureText(std::uintptr_t kind, std::intptr_t code);

// Whole seconds as H:MM:SS, as remaining times and empty ranges are told.
std::string ClockText(std::int64_t seconds);

// Why a job over start to end (100-ns units) of a source `duration` long
// would hold no picture; empty when it holds some. The library would write
// a file without pictures for such a range and call it a success.
std::string EmptyRangeText(std::int64_t start, std::int64_t end, std::int64_t duration);

}  // namespace options
