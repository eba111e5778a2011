// The hall's HTTP side: the JSON API, the pages, the game page's files, one log line a request.
#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <variant>
#include <vector>

#include "hall/boards.h"
#include "hall/rate_limit.h"
#include "hall/storage.h"
#include "hall/submission.h"
#include "hall/verifier_pool.h"

namespace httplib {
class Server;
struct Request;
}  // namespace httplib

namespace vorbalix::hall {

struct ServerSettings {
  std::string host = "127.0.0.1";
  int port = 8080;                      // 0: any free port, printed when listening
  std::filesystem::path site;           // the game page's files; empty: none served
  double submissions_per_second = 0.5;  // per client address, after the burst
  double submission_burst = 10;
  int threads = 64;                          // requests served at once
  std::vector<std::string> trusted_proxies;  // peers whose X-Forwarded-For is believed
};

class Server {
 public:
  Server(ServerSettings settings, Storage& storage, VerifierPool& pool, const Boards& boards);
  ~Server();
  Server(const Server&) = delete;
  Server& operator=(const Server&) = delete;

  // Binds the address; the port bound (the chosen one when 0 was asked), or -1.
  int Bind();
  // Serves until Stop; false when it could not.
  bool Listen();
  void Stop();

 private:
  void Routes();
  void Api();
  void Pages();
  std::variant<Page, Refusal> ReadPage(const httplib::Request& req, const std::string& table,
                                       int limit);

  ServerSettings settings_;
  Storage& storage_;
  VerifierPool& pool_;
  const Boards& boards_;
  RateLimit rate_;
  std::unique_ptr<httplib::Server> http_;
};

}  // namespace vorbalix::hall
