// The decoding back end as the rest of the library sees it: one source,
// a video grabber and (in conversion mode) an audio grabber whose callbacks
// receive decoded samples on streaming threads.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "core/media_types.h"
#include "core/result.h"
#include "core/slot_schedule.h"

namespace qrf {

enum class Grabber { Video, Audio };

// Positions and the duration are 100-ns units from the start of the file.
class DecodingGraph {
 public:
  virtual ~DecodingGraph() = default;  // stops the graph; no callback runs after it

  // Null detaches the grabber's callback.
  virtual void SetCallback(Grabber grabber, SampleGrabberCallback* callback) = 0;
  virtual PictureFormat VideoFormat() = 0;
  // The sound the audio grabber gets from now on: 0 the stream opening
  // chose, N the file's Nth sound stream in stream order. kNoSound when the
  // file has fewer, kNoAudio when no decoder accepts it or the graph is a
  // preview's; the sound stays as it was then.
  virtual ResultCode ChooseSoundTrack(int number) = 0;
  // kNoSound or kNoAudio, as opening said, for a source without sound it
  // can decode; kNoAudio for a preview graph, which has no sound grabber.
  virtual ResultCode SoundFormat(PcmFormat* format) = 0;

  virtual ResultCode SetPositions(std::int64_t current, std::int64_t stop) = 0;
  // The video callback takes only the pictures that fill a slot of
  // `schedule`, started at the range's first picture. Pictures it will never
  // take need not be decoded. Holds until the next SetPositions; without it,
  // every picture of the range is delivered.
  virtual void SetSlotSchedule(const SlotSchedule& schedule) = 0;
  // The pictures the video callback makes, all as `request` asks (its
  // field aside), so the decoder may leave out detail that scaling to that
  // size would drop anyway; with `exact` every picture is decoded in full,
  // as without this call. Holds until the next SetPositions.
  virtual void SetPictureDetail(const PictureRequest& request, bool exact) = 0;
  // How long one picture of the source lasts, as its stream declares it, in
  // seconds; a still picture lasts the whole source.
  virtual double PictureInterval() = 0;
  // Nothing when the source does not say how long it is.
  virtual std::optional<std::int64_t> Duration() = 0;
  // The black borders of the pictures from start to stop, in the pixels of
  // VideoFormat(), judged from a few key pictures spread over that range;
  // none when they show none. Stops a run and goes on with it after.
  virtual PictureBorders FindBorders(std::int64_t /*start*/, std::int64_t /*stop*/) { return {}; }

  virtual ResultCode Run() = 0;
  // Ends the run and returns once no callback is in progress; none starts
  // before the next Run.
  virtual void Stop() = 0;
  // True once every stream reached the stop position; false when the run
  // ended otherwise or the time-out passed first.
  virtual bool WaitForCompletion(std::int32_t timeoutMs) = 0;

  // Preview: blocks until the picture at the positions last set has been
  // handed to the video callback (and the callback returned), or the time-out
  // passed. True when it arrived.
  virtual bool WaitForPicture(std::int32_t timeoutMs) = 0;
};

// Opens the source and readies its decoders (nothing runs yet). Conversion
// mode adds the audio grabber. On failure returns null and sets *status to
// kFileNotFound, kAccessDenied, kIsFolder, kNotMedia, kDamaged, kCannotRender, kNoVideo or
// a mapped decoder error. A source of sound alone shows a still picture. A source without sound it
// can decode gives a graph of its pictures alone and kNoSound or kNoAudio.
std::unique_ptr<DecodingGraph> RenderSourceFile(const std::string& utf8Path, bool conversionMode,
                                                ResultCode* status);

}  // namespace qrf
