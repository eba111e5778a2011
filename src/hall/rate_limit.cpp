// The token buckets of the client addresses.
#include "hall/rate_limit.h"

#include <algorithm>

namespace vorbalix::hall {
namespace {

// Beyond this many addresses the full buckets are forgotten at once rather than once a minute.
constexpr size_t kPruneAbove = 100000;

}  // namespace

bool RateLimit::Allow(const std::string& address, Clock::time_point now) {
  const std::lock_guard lock(mutex_);
  if (buckets_.size() > kPruneAbove || now - last_prune_ > std::chrono::minutes(1)) Prune(now);
  auto [found, fresh] = buckets_.try_emplace(address, Bucket{burst_, now});
  Bucket& bucket = found->second;
  const double seconds = std::chrono::duration<double>(now - bucket.last).count();
  bucket.tokens = std::min(burst_, bucket.tokens + std::max(0.0, seconds) * per_second_);
  bucket.last = now;
  if (bucket.tokens < 1.0) return false;
  bucket.tokens -= 1.0;
  return true;
}

void RateLimit::Prune(Clock::time_point now) {
  last_prune_ = now;
  std::erase_if(buckets_, [&](const auto& item) {
    const double seconds = std::chrono::duration<double>(now - item.second.last).count();
    return item.second.tokens + seconds * per_second_ >= burst_;
  });
}

size_t RateLimit::Tracked() const {
  const std::lock_guard lock(mutex_);
  return buckets_.size();
}

}  // namespace vorbalix::hall
