// One source through the library's five exports, the way a host does it:
// open, start, then read the posted messages until the job's last one.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>

#include "conversion_settings.h"
#include "platform/host_message_queue.h"

namespace qrfconv {

enum class FileResult { Converted, Failed, Stopped };

struct FileOutcome {
  FileResult result = FileResult::Failed;
  std::string status;  // the program's status words
};

// Percent done, 1 to 99, as the library reports it.
using ProgressHandler = std::function<void(int percent)>;

// The line that ends each file: destination, size in KB ("-" for no file)
// and the status words, newline included.
std::string ResultLine(const std::string& destination, const std::string& status);

// Converts source into destination. Once `interrupt` is set the running job
// is stopped (the library leaves no destination and no temporary files).
FileOutcome ConvertFile(platform::HostMessageQueue& host, const std::string& source,
                        const std::string& destination, const ConversionSettings& settings,
                        const ProgressHandler& progress, const std::atomic<bool>& interrupt);

// What NewTranscoder answered for a source.
struct OpenedSource {
  std::int32_t status = 0;
  std::int64_t duration = 0;  // 100-ns units
};

// ConvertFile's steps after the source is open, for a source opened in
// another way (tests open it with a library of lowered limits).
FileOutcome ConvertOpenedSource(platform::HostMessageQueue& host, const OpenedSource& source,
                                const std::string& destination, const ConversionSettings& settings,
                                const ProgressHandler& progress,
                                const std::atomic<bool>& interrupt);

}  // namespace qrfconv
