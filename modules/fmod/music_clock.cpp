#include "modules/fmod/music_clock.h"

#include <algorithm>
#include <limits>

MusicClockC::MusicClockC(int rate, ModeE mode, std::int64_t latency_frames)
    : rate_(rate), mode_(mode), latency_(std::max<std::int64_t>(latency_frames, 0)) {}

std::int64_t MusicClockC::frames_since(TimeT then, TimeT now) const {
  if (now <= then) return 0;
  const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(now - then).count();
  // Split so that hours of play do not overflow.
  return (ns / 1000000000) * rate_ + (ns % 1000000000) * rate_ / 1000000000;
}

void MusicClockC::restart(std::int64_t frames, TimeT now) {
  base_ = frames;
  started_ = now;
  next_frame_ = frames;
  current_ = SegmentS{};
  previous_ = SegmentS{};
  anchored_ = false;
  ended_ = false;
}

void MusicClockC::set_position(std::int64_t frames, TimeT now) {
  frames = std::max<std::int64_t>(frames, 0);
  restart(frames, now);
  floor_ = frames;
}

void MusicClockC::start(std::int64_t first_frame, TimeT now) {
  if (running_) return;
  // What the device had been handed but not yet played when it stopped is not heard
  // again: the position moves on to the frame that plays next.
  restart(mode_ == ModeE::SAMPLES ? std::max(base_, first_frame) : base_, now);
  if (mode_ == ModeE::SAMPLES) next_frame_ = first_frame;
  running_ = true;
}

void MusicClockC::stop(TimeT now) {
  if (!running_) return;
  base_ = position(now);
  running_ = false;
}

void MusicClockC::on_callback(std::int64_t device_begin, std::int64_t buffer_frames,
                              std::int64_t mixed_frames, TimeT now) {
  if (!running_ || mode_ != ModeE::SAMPLES) return;
  if (mixed_frames > 0) {
    if (current_.frames >= 0 && current_.device_start + current_.frames == device_begin) {
      current_.frames += mixed_frames;
    } else {
      previous_ = current_;
      current_ = SegmentS{device_begin, next_frame_, mixed_frames};
    }
    next_frame_ += mixed_frames;
  }
  if (!anchored_) first_device_ = device_begin;
  anchored_ = true;
  anchor_device_end_ = device_begin + buffer_frames;
  anchor_time_ = now;
}

std::int64_t MusicClockC::sample_position(TimeT now) const {
  if (!anchored_) return base_;
  // The device frame playing now: the end of the last buffer handed over, less the
  // device's buffer, moved on by the time since; never past what it was handed.
  const std::int64_t device = std::min(
      anchor_device_end_ - latency_ + frames_since(anchor_time_, now), anchor_device_end_);
  SegmentS last = current_;
  if (last.frames < 0) {
    if (!ended_) return base_;
    last = SegmentS{first_device_, base_, 0};
  }
  if (ended_) last.frames = std::numeric_limits<std::int64_t>::max() / 2;
  for (const SegmentS* segment : {static_cast<const SegmentS*>(&last), &previous_}) {
    if (segment->frames >= 0 && device >= segment->device_start) {
      return segment->stream_start + std::min(device - segment->device_start, segment->frames);
    }
  }
  return previous_.frames >= 0 ? previous_.stream_start : last.stream_start;
}

std::int64_t MusicClockC::position(TimeT now) {
  if (!running_) return base_;
  const std::int64_t position = mode_ == ModeE::STEADY ? base_ + frames_since(started_, now)
                                                       : std::max(base_, sample_position(now));
  floor_ = std::max(floor_, position);
  return floor_;
}

std::uint32_t MusicClockC::position_ms(TimeT now) {
  const std::int64_t ms = position(now) * 1000 / rate_;
  return static_cast<std::uint32_t>(std::min<std::int64_t>(ms, 0x7fffffff));
}
