// The hall's command line: serving (every option documented where it is parsed) or sending.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace vorbalix::hall {

struct HallOptions {
  std::string listen = "127.0.0.1:8080";
  std::string database;             // empty: the default SQLite file
  int database_connections = 16;    // to PostgreSQL, at most
  std::optional<std::string> site;  // empty value: serve no game page
  std::optional<std::string> data;  // the shipped data files' directory
  std::vector<std::string> tables;  // NAME=LEVELS_SHA:COLORS_SHA
  std::optional<std::string> tables_file;
  std::optional<std::string> verifier;
  int workers = 0;  // 0: one per core
  int verify_timeout_s = 30;
  int queue = 64;
  double rate = 0.5;
  double burst = 10;
  std::vector<std::string> trusted_proxies;  // whose X-Forwarded-For names the client

  bool send = false;  // the send command instead of serving
  std::string send_replay, send_url;
  std::optional<std::string> send_name;
};

struct ParsedHallOptions {
  HallOptions options;
  int exit_status = -1;  // >= 0: exit with it at once (after --help, --version or an error)
};

ParsedHallOptions ParseHallOptions(int argc, const char* const* argv, const char* version);

// HOST:PORT (an IPv6 host in brackets); false when it is not one.
bool SplitListen(const std::string& listen, std::string* host, int* port);

}  // namespace vorbalix::hall
