/*
 * Stacks pictures into one tall strip, searches for the highest JPEG quality that fits a byte
 * limit by encoding the strip in memory again and again, and decodes and cuts strips apart.
 * Unstack undoes StackStrip when given the same bandHeight. A libjpeg error leaves Encode or
 * Decode by a jump and becomes false, which EncodeAt and DecodeJpeg turn into an empty optional.
 */
#include "jpeg_anchor.h"

#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>

// jpeglib.h needs FILE and size_t declared first.
#include <jpeglib.h>

namespace quality {
namespace {

// libjpeg sees only `manager`. It must stay the first member: it then shares the struct's address,
// and ErrorExit can cast back to reach `jump`.
struct JpegError {
  jpeg_error_mgr manager;
  std::jmp_buf jump;
};

// error_exit must not return to libjpeg, and the default one ends the process. The jump lands in
// the setjmp of the Encode or Decode call that is running.
void ErrorExit(j_common_ptr info) {
  std::longjmp(reinterpret_cast<JpegError*>(info->err)->jump, 1);
}

// Kept free of objects with destructors: a libjpeg error leaves by longjmp.
bool Encode(const qrf::RgbImage& strip, int quality, bool optimised, unsigned char** out,
            unsigned long* size) {
  jpeg_compress_struct encoder;
  JpegError error;
  encoder.err = jpeg_std_error(&error.manager);
  error.manager.error_exit = ErrorExit;
  if (setjmp(error.jump)) {
    jpeg_destroy_compress(&encoder);
    return false;
  }
  jpeg_create_compress(&encoder);
  jpeg_mem_dest(&encoder, out, size);
  encoder.image_width = static_cast<JDIMENSION>(strip.width);
  encoder.image_height = static_cast<JDIMENSION>(strip.height);
  encoder.input_components = 3;
  encoder.in_color_space = JCS_RGB;
  // Needs in_color_space set, and resets quality and Huffman coding, so those two are set after
  // it.
  jpeg_set_defaults(&encoder);
  // The last TRUE limits the quantiser steps to 8 bits, which keeps even quality 1 a baseline
  // JPEG.
  jpeg_set_quality(&encoder, quality, TRUE);
  encoder.optimize_coding = optimised ? TRUE : FALSE;
  jpeg_start_compress(&encoder, TRUE);
  const std::size_t rowBytes = std::size_t(strip.width) * 3;
  while (encoder.next_scanline < encoder.image_height) {
    auto row = const_cast<JSAMPROW>(&strip.rgb[encoder.next_scanline * rowBytes]);
    jpeg_write_scanlines(&encoder, &row, 1);
  }
  jpeg_finish_compress(&encoder);
  jpeg_destroy_compress(&encoder);
  return true;
}

std::optional<std::vector<std::uint8_t>> EncodeAt(const qrf::RgbImage& strip, int quality,
                                                  bool optimised) {
  // Starting from null and 0 makes libjpeg allocate the buffer with malloc, hence the free below
  // once the bytes are copied.
  unsigned char* out = nullptr;
  unsigned long size = 0;
  const bool encoded = Encode(strip, quality, optimised, &out, &size);
  std::optional<std::vector<std::uint8_t>> bytes;
  if (encoded) bytes.emplace(out, out + size);
  std::free(out);
  return bytes;
}

// The picture belongs to the caller, so no vector is destroyed in this frame when an error jumps
// out. After false it may be partly filled; DecodeJpeg drops it.
bool Decode(const std::vector<std::uint8_t>& bytes, qrf::RgbImage* picture) {
  jpeg_decompress_struct decoder;
  JpegError error;
  decoder.err = jpeg_std_error(&error.manager);
  error.manager.error_exit = ErrorExit;
  if (setjmp(error.jump)) {
    jpeg_destroy_decompress(&decoder);
    return false;
  }
  jpeg_create_decompress(&decoder);
  jpeg_mem_src(&decoder, bytes.data(), static_cast<unsigned long>(bytes.size()));
  jpeg_read_header(&decoder, TRUE);
  decoder.out_color_space = JCS_RGB;
  jpeg_start_decompress(&decoder);
  // The output size is settled by jpeg_start_decompress, so it is read after that call.
  picture->width = static_cast<int>(decoder.output_width);
  picture->height = static_cast<int>(decoder.output_height);
  picture->rgb.resize(std::size_t(picture->width) * std::size_t(picture->height) * 3);
  const std::size_t rowBytes = std::size_t(picture->width) * 3;
  while (decoder.output_scanline < decoder.output_height) {
    JSAMPROW row = &picture->rgb[decoder.output_scanline * rowBytes];
    jpeg_read_scanlines(&decoder, &row, 1);
  }
  jpeg_finish_decompress(&decoder);
  jpeg_destroy_decompress(&decoder);
  return true;
}

}  // namespace

// The first picture sets the size for all, so the others must match it, and bandHeight must be at
// least that height.
qrf::RgbImage StackStrip(const std::vector<qrf::RgbImage>& pictures, int bandHeight) {
  qrf::RgbImage strip;
  if (pictures.empty()) return strip;
  const int height = pictures.front().height;
  strip.width = pictures.front().width;
  strip.height = bandHeight * static_cast<int>(pictures.size());
  const std::size_t rowBytes = std::size_t(strip.width) * 3;
  strip.rgb.assign(rowBytes * std::size_t(strip.height), 0);
  for (std::size_t k = 0; k < pictures.size(); ++k) {
    std::uint8_t* band = &strip.rgb[rowBytes * k * std::size_t(bandHeight)];
    std::memcpy(band, pictures[k].rgb.data(), rowBytes * std::size_t(height));
    // With height 120 and bandHeight 128, rows 120 to 127 repeat rows 119 down to 112. The second
    // condition stops at the picture's top row; anything below that stays black.
    for (int j = 0; j < bandHeight - height && j < height; ++j) {
      std::memcpy(band + rowBytes * std::size_t(height + j),
                  pictures[k].rgb.data() + rowBytes * std::size_t(height - 1 - j), rowBytes);
    }
  }
  return strip;
}

// A strip 256 high with bands of 128 gives pictures from rows 0 and 128; a rest shorter than a
// band is dropped. bandHeight must be above 0 for the loop to advance.
std::vector<qrf::RgbImage> Unstack(const qrf::RgbImage& strip, int height, int bandHeight) {
  std::vector<qrf::RgbImage> pictures;
  const std::size_t rowBytes = std::size_t(strip.width) * 3;
  for (int top = 0; top + bandHeight <= strip.height; top += bandHeight) {
    qrf::RgbImage& picture = pictures.emplace_back();
    picture.width = strip.width;
    picture.height = height;
    const auto from = strip.rgb.begin() + static_cast<std::ptrdiff_t>(rowBytes * std::size_t(top));
    picture.rgb.assign(from, from + static_cast<std::ptrdiff_t>(rowBytes * std::size_t(height)));
  }
  return pictures;
}

// Relies on the size growing with the quality. Quality 1 is coded first as the fallback, then 2 to
// 100 are halved: 51 first, then 76 if it fits or 26 if not, so at most eight encodings in all.
std::optional<AnchorJpeg> FitJpeg(const qrf::RgbImage& strip, std::size_t room, bool optimised) {
  std::optional<std::vector<std::uint8_t>> lowest = EncodeAt(strip, 1, optimised);
  if (!lowest) return std::nullopt;
  AnchorJpeg best{1, std::move(*lowest)};
  int low = 2, high = 100;
  while (low <= high) {
    const int quality = (low + high) / 2;
    std::optional<std::vector<std::uint8_t>> bytes = EncodeAt(strip, quality, optimised);
    if (!bytes) return std::nullopt;
    if (bytes->size() <= room) {
      best = {quality, std::move(*bytes)};
      low = quality + 1;
    } else {
      high = quality - 1;
    }
  }
  // Still quality 1 when nothing fitted; comparing bytes.size() with `room` tells the two cases
  // apart.
  return best;
}

std::optional<qrf::RgbImage> DecodeJpeg(const std::vector<std::uint8_t>& bytes) {
  qrf::RgbImage picture;
  if (!Decode(bytes, &picture)) return std::nullopt;
  return picture;
}

}  // namespace quality
