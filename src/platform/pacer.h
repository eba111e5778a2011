// Virtual time against a real clock: one anchor, so that chained waits keep their period.
#pragma once

#include <algorithm>
#include <cstdint>
#include <limits>

namespace platform {

// Maps virtual microseconds to real nanoseconds by one anchor: virtual `anchor_us` is real
// `anchor_ns`, and both advance at the same rate. Each wait ends at the real time of its virtual
// end, so the time the game spends between waits (drawing, presenting) is absorbed by the next
// wait instead of adding up. When the program has fallen more than `max_lag_ns` behind (a stall,
// a suspended machine), the anchor moves to the present rather than racing to catch up. Every
// backend with a real clock paces the machine with it; the clock is the backend's own.
class Pacer {
 public:
  static constexpr int64_t kDefaultMaxLagNs = 100'000'000;

  explicit Pacer(int64_t max_lag_ns = kDefaultMaxLagNs) : max_lag_ns_(max_lag_ns) {}

  void Start(uint64_t virtual_us, int64_t real_ns) {
    anchor_us_ = virtual_us;
    anchor_ns_ = real_ns;
    started_ = true;
  }

  // Anchors the clock at the first wait of a run; every later call leaves the anchor alone (a
  // backend calls it before each wait).
  void StartOnce(uint64_t virtual_us, int64_t real_ns) {
    if (!started_) Start(virtual_us, real_ns);
  }
  // The next StartOnce anchors the clock again (after a stretch run at full speed).
  void StartAgain() { started_ = false; }

  // Real time that is not the game's (a hidden page): virtual time stands still through it.
  void Shift(int64_t real_ns) { anchor_ns_ += real_ns; }

  // The real deadline of a wait that starts at virtual `now_us` (real `real_now_ns`) and ends at
  // virtual `until_us`.
  int64_t Deadline(uint64_t now_us, uint64_t until_us, int64_t real_now_ns) {
    if (real_now_ns - RealAt(now_us) > max_lag_ns_) Start(now_us, real_now_ns);
    return RealAt(until_us);
  }

  int64_t RealAt(uint64_t virtual_us) const {
    return anchor_ns_ +
           (static_cast<int64_t>(virtual_us) - static_cast<int64_t>(anchor_us_)) * 1000 / speed_;
  }

  // Virtual time runs `speed` times as fast as real time from real `real_now_ns` on (a watched
  // replay); 1 is the game's own pace.
  void SetSpeed(int speed, int64_t real_now_ns) {
    Start(VirtualAt(real_now_ns, 0, std::numeric_limits<uint64_t>::max()), real_now_ns);
    speed_ = std::max(speed, 1);
  }

  // The virtual time of something seen at real `real_ns`, kept within [lo_us, hi_us].
  uint64_t VirtualAt(int64_t real_ns, uint64_t lo_us, uint64_t hi_us) const {
    const int64_t us = static_cast<int64_t>(anchor_us_) + (real_ns - anchor_ns_) / 1000 * speed_;
    if (us <= static_cast<int64_t>(lo_us)) return lo_us;
    return std::min(static_cast<uint64_t>(us), hi_us);
  }

 private:
  int64_t max_lag_ns_;
  int speed_ = 1;
  uint64_t anchor_us_ = 0;
  int64_t anchor_ns_ = 0;
  bool started_ = false;
};

}  // namespace platform
