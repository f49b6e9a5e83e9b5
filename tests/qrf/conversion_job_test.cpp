// The conversion loop driven through the exports by a graph double that
// feeds the capture objects synthetic pictures and sound from streaming
// threads of its own, so every path of a job runs without a decoder.
#include <gtest/gtest.h>
#include <sndfile.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <thread>

#include "capture/sample_capture.h"
#include "decoding/decoding_graph.h"
#include "job/library_state.h"
#include "job/transcoder.h"
#include "platform/bitmap.h"
#include "platform/folders.h"
#include "platform/host_message_queue.h"
#include "platform/text.h"
#include "qrf/qrf.h"
#include "qrf/support/picture_fixtures.h"

namespace qrf {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

constexpr double kSourcePictureRate = 25.0;
constexpr std::int64_t kUnitsPerSecond = QRF_UNITS_PER_SECOND;

// `handOver`, when set, runs before the bytes are handed over.
class BufferSample final : public MediaSample {
 public:
  explicit BufferSample(std::vector<std::uint8_t> bytes, std::function<void()> handOver = {},
                        PictureFormat picture = {})
      : bytes_(std::move(bytes)), handOver_(std::move(handOver)), picture_(picture) {}
  std::span<std::uint8_t> Bytes() override {
    if (handOver_) handOver_();
    return bytes_;
  }
  std::uint8_t* Picture(const PictureRequest& request) override {
    if (handOver_) handOver_();
    made_ = testing::RenderDecodedPicture(bytes_, picture_.width, picture_.height, request);
    return made_.empty() ? nullptr : made_.data();
  }

 private:
  std::vector<std::uint8_t> bytes_;
  std::function<void()> handOver_;
  PictureFormat picture_;
  std::vector<std::uint8_t> made_;
};

// What the double reports and how it delivers; shared with the test.
struct FeedScript {
  PictureFormat video{64, 48};
  PcmFormat audio{2, 44100, 176400, 4, 16};
  std::int64_t duration = 4 * kUnitsPerSecond;
  bool durationFails = false;
  bool completes = true;  // reports completion once both streams are delivered
  std::map<std::string, ResultCode> failingCalls;
  // Delivery holds at this time until the graph is stopped.
  std::optional<double> holdAt;
  // Runs on the audio thread once its samples are delivered.
  std::function<void()> afterAudio;
  // The audio callback of the sample at this time is still busy when both
  // streams have passed the stop: its bytes come only once the graph stops.
  std::optional<double> slowAudioAt;

  std::mutex mutex;
  std::condition_variable changed;
  std::vector<std::pair<std::int64_t, std::int64_t>> positions;
  std::vector<int> soundTracks;  // as the job chose them
  bool holding = false;
  bool stopped = false;
  int stops = 0;
  // Capture objects attached to a running graph, or before their job set
  // their files.
  int earlyAttachments = 0;
};

class FeedingGraph final : public DecodingGraph {
 public:
  explicit FeedingGraph(std::shared_ptr<FeedScript> script) : script_(std::move(script)) {}
  ~FeedingGraph() override { Stop(); }

