// The bounded hand-over of demuxed packets from the reading thread to one
// stream's decoding thread, so memory stays flat however long the source is.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <mutex>

#include "decoding/ffmpeg_handles.h"

namespace qrf::ffmpeg {

class PacketQueue {
 public:
  struct Limits {
    std::size_t packets;
    std::size_t bytes;
  };
  explicit PacketQueue(Limits limits);

  // Blocks while the queue is full; once it was full, until it has run
  // down to half. False when the queue is closed; the packet is dropped then.
  bool Push(PacketPtr packet);
  // Blocks while the queue is empty. Null once it has ended and run dry, or
  // once it is closed.
  PacketPtr Pop();
  // No more packets will come; the reader drains what is queued.
  void End();
  // Nobody reads any more (the stream is done, or the graph stops): drops
  // every packet and wakes both sides.
  void Close();
  bool Closed() const;
  // Empty and open again, before a new run.
  void Reset();

 private:
  bool Full() const;
  bool Low() const;

  const Limits limits_;
  mutable std::mutex mutex_;
  // The reader is woken only once the queue has run down to half, and the
  // decoder only when a packet comes to an empty queue: the threads then
  // trade turns in batches rather than at every packet.
  std::condition_variable roomMade_;
  std::condition_variable packetCame_;
  std::deque<PacketPtr> packets_;
  std::size_t bytes_ = 0;
  bool ended_ = false;
  bool closed_ = false;
};

}  // namespace qrf::ffmpeg
