#include "decoding/conversion/ffmpeg_sample_conversion.h"

#include "decoding/conversion/ycbcr_to_bgr.h"

extern "C" {
#include <libavutil/channel_layout.h>
#include <libavutil/pixdesc.h>
}

#include <algorithm>
#include <cstring>
#include <memory>
#include <optional>
#include <utility>

namespace qrf::ffmpeg {
namespace {

constexpr int kPictureBytes = 3;
constexpr int kSoundBytes = 2;
// As behind a picture row (ScratchRowStride): room for a vector block past
// the last sample.
constexpr std::size_t kSoundSlack = 64;

// Streams that give only a channel count get the usual layout for it.
AVChannelLayout Ordered(const AVChannelLayout& layout) {
  AVChannelLayout result{};
  if (layout.order == AV_CHANNEL_ORDER_UNSPEC) {
    av_channel_layout_default(&result, layout.nb_channels);
  } else {
    av_channel_layout_copy(&result, &layout);
  }
  return result;
}

// Below this (and up to PAL's height) players take untagged pictures for SD.
constexpr int kHdWidth = 1280;
constexpr int kSdHeight = 576;

// swscale's coefficient table for the frame's colour matrix; untagged
// pictures get the matrix players assume for their size.
int ColourMatrix(const AVFrame& frame, int lowres) {
  switch (frame.colorspace) {
    case AVCOL_SPC_BT709:
      return SWS_CS_ITU709;
    case AVCOL_SPC_FCC:
      return SWS_CS_FCC;
    case AVCOL_SPC_BT470BG:
    case AVCOL_SPC_SMPTE170M:
      return SWS_CS_ITU601;
    case AVCOL_SPC_SMPTE240M:
      return SWS_CS_SMPTE240M;
    case AVCOL_SPC_BT2020_NCL:
      return SWS_CS_BT2020;
    default:
      return (frame.width << lowres) >= kHdWidth || (frame.height << lowres) > kSdHeight
                 ? SWS_CS_ITU709
                 : SWS_CS_ITU601;
  }
}

// The pixel formats that are full range by their name.
bool JpegFormat(int format) {
  switch (format) {
    case AV_PIX_FMT_YUVJ411P:
    case AV_PIX_FMT_YUVJ420P:
    case AV_PIX_FMT_YUVJ422P:
    case AV_PIX_FMT_YUVJ440P:
    case AV_PIX_FMT_YUVJ444P:
      return true;
    default:
      return false;
  }
}

// Untagged pictures are limited range, except in the JPEG pixel formats.
bool FullRange(const AVFrame& frame) {
  if (frame.color_range != AVCOL_RANGE_UNSPECIFIED) return frame.color_range == AVCOL_RANGE_JPEG;
  return JpegFormat(frame.format);
}

// Sets the frame's matrix and range on the scaler only where they differ
// from what it holds: a new context starts from BT.601 and the format's own
// range, and pictures that want just that convert exactly as always.
void MatchColours(SwsContext* scaler, const AVFrame& frame, int lowres) {
  const AVPixFmtDescriptor* format = av_pix_fmt_desc_get(static_cast<AVPixelFormat>(frame.format));
  // RGB, palette and grey pictures have no matrix to choose.
  if (!format || (format->flags & (AV_PIX_FMT_FLAG_RGB | AV_PIX_FMT_FLAG_PAL)) ||
      format->nb_components < 3) {
    return;
  }
  int* table = nullptr;
  int* outputTable = nullptr;
  int range = 0, outputRange = 0, brightness = 0, contrast = 0, saturation = 0;
  if (sws_getColorspaceDetails(scaler, &table, &range, &outputTable, &outputRange, &brightness,
                               &contrast, &saturation) < 0) {
    return;
  }
  const int* wanted = sws_getCoefficients(ColourMatrix(frame, lowres));
  const int wantedRange = FullRange(frame) ? 1 : 0;
  if (range == wantedRange && std::equal(wanted, wanted + 4, table)) return;
  sws_setColorspaceDetails(scaler, wanted, wantedRange, outputTable, outputRange, brightness,
                           contrast, saturation);
}

// Mono and stereo pass as they are; more channels are mixed down to stereo
// by the resampler's standard matrix for their layout, as a player's stereo
// output does it (centre and surrounds at -3 dB, LFE dropped, the matrix
// scaled so that 16-bit output cannot clip).
AVChannelLayout Delivered(const AVChannelLayout& layout) {
  if (layout.nb_channels <= 2) return Ordered(layout);
  AVChannelLayout stereo{};
  av_channel_layout_default(&stereo, 2);
  return stereo;
}

// The part of a decoded picture swscale reads: each plane's first pixel and
// row step, and the size in pixels.
struct SourceRegion {
  const std::uint8_t* data[4] = {};
  int linesize[4] = {};
  int width = 0;
  int height = 0;
};

SourceRegion WholePicture(const AVFrame& frame) {
  SourceRegion region;
  std::copy_n(frame.data, 4, region.data);
  std::copy_n(frame.linesize, 4, region.linesize);
  region.width = frame.width;
  region.height = frame.height;
  return region;
}

// Whether the field shown at the slot's time (the first, or the later one)
// is the top field. A frame not flagged interlaced, of a stream whose field
// order says it is, is taken as top field first.
bool TopFieldShown(const AVFrame& frame, bool laterField) {
  const bool topFirst = frame.top_field_first != 0 || frame.interlaced_frame == 0;
  return topFirst != laterField;
}

// The centred width x height of the frame's stored pixels. Its corner moves
// onto the chroma grid (and onto whole bytes of a bit-packed row), so that
// every plane starts on a whole sample. A `field` region takes every other
// row, starting with the field shown first (or with the other one, when
// `laterField`), and is half as high.
std::optional<SourceRegion> CentredRegion(const AVFrame& frame, int width, int height, bool field,
                                          bool laterField) {
  const AVPixFmtDescriptor* format = av_pix_fmt_desc_get(static_cast<AVPixelFormat>(frame.format));
  if (!format || (format->flags & AV_PIX_FMT_FLAG_HWACCEL)) return std::nullopt;
  const bool bits = (format->flags & AV_PIX_FMT_FLAG_BITSTREAM) != 0;
  field = field && height >= 2;
  const int columnStep = std::max(1 << format->log2_chroma_w, bits ? 8 : 1);
  const int rowStep = (1 << format->log2_chroma_h) * (field ? 2 : 1);
  // An odd row left over stays above the region, an odd column to its right.
  const int x = (frame.width - width) / 2 / columnStep * columnStep;
  const int y = (frame.height - height + 1) / 2 / rowStep * rowStep;
  const bool bottom = field && !TopFieldShown(frame, laterField);

  SourceRegion region = WholePicture(frame);
  bool moved[4] = {};
  for (int c = 0; c < format->nb_components; ++c) {
    const AVComponentDescriptor& component = format->comp[c];
    const int plane = component.plane;
    if (plane < 0 || plane > 3 || moved[plane] || !frame.data[plane]) continue;
    moved[plane] = true;
    const bool chroma = (c == 1 || c == 2) && !(format->flags & AV_PIX_FMT_FLAG_RGB);
    const int column = chroma ? x >> format->log2_chroma_w : x;
    const int row = chroma ? y >> format->log2_chroma_h : y;
    const std::ptrdiff_t columnBytes = bits ? std::ptrdiff_t{column} * component.step / 8
                                            : std::ptrdiff_t{column} * component.step;
    const std::ptrdiff_t first = bottom ? frame.linesize[plane] : 0;
    region.data[plane] += std::ptrdiff_t{row} * frame.linesize[plane] + columnBytes + first;
    if (field) region.linesize[plane] *= 2;
  }
  region.width = width;
  region.height = field ? height / 2 : height;
  return region;
}

// swscale's filter for the kind the host chose. Every one but the nearest
// pixel widens its support as it shrinks, so it low-passes what it drops.
struct ScalingFilter {
  int flags = 0;
  const double* parameters = nullptr;
};

ScalingFilter FilterFor(ScaleFilter kind) {
  // Bicubic in B and C: the B-spline (1, 0) and Mitchell's (1/3, 1/3).
  static constexpr double kBSpline[2] = {1.0, 0.0};
  static constexpr double kMitchell[2] = {1.0 / 3.0, 1.0 / 3.0};
  // Exact rounding: the long filters of a large reduction lose up to 3 dB
  // without it, at little cost. Not full-resolution chroma, which takes
  // swscale off its vector code for nothing a 4:2:0 JPEG keeps.
  constexpr int kExact = SWS_ACCURATE_RND;
  switch (kind) {
    case ScaleFilter::Nearest:
      return {SWS_POINT | kExact};
    case ScaleFilter::Linear:
      return {SWS_BILINEAR | kExact};
    case ScaleFilter::Box:
      return {SWS_AREA | kExact};
    case ScaleFilter::BSpline:
      return {SWS_BICUBIC | kExact, kBSpline};
    case ScaleFilter::Bell:
      return {SWS_GAUSS | kExact};
    case ScaleFilter::Lanczos3:
      return {SWS_LANCZOS | kExact};
    case ScaleFilter::Mitchell:
      return {SWS_BICUBIC | kExact, kMitchell};
  }
  return {SWS_BILINEAR | kExact};
}

class KeptFrame final : public KeptPicture {
 public:
  KeptFrame(FramePtr frame, SampleConverter& converter)
      : frame_(std::move(frame)), converter_(converter) {}
  std::uint8_t* Picture(const PictureRequest& request) override {
    return converter_.Render(*frame_, request, &bytes_) ? bytes_.data() : nullptr;
  }

