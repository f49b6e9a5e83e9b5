/*
 * Reads and rewrites ini files as lists of lines. Each call loads the whole file anew, Find
 * locates the section and key, and a write changes or adds lines before Store replaces the file.
 * Nothing is kept between calls, so edits made by others are seen at the next read. There is no
 * lock around load and store: of two overlapping writes, the later rename wins.
 */
#include "platform/profile.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <sstream>
#include <vector>

namespace platform {
namespace {

// The casts matter, since isspace is undefined for negative char values such as UTF-8 bytes can
// give.
std::string_view Trim(std::string_view s) {
  while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front()))) s.remove_prefix(1);
  while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back()))) s.remove_suffix(1);
  return s;
}

bool SameName(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) ==
                  std::tolower(static_cast<unsigned char>(y));
         });
}

// A file split for editing. Lines are held without their endings, and Store puts lineEnding after
// each one, so a last line without an ending gains one.
struct IniText {
  std::string bom;  // kept as found
  std::string lineEnding = "\n";
  std::vector<std::string> lines;
};

std::optional<IniText> Load(std::string_view file) {
  std::ifstream in{std::string(file), std::ios::binary};
  if (!in) return std::nullopt;
  std::stringstream buffer;
  buffer << in.rdbuf();
  std::string text = buffer.str();
  IniText ini;
  if (text.rfind("\xEF\xBB\xBF", 0) == 0) {
    ini.bom = text.substr(0, 3);
    text.erase(0, 3);
  }
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') {
      line.pop_back();
      // The first line alone decides the ending for the whole file; a file with mixed endings is
      // written back with one kind.
      if (ini.lines.empty()) ini.lineEnding = "\r\n";
    }
    ini.lines.push_back(std::move(line));
    start = end + 1;
  }
  return ini;
}

// The section name of a "[name]" line.
std::optional<std::string_view> SectionOf(std::string_view line) {
  line = Trim(line);
  if (line.size() < 2 || line.front() != '[') return std::nullopt;
  const std::size_t close = line.find(']');
  if (close == std::string_view::npos) return std::nullopt;
  // Text after the closing bracket is ignored, so "[ main ] x" names the section main.
  return Trim(line.substr(1, close - 1));
}

// The key of a "key=value" line; comments and other lines have none.
std::optional<std::string_view> KeyOf(std::string_view line) {
  const std::string_view trimmed = Trim(line);
  if (trimmed.empty() || trimmed.front() == ';' || trimmed.front() == '#') return std::nullopt;
  // The first '=' ends the key, so a value may itself contain '='.
  const std::size_t eq = line.find('=');
  if (eq == std::string_view::npos) return std::nullopt;
  return Trim(line.substr(0, eq));
}

struct Location {
  std::optional<std::size_t> section;  // line of the header
  std::optional<std::size_t> key;      // line of the key
  std::size_t sectionEnd = 0;          // one past the section's last non-blank line
};

// Only the first section of that name counts, and within it the first matching key. The scan goes
// on after the key is found because sectionEnd must still reach the last non-blank line.
Location Find(const IniText& ini, std::string_view section, std::string_view key) {
  Location where;
  for (std::size_t i = 0; i < ini.lines.size(); ++i) {
    if (auto name = SectionOf(ini.lines[i])) {
      if (where.section) break;  // the first matching section ends here
      if (SameName(*name, section)) {
        where.section = i;
        where.sectionEnd = i + 1;
      }
      continue;
    }
    if (!where.section) continue;
    if (!Trim(ini.lines[i]).empty()) where.sectionEnd = i + 1;
    if (!where.key) {
      if (auto k = KeyOf(ini.lines[i]); k && SameName(*k, key)) where.key = i;
    }
  }
  return where;
}

