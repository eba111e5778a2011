// `vorbalix-hall send`: a kept replay to a hall, and the entry's rank and address printed.
#pragma once

#include <optional>
#include <string>

namespace vorbalix::hall {

// 0 entered, 1 refused by the hall, 2 not sent (no such file, no hall there, a bad address).
int SendReplay(const std::string& replay_file, const std::string& url,
               const std::optional<std::string>& name);

}  // namespace vorbalix::hall