  void SetCallback(Grabber g, SampleGrabberCallback* cb) override {
    const bool prepared = g == Grabber::Video ? VideoCapture.videoFile.load() != nullptr
                                              : AudioCapture.audioFile.load() != nullptr;
    {
      std::lock_guard lock(script_->mutex);
      if (running_ || !prepared) ++script_->earlyAttachments;
    }
    (g == Grabber::Video ? video_ : audio_) = cb;
  }
  PictureFormat VideoFormat() override { return script_->video; }
  ResultCode ChooseSoundTrack(int number) override {
    {
      std::lock_guard lock(script_->mutex);
      script_->soundTracks.push_back(number);
    }
    return Call("ChooseSoundTrack");
  }
  ResultCode SoundFormat(PcmFormat* format) override {
    *format = script_->audio;
    return Call("SoundFormat");
  }
  ResultCode SetPositions(std::int64_t current, std::int64_t stop) override {
    if (ResultCode hr = Call("SetPositions")) return hr;
    std::lock_guard lock(script_->mutex);
    script_->positions.emplace_back(current, stop);
    current_ = current;
    stop_ = stop;
    return kOk;
  }
  void SetSlotSchedule(const SlotSchedule&) override {}
  void SetPictureDetail(const PictureRequest&, bool) override {}
  double PictureInterval() override { return 0.0; }
  std::optional<std::int64_t> Duration() override {
    if (script_->durationFails) return std::nullopt;
    return script_->duration;
  }
  ResultCode Run() override {
    if (ResultCode hr = Call("Run")) return hr;
    Stop();
    {
      std::lock_guard lock(script_->mutex);
      script_->stopped = false;
      running_ = true;
    }
    // The graph runs from the moment it is built; there is nothing to feed
    // before a job attaches the capture objects.
    if (!video_ || !audio_) return kOk;
    delivered_ = 0;
    feeders_.emplace_back([this] { FeedVideo(); });
    feeders_.emplace_back([this] { FeedAudio(); });
    return kOk;
  }
  void Stop() override {
    {
      std::lock_guard lock(script_->mutex);
      script_->stopped = true;
      ++script_->stops;
    }
    script_->changed.notify_all();
    for (std::thread& t : feeders_) t.join();
    feeders_.clear();
    std::lock_guard lock(script_->mutex);
    running_ = false;
  }
  bool WaitForCompletion(std::int32_t timeoutMs) override {
    std::unique_lock lock(script_->mutex);
    return script_->changed.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                                     [&] { return script_->completes && delivered_ == 2; });
  }
  bool WaitForPicture(std::int32_t) override { return true; }

 private:
  ResultCode Call(const std::string& name) {
    const auto failing = script_->failingCalls.find(name);
    return failing == script_->failingCalls.end() ? kOk : failing->second;
  }

  // False once the graph is stopped; holds at the script's hold time.
  bool MayDeliver(double time) {
    std::unique_lock lock(script_->mutex);
    if (script_->holdAt && time >= *script_->holdAt && !script_->stopped) {
      script_->holding = true;
      script_->changed.notify_all();
      script_->changed.wait(lock, [&] { return script_->stopped; });
    }
    return !script_->stopped;
  }

  void Delivered() {
    {
      std::lock_guard lock(script_->mutex);
      ++delivered_;
    }
    script_->changed.notify_all();
  }

  // Times run from the start position to two pictures past the stop.
  template <typename MakeSample>
  void Feed(SampleGrabberCallback* callback, MakeSample make) {
    const double start = static_cast<double>(current_) / kUnitsPerSecond;
    const double end = static_cast<double>(stop_) / kUnitsPerSecond + 2 / kSourcePictureRate;
    for (int i = 0;; ++i) {
      const double t = start + i / kSourcePictureRate;
      if (t > end || !MayDeliver(t)) break;
      BufferSample sample = make(i, t);
      callback->SampleCB(t, &sample);
    }
  }

  void FeedVideo() {
    const PictureFormat v = script_->video;
    const std::size_t stride = (static_cast<std::size_t>(v.width) * 3 + 3) & ~std::size_t{3};
    Feed(video_, [&](int i, double) {
      return BufferSample(
          std::vector<std::uint8_t>(stride * v.height, static_cast<std::uint8_t>(i * 7)), {}, v);
    });
    Delivered();
  }

  void FeedAudio() {
    // A graph without sound delivers none.
    if (SoundMissing(Call("SoundFormat"))) {
      Delivered();
      return;
    }
    const PcmFormat a = script_->audio;
    const auto bytes = static_cast<std::size_t>(a.sampleRate / kSourcePictureRate) * a.blockAlign;
    Feed(audio_, [&](int i, double t) {
      std::vector<std::uint8_t> pcm(bytes);
      for (std::size_t k = 0; k < pcm.size(); ++k) pcm[k] = static_cast<std::uint8_t>(k * i);
      if (!script_->slowAudioAt || t < *script_->slowAudioAt) return BufferSample(std::move(pcm));
      return BufferSample(std::move(pcm), [this] {
        std::unique_lock lock(script_->mutex);
        script_->changed.wait(lock, [&] { return script_->stopped; });
      });
    });
    if (script_->afterAudio) script_->afterAudio();
    Delivered();
  }

