// The hall's routes: submissions through the rate limit and the verifiers into the storage; reads
// of the tables, entries and replays; the pages; the game page's files.
#include "hall/server.h"

#include <httplib.h>
#include <sys/socket.h>

#include <charconv>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <nlohmann/json.hpp>

#include "hall/cursor.h"
#include "hall/pages.h"
#include "hall/submission.h"
#include "platform/hashing.h"

namespace vorbalix::hall {
namespace {

using nlohmann::json;
using Clock = std::chrono::steady_clock;

// The largest page of the scores API.
constexpr int64_t kScoresLimit = 1000;
// The deepest an offset reaches: the database steps over every entry before it. Deeper pages are
// read after a cursor, whose cost does not grow with the depth.
constexpr int64_t kOffsetLimit = 10'000;
constexpr size_t kCursorLength = 200;

constexpr int kListenBacklog = 1024;
constexpr size_t kUnreadBodyLimit = 8 << 20;

// When the current request of this thread began, for its log line.
thread_local Clock::time_point request_began;

std::string NowUtc() {
  const std::time_t now = std::time(nullptr);
  std::tm utc{};
  gmtime_r(&now, &utc);
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &utc);
  return text;
}

json EntryJson(const Entry& entry, int64_t rank) {
  return json{{"id", entry.id},
              {"rank", rank},
              {"score", entry.score},
              {"level", entry.level},
              {"mazes", entry.mazes},
              {"completed", entry.completed},
              {"code", entry.code.empty() ? json(nullptr) : json(entry.code)},
              {"name", entry.name},
              {"table", entry.board},
              {"date", entry.game_date},
              {"submitted", entry.submitted},
              {"replay_sha256", entry.replay_sha},
              {"program", entry.program},
              {"address", "/hall/entries/" + std::to_string(entry.id)},
              {"watch", WatchAddress(entry.id)}};
}

void SendJson(httplib::Response& res, int status, const json& body) {
  res.status = status;
  res.set_content(body.dump(-1, ' ', false, json::error_handler_t::replace) + "\n",
                  "application/json; charset=utf-8");
}

void SendError(httplib::Response& res, int status, const std::string& reason) {
  SendJson(res, status, json{{"error", reason}});
}

void SendHtml(httplib::Response& res, int status, const std::string& page) {
  res.status = status;
  res.set_content(page, "text/html; charset=utf-8");
}

// A whole number from a query value, within [low, high]; nullopt otherwise.
std::optional<int64_t> Whole(const std::string& text, int64_t low, int64_t high) {
  int64_t value = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (text.empty() || ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
  if (value < low || value > high) return std::nullopt;
  return value;
}

std::optional<int64_t> Id(const httplib::Request& req) {
  return Whole(req.matches[1].str(), 1, INT64_MAX);
}

// What goes into a log line of something a client sent: printable ASCII, the rest as \xNN.
std::string Printable(std::string_view text) {
  std::string out;
  for (const char c : text.substr(0, 200)) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte >= 0x20 && byte < 0x7F && c != '"' && c != '\\') {
      out += c;
    } else {
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\x%02x", byte);
      out += hex;
    }
  }
  return out;
}

void LogRequest(const httplib::Request& req, const httplib::Response& res) {
  const double ms = std::chrono::duration<double, std::milli>(Clock::now() - request_began).count();
  std::fprintf(stderr, "%s \"%s %s\" %d %zu %.1fms\n", Printable(req.remote_addr).c_str(),
               Printable(req.method).c_str(), Printable(req.path).c_str(), res.status,
               res.body.size(), ms);
}

const char* StatusReason(int status) {
  switch (status) {
    case 400:
      return "bad request";
    case 404:
      return "not found";
    case 413:
      return "a replay is at most 1 MiB";
    case 414:
      return "the address is too long";
    case 429:
      return "too many submissions from this address";
    default:
      return "refused";
  }
}

}  // namespace

