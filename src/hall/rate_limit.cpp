// The token buckets of the client addresses.
#include "hall/rate_limit.h"

#include <arpa/inet.h>

#include <algorithm>
#include <string_view>

namespace vorbalix::hall {

bool IsIpAddress(const std::string& text) {
  // Sized for the larger IPv6 form, so one buffer serves both families; only the parse result is
  // used.
  unsigned char bytes[sizeof(in6_addr)];
  return inet_pton(AF_INET, text.c_str(), bytes) == 1 ||
         inet_pton(AF_INET6, text.c_str(), bytes) == 1;
}

std::string ClientAddress(const std::string& peer, const std::string& forwarded_for,
                          const std::vector<std::string>& trusted) {
  const auto is_trusted = [&](const std::string& address) {
    return std::find(trusted.begin(), trusted.end(), address) != trusted.end();
  };
  std::string client = peer;
  std::string_view rest = forwarded_for;
  // With proxies P1 and P2 trusted, peer P1 and header "X, C, P2", the walk takes P2, then C, and
  // stops; X, which the sender could have made up, is not read.
  while (is_trusted(client) && !rest.empty()) {
    const size_t comma = rest.rfind(',');
    std::string_view hop = comma == std::string_view::npos ? rest : rest.substr(comma + 1);
    rest = comma == std::string_view::npos ? std::string_view() : rest.substr(0, comma);
    while (!hop.empty() && (hop.front() == ' ' || hop.front() == '\t')) hop.remove_prefix(1);
    while (!hop.empty() && (hop.back() == ' ' || hop.back() == '\t')) hop.remove_suffix(1);
    // An empty hop fails too, so client keeps the last valid address.
    if (!IsIpAddress(std::string(hop))) break;
    client = std::string(hop);
  }
  return client;
}
namespace {

// Beyond this many addresses the full buckets are forgotten at once rather than once a minute.
constexpr size_t kPruneAbove = 100000;

}  // namespace

bool RateLimit::Allow(const std::string& address, Clock::time_point now) {
  const std::lock_guard lock(mutex_);
  // Pruning comes before the lookup, since erasing could leave the bucket reference below
  // dangling.
  if (buckets_.size() > kPruneAbove || now - last_prune_ > std::chrono::minutes(1)) Prune(now);
  auto [found, fresh] = buckets_.try_emplace(address, Bucket{burst_, now});
  Bucket& bucket = found->second;
  const double seconds = std::chrono::duration<double>(now - bucket.last).count();
  // At 0.5 tokens a second and burst 5, a bucket with 1 token has 3 after 4 seconds. A now earlier
  // than last adds nothing.
  bucket.tokens = std::min(burst_, bucket.tokens + std::max(0.0, seconds) * per_second_);
  bucket.last = now;
  if (bucket.tokens < 1.0) return false;
  bucket.tokens -= 1.0;
  return true;
}

// The caller must hold mutex_, which Allow has already locked.
void RateLimit::Prune(Clock::time_point now) {
  last_prune_ = now;
  std::erase_if(buckets_, [&](const auto& item) {
    const double seconds = std::chrono::duration<double>(now - item.second.last).count();
    // A full bucket equals the one Allow would create afresh, so forgetting it gives no extra
    // tokens.
    return item.second.tokens + seconds * per_second_ >= burst_;
  });
}

size_t RateLimit::Tracked() const {
  const std::lock_guard lock(mutex_);
  return buckets_.size();
}

}  // namespace vorbalix::hall