  std::shared_ptr<FeedScript> script_;
  SampleGrabberCallback* video_ = nullptr;
  SampleGrabberCallback* audio_ = nullptr;
  std::int64_t current_ = 0;
  std::int64_t stop_ = 0;
  int delivered_ = 0;
  bool running_ = false;  // guarded by the script's mutex
  std::vector<std::thread> feeders_;
};

struct JobEnd {
  std::vector<std::int64_t> failures;  // lParam of each WM_TRANSCODE_FAILED
  std::vector<int> progress;           // wParam of each WM_TRANSCODE_PROGRESS
};

class ConversionJobTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "conversion-loop-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    folder_ = pattern;
    destination_ = (folder_ / "out.QRF").string();
    params_.targetWidth = 64;
    params_.targetHeight = 48;
    params_.fitWhole = 1;
    params_.sampleRate = 22050;
    params_.channels = 2;
    params_.frameRate = 10;
    params_.graphicRate = 20;
    params_.compressionAccuracy = 50;
    params_.previewInterval = 10;
    params_.startTime = 0;
    params_.endTime = 2 * kUnitsPerSecond;
  }
  void TearDown() override {
    CloseTranscoder();
    fs::remove_all(folder_);
  }

  void Open(const std::string& destination) {
    std::int64_t duration = 0;
    TranscoderBackEnd feeding;
    feeding.openGraph = [script = script_](const std::string&, bool, ResultCode* status) {
      *status = kOk;
      return std::make_unique<FeedingGraph>(script);
    };
    OpenTranscoder(host_.window(), u"source.avi", platform::Utf8ToUtf16(destination).c_str(),
                   &duration, std::move(feeding));
  }

  void Start() {
    params_.hostWindow = host_.window();
    ASSERT_EQ(Transcode(&params_), 1);
  }

  // Reads the job's messages up to its last one.
  JobEnd WaitForEnd() {
    JobEnd end;
    for (;;) {
      const std::optional<platform::HostMessage> m = host_.Wait(60s);
      if (!m) {
        ADD_FAILURE() << "the job never posted 100";
        return end;
      }
      if (m->message == WM_TRANSCODE_FAILED) {
        EXPECT_EQ(m->wParam, std::uintptr_t{FAIL_RESULT});
        end.failures.push_back(static_cast<std::int32_t>(m->lParam));
      } else if (m->message == WM_TRANSCODE_PROGRESS) {
        if (m->lParam) platform::DeleteHostBitmap(static_cast<platform::HostBitmap>(m->lParam));
        end.progress.push_back(static_cast<int>(m->wParam));
        if (m->wParam == 100) return end;
      }
    }
  }

  JobEnd Convert() {
    Open(destination_);
    Start();
    return WaitForEnd();
  }

  // The temporary files live in this process's private folder only.
  static std::vector<std::string> TemporaryFiles() {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(platform::PrivateTempFolder())) {
      names.push_back(entry.path().filename().string());
    }
    return names;
  }

  void ExpectNothingLeft() {
    EXPECT_FALSE(fs::exists(fs::symlink_status(destination_)));
    EXPECT_EQ(TemporaryFiles(), std::vector<std::string>{});
  }

  std::shared_ptr<FeedScript> script_ = std::make_shared<FeedScript>();
  platform::HostMessageQueue host_;
  TranscodeParams params_{};
  fs::path folder_;
  std::string destination_;
};

struct QrfParts {
  std::vector<std::uint8_t> bytes;
  std::size_t audioBytes = 0;

