// The fuzzer's bytes as a file, for readers that take a path.
#pragma once

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <string>

// A file of this process's own, made once from pattern ("/tmp/NAME-XXXXXX")
// and rewritten with every input. False when it cannot be written.
inline bool WriteInputFile(std::string& path, const char* pattern, const std::uint8_t* data,
                           std::size_t size) {
  if (path.empty()) {
    std::string name = pattern;
    const int fd = mkstemp(name.data());
    if (fd < 0) return false;
    close(fd);
    path = name;
  }
  std::FILE* out = std::fopen(path.c_str(), "wb");
  if (!out) return false;
  const bool written = std::fwrite(data, 1, size, out) == size;
  return std::fclose(out) == 0 && written;
}
