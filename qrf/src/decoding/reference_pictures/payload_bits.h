// Reads the bits of a unit of a video stream's headers, most significant
// first.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace qrf::ffmpeg {

// The bits of a unit's payload up to the next start code, with H.264's and
// HEVC's emulation prevention bytes taken out where the codec has them;
// reading past the end fails the whole read.
class PayloadBits {
 public:
  explicit PayloadBits(std::span<const std::uint8_t> payload, bool emulationPrevention = true) {
    int zeros = 0;
    for (const std::uint8_t byte : payload) {
      if (zeros >= 2 && (byte < 3 || (emulationPrevention && byte == 3))) {
        if (byte < 3) break;  // the next unit's start code
        zeros = 0;
        continue;
      }
      zeros = byte == 0 ? zeros + 1 : 0;
      bytes_.push_back(byte);
    }
  }

  bool Failed() const { return failed_; }
  void Fail() { failed_ = true; }

  std::uint32_t Bits(int count) {
    std::uint32_t value = 0;
    for (int i = 0; i < count; ++i) {
      if (bit_ >= bytes_.size() * 8) {
        failed_ = true;
        return 0;
      }
      value = value << 1 | ((bytes_[bit_ / 8] >> (7 - bit_ % 8)) & 1u);
      ++bit_;
    }
    return value;
  }

  // ue(v); a code longer than 32 bits fails.
  std::uint32_t Unsigned() {
    int zeros = 0;
    while (!failed_ && Bits(1) == 0) {
      if (++zeros > 31) failed_ = true;
    }
    if (failed_) return 0;
    return static_cast<std::uint32_t>((std::uint64_t{1} << zeros) - 1 + Bits(zeros));
  }

  // se(v)
  std::int64_t Signed() {
    const std::uint32_t code = Unsigned();
    return code & 1 ? std::int64_t{code / 2 + 1} : -std::int64_t{code / 2};
  }

 private:
  std::vector<std::uint8_t> bytes_;
  std::size_t bit_ = 0;
  bool failed_ = false;
};

}  // namespace qrf::ffmpeg