  std::uint32_t At(std::size_t offset, int width) const {
    std::uint32_t v = 0;
    for (int i = width - 1; i >= 0; --i) v = v << 8 | bytes[offset + i];
    return v;
  }
  std::uint32_t Header(std::size_t offset, int width) const {
    return At(audioBytes + offset, width);
  }
};

QrfParts ReadQrf(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  QrfParts q;
  q.bytes.assign(std::istreambuf_iterator<char>(in), {});
  if (q.bytes.size() >= 8) q.audioBytes = q.At(4, 4) + 8;
  return q;
}

SF_INFO ReadAudioPart(const QrfParts& q, const fs::path& scratch) {
  {
    std::ofstream out(scratch, std::ios::binary);
    out.write(reinterpret_cast<const char*>(q.bytes.data()),
              static_cast<std::streamsize>(q.audioBytes));
  }
  SF_INFO info{};
  if (SNDFILE* file = sf_open(scratch.c_str(), SFM_READ, &info)) sf_close(file);
  return info;
}

TEST_F(ConversionJobTest, AssemblesAudioHeaderAndRecords) {
  const JobEnd end = Convert();
  EXPECT_TRUE(end.failures.empty());
  ASSERT_FALSE(end.progress.empty());
  EXPECT_EQ(end.progress.back(), 100);
  for (std::size_t i = 0; i + 1 < end.progress.size(); ++i) {
    EXPECT_GE(end.progress[i], 1);
    EXPECT_LE(end.progress[i], 99);
  }
  EXPECT_EQ(TemporaryFiles(), std::vector<std::string>{});

  const QrfParts q = ReadQrf(destination_);
  ASSERT_GT(q.bytes.size(), q.audioBytes + 51);
  const SF_INFO audio = ReadAudioPart(q, folder_ / "audio.wav");
  EXPECT_EQ(audio.format, SF_FORMAT_WAV | SF_FORMAT_IMA_ADPCM);
  EXPECT_EQ(audio.samplerate, 22050);
  EXPECT_EQ(audio.channels, 2);
  // Two seconds of sound and the audio sample that starts at the stop.
  EXPECT_NEAR(static_cast<double>(audio.frames) / 22050, 2.04, 0.1);

  EXPECT_EQ(std::memcmp(&q.bytes[q.audioBytes], "QRF002000", 9), 0);
  EXPECT_EQ(q.Header(9, 2), 64u);      // W
  EXPECT_EQ(q.Header(12, 2), 48u);     // H
  EXPECT_EQ(q.Header(21, 3), 20480u);  // R: one record per second at 20 KB/s
  EXPECT_EQ(q.Header(24, 1), 10u);     // F
  EXPECT_EQ(q.Header(36, 1), 10u);     // N
  EXPECT_EQ(q.Header(27, 3), 20u);     // C: pictures 0.0 .. 2.0 s, whole records
  const std::size_t records = (q.bytes.size() - q.audioBytes - 51) / 20480;
  EXPECT_EQ((q.bytes.size() - q.audioBytes - 51) % 20480, 0u);
  EXPECT_EQ(records, 2u);
  for (std::size_t k = 0; k < records; ++k) {
    const std::size_t at = q.audioBytes + 51 + k * 20480;
    EXPECT_LE(q.At(at, 3), 20480u - 3);
    EXPECT_EQ(q.At(at + 3, 2), 0xD8FFu) << "record " << k << " starts a JPEG";
  }
}

