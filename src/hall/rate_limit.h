// A token bucket per client address: a flood of submissions from one address is turned away
// before it reaches the verifiers, while others and every read go on.
#pragma once

#include <chrono>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

namespace vorbalix::hall {

// Whether `text` is an IPv4 or IPv6 address as written in a header or an option.
bool IsIpAddress(const std::string& text);

// The address a request's submissions are counted for: the peer's, unless the peer is one of the
// `trusted` proxies; then X-Forwarded-For is read from its right end, past the trusted proxies,
// and the first address there that is not one is the client's. A malformed hop ends the walk at
// the proxy that wrote it. Never trusted by default: with no proxy named, the peer's address.
std::string ClientAddress(const std::string& peer, const std::string& forwarded_for,
                          const std::vector<std::string>& trusted);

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