bool Store(std::string_view file, const IniText& ini) {
  // Written beside the file and renamed over it, so a failed write never
  // leaves a half-written configuration.
  std::string temp = std::string(file) + ".XXXXXX";
  // mkstemp picks an unused name in the same folder, which keeps the later rename within one file
  // system.
  const int fd = mkstemp(temp.data());
  if (fd < 0) return false;
  // Keep the mode of an existing file; a new one gets the usual 0644.
  struct stat existing {};
  // mkstemp creates the file with mode 0600, so without this other users would lose access to a
  // file they could read before.
  fchmod(fd, stat(std::string(file).c_str(), &existing) == 0 ? existing.st_mode & 07777 : 0644);
  std::FILE* out = fdopen(fd, "wb");
  if (!out) {
    close(fd);
    std::remove(temp.c_str());
    return false;
  }
  bool ok = std::fwrite(ini.bom.data(), 1, ini.bom.size(), out) == ini.bom.size();
  for (const std::string& line : ini.lines) {
    ok = ok && std::fwrite(line.data(), 1, line.size(), out) == line.size() &&
         std::fwrite(ini.lineEnding.data(), 1, ini.lineEnding.size(), out) == ini.lineEnding.size();
  }
  // fclose stands on the left so that it runs even after a failed write. Its own result counts
  // too, as buffered data may reach the disk only here.
  ok = (std::fclose(out) == 0) && ok;
  if (ok) ok = std::rename(temp.c_str(), std::string(file).c_str()) == 0;
  if (!ok) std::remove(temp.c_str());
  return ok;
}

}  // namespace

std::string ReadProfileString(std::string_view file, std::string_view section, std::string_view key,
                              std::string_view fallback, std::size_t bufferLength) {
  std::string value(fallback);
  if (auto ini = Load(file)) {
    const Location where = Find(*ini, section, key);
    if (where.key) {
      const std::string& line = ini->lines[*where.key];
      // A key with nothing after '=' yields empty text, not the fallback.
      value = std::string(Trim(std::string_view(line).substr(line.find('=') + 1)));
    }
  }
  // Must come before the subtraction below, which would wrap around for an unsigned zero.
  if (bufferLength == 0) return {};
  if (value.size() > bufferLength - 1) value.resize(bufferLength - 1);
  return value;
}

int ReadProfileInt(std::string_view file, std::string_view section, std::string_view key,
                   int fallback) {
  static constexpr std::size_t kLength = 256;
  // A control character serves as fallback to tell a missing key from an empty value: the first
  // returns the caller's fallback, the second counts as 0.
  const std::string text = ReadProfileString(file, section, key, "\x01", kLength);
  if (text == "\x01") return fallback;
  std::string_view digits = text;
  bool negative = false;
  if (!digits.empty() && (digits.front() == '-' || digits.front() == '+')) {
    negative = digits.front() == '-';
    digits.remove_prefix(1);
  }
  long long value = 0;
  for (char c : digits) {
    if (c < '0' || c > '9') break;
    // The cap keeps long digit rows from overflowing, yet lies above INT_MAX, so 9999999999 still
    // clamps to INT_MAX.
    value = std::min<long long>(value * 10 + (c - '0'), 1LL << 32);
  }
  value = negative ? -value : value;
  return static_cast<int>(std::clamp<long long>(value, INT_MIN, INT_MAX));
}

// A missing file starts out empty and is created by Store. An existing key is changed where it
// stands, a new key joins its section, and a new section goes to the end of the file.
bool WriteProfileString(std::string_view file, std::string_view section, std::string_view key,
                        std::string_view value) {
  IniText ini = Load(file).value_or(IniText{});
  const Location where = Find(ini, section, key);
  std::string line = std::string(key) + "=" + std::string(value);
  if (where.key) {
    const std::string& old = ini.lines[*where.key];
    // Keeps the old text up to '=', including its spelling and indent: writing 7 over "Size = 5"
    // gives "Size =7".
    line = old.substr(0, old.find('=') + 1) + std::string(value);
    ini.lines[*where.key] = line;
  } else if (where.section) {
    // sectionEnd puts the new key before the blank lines that separate this section from the next.
    ini.lines.insert(ini.lines.begin() + static_cast<std::ptrdiff_t>(where.sectionEnd), line);
  } else {
    // Sets the new section apart with a blank line, unless the file is empty or already ends in
    // one.
    if (!ini.lines.empty() && !Trim(ini.lines.back()).empty()) ini.lines.emplace_back();
    ini.lines.push_back("[" + std::string(section) + "]");
    ini.lines.push_back(line);
  }
  return Store(file, ini);
}

}  // namespace platform