TEST_F(ConversionJobTest, HeaderRateIsWholeRecordsPerSecondTimesPicturesPerRecord) {
  struct Case {
    int frameRate;
    int height;
    std::uint32_t picturesPerRecord;
    std::uint32_t headerRate;
  };
  // 93 records a second: 1 / (1 / 93.0) lies just below 93.
  for (const Case c : {Case{10, 48, 10, 10}, Case{15, 64, 7, 14}, Case{93, 330, 1, 93}}) {
    script_->video = {16, c.height};
    params_.targetHeight = c.height;
    params_.frameRate = c.frameRate;
    params_.graphicRate = 200;
    params_.endTime = kUnitsPerSecond;
    const JobEnd end = Convert();
    EXPECT_TRUE(end.failures.empty());
    const QrfParts q = ReadQrf(destination_);
    ASSERT_GT(q.bytes.size(), q.audioBytes + 51);
    EXPECT_EQ(q.Header(36, 1), c.picturesPerRecord) << c.frameRate;
    EXPECT_EQ(q.Header(24, 1), c.headerRate) << c.frameRate;
  }
}

TEST_F(ConversionJobTest, GraphRangeFollowsStartEndAndDuration) {
  struct Case {
    std::int64_t start, end, duration;
    bool durationFails;
    std::pair<std::int64_t, std::int64_t> range;
  };
  const std::int64_t s = kUnitsPerSecond;
  const Case cases[] = {
      {1 * s, 3 * s, 4 * s, false, {1 * s, 3 * s}},
      {1 * s, 9 * s, 4 * s, false, {1 * s, 9 * s}},  // the end is not cut to the duration
      {2 * s, 2 * s, 4 * s, false, {2 * s, 2 * s}},
      {3 * s, 1 * s, 4 * s, false, {3 * s, 3 * s}},
      {5 * s, 1 * s, 4 * s, false, {4 * s, 4 * s}},
      {4 * s, 4 * s, 4 * s, false, {4 * s, 4 * s}},
      {1 * s, 3 * s, 4 * s, true, {0, 0}},
  };
  // A range of no length holds no picture: the job says so rather than
  // write a file without any.
  const std::vector<std::int64_t> noPictures{QRF_E_NO_PICTURES};
  for (const Case& c : cases) {
    script_->duration = c.duration;
    script_->durationFails = c.durationFails;
    script_->positions.clear();
    params_.startTime = c.start;
    params_.endTime = c.end;
    const JobEnd end = Convert();
    EXPECT_EQ(end.failures,
              c.range.first == c.range.second ? noPictures : std::vector<std::int64_t>{});
    std::lock_guard lock(script_->mutex);
    ASSERT_FALSE(script_->positions.empty());
    EXPECT_EQ(script_->positions.back(), c.range) << c.start << " " << c.end << " " << c.duration;
  }
}

TEST_F(ConversionJobTest, WaitEndsOnSampleTimesWithoutCompletion) {
  script_->completes = false;
  const JobEnd end = Convert();
  EXPECT_TRUE(end.failures.empty());
  EXPECT_EQ(ReadQrf(destination_).Header(27, 3), 20u);
}

// The capture objects see samples of the job's own run only: attached to a
// stopped graph once their files are set, and the files finished only after
// the graph has stopped, even when a callback is still busy long after both
// streams have passed the stop.
TEST_F(ConversionJobTest, CallbacksRunOnlyDuringTheJobsOwnRun) {
  const JobEnd plain = Convert();
  EXPECT_TRUE(plain.failures.empty());
  const std::vector<std::uint8_t> expected = ReadQrf(destination_).bytes;
  ASSERT_FALSE(expected.empty());

  script_->completes = false;
  script_->slowAudioAt = 2.0;  // the stop: this sample is appended whole
  const JobEnd slow = Convert();
  EXPECT_TRUE(slow.failures.empty());
  EXPECT_EQ(ReadQrf(destination_).bytes, expected);
  EXPECT_EQ(TemporaryFiles(), std::vector<std::string>{});
  std::lock_guard lock(script_->mutex);
  EXPECT_EQ(script_->earlyAttachments, 0);
}

TEST_F(ConversionJobTest, FailingGraphCallPostsItsCodeThenLeavesNothing) {
  const char* calls[] = {"SetPositions", "SoundFormat", "Run"};
  ResultCode code = static_cast<ResultCode>(0x80070100);
  for (const char* call : calls) {
    script_->failingCalls = {{call, ++code}};
    const JobEnd end = Convert();
    EXPECT_EQ(end.failures, std::vector<std::int64_t>{code}) << call;
    EXPECT_EQ(end.progress, std::vector<int>{100}) << call;
    ExpectNothingLeft();
  }
}