Server::Server(ServerSettings settings, Storage& storage, VerifierPool& pool, const Boards& boards)
    : settings_(std::move(settings)),
      storage_(storage),
      pool_(pool),
      boards_(boards),
      rate_(settings_.submissions_per_second, settings_.submission_burst),
      http_(std::make_unique<httplib::Server>()) {
  Routes();
}

Server::~Server() = default;

void Server::Routes() {
  const int threads = settings_.threads;
  http_->new_task_queue = [threads] { return new httplib::ThreadPool(threads); };
  http_->set_payload_max_length(kReplayLimit);
  http_->set_keep_alive_max_count(1000);
  // Small answers go out at once, not after the peer's delayed acknowledgement (40 ms).
  http_->set_tcp_nodelay(true);
  http_->set_read_timeout(10);
  http_->set_write_timeout(10);
  // A body announced far larger than a replay (over 8 MiB) is refused before a byte of it is
  // read, and the connection is closed: the library would read it all to throw it away. One a
  // little too large is read and thrown away by the library, so that its sender, still
  // writing, gets the 413 rather than a reset connection.
  http_->set_pre_routing_handler([](const httplib::Request& req, httplib::Response& res) {
    request_began = Clock::now();
    const std::string length = req.get_header_value("Content-Length");
    if (length.size() > 7 ||
        (!length.empty() && std::strtoull(length.c_str(), nullptr, 10) > kUnreadBodyLimit)) {
      res.set_header("Connection", "close");
      SendError(res, 413, StatusReason(413));
      return httplib::Server::HandlerResponse::Handled;
    }
    return httplib::Server::HandlerResponse::Unhandled;
  });
  http_->set_logger(LogRequest);
  // Whatever the library refuses by itself (a body too large, a path too long) is answered
  // in JSON too; a handler's own answer stays as it is.
  const httplib::Server::HandlerWithResponse json_errors = [](const httplib::Request&,
                                                              httplib::Response& res) {
    if (!res.body.empty()) return httplib::Server::HandlerResponse::Unhandled;
    SendError(res, res.status, StatusReason(res.status));
    return httplib::Server::HandlerResponse::Handled;
  };
  http_->set_error_handler(json_errors);
  // A fault inside a handler is the hall's; it answers 503 and keeps serving.
  http_->set_exception_handler(
      [](const httplib::Request&, httplib::Response& res, const std::exception_ptr& failure) {
        std::string what = "unknown";
        try {
          std::rethrow_exception(failure);
        } catch (const std::exception& error) {
          what = error.what();
        } catch (...) {
        }
        std::fprintf(stderr, "vorbalix-hall: %s\n", Printable(what).c_str());
        SendError(res, 503, "the hall could not do that now");
      });
  Api();
  Pages();
  if (!settings_.site.empty()) {
    // The mark by which the page knows that a hall serves it (and offers to send its games).
    http_->set_mount_point("/", settings_.site.string(), {{"X-Vorbalix-Hall", "1"}});
  } else {
    http_->Get("/",
               [](const httplib::Request&, httplib::Response& res) { res.set_redirect("/hall"); });
  }
}

