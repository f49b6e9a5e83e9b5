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
constexpr ILconst_string kDummyName = "test.jpg";
// Blur steps for a strip too detailed for the lowest quality, each doubling
// the passes so far: at most 32 passes, about 3 pixels of radius.
constexpr int kSmoothingSteps = 6;

std::atomic<int> g_trialEncodes{0};

// Shared with the write functions, which the image library calls without
// context: the size and the bytes of the JPEG the trial encode in progress
// (or the last one) has produced. The search always ends on a trial at the
// chosen quality, so the record takes that trial's bytes rather than
// encoding the strip once more to make the same bytes again.
std::int32_t jpegBytes = 0;
std::vector<std::uint8_t> g_jpeg;
// The bytes of the highest quality known to fit, while the climb tries one
// above it.
std::vector<std::uint8_t> g_fittingJpeg;

ILHANDLE Handle() { return reinterpret_cast<ILHANDLE>(1); }

ILHANDLE OpenCounting(ILconst_string) {
  jpegBytes = 0;
  g_jpeg.clear();
  return Handle();
}
void CloseNothing(ILHANDLE) {}
ILint PutNothing(ILubyte, ILHANDLE) { return 1; }
ILint SeekNowhere(ILHANDLE, ILint offset, ILint) { return offset; }
ILint TellZero(ILHANDLE) { return 0; }

ILint WriteCounting(const void* buffer, ILuint size, ILuint count, ILHANDLE) {
  jpegBytes += static_cast<std::int32_t>(count);
  const auto* bytes = static_cast<const std::uint8_t*>(buffer);
  g_jpeg.insert(g_jpeg.end(), bytes, bytes + std::size_t{size} * count);
  return static_cast<ILint>(count);
}

// Encodes the bound strip at quality without writing anything; its size.
int TrialEncode(int quality) {
  ilSetInteger(IL_JPG_QUALITY, quality);
  ilSave(IL_JPG, kDummyName);
  g_trialEncodes.fetch_add(1, std::memory_order_relaxed);
  return jpegBytes;
}

// The highest JPEG quality whose size fits the room: the bracket search
// lands between accuracy x room and room, then the climb goes up from there
// until the next quality overflows. Each record starts at the quality the
// last one kept, and the trials are placed by how much the JPEG grows from
// one quality to the next, learnt over the job: alike records cost two
// trial encodes.
class QualitySearch {
 public:
  QualitySearch(PictureRecorder& recorder, int room) : recorder_(recorder), room_(room) {}

  // Sets chosenQuality, or leaves it 0 when a bracket with lowSize below the
  // band and highSize above the room has been found.
  void Bracket() {
    for (;;) {
      if (recorder_.highSize == 0) recorder_.highSize = TrialEncode(recorder_.highQuality);
      if (InBand(recorder_.highSize)) {
        recorder_.chosenQuality = recorder_.highQuality;
        return;
      }
      if (recorder_.highSize < room_) {
        if (recorder_.highQuality == kHighestQuality) {
          recorder_.chosenQuality = kHighestQuality;
          return;
        }
        recorder_.lowQuality = recorder_.highQuality;
        recorder_.lowSize = recorder_.highSize;
        // Rounded up, so that it reaches the top.
        recorder_.highQuality = (recorder_.highQuality + kHighestQuality + 1) / 2;
        recorder_.highSize = 0;
        continue;
      }
      // Below a size over the room, where the room lies by the sizes'
      // growth; not yet measured in this record.
      if (recorder_.lowSize == 0) {
        if (recorder_.highQuality == kLowestQuality) {
          recorder_.chosenQuality = kLowestQuality;  // cannot fit
          return;
        }
        recorder_.lowQuality = QualityBelowRoom(recorder_.highQuality, recorder_.highSize);
        recorder_.lowSize = TrialEncode(recorder_.lowQuality);
        LearnStepGrowth(recorder_.lowQuality, recorder_.lowSize, recorder_.highQuality,
                        recorder_.highSize);
      }
      if (InBand(recorder_.lowSize)) {
        recorder_.chosenQuality = recorder_.lowQuality;
        return;
      }
      if (recorder_.lowSize > room_) {
        if (recorder_.lowQuality == kLowestQuality) {
          recorder_.chosenQuality = kLowestQuality;  // cannot fit
          return;
        }
        recorder_.highQuality = recorder_.lowQuality;
        recorder_.highSize = recorder_.lowSize;
        recorder_.lowSize = 0;
        continue;
      }
      return;
    }
  }