 private:
  FramePtr frame_;
  SampleConverter& converter_;
  std::vector<std::uint8_t> bytes_;
};

}  // namespace

std::span<std::uint8_t> FrameSample::Bytes() {
  if (!Converted()) return {};
  return bytes_;
}

std::uint8_t* FrameSample::Picture(const PictureRequest& request) {
  converted_.reset();
  return converter_.Render(frame_, request, &bytes_) ? bytes_.data() : nullptr;
}

std::unique_ptr<KeptPicture> FrameSample::Keep() {
  FramePtr frame(av_frame_clone(&frame_));
  if (!frame) return nullptr;
  return std::make_unique<KeptFrame>(std::move(frame), converter_);
}

bool FrameSample::Converted() {
  if (!converted_) converted_ = converter_.Convert(frame_, &bytes_);
  return *converted_;
}

PictureConverter::PictureConverter(int width, int height, PictureTurn turn, bool interlacedStream,
                                   const ScratchAllocator& allocator)
    : width_(width),
      height_(height),
      turn_(turn),
      interlacedStream_(interlacedStream),
      halving_(allocator),
      scratch_(allocator) {}

PictureFormat PictureConverter::Format() const {
  if (turn_.turned) return {height_, width_};
  return {width_, height_};
}

// The request is in shown pixels; the decoder's are stored, before the turn
// and the pixel aspect.
PictureRequest PictureConverter::Unturned(const PictureRequest& request) const {
  if (!turn_.turned) return request;
  return {request.regionHeight, request.regionWidth, request.height,
          request.width,        request.filter,      request.laterField};
}

PictureShrink PictureConverter::ShrinkOf(const PictureRequest& request, int storedWidth,
                                         int storedHeight) const {
  const PictureRequest stored = Unturned(request);
  if (width_ <= 0 || height_ <= 0 || stored.width <= 0 || stored.height <= 0) return {};
  // Shown and stored pixels differ across by the pixel aspect alone.
  return {static_cast<double>(stored.regionWidth) * storedWidth / width_ / stored.width,
          static_cast<double>(stored.regionHeight) * storedHeight / height_ / stored.height};
}

bool PictureConverter::Convert(const AVFrame& frame, std::vector<std::uint8_t>* out) {
  // The whole picture as shown, made as every requested one is.
  const PictureFormat shown = Format();
  return Render(frame, {shown.width, shown.height, shown.width, shown.height, ScaleFilter::Linear},
                out);
}

bool PictureConverter::Render(const AVFrame& decoded, const PictureRequest& request,
                              std::vector<std::uint8_t>* out) {
  if (width_ <= 0 || height_ <= 0 || decoded.width <= 0 || decoded.height <= 0) return false;
  if (request.width <= 0 || request.height <= 0 || request.regionWidth <= 0 ||
      request.regionHeight <= 0) {
    return false;
  }
  const auto [regionWidth, regionHeight, width, height, filterKind, laterField] = Unturned(request);
  const AVFrame* picture = &decoded;
  // The picture the scaler reads is 2^smaller times smaller than stored.
  int smaller = lowres_;
  const auto stored = [](int part, int all, int shown) {
    return static_cast<int>(std::clamp<std::int64_t>(av_rescale(part, all, shown), 1, all));
  };
  bool field = decoded.interlaced_frame != 0 || interlacedStream_;
  // Scaled up, one field would show half the rows the picture has room
  // for; made whole by the deinterlacer it keeps them without combs. Where
  // the filter fails, the field as it is still makes a picture.
  if (field && height > stored(regionHeight, decoded.height, height_) / 2) {
    const AVFrame* progressive =
        deinterlacer_.Deinterlace(decoded, TopFieldShown(decoded, laterField));
    if (progressive) {
      picture = progressive;
      field = false;
    }
  }
  // Averaging rows would mix the fields.
  if (halveFirst_ && !field) {
    if (const AVFrame* half = halving_.Halve(*picture)) {
      picture = half;
      smaller += 1;
    }
  }
  const int storedWidth = stored(regionWidth, picture->width, width_);
  const int storedHeight = stored(regionHeight, picture->height, height_);
  const std::optional<SourceRegion> region =
      CentredRegion(*picture, storedWidth, storedHeight, field, laterField);
  if (!region) return false;
  const AVFrame& frame = *picture;
  const ScalingFilter filter = FilterFor(filterKind);
  // A job's picture is scaled into full-resolution planes: Y, Cb, Cr at
  // 4:4:4 for a YUV source, turned into B,G,R at the small size as it is
  // turned; G, B, R otherwise. Packed B,G,R straight from the scaler would
  // have half the chroma resolution, or cost two thirds more time with
  // SWS_FULL_CHR_H_INT.
  const AVPixFmtDescriptor* source = av_pix_fmt_desc_get(static_cast<AVPixelFormat>(frame.format));
  const bool yuv = source && source->nb_components >= 3 &&
                   !(source->flags & (AV_PIX_FMT_FLAG_RGB | AV_PIX_FMT_FLAG_PAL));
  // The values pass through the 4:4:4 planes unchanged: a JPEG format's
  // planes are a JPEG format too, so the scaler converts no range.
  const AVPixelFormat fullPlanes =
      JpegFormat(frame.format) ? AV_PIX_FMT_YUVJ444P : AV_PIX_FMT_YUV444P;
  const AVPixelFormat scaled = yuv ? fullPlanes : AV_PIX_FMT_GBRP;
  // Frees the old context itself when the frame's size or format changed.
  scaler_.reset(sws_getCachedContext(scaler_.release(), region->width, region->height,
                                     static_cast<AVPixelFormat>(frame.format), width, height,
                                     scaled, filter.flags, nullptr, nullptr, filter.parameters));
  if (!scaler_) return false;
  if (!yuv) MatchColours(scaler_.get(), frame, smaller);
  // Planes one after the other.
  const int planeStride = ScratchRowStride(width);
  const std::size_t planeBytes =
      static_cast<std::size_t>(planeStride) * static_cast<std::size_t>(height);
  std::uint8_t* planeScratch = scratch_.Reserve(planeBytes * 3);
  if (!planeScratch) return false;
  std::uint8_t* scaledPlanes[4] = {planeScratch, planeScratch + planeBytes,
                                   planeScratch + 2 * planeBytes};
  int strides[4] = {planeStride, planeStride, planeStride};
  if (sws_scale(scaler_.get(), region->data, region->linesize, 0, region->height, scaledPlanes,
                strides) != height) {
    return false;
  }
  const std::optional<YcbcrToBgr> colours =
      yuv ? std::optional<YcbcrToBgr>(
                std::in_place, sws_getCoefficients(ColourMatrix(frame, smaller)), FullRange(frame))
          : std::nullopt;
  const int shownWidth = turn_.turned ? height : width;
  const int shownHeight = turn_.turned ? width : height;
  const auto rowBytes = static_cast<std::size_t>(shownWidth) * kPictureBytes;
  const auto stride = (rowBytes + 3) & ~std::size_t{3};
  // Reused from picture to picture: the row padding, never written, stays
  // as the first resize zeroed it.
  out->resize(stride * static_cast<std::size_t>(shownHeight));
  // How a player turns the stored picture, as a walk through the scratch.
  const TurnWalk walk = WalkOf(turn_, width, height, 1, planeStride);
  std::ptrdiff_t first = walk.first;
  // The sample's rows run bottom-up.
  std::uint8_t* to = out->data() + stride * static_cast<std::size_t>(shownHeight - 1);
  for (int y = 0; y < shownHeight; ++y, first += walk.across, to -= stride) {
    std::ptrdiff_t from = first;
    for (std::uint8_t* pixel = to; pixel != to + rowBytes;
         pixel += kPictureBytes, from += walk.along) {
      if (colours) {
        colours->Convert(scaledPlanes[0][from], scaledPlanes[1][from], scaledPlanes[2][from],
                         pixel);
      } else {
        pixel[0] = scaledPlanes[1][from];  // B
        pixel[1] = scaledPlanes[0][from];  // G
        pixel[2] = scaledPlanes[2][from];  // R
      }
    }
  }
  return true;
}

SoundConverter::SoundConverter(const AVChannelLayout& layout, int sampleRate,
                               const ScratchAllocator& allocator)
    : layout_(Delivered(layout)), sampleRate_(sampleRate), scratch_(allocator) {}

SoundConverter::~SoundConverter() {
  av_channel_layout_uninit(&layout_);
  av_channel_layout_uninit(&inputLayout_);
}

PcmFormat SoundConverter::Format() const {
  return Pcm16Format(static_cast<std::uint16_t>(layout_.nb_channels),
                     static_cast<std::uint32_t>(sampleRate_));
}

bool SoundConverter::Silence(std::int64_t length, std::vector<std::uint8_t>* out) {
  const std::int64_t frames = av_rescale(length, sampleRate_, kUnitTimeBase.den);
  if (frames <= 0) return false;
  out->assign(static_cast<std::size_t>(frames) * static_cast<std::size_t>(layout_.nb_channels) *
                  kSoundBytes,
              0);
  return true;
}

bool SoundConverter::Prepare(const AVFrame& frame) {
  AVChannelLayout input = Ordered(frame.ch_layout);
  const bool same = resampler_ && frame.format == inputFormat_ && frame.sample_rate == inputRate_ &&
                    av_channel_layout_compare(&input, &inputLayout_) == 0;
  if (same) {
    av_channel_layout_uninit(&input);
    return true;
  }
  av_channel_layout_uninit(&inputLayout_);
  inputLayout_ = input;
  inputFormat_ = frame.format;
  inputRate_ = frame.sample_rate;
  SwrContext* resampler = nullptr;
  const int made =
      swr_alloc_set_opts2(&resampler, &layout_, AV_SAMPLE_FMT_S16, sampleRate_, &inputLayout_,
                          static_cast<AVSampleFormat>(frame.format), frame.sample_rate, 0, nullptr);
  resampler_.reset(resampler);
  if (made < 0 || swr_init(resampler) < 0) {
    resampler_.reset();
    return false;
  }
  return true;
}

bool SoundConverter::Convert(const AVFrame& frame, std::vector<std::uint8_t>* out) {
  if (frame.nb_samples <= 0 || !Prepare(frame)) return false;
  const int capacity = swr_get_out_samples(resampler_.get(), frame.nb_samples);
  if (capacity <= 0) return false;
  const std::size_t frameBytes = static_cast<std::size_t>(layout_.nb_channels) * kSoundBytes;
  std::uint8_t* scratch =
      scratch_.Reserve(static_cast<std::size_t>(capacity) * frameBytes + kSoundSlack);
  if (!scratch) return false;
  std::uint8_t* planes[1] = {scratch};
  const int converted =
      swr_convert(resampler_.get(), planes, capacity,
                  const_cast<const std::uint8_t**>(frame.extended_data), frame.nb_samples);
  if (converted <= 0) return false;
  out->assign(scratch, scratch + static_cast<std::size_t>(converted) * frameBytes);
  return true;
}

}  // namespace qrf::ffmpeg
