#include "decoding/conversion/ffmpeg_field_deinterlacer.h"

#include <cstdio>

namespace qrf::ffmpeg {

const AVFrame* FieldDeinterlacer::Deinterlace(const AVFrame& frame, bool topField) {
  const GraphKey key{frame.width, frame.height, frame.format};
  if (!(key == key_)) {
    key_ = key;
    if (!Build()) Drop();
  }
  if (!graph_) return nullptr;
  if (!Filter(frame, topField)) {
    Drop();
    return nullptr;
  }
  return field_.get();
}

bool FieldDeinterlacer::Build() {
  Drop();
  const FilterLibrary* f = LoadFilterLibrary();
  if (!f) return false;
  graph_ = {f->graphAlloc(), FilterGraphFreer{f}};
  if (!graph_) return false;
  // One picture at a time on the delivery thread, beside the decoders'
  // own threads: slices on more threads would only contend with them.
  graph_->nb_threads = 1;
  // A pixel format the deinterlacer lacks fails here rather than being
  // converted on the way, which would change the picture's colours.
  f->graphSetAutoConvert(graph_.get(), AVFILTER_AUTO_CONVERT_NONE);
  char source[128];
  std::snprintf(source, sizeof source, "video_size=%dx%d:pix_fmt=%d:time_base=1/1:pixel_aspect=1/1",
                key_.width, key_.height, key_.format);
  // Only the field wanted is made: in frame mode the filter keeps the field
  // each frame's flags put first, which gives the same frame field mode
  // makes for it, at half the work of making both; so one graph serves
  // both fields. deint=interlaced lets the spacer through untouched.
  const char* options = "mode=frame:parity=auto:deint=interlaced";
  const AVFilter* buffer = f->getByName("buffer");
  const AVFilter* deinterlacer = f->getByName("estdif");
  const AVFilter* buffersink = f->getByName("buffersink");
  if (!buffer || !deinterlacer || !buffersink) return false;
  AVFilterContext* middle = nullptr;
  if (f->graphCreateFilter(&source_, buffer, "picture", source, nullptr, graph_.get()) < 0 ||
      f->graphCreateFilter(&middle, deinterlacer, "deinterlacer", options, nullptr, graph_.get()) <
          0 ||
      f->graphCreateFilter(&sink_, buffersink, "field", nullptr, nullptr, graph_.get()) < 0 ||
      f->link(source_, 0, middle, 0) < 0 || f->link(middle, 0, sink_, 0) < 0 ||
      f->graphConfig(graph_.get(), nullptr) < 0) {
    return false;
  }
  spacer_.reset(av_frame_alloc());
  if (!field_) field_.reset(av_frame_alloc());
  if (!spacer_ || !field_) return false;
  spacer_->width = key_.width;
  spacer_->height = key_.height;
  spacer_->format = key_.format;
  return av_frame_get_buffer(spacer_.get(), 0) >= 0;
}

bool FieldDeinterlacer::Filter(const AVFrame& frame, bool topField) {
  const FilterLibrary* f = graph_.get_deleter().library;
  FramePtr picture(av_frame_clone(&frame));
  FramePtr spacer(av_frame_clone(spacer_.get()));
  if (!picture || !spacer) return false;
  // The filter's flags, not the decoder's: it deinterlaces only frames
  // flagged interlaced (a stream's field order may be all there is) and
  // keeps the field flagged first. It doubles timestamps, which must
  // therefore be real numbers.
  picture->interlaced_frame = 1;
  picture->top_field_first = topField ? 1 : 0;
  picture->pts = nextPts_++;
  spacer->pts = nextPts_++;
  // The filter holds each frame back until the next one arrives. The
  // progressive spacer pushed behind each picture brings that picture's
  // field out at once; the next picture then pushes the spacer through,
  // unfiltered, and it is thrown away.
  if (f->bufferSourceAddFrame(source_, picture.get()) < 0) return false;
  av_frame_unref(field_.get());
  int pulled = 0;
  while ((pulled = f->bufferSinkGetFrame(sink_, field_.get())) >= 0) av_frame_unref(field_.get());
  if (pulled != AVERROR(EAGAIN)) return false;
  if (f->bufferSourceAddFrame(source_, spacer.get()) < 0) return false;
  return f->bufferSinkGetFrame(sink_, field_.get()) >= 0;
}

void FieldDeinterlacer::Drop() {
  graph_.reset();
  source_ = nullptr;
  sink_ = nullptr;
  spacer_.reset();
}

}  // namespace qrf::ffmpeg