void Server::Api() {
  http_->Post("/api/replays", [this](const httplib::Request& req, httplib::Response& res) {
    std::string forwarded;
    for (size_t k = 0; k < req.get_header_value_count("X-Forwarded-For"); ++k) {
      if (k > 0) forwarded += ',';
      forwarded += req.get_header_value("X-Forwarded-For", k);
    }
    if (!rate_.Allow(ClientAddress(req.remote_addr, forwarded, settings_.trusted_proxies))) {
      res.set_header("Retry-After", "10");
      return SendError(res, 429, "too many submissions from this address; try again later");
    }
    if (const std::optional<Refusal> refusal = CheckReplayBody(req.body)) {
      return SendError(res, refusal->status, refusal->reason);
    }
    std::optional<std::string> name;
    if (req.has_param("name")) name = req.get_param_value("name");
    const Verification verification = pool_.Verify(req.body);
    if (verification.outcome == Verification::Outcome::kBusy) {
      res.set_header("Retry-After", "5");
      return SendError(res, 503, "every verifier is busy; try again in a few seconds");
    }
    if (verification.outcome == Verification::Outcome::kFailed) {
      std::fprintf(stderr, "vorbalix-hall: verifier: %s\n", verification.problem.c_str());
      return SendError(res, 422, "the replay could not be verified: " + verification.problem);
    }
    const std::optional<Verdict> verdict = ReadVerdict(verification.line);
    if (!verdict) {
      std::fprintf(stderr, "vorbalix-hall: verifier answered: %s\n",
                   Printable(verification.line).c_str());
      return SendError(res, 422, "the verifier's answer was not understood");
    }
    std::variant<Entry, Refusal> judged = Judge(*verdict, boards_, name);
    if (const Refusal* refusal = std::get_if<Refusal>(&judged)) {
      return SendError(res, refusal->status, refusal->reason);
    }
    Entry& entry = std::get<Entry>(judged);
    entry.replay_sha = platform::Sha256Hex(req.body);
    entry.submitted = NowUtc();
    try {
      const Stored stored = storage_.Add(entry, req.body);
      json answer = EntryJson(stored.entry, stored.rank);
      answer["duplicate"] = !stored.added;
      SendJson(res, stored.added ? 201 : 200, answer);
    } catch (const StorageError& error) {
      std::fprintf(stderr, "vorbalix-hall: %s\n", error.what());
      SendError(res, 503, "the hall cannot keep entries now; try again later");
    }
  });

  http_->Get("/api/scores", [this](const httplib::Request& req, httplib::Response& res) {
    const std::string table =
        req.has_param("table") ? req.get_param_value("table") : std::string(kShippedBoard);
    if (boards_.Named(table) == nullptr) return SendError(res, 404, "no such table");
    const std::optional<int64_t> limit =
        req.has_param("limit") ? Whole(req.get_param_value("limit"), 1, kScoresLimit) : 100;
    if (!limit) return SendError(res, 400, "limit is 1 to 1000");
    const std::variant<Page, Refusal> read = ReadPage(req, table, static_cast<int>(*limit));
    if (const Refusal* refusal = std::get_if<Refusal>(&read)) {
      return SendError(res, refusal->status, refusal->reason);
    }
    const Page& page = std::get<Page>(read);
    json list = json::array();
    for (size_t i = 0; i < page.entries.size(); ++i) {
      list.push_back(EntryJson(page.entries[i], page.first_rank + static_cast<int64_t>(i)));
    }
    SendJson(res, 200,
             json{{"table", table},
                  {"entries", list},
                  {"next", page.next ? json(EncodeCursor(*page.next, storage_.CursorSecret()))
                                     : json(nullptr)}});
  });

  http_->Get(R"(/api/entries/(\d{1,19}))",
             [this](const httplib::Request& req, httplib::Response& res) {
               const std::optional<int64_t> id = Id(req);
               const std::optional<Entry> entry = id ? storage_.Find(*id) : std::nullopt;
               if (!entry) return SendError(res, 404, "no such entry");
               SendJson(res, 200, EntryJson(*entry, storage_.RankOf(*entry)));
             });

  http_->Get(
      R"(/api/replays/(\d{1,19}))", [this](const httplib::Request& req, httplib::Response& res) {
        const std::optional<int64_t> id = Id(req);
        const std::optional<std::string> replay = id ? storage_.Replay(*id) : std::nullopt;
        if (!replay) return SendError(res, 404, "no such replay");
        res.set_header("Content-Disposition",
                       "attachment; filename=\"vorbalix-" + std::to_string(*id) + ".replay\"");
        res.set_content(*replay, "text/plain; charset=utf-8");
      });

  http_->Get("/healthz", [this](const httplib::Request&, httplib::Response& res) {
    const bool healthy = storage_.Healthy();
    SendJson(res, healthy ? 200 : 503,
             json{{"ok", healthy},
                  {"schema", kSchemaVersion},
                  {"verifier_restarts", pool_.Restarts()},
                  {"waiting", pool_.Waiting()}});
  });
}

