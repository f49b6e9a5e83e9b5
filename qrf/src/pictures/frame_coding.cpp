#include "pictures/frame_coding.h"

#include <IL/il.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

#include "container/container.h"
#include "core/host_messages.h"
#include "pictures/image_library.h"
#include "pictures/picture_recorder.h"

namespace qrf {
namespace {

constexpr int kLowestQuality = 1;
constexpr int kHighestQuality = 99;
constexpr int kFirstHighQuality = 75;
// How much a strip's JPEG grows from one quality to the next, until a job
// has measured it: video strips grow by 1 to 6 % in the middle qualities.
constexpr double kFirstQualityStepGrowth = 1.04;
// Single precision on purpose: the search's steps depend on its exact value.
constexpr float kDamping = 0.9f;
// Blur steps for a strip too detailed for the lowest quality, each doubling
// the passes so far: at most 32 passes, about 3 pixels of radius.
constexpr int kSmoothingSteps = 6;

// The image library's write functions, writing into the FrameCoder whose
// address is the handle the save is given.
ILHANDLE OpenNothing(ILconst_string) { return nullptr; }
void CloseNothing(ILHANDLE) {}
ILint PutNothing(ILubyte, ILHANDLE) { return 1; }
ILint SeekNowhere(ILHANDLE, ILint offset, ILint) { return offset; }
ILint TellZero(ILHANDLE) { return 0; }

ILint WriteToCoder(const void* buffer, ILuint size, ILuint count, ILHANDLE handle) {
  FrameCoder& coder = *static_cast<FrameCoder*>(handle);
  coder.jpegSize += static_cast<std::int32_t>(count);
  const auto* bytes = static_cast<const std::uint8_t*>(buffer);
  coder.jpeg.insert(coder.jpeg.end(), bytes, bytes + std::size_t{size} * count);
  return static_cast<ILint>(count);
}

// Encodes the bound strip at quality into coder.jpeg, writing nothing; its size.
int TrialEncode(FrameCoder& coder, int quality) {
  coder.jpegSize = 0;
  coder.jpeg.clear();
  ilSetInteger(IL_JPG_QUALITY, quality);
  ilSaveF(IL_JPG, &coder);
  coder.trialEncodes.fetch_add(1, std::memory_order_relaxed);
  return coder.jpegSize;
}

// The highest JPEG quality whose size fits the room: the bracket search
// lands between accuracy x room and room, then the climb goes up from there
// until the next quality overflows. Each record starts at the quality the
// last one kept, and the trials are placed by how much the JPEG grows from
// one quality to the next, learnt over the job: alike records cost two
// trial encodes.
class QualitySearch {
 public:
  QualitySearch(FrameCoder& coder, double accuracy, int room)
      : coder_(coder), accuracy_(accuracy), room_(room) {}

  // Sets chosenQuality, or leaves it 0 when a bracket with lowSize below the
  // band and highSize above the room has been found.
  void Bracket() {
    for (;;) {
      if (coder_.highSize == 0) coder_.highSize = TrialEncode(coder_, coder_.highQuality);
      if (InBand(coder_.highSize)) {
        coder_.chosenQuality = coder_.highQuality;
        return;
      }
      if (coder_.highSize < room_) {
        if (coder_.highQuality == kHighestQuality) {
          coder_.chosenQuality = kHighestQuality;
          return;
        }
        coder_.lowQuality = coder_.highQuality;
        coder_.lowSize = coder_.highSize;
        // Rounded up, so that it reaches the top.
        coder_.highQuality = (coder_.highQuality + kHighestQuality + 1) / 2;
        coder_.highSize = 0;
        continue;
      }
      // Below a size over the room, where the room lies by the sizes'
      // growth; not yet measured in this record.
      if (coder_.lowSize == 0) {
        if (coder_.highQuality == kLowestQuality) {
          coder_.chosenQuality = kLowestQuality;  // cannot fit
          return;
        }
        coder_.lowQuality = QualityBelowRoom(coder_.highQuality, coder_.highSize);
        coder_.lowSize = TrialEncode(coder_, coder_.lowQuality);
        LearnStepGrowth(coder_.lowQuality, coder_.lowSize, coder_.highQuality, coder_.highSize);
      }
      if (InBand(coder_.lowSize)) {
        coder_.chosenQuality = coder_.lowQuality;
        return;
      }
      if (coder_.lowSize > room_) {
        if (coder_.lowQuality == kLowestQuality) {
          coder_.chosenQuality = kLowestQuality;  // cannot fit
          return;
        }
        coder_.highQuality = coder_.lowQuality;
        coder_.highSize = coder_.lowSize;
        coder_.lowSize = 0;
        continue;
      }
      return;
    }
  }