  // Narrows the bracket found by Bracket, from below, to chosenQuality.
  void Interpolate() {
    int q = Damped(room_ - recorder_.lowSize, recorder_.highSize - recorder_.lowSize,
                   recorder_.highQuality - recorder_.lowQuality) +
            recorder_.lowQuality;
    for (;;) {
      const int size = TrialEncode(q);
      if (size >= room_) {
        recorder_.highQuality = q;
        q = Damped(room_ - recorder_.lowSize, size - recorder_.lowSize, q - recorder_.lowQuality) +
            recorder_.lowQuality;
        if (q == recorder_.highQuality) --q;
        recorder_.highSize = size;
        if (q == recorder_.lowQuality) {
          // Measured before the trials above it: once more, so that the
          // last trial is the chosen quality's.
          TrialEncode(q);
          break;
        }
      } else if (size > recorder_.job.records.accuracy * room_) {
        break;
      } else {
        recorder_.lowQuality = q;
        q = Damped(room_ - size, recorder_.highSize - size, recorder_.highQuality - q) + q;
        recorder_.lowSize = size;
        if (q == recorder_.lowQuality) break;
      }
    }
    recorder_.chosenQuality = q;
  }

  // From chosenQuality, whose JPEG (the last trial) fits, up to the highest
  // quality that fits: the one above it is measured to overflow, or it is
  // the top. The last trial's bytes are then those of chosenQuality.
  void Climb() {
    int fits = recorder_.chosenQuality;
    int fitSize = jpegBytes;
    // A size measured above the room in this record bounds the climb.
    int overflows = kHighestQuality + 1;
    int overflowSize = 0;
    if (recorder_.highSize > room_ && recorder_.highQuality > fits) {
      overflows = recorder_.highQuality;
      overflowSize = recorder_.highSize;
    }
    bool fittingInJpeg = true;
    while (fits < kHighestQuality && overflows > fits + 1) {
      const int q = NextClimb(fits, fitSize, overflows);
      if (fittingInJpeg) std::swap(g_jpeg, g_fittingJpeg);
      const int size = TrialEncode(q);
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
      std::swap(g_jpeg, g_fittingJpeg);
      jpegBytes = fitSize;
    }
    if (overflows == fits + 1) LearnStepGrowth(fits, fitSize, overflows, overflowSize);
    recorder_.chosenQuality = fits;
  }

  // The next record's search starts by measuring the quality this one
  // chose.
  void SeedNextRecord() { recorder_.highQuality = recorder_.chosenQuality; }

 private:
  bool InBand(int size) const {
    return recorder_.job.records.accuracy * room_ <= size && size <= room_;
  }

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
                             std::log(recorder_.qualityStepGrowth));
    if (!(steps >= 1.0)) steps = 1.0;
    steps = std::min(steps, static_cast<double>(kHighestQuality));
    return std::max(overflows - static_cast<int>(steps), kLowestQuality);
  }

  // Where the room lies above a fitting quality, by how much a JPEG grows
  // from one quality to the next: the nearest quality, at least one up and
  // below any quality known to overflow.
  int NextClimb(int fits, int fitSize, int overflows) const {
    double steps = std::log(static_cast<double>(room_) / std::max(fitSize, 1)) /
                   std::log(recorder_.qualityStepGrowth);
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
    recorder_.qualityStepGrowth = std::sqrt(recorder_.qualityStepGrowth * measured);
  }

  PictureRecorder& recorder_;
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
bool SmoothUntilFits(int room) {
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
    if (TrialEncode(kLowestQuality) <= room) return true;
  }
  return false;
}

