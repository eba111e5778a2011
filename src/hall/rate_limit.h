// A token bucket per client address: a flood of submissions from one address is turned away
// before it reaches the verifiers, while others and every read go on.
#pragma once

#include <chrono>
#include <mutex>
#include <string>
#include <unordered_map>

namespace vorbalix::hall {

class RateLimit {
 public:
  using Clock = std::chrono::steady_clock;

  // `per_second` tokens come back each second, up to `burst`; one submission takes one.
  RateLimit(double per_second, double burst) : per_second_(per_second), burst_(burst) {}

  // True when `address` may submit now (and a token is taken).
  bool Allow(const std::string& address, Clock::time_point now = Clock::now());

  size_t Tracked() const;

 private:
  struct Bucket {
    double tokens;
    Clock::time_point last;
  };
  // Forgets the buckets that are full again, so that many addresses cannot fill the memory.
  void Prune(Clock::time_point now);

  double per_second_;
  double burst_;
  mutable std::mutex mutex_;
  std::unordered_map<std::string, Bucket> buckets_;
  Clock::time_point last_prune_{};
};

}  // namespace vorbalix::hall
