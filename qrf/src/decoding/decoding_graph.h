// The decoding back end as the rest of the library sees it: one source,
// a video grabber and (in conversion mode) an audio grabber whose callbacks
// receive decoded samples on streaming threads.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "core/media_types.h"
#include "core/picture_schedule.h"
#include "core/result.h"

namespace qrf {

enum class Grabber { Video, Audio };

inline constexpr std::int32_t kEventComplete = 1;

// Positions and the duration are 100-ns units from the start of the file.
class DecodingGraph {
 public:
  virtual ~DecodingGraph() = default;  // stops the graph; no callback runs after it

  virtual HRESULT SetCallback(Grabber grabber, SampleGrabberCallback* callback) = 0;
  virtual HRESULT SetOneShot(Grabber grabber, bool oneShot) = 0;
  virtual HRESULT SetBufferSamples(Grabber grabber, bool buffer) = 0;
  virtual HRESULT GetConnectedVideoType(VideoMediaType* type) = 0;
  // kNoSound or kNoAudio, as opening said, for a source without sound it
  // can decode; kNoAudio for a preview graph, which has no sound grabber.
  virtual HRESULT GetConnectedAudioType(AudioMediaType* type) = 0;

  virtual HRESULT SetPositions(std::int64_t current, std::int64_t stop) = 0;
  // The video callback takes only the pictures that fill a slot of
  // `schedule`, started at the range's first picture. Pictures it will never
  // take need not be decoded. Holds until the next SetPositions; without it,
  // every picture of the range is delivered.
  virtual void SetPictureSchedule(const PictureSchedule& schedule) = 0;
  // The pictures the video callback makes, all as `request` asks (its
  // field aside), so the decoder may leave out detail that scaling to that
  // size would drop anyway; with `exact` every picture is decoded in full,
  // as without this call. Holds until the next SetPositions.
  virtual void SetPictureDetail(const PictureRequest& request, bool exact) = 0;
  // How long one picture of the source lasts, as its stream declares it, in
  // seconds; a still picture lasts the whole source.
  virtual double PictureInterval() = 0;
  virtual HRESULT GetDuration(std::int64_t* duration) = 0;
  virtual HRESULT SetNoSyncSource() = 0;

  virtual HRESULT Run() = 0;
  // Both end the run and return once no callback is in progress; none starts
  // before the next Run.
  virtual HRESULT StopWhenReady() = 0;
  virtual HRESULT Stop() = 0;
  // kAbort while running past the time-out; otherwise kOk with the event
  // code (kEventComplete once every stream reached the stop position).
  virtual HRESULT WaitForCompletion(std::int32_t timeoutMs, std::int32_t* eventCode) = 0;

  // Preview: blocks until the picture at the positions last set has been
  // handed to the video callback (and the callback returned), or the time-out
  // passed. kOk when it arrived, kAbort on time-out.
  virtual HRESULT WaitForPicture(std::int32_t timeoutMs) = 0;
};

// Opens the source and readies its decoders (nothing runs yet). Conversion
// mode adds the audio grabber. On failure returns null and sets *status to
// kFileNotFound, kAccessDenied, kIsFolder, kNotMedia, kDamaged, kCannotRender, kNoVideo or
// a mapped decoder error. A source of sound alone shows a still picture. A source without sound it
// can decode gives a graph of its pictures alone and kNoSound or kNoAudio.
std::unique_ptr<DecodingGraph> RenderSourceFile(const std::string& utf8Path, bool conversionMode,
                                                HRESULT* status);

}  // namespace qrf
