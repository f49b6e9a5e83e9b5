/*
 * Passes packets between two threads under one mutex, counting them and their bytes against two
 * limits. Push and Pop wait on separate conditions that the other one signals, while End and Close
 * wake both. Those two set flags that only Reset clears, so it must come before reuse.
 */
#include "decoding/source/ffmpeg_packet_queue.h"

namespace qrf::ffmpeg {

PacketQueue::PacketQueue(Limits limits) : limits_(limits) {}

// One packet is always let in, so a packet larger than the byte bound
// cannot block the stream for good.
bool PacketQueue::Full() const {
  return !packets_.empty() && (packets_.size() >= limits_.packets || bytes_ >= limits_.bytes);
}

bool PacketQueue::Low() const {
  return packets_.size() <= limits_.packets / 2 && bytes_ <= limits_.bytes / 2;
}

bool PacketQueue::Push(PacketPtr packet) {
  std::unique_lock lock(mutex_);
  roomMade_.wait(lock, [this] { return closed_ || !Full(); });
  if (closed_) return false;
  bytes_ += static_cast<std::size_t>(packet->size);
  packets_.push_back(std::move(packet));
  // Pop waits only while the queue is empty, so one decoding thread needs no wake for later
  // packets.
  if (packets_.size() == 1) packetCame_.notify_one();
  return true;
}

PacketPtr PacketQueue::Pop() {
  std::unique_lock lock(mutex_);
  packetCame_.wait(lock, [this] { return closed_ || ended_ || !packets_.empty(); });
  if (closed_ || packets_.empty()) return nullptr;
  PacketPtr packet = std::move(packets_.front());
  packets_.pop_front();
  bytes_ -= static_cast<std::size_t>(packet->size);
  // With a limit of 1 packet, half is 0, which an emptied queue still meets, so the wake comes.
  if (Low()) roomMade_.notify_one();
  return packet;
}

void PacketQueue::End() {
  std::lock_guard lock(mutex_);
  ended_ = true;
  packetCame_.notify_all();
  roomMade_.notify_all();
}

void PacketQueue::Close() {
  std::lock_guard lock(mutex_);
  closed_ = true;
  packets_.clear();
  bytes_ = 0;
  packetCame_.notify_all();
  roomMade_.notify_all();
}

bool PacketQueue::Closed() const {
  std::lock_guard lock(mutex_);
  return closed_;
}

void PacketQueue::Reset() {
  std::lock_guard lock(mutex_);
  packets_.clear();
  bytes_ = 0;
  ended_ = false;
  closed_ = false;
}

}  // namespace qrf::ffmpeg
