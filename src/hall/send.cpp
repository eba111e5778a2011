// The send command: the hall's own API through the HTTP library's client.
#include "hall/send.h"

#include <httplib.h>

#include <cstdint>
#include <cstdio>
#include <nlohmann/json.hpp>

#include "hall/json_number.h"
#include "hall/pages.h"
#include "hall/submission.h"
#include "platform/files.h"

namespace vorbalix::hall {
namespace {

using nlohmann::json;

constexpr int kEntered = 0;
constexpr int kRefused = 1;
constexpr int kNotSent = 2;

struct Address {
  std::string origin;  // scheme://host[:port]
  std::string prefix;  // a path the hall is served under, without the last '/'
};

std::optional<Address> SplitUrl(const std::string& url) {
  const size_t scheme = url.find("://");
  if (scheme == std::string::npos ||
      (url.compare(0, scheme, "http") != 0 && url.compare(0, scheme, "https") != 0)) {
    return std::nullopt;
  }
  const size_t path = url.find('/', scheme + 3);
  Address address{url.substr(0, path), path == std::string::npos ? "" : url.substr(path)};
  while (!address.prefix.empty() && address.prefix.back() == '/') address.prefix.pop_back();
  if (address.origin.size() <= scheme + 3) return std::nullopt;
  return address;
}

// A whole number of the answer within [low, high]; nullopt when the field is missing or is none.
std::optional<int64_t> WholeField(const json& answer, const char* key, int64_t low) {
  const auto field = answer.find(key);
  if (field == answer.end()) return std::nullopt;
  return WholeNumber(*field, low, INT64_MAX);
}

// A text of the answer as it may go to a terminal: without control characters (C0, DEL, and the
// C1 range in UTF-8), which a hostile server could use to rewrite the screen.
std::string TerminalText(const json& answer, const char* key, const std::string& otherwise) {
  const auto field = answer.find(key);
  const std::string text =
      field != answer.end() && field->is_string() ? field->get<std::string>() : otherwise;
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    const auto byte = static_cast<unsigned char>(text[i]);
    if (byte == 0xC2 && i + 1 < text.size() && static_cast<unsigned char>(text[i + 1]) < 0xA0) {
      ++i;  // U+0080 to U+009F
    } else if (byte >= 0x20 && byte != 0x7F) {
      out += text[i];
    }
  }
  return out;
}

// The entry the hall made, printed; false when the answer does not say it as the hall does.
bool PrintEntered(const json& answer, const std::string& base) {
  const std::optional<int64_t> rank = WholeField(answer, "rank", 1);
  const std::optional<int64_t> score = WholeField(answer, "score", 0);
  const std::optional<int64_t> level = WholeField(answer, "level", 0);
  if (!rank || !score || !level) return false;
  const std::string where = base + TerminalText(answer, "address", "/hall");
  std::printf("rank %lld in table %s: %lld points, level %lld%s\n%s\n",
              static_cast<long long>(*rank), TerminalText(answer, "table", "").c_str(),
              static_cast<long long>(*score), static_cast<long long>(*level),
              answer.value("duplicate", false) ? " (sent before)" : "", where.c_str());
  return true;
}

int Fail(const std::string& message, int status) {
  std::fprintf(stderr, "vorbalix-hall send: %s\n", message.c_str());
  return status;
}

}  // namespace

int SendReplay(const std::string& replay_file, const std::string& url,
               const std::optional<std::string>& name) {
  std::string replay;
  const platform::ReadResult read =
      platform::ReadFileCapped(replay_file.c_str(), kReplayLimit, &replay);
  if (read == platform::ReadResult::kTooLarge) return Fail("a replay is at most 1 MiB", kNotSent);
  if (read != platform::ReadResult::kRead) {
    return Fail("cannot read " + replay_file + ": " + platform::FileFault(errno), kNotSent);
  }
  const std::optional<Address> address = SplitUrl(url);
  if (!address) return Fail("'" + url + "' is not an http:// or https:// address", kNotSent);
  httplib::Client client(address->origin);
  client.set_connection_timeout(10);
  client.set_read_timeout(120);
  std::string path = address->prefix + "/api/replays";
  if (name) path += "?name=" + EncodeQueryValue(*name);
  const httplib::Result result = client.Post(path, replay, "text/plain; charset=utf-8");
  if (!result) {
    return Fail("no answer from " + address->origin + ": " + httplib::to_string(result.error()),
                kNotSent);
  }
  const json answer = json::parse(result->body, nullptr, false);
  if (answer.is_discarded() || !answer.is_object()) {
    return Fail("the answer (" + std::to_string(result->status) + ") is not the hall's", kNotSent);
  }
  try {
    if (result->status != 200 && result->status != 201) {
      const std::string reason = TerminalText(answer, "error", "no reason given");
      return Fail("refused (" + std::to_string(result->status) + "): " + reason, kRefused);
    }
    if (!PrintEntered(answer, address->origin + address->prefix)) {
      return Fail("the answer is not the hall's", kNotSent);
    }
  } catch (const json::exception&) {
    return Fail("the answer is not the hall's", kNotSent);
  }
  return kEntered;
}

}  // namespace vorbalix::hall