void Server::Pages() {
  http_->Get("/hall", [this](const httplib::Request& req, httplib::Response& res) {
    const std::string table =
        req.has_param("table") ? req.get_param_value("table") : std::string(kShippedBoard);
    const Board* board = boards_.Named(table);
    if (board == nullptr) return SendHtml(res, 404, MissingPage("Такой таблицы нет."));
    const std::variant<Page, Refusal> read = ReadPage(req, table, kHallPageEntries);
    if (const Refusal* refusal = std::get_if<Refusal>(&read)) {
      return SendHtml(res, refusal->status,
                      MissingPage(refusal->status == 410 ? "Эта страница таблицы устарела."
                                                         : "Такой страницы таблицы нет."));
    }
    const Page& page = std::get<Page>(read);
    std::optional<std::string> next;
    if (page.next) next = EncodeCursor(*page.next, storage_.CursorSecret());
    SendHtml(res, 200, HallPage(*board, page.entries, page.first_rank, next, boards_.All()));
  });

  http_->Get(R"(/hall/entries/(\d{1,19}))",
             [this](const httplib::Request& req, httplib::Response& res) {
               const std::optional<int64_t> id = Id(req);
               const std::optional<Entry> entry = id ? storage_.Find(*id) : std::nullopt;
               if (!entry) return SendHtml(res, 404, MissingPage("Такого результата нет."));
               SendHtml(res, 200, EntryPage(*entry, storage_.RankOf(*entry)));
             });

  http_->Get("/hall/check", [](const httplib::Request& req, httplib::Response& res) {
    std::optional<CheckQuery> query;
    if (req.has_param("score") || req.has_param("date") || req.has_param("code")) {
      query = CheckQuery{req.get_param_value("score"), req.get_param_value("date"),
                         req.get_param_value("code")};
    }
    SendHtml(res, 200, CheckPage(query));
  });
}

// The page of `table` that the request asks for: from its offset (at most kOffsetLimit), or after
// its cursor (a token of an earlier page's `next`); refused with the status that says why.
std::variant<Page, Refusal> Server::ReadPage(const httplib::Request& req, const std::string& table,
                                             int limit) {
  if (req.has_param("after")) {
    if (req.has_param("offset")) return Refusal{400, "give offset or after, not both"};
    const std::string token = req.get_param_value("after");
    const std::optional<Cursor> after =
        token.size() <= kCursorLength ? DecodeCursor(token, storage_.CursorSecret()) : std::nullopt;
    if (!after) return Refusal{400, "after is not a cursor this hall gave"};
    Page page = storage_.After(table, limit, *after);
    if (page.stale) return Refusal{410, "the cursor is too old; read from the first page again"};
    return page;
  }
  const std::optional<int64_t> offset =
      req.has_param("offset") ? Whole(req.get_param_value("offset"), 0, kOffsetLimit) : 0;
  if (!offset) {
    return Refusal{400, "offset is 0 to " + std::to_string(kOffsetLimit) +
                            "; read deeper pages after the cursor each page gives as next"};
  }
  return storage_.Best(table, limit, *offset);
}

int Server::Bind() {
  // The library listens with a backlog of 5, too few for fifty clients connecting at once (the
  // rest would wait for their SYN's retry, a second or more): its socket is kept here and
  // listened on again with a deeper queue, which Linux allows.
  int socket = -1;
  http_->set_socket_options([&socket](int fd) {
    httplib::default_socket_options(fd);
    socket = fd;
  });
  const int port = settings_.port == 0 ? http_->bind_to_any_port(settings_.host)
                   : http_->bind_to_port(settings_.host, settings_.port) ? settings_.port
                                                                         : -1;
  if (port > 0 && socket >= 0) listen(socket, kListenBacklog);
  return port;
}

bool Server::Listen() {
  return http_->listen_after_bind();
}

void Server::Stop() {
  http_->stop();
}

}  // namespace vorbalix::hall