TEST_F(ConversionJobTest, SourceWithoutSoundFailsUnlessSilenceIsAsked) {
  // No sound stream, and sound that no decoder takes: each fails with its
  // own code.
  for (const ResultCode missing : {kNoSound, kNoAudio}) {
    script_->failingCalls = {{"SoundFormat", missing}};
    const JobEnd refused = Convert();
    EXPECT_EQ(refused.failures, std::vector<std::int64_t>{missing});
    ExpectNothingLeft();
  }

  struct Case {
    ResultCode missing;
    std::int32_t sampleRate;
    std::int32_t channels;
    std::int64_t endTime;
    double seconds;  // the file's: the longer of the range's silence and the pictures
  };
  const Case cases[] = {{kNoSound, 8000, 1, 2 * kUnitsPerSecond, 2.0},
                        {kNoSound, 44100, 2, 2 * kUnitsPerSecond, 2.0},
                        // The fake's pictures run on past its duration to the
                        // range's end, and the silence under them with them.
                        {kNoAudio, 11025, 2, 10 * kUnitsPerSecond, 10.0}};
  params_.silentSound = 1;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.sampleRate);
    script_->failingCalls = {{"SoundFormat", c.missing}};
    params_.sampleRate = c.sampleRate;
    params_.channels = c.channels;
    params_.endTime = c.endTime;
    const JobEnd end = Convert();
    EXPECT_TRUE(end.failures.empty());
    const QrfParts q = ReadQrf(destination_);
    const fs::path wav = folder_ / "audio.wav";
    const SF_INFO audio = ReadAudioPart(q, wav);
    EXPECT_EQ(audio.samplerate, c.sampleRate);
    EXPECT_EQ(audio.channels, c.channels);
    // Within one ADPCM block of the range.
    EXPECT_NEAR(static_cast<double>(audio.frames) / c.sampleRate, c.seconds, 0.05);
    SF_INFO info{};
    SNDFILE* file = sf_open(wav.c_str(), SFM_READ, &info);
    ASSERT_NE(file, nullptr);
    std::vector<short> samples(static_cast<std::size_t>(info.frames * info.channels));
    EXPECT_EQ(sf_readf_short(file, samples.data(), info.frames), info.frames);
    sf_close(file);
    EXPECT_TRUE(std::all_of(samples.begin(), samples.end(), [](short s) { return s == 0; }));
  }
}

// A track the user chose that the file lacks, or cannot decode, is never
// made up for with another track or with silence.
TEST_F(ConversionJobTest, ChosenSoundTrackThatCannotBeHadFailsTheJob) {
  params_.silentSound = 1;
  params_.audioTrack = 3;
  for (const ResultCode missing : {kNoSound, kNoAudio}) {
    script_->soundTracks.clear();
    script_->failingCalls = {{"ChooseSoundTrack", missing}};
    const JobEnd end = Convert();
    EXPECT_EQ(end.failures, std::vector<std::int64_t>{missing});
    EXPECT_EQ(end.progress, std::vector<int>{100});
    EXPECT_EQ(script_->soundTracks, std::vector<int>{3});
    ExpectNothingLeft();
  }
}

TEST_F(ConversionJobTest, EmptyDestinationFailsAtOnce) {
  Open("");
  Start();
  const JobEnd end = WaitForEnd();
  EXPECT_EQ(end.failures, std::vector<std::int64_t>{kFail});
  EXPECT_EQ(end.progress, std::vector<int>{100});
  EXPECT_EQ(TemporaryFiles(), std::vector<std::string>{});
}