// A strip that does not fit even at the lowest quality, while the job stops:
// the length field keeps the JPEG's true size, the JPEG is cut at the room
// and no filler follows.
bool WriteOversizeRecord(std::FILE* file, std::int32_t jpegSize, std::size_t cut) {
  std::uint8_t length[kRecordLengthSize];
  StoreLittleEndian(length, static_cast<std::uint32_t>(jpegSize), kRecordLengthSize);
  return std::fwrite(length, 1, sizeof length, file) == sizeof length &&
         std::fwrite(g_jpeg.data(), 1, cut, file) == cut;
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

void PictureRecorder::StartJob(const JobContext& context, double pictureInterval) {
  job = context;
  progressEnabled = true;
  picturesInRecord = 0;
  schedule = SlotSchedule(std::max(1, job.records.playRate), pictureInterval);
  slotsFilled = 0;
  lastPictureTime = 0.0;
  pictureSpacing = 0.0;
  heldBeforeStart = HeldPicture::None;
  recordsWritten = 0;
  smoothedRecords = 0;
  lastSampleTime = 0.0;
  lastPercent = 0;
  highQuality = kFirstHighQuality;
  lowQuality = kLowestQuality;
  highSize = 0;
  lowSize = 0;
  qualityStepGrowth = kFirstQualityStepGrowth;
  writeFailed = false;
  g_trialEncodes = 0;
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

  ilBindImage(g_images.recordImage);
  ilSetWrite(OpenCounting, CloseNothing, PutNothing, SeekNowhere, TellZero, WriteCounting);
  recorder.lowSize = 0;
  recorder.highSize = 0;
  recorder.chosenQuality = 0;
  QualitySearch search(recorder, room);
  search.Bracket();
  if (recorder.chosenQuality == 0) search.Interpolate();
  // The search ends on a trial at the chosen quality, whose bytes the
  // record takes.
  if (jpegBytes <= room) search.Climb();
  search.SeedNextRecord();
  // A few records of noise or static should not cost the whole file.
  if (jpegBytes > room && SmoothUntilFits(room)) ++recorder.smoothedRecords;
  const std::int32_t jpegSize = jpegBytes;
  const bool fits = jpegSize <= room;
  if (!fits || TooManySmoothed(recorder.smoothedRecords.load(), recorder.job.expectedRecords)) {
    PostFailure(recorder.job.hostWindow, FAIL_RATE_TOO_LOW, 0);
    recorder.job.run.RequestStop();
  }

  recorder.picturesInRecord = 0;
  ilResetWrite();
  // An oversize JPEG is cut at the room.
  const std::size_t jpegKept = std::min(g_jpeg.size(), static_cast<std::size_t>(std::max(room, 0)));

  std::FILE* file = recorder.videoFile.load();
  if (!file) return;
  const bool written =
      fits ? WriteRecord(file, g_jpeg.data(), jpegKept, static_cast<std::size_t>(recordSize),
                         ilGetData(), static_cast<std::size_t>(ilGetInteger(IL_IMAGE_SIZE_OF_DATA)))
           : WriteOversizeRecord(file, jpegSize, jpegKept);
  // Flushed per record so that a full disk shows here, on the thread that
  // can still stop the job, and not when the file is copied.
  if (!written || std::fflush(file) != 0) {
    recorder.writeFailed = true;
    recorder.job.run.RequestStop();
    return;
  }
  if (fits) ++recorder.recordsWritten;
}

int TrialEncodesThisJob() { return g_trialEncodes.load(std::memory_order_relaxed); }

}  // namespace qrf
