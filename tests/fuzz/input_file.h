// The fuzzer's bytes as a file, for readers that take a path.
#pragma once

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <string>

// A file of this process's own, made once from pattern ("/tmp/NAME-XXXXXX"),
// rewritten with every input and removed when the fuzzer exits.
class InputFile {
 public:
  explicit InputFile(const char* pattern) : pattern_(pattern) {}
  ~InputFile() {
    if (!path_.empty()) unlink(path_.c_str());
  }
  InputFile(const InputFile&) = delete;
  InputFile& operator=(const InputFile&) = delete;

  const std::string& path() const { return path_; }

  // False when it cannot be written.
  bool Write(const std::uint8_t* data, std::size_t size) {
    if (path_.empty()) {
      std::string name = pattern_;
      const int fd = mkstemp(name.data());
      if (fd < 0) return false;
      close(fd);
      path_ = name;
    }
    std::FILE* out = std::fopen(path_.c_str(), "wb");
    if (!out) return false;
    const bool written = std::fwrite(data, 1, size, out) == size;
    return std::fclose(out) == 0 && written;
  }

 private:
  const char* pattern_;
  std::string path_;
};
