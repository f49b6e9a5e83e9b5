// How close a QRF file's pictures come to its source, against libjpeg
// coding the same reference pictures into the same room. Picture n plays at
// the source's first picture time + n / F; its reference is the source
// picture shown then (see reference_pictures.h), the whole frame scaled to
// W x H. Prints, for the file's pictures ("ours"), for the anchor with
// libjpeg's standard Huffman tables and for the anchor with optimised ones:
// the mean and 5th percentile of luma PSNR (dB) and SSIM, the mean fill
// (JPEG bytes / (R - 3), percent) and, for the anchors, the mean quality.
// "taken" measures the file's pictures once more against the source
// pictures the schedule takes, up to a source picture later than those
// shown: the part of the loss that is not the timing.
//
// The file must be converted from the start of the source.
//
//   quality_probe FILE.QRF SOURCE
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "container/container_layout.h"
#include "jpeg_anchor.h"
#include "picture_metrics.h"
#include "reader/qrf_reader.h"
#include "reference_pictures.h"

namespace {

struct Figures {
  std::vector<double> psnr, ssim, fill, quality;

  void AddPicture(const std::vector<double>& luma, const std::vector<double>& reference,
                  const qrf::RgbImage& picture) {
    psnr.push_back(quality::LumaPsnr(luma, reference));
    ssim.push_back(quality::LumaSsim(luma, reference, picture.width, picture.height));
  }

  void Print(const char* name) const {
    const quality::Summary p = quality::Summarise(psnr);
    const quality::Summary s = quality::Summarise(ssim);
    std::printf("%s psnr %.2f %.2f ssim %.4f %.4f", name, p.mean, p.fifthPercentile, s.mean,
                s.fifthPercentile);
    if (!fill.empty()) std::printf(" fill %.1f", 100 * quality::Summarise(fill).mean);
    if (!quality.empty()) std::printf(" quality %.1f", quality::Summarise(quality).mean);
    std::printf("\n");
  }
};

// The length field of record `index`: the bytes of its JPEG.
std::optional<std::uint32_t> JpegLength(std::FILE* file, const qrf::QrfLayout& layout,
                                        std::int64_t index) {
  std::uint8_t field[qrf::kRecordLengthSize];
  const std::int64_t offset = layout.audioBytes + static_cast<std::int64_t>(qrf::kVideoHeaderSize) +
                              index * layout.recordSize;
  if (fseeko(file, offset, SEEK_SET) != 0 ||
      std::fread(field, 1, sizeof field, file) != sizeof field) {
    return std::nullopt;
  }
  return qrf::LoadLittleEndian(field, sizeof field);
}

int Fail(const std::string& message) {
  std::fprintf(stderr, "quality_probe: %s\n", message.c_str());
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: %s FILE.QRF SOURCE\n", argv[0]);
    return 2;
  }
  qrf::QrfReader reader(argv[1]);
  if (!reader.Sound()) return Fail(std::string(argv[1]) + ": " + reader.Fault());
  const qrf::QrfLayout& layout = reader.layout();
  std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(argv[1], "rb"), std::fclose);
  std::string error;
  std::unique_ptr<quality::ReferencePictures> shown =
      quality::ReferencePictures::Open(argv[2], quality::Pick::Shown, &error);
  std::unique_ptr<quality::ReferencePictures> taken =
      shown ? quality::ReferencePictures::Open(argv[2], quality::Pick::Taken, &error) : nullptr;
  if (!file || !taken) return Fail(file ? error : std::string("cannot read ") + argv[1]);
  const std::optional<double> firstTime = shown->FirstTime();
  if (!firstTime) return Fail(std::string("no picture in ") + argv[2]);

  const int n = layout.picturesPerRecord;
  const int bandHeight = layout.BandHeight();
  const std::size_t room = static_cast<std::size_t>(layout.recordSize) - qrf::kRecordLengthSize;
  Figures ours, oursTaken, anchor, optimised;
  for (std::int64_t record = 0; record < layout.pictureCount / n; ++record) {
    const std::optional<std::uint32_t> length = JpegLength(file.get(), layout, record);
    if (!length) return Fail("record " + std::to_string(record) + " cannot be read");
    ours.fill.push_back(static_cast<double>(*length) / static_cast<double>(room));
    std::vector<qrf::RgbImage> references;
    std::vector<std::vector<double>> referenceLumas;
    for (int k = 0; k < n; ++k) {
      const std::int64_t number = record * n + k;
      const double seconds =
          *firstTime + static_cast<double>(number) / static_cast<double>(layout.framesPerSecond);
      qrf::RgbImage& reference = references.emplace_back();
      qrf::RgbImage takenPicture;
      if (!shown->At(seconds, layout.width, layout.height, &reference, &error) ||
          !taken->At(seconds, layout.width, layout.height, &takenPicture, &error)) {
        return Fail(error);
      }
      referenceLumas.push_back(quality::Luma(reference));
      const qrf::RgbImage* picture = reader.Picture(number, &error);
      if (!picture) return Fail(error);
      const std::vector<double> luma = quality::Luma(*picture);
      ours.AddPicture(luma, referenceLumas.back(), *picture);
      oursTaken.AddPicture(luma, quality::Luma(takenPicture), *picture);
    }
    const qrf::RgbImage strip = quality::StackStrip(references, bandHeight);
    for (Figures* figures : {&anchor, &optimised}) {
      const std::optional<quality::AnchorJpeg> jpeg =
          quality::FitJpeg(strip, room, figures == &optimised);
      const std::optional<qrf::RgbImage> decoded =
          jpeg ? quality::DecodeJpeg(jpeg->bytes) : std::nullopt;
      if (!decoded) return Fail("libjpeg fails on record " + std::to_string(record));
      figures->fill.push_back(static_cast<double>(jpeg->bytes.size()) / static_cast<double>(room));
      figures->quality.push_back(jpeg->quality);
      const std::vector<qrf::RgbImage> pictures =
          quality::Unstack(*decoded, layout.height, bandHeight);
      for (int k = 0; k < n; ++k) {
        const auto at = static_cast<std::size_t>(k);
        figures->AddPicture(quality::Luma(pictures[at]), referenceLumas[at], pictures[at]);
      }
    }
  }
  if (ours.psnr.empty()) return Fail(std::string(argv[1]) + " holds no pictures");
  std::printf("pictures %zu records %zu size %dx%d room %zu\n", ours.psnr.size(), ours.fill.size(),
              layout.width, layout.height, room);
  ours.Print("ours");
  oursTaken.Print("taken");
  anchor.Print("anchor");
  optimised.Print("optimised");
  return 0;
}