  // Narrows the bracket found by Bracket, from below, to chosenQuality.
  void Interpolate() {
    int q = Damped(room_ - coder_.lowSize, coder_.highSize - coder_.lowSize,
                   coder_.highQuality - coder_.lowQuality) +
            coder_.lowQuality;
    for (;;) {
      const int size = TrialEncode(coder_, q);
      if (size >= room_) {
        coder_.highQuality = q;
        q = Damped(room_ - coder_.lowSize, size - coder_.lowSize, q - coder_.lowQuality) +
            coder_.lowQuality;
        if (q == coder_.highQuality) --q;
        coder_.highSize = size;
        if (q == coder_.lowQuality) {
          // Measured before the trials above it: once more, so that the
          // last trial is the chosen quality's.
          TrialEncode(coder_, q);
          break;
        }
      } else if (size > accuracy_ * room_) {
        break;
      } else {
        coder_.lowQuality = q;
        q = Damped(room_ - size, coder_.highSize - size, coder_.highQuality - q) + q;
        coder_.lowSize = size;
        if (q == coder_.lowQuality) break;
      }
    }
    coder_.chosenQuality = q;
  }

  // From chosenQuality, whose JPEG (the last trial) fits, up to the highest
  // quality that fits: the one above it is measured to overflow, or it is
  // the top. The last trial's bytes are then those of chosenQuality.
  void Climb() {
    int fits = coder_.chosenQuality;
    int fitSize = coder_.jpegSize;
    // A size measured above the room in this record bounds the climb.
    int overflows = kHighestQuality + 1;
    int overflowSize = 0;
    if (coder_.highSize > room_ && coder_.highQuality > fits) {
      overflows = coder_.highQuality;
      overflowSize = coder_.highSize;
    }
    bool fittingInJpeg = true;
    while (fits < kHighestQuality && overflows > fits + 1) {
      const int q = NextClimb(fits, fitSize, overflows);
      if (fittingInJpeg) std::swap(coder_.jpeg, coder_.fittingJpeg);
      const int size = TrialEncode(coder_, q);
      LearnStepGrowth(fits, fitSize, q, size);
      fittingInJpeg = size <= room_;
      if (fittingInJpeg) {
        fits = q;
        fitSize = size;
      } else {
        overflows = q;
        overflowSize = size;
      }
    }
    if (!fittingInJpeg) {
      std::swap(coder_.jpeg, coder_.fittingJpeg);
      coder_.jpegSize = fitSize;
    }
    if (overflows == fits + 1) LearnStepGrowth(fits, fitSize, overflows, overflowSize);
    coder_.chosenQuality = fits;
  }

  // The next record's search starts by measuring the quality this one
  // chose.
  void SeedNextRecord() { coder_.highQuality = coder_.chosenQuality; }

 private:
  bool InBand(int size) const { return accuracy_ * room_ <= size && size <= room_; }

  // How far into a quality span the room lies by the sizes, damped so that
  // the next try lands below the room rather than above it.
  static int Damped(int toRoom, int sizeSpan, int qualitySpan) {
    return static_cast<int>(static_cast<double>(toRoom) / sizeSpan * kDamping * qualitySpan);
  }

  // Where the room lies below an overflowing quality, by how much a JPEG
  // grows from one quality to the next: rounded down, so that the size
  // there usually fits.
  int QualityBelowRoom(int overflows, int overflowSize) const {
    double steps = std::ceil(std::log(static_cast<double>(overflowSize) / room_) /
                             std::log(coder_.qualityStepGrowth));
    if (!(steps >= 1.0)) steps = 1.0;
    steps = std::min(steps, static_cast<double>(kHighestQuality));
    return std::max(overflows - static_cast<int>(steps), kLowestQuality);
  }

  // Where the room lies above a fitting quality, by how much a JPEG grows
  // from one quality to the next: the nearest quality, at least one up and
  // below any quality known to overflow.
  int NextClimb(int fits, int fitSize, int overflows) const {
    double steps = std::log(static_cast<double>(room_) / std::max(fitSize, 1)) /
                   std::log(coder_.qualityStepGrowth);
    if (!(steps >= 0.0)) steps = 0.0;
    steps = std::min(steps, static_cast<double>(kHighestQuality));
    return std::clamp(fits + static_cast<int>(std::lround(steps)), fits + 1,
                      std::min(overflows - 1, kHighestQuality));
  }