TEST_F(ConversionJobTest, StopDuringCaptureLeavesNothing) {
  script_->holdAt = 1.0;
  Open(destination_);
  Start();
  {
    std::unique_lock lock(script_->mutex);
    ASSERT_TRUE(script_->changed.wait_for(lock, 30s, [&] { return script_->holding; }));
  }
  EXPECT_FALSE(TemporaryFiles().empty());
  StopTranscode();
  const JobEnd end = WaitForEnd();
  EXPECT_TRUE(end.failures.empty());
  EXPECT_EQ(end.progress.back(), 100);
  ExpectNothingLeft();
}

// What a capture object does when a write fails, made real: the file size
// limit stops ".audio" from growing past 64 KB.
TEST_F(ConversionJobTest, CaptureWriteFailureFailsTheJob) {
  std::signal(SIGXFSZ, SIG_IGN);
  rlimit saved{};
  getrlimit(RLIMIT_FSIZE, &saved);
  rlimit limited = saved;
  limited.rlim_cur = 64 * 1024;
  setrlimit(RLIMIT_FSIZE, &limited);
  const JobEnd end = Convert();
  setrlimit(RLIMIT_FSIZE, &saved);
  EXPECT_EQ(end.failures, std::vector<std::int64_t>{kFail});
  EXPECT_EQ(end.progress.back(), 100);
  ExpectNothingLeft();
}

TEST_F(ConversionJobTest, SoundBeyondThe32BitSizeFieldsFailsRatherThanWraps) {
  script_->afterAudio = [] { AudioCapture.capturedBytes += std::int64_t{1} << 32; };
  const JobEnd end = Convert();
  EXPECT_EQ(end.failures, std::vector<std::int64_t>{kFail});
  ExpectNothingLeft();
}

// The destination as a pipe: the test decides when its writes go through.
class PipeDestination {
 public:
  explicit PipeDestination(const std::string& path) : path_(path) {
    EXPECT_EQ(mkfifo(path.c_str(), 0600), 0);
  }
  // Blocks until the job opens the destination.
  void Open() { in_ = std::fopen(path_.c_str(), "rb"); }
  std::size_t Read(std::size_t bytes) {
    std::vector<char> buffer(bytes);
    return std::fread(buffer.data(), 1, bytes, in_);
  }
  std::size_t Drain() {
    std::size_t total = 0;
    while (std::size_t got = Read(65536)) total += got;
    return total;
  }
  void Close() {
    if (in_) std::fclose(in_);
    in_ = nullptr;
  }
  ~PipeDestination() { Close(); }

 private:
  std::string path_;
  std::FILE* in_ = nullptr;
};

// A job in its final copy into a pipe.
class FinalCopyTest : public ConversionJobTest {
 protected:
  // Returns once the job has begun copying its records into the pipe.
  void StartCopy() {
    params_.graphicRate = 200;  // records far larger than a pipe holds
    Open(destination_);
    pipe_.emplace(destination_);
    Start();
    pipe_->Open();
    EXPECT_EQ(pipe_->Read(16), 16u);
  }

  std::optional<PipeDestination> pipe_;
};

TEST_F(FinalCopyTest, WriteFailureAfterDestinationOpenedRemovesEverything) {
  std::signal(SIGPIPE, SIG_IGN);
  StartCopy();
  pipe_->Close();
  const JobEnd end = WaitForEnd();
  EXPECT_EQ(end.failures, std::vector<std::int64_t>{kFail});
  EXPECT_EQ(end.progress.back(), 100);
  ExpectNothingLeft();
}

// A file whose header promises more records than it holds is no QRF file:
// a stop while the records are copied removes the destination too.
TEST_F(FinalCopyTest, StopRemovesTheDestination) {
  StartCopy();
  RequestStop();
  const std::size_t copied = 16 + pipe_->Drain();
  const JobEnd end = WaitForEnd();
  EXPECT_TRUE(end.failures.empty());
  EXPECT_EQ(end.progress.back(), 100);
  EXPECT_LT(copied, 2u * 200 * 1024) << "the copy went on after the stop";
  ExpectNothingLeft();
}

}  // namespace
}  // namespace qrf