  // The growth per quality step between two measured sizes, for the trials
  // of this record and the next ones: half of it, half of what was known
  // (as factors), since sizes wobble from one quality to the next.
  void LearnStepGrowth(int quality, int size, int higherQuality, int higherSize) {
    if (higherQuality <= quality || size <= 0 || higherSize <= size) return;
    const double measured =
        std::pow(static_cast<double>(higherSize) / size, 1.0 / (higherQuality - quality));
    coder_.qualityStepGrowth = std::sqrt(coder_.qualityStepGrowth * measured);
  }

  FrameCoder& coder_;
  const double accuracy_;
  const int room_;
};

// Box-blurs `bytes` (rows of width x channels) `passes` times, three
// samples wide, along rows (`along` = channels) or columns (`along` = one
// row); edges repeat their last sample. Our own loop: the image library's
// blur reads outside the image, which can crash on the picture thread.
void BoxBlur(std::uint8_t* bytes, std::size_t count, std::size_t along, std::size_t lineLength,
             int passes) {
  std::vector<std::uint8_t> source(count);
  for (int pass = 0; pass < passes; ++pass) {
    std::memcpy(source.data(), bytes, count);
    for (std::size_t i = 0; i < count; ++i) {
      // The position along the blurred direction decides the edges.
      const std::size_t position = i % lineLength / along;
      const std::size_t last = lineLength / along - 1;
      const std::uint8_t before = position > 0 ? source[i - along] : source[i];
      const std::uint8_t after = position < last ? source[i + along] : source[i];
      bytes[i] = static_cast<std::uint8_t>((before + source[i] + after + 1) / 3);
    }
  }
}

// Blurs the bound strip step by step until it fits the room at the lowest
// quality; whether it does. The last trial's JPEG is the record's.
bool SmoothUntilFits(FrameCoder& coder, int room) {
  const auto width = static_cast<std::size_t>(std::max(0, ilGetInteger(IL_IMAGE_WIDTH)));
  const auto height = static_cast<std::size_t>(std::max(0, ilGetInteger(IL_IMAGE_HEIGHT)));
  const auto channels = static_cast<std::size_t>(std::max(0, ilGetInteger(IL_IMAGE_BPP)));
  const std::size_t row = width * channels;
  ILubyte* strip = ilGetData();
  if (!strip || row == 0 || height == 0 ||
      row * height > static_cast<std::size_t>(ilGetInteger(IL_IMAGE_SIZE_OF_DATA))) {
    return false;
  }
  for (int step = 0; step < kSmoothingSteps; ++step) {
    const int passes = step == 0 ? 1 : 1 << (step - 1);
    BoxBlur(strip, row * height, channels, row, passes);
    BoxBlur(strip, row * height, row, row * height, passes);
    if (TrialEncode(coder, kLowestQuality) <= room) return true;
  }
  return false;
}

// A strip that does not fit even at the lowest quality, while the job stops:
// the length field keeps the JPEG's true size, the JPEG is cut at the room
// and no filler follows.
bool WriteOversizeRecord(std::FILE* file, const FrameCoder& coder, std::size_t cut) {
  std::uint8_t length[kRecordLengthSize];
  StoreLittleEndian(length, static_cast<std::uint32_t>(coder.jpegSize), kRecordLengthSize);
  return std::fwrite(length, 1, sizeof length, file) == sizeof length &&
         std::fwrite(coder.jpeg.data(), 1, cut, file) == cut;
}

}  // namespace

RecordSettings RecordSettingsFor(const TranscodeParams& params) {
  RecordSettings settings;
  settings.frameRate = params.frameRate;
  settings.graphicRate = static_cast<std::int32_t>(
      std::clamp<std::int64_t>(std::int64_t{params.graphicRate} * 1024, INT32_MIN, INT32_MAX));
  settings.graphicOptimizer = params.graphicOptimizer != 0;
  settings.compressionAccuracy = params.compressionAccuracy;
  return settings;
}

RecordLayout PrepareRecords(const RecordSettings& settings, int boxHeight, int height) {
  const RecordGrouping grouping = ComputeFileGrouping(settings.frameRate, settings.graphicRate,
                                                      settings.graphicOptimizer, boxHeight, height);
  RecordLayout layout;
  layout.playRate = grouping.headerFrameRate;
  layout.recordsPerSecond = grouping.recordsPerSecond;
  layout.picturesPerRecord = grouping.picturesPerRecord;
  layout.recordSize = grouping.recordSize;
  layout.accuracy = settings.compressionAccuracy / 100.0;
  return layout;
}

void FrameCoder::Reset() {
  highQuality = kFirstHighQuality;
  lowQuality = kLowestQuality;
  highSize = 0;
  lowSize = 0;
  qualityStepGrowth = kFirstQualityStepGrowth;
  trialEncodes = 0;
}

void CreateRecordStrip(const PictureRecorder& recorder) {
  ilBindImage(g_images.recordImage);
  ilTexImage(recorder.job.geometry.outputWidth,
             recorder.job.geometry.paddedHeight * recorder.job.records.picturesPerRecord, 1, 3,
             IL_BGR, IL_UNSIGNED_BYTE, nullptr);
}

void PlaceFrame(PictureRecorder& recorder) {
  const FrameGeometry& g = recorder.job.geometry;
  const RecordLayout& r = recorder.job.records;
  ilBindImage(g_images.frameImage);
  ILubyte* picture = ilGetData();
  // A transform the image library could not finish leaves a picture of
  // another size, which must not be read past its end.
  const bool complete = picture && ilGetInteger(IL_IMAGE_WIDTH) == g.outputWidth &&
                        ilGetInteger(IL_IMAGE_HEIGHT) == g.paddedHeight &&
                        ilGetInteger(IL_IMAGE_BPP) == 3;
  if (complete) {
    // Slot 0 lies at the top of the strip as a viewer sees it, which is the
    // end of the image library's bottom-up storage. The whole padded picture
    // goes in: its first stored rows are the padding below the picture. The
    // strip has the picture's width and format, so its slot is one run of
    // bytes.
    ilBindImage(g_images.recordImage);
    const std::size_t slotBytes = static_cast<std::size_t>(g.outputWidth) * 3 * g.paddedHeight;
    const auto slot = static_cast<std::size_t>(r.picturesPerRecord - recorder.picturesInRecord - 1);
    const auto stripBytes = static_cast<std::size_t>(ilGetInteger(IL_IMAGE_SIZE_OF_DATA));
    ILubyte* strip = ilGetData();
    if (strip && ilGetInteger(IL_IMAGE_WIDTH) == g.outputWidth &&
        slotBytes * (slot + 1) <= stripBytes) {
      std::memcpy(strip + slotBytes * slot, picture, slotBytes);
    }
  }
  ++recorder.picturesInRecord;
  ++recorder.slotsFilled;
}

void EncodeRecord(PictureRecorder& recorder) {
  const std::int32_t recordSize = recorder.job.records.recordSize;
  const int room = recordSize - static_cast<int>(kRecordLengthSize);
  if (recordSize > Limits().recordSize) {
    // No header can describe such a record, and no length field its JPEG.
    recorder.picturesInRecord = 0;
    recorder.writeFailed = true;
    recorder.job.run.RequestStop();
    return;
  }

  FrameCoder& coder = recorder.coder;
  ilBindImage(g_images.recordImage);
  ilSetWrite(OpenNothing, CloseNothing, PutNothing, SeekNowhere, TellZero, WriteToCoder);
  coder.lowSize = 0;
  coder.highSize = 0;
  coder.chosenQuality = 0;
  QualitySearch search(coder, recorder.job.records.accuracy, room);
  search.Bracket();
  if (coder.chosenQuality == 0) search.Interpolate();
  // The search ends on a trial at the chosen quality, whose bytes the
  // record takes.
  if (coder.jpegSize <= room) search.Climb();
  search.SeedNextRecord();
  // A few records of noise or static should not cost the whole file.
  if (coder.jpegSize > room && SmoothUntilFits(coder, room)) ++recorder.smoothedRecords;
  const bool fits = coder.jpegSize <= room;
  if (!fits || TooManySmoothed(recorder.smoothedRecords.load(), recorder.job.expectedRecords)) {
    PostFailure(recorder.job.hostWindow, FAIL_RATE_TOO_LOW, 0);
    recorder.job.run.RequestStop();
  }

  recorder.picturesInRecord = 0;
  ilResetWrite();
  // An oversize JPEG is cut at the room.
  const std::size_t jpegKept =
      std::min(coder.jpeg.size(), static_cast<std::size_t>(std::max(room, 0)));

  std::FILE* file = recorder.videoFile.load();
  if (!file) return;
  const bool written =
      fits ? WriteRecord(file, coder.jpeg.data(), jpegKept, static_cast<std::size_t>(recordSize),
                         ilGetData(), static_cast<std::size_t>(ilGetInteger(IL_IMAGE_SIZE_OF_DATA)))
           : WriteOversizeRecord(file, coder, jpegKept);
  // Flushed per record so that a full disk shows here, on the thread that
  // can still stop the job, and not when the file is copied.
  if (!written || std::fflush(file) != 0) {
    recorder.writeFailed = true;
    recorder.job.run.RequestStop();
    return;
  }
  if (fits) ++recorder.recordsWritten;
}

}  // namespace qrf
