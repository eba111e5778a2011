// The hall's options, each documented here and in --help.
#include "hall/options.h"

#include <CLI/CLI.hpp>
#include <cstdio>

#include "hall/rate_limit.h"
#include "platform/parse_int.h"

namespace vorbalix::hall {
namespace {

constexpr const char* kFooter = R"(
Without a command, serves the hall: the game page (--site), the hall's pages at /hall, the
check page at /hall/check and the JSON API: POST /api/replays (the replay as the body,
?name= the display name), GET /api/scores?table=&limit=&offset=|after= (offset at most
10000; each page's "next" is the cursor to read the next after), GET /api/entries/ID,
GET /api/replays/ID, GET /healthz. Every replay is played again by the game's own verifier
(vorbalix --verify-stream) in a pool of child processes; only what it scores is entered.
One line per request goes to standard error.

  vorbalix-hall send REPLAY URL [--name NAME]
sends a kept replay to the hall at URL and prints the entry's rank and address. Exit status
0 when it was entered, 1 when the hall refused it, 2 when it could not be sent.

See vorbalix-hall(8).)";

void AddServeOptions(CLI::App& app, HallOptions& o) {
  // --listen ADDRESS:PORT: where to take requests; port 0 takes any free port, printed at start.
  app.add_option("--listen", o.listen, "ADDRESS:PORT to serve on (default 127.0.0.1:8080)");
  // --database: a SQLite file, or a postgresql:// URL shared by several halls.
  app.add_option("--database", o.database,
                 "SQLite FILE or postgresql://... URL (default "
                 "$XDG_DATA_HOME/vorbalix-hall/hall.sqlite)");
  // --database-connections N: the most connections one hall keeps to PostgreSQL. A submission
  // or a read holds one for a single statement; each is a server process on the database's side.
  app.add_option("--database-connections", o.database_connections,
                 "most connections to PostgreSQL (16); each is one statement at a time")
      ->check(CLI::Range(1, 1000));
  // --site DIR: the game page's files served at /; "" serves none.
  app.add_option("--site", o.site, "the game page's files to serve at / (default: the web build)");
  // --data DIR: where the shipped levels.dat and colors.dat are, for the main table.
  app.add_option("--data", o.data, "DIR with the shipped levels.dat and colors.dat");
  // --table NAME=LEVELS_SHA256:COLORS_SHA256: one more table, for other data files.
  app.add_option("--table", o.tables, "another table NAME=LEVELS_SHA256:COLORS_SHA256")->take_all();
  // --tables FILE: tables as above, one a line, '#' comments.
  app.add_option("--tables", o.tables_file, "FILE of tables, one NAME=LEVELS:COLORS a line");
  // --verifier PATH: the program run as PATH --verify-stream.
  app.add_option("--verifier", o.verifier, "the verifier (default: vorbalix beside this program)");
  app.add_option("--workers", o.workers, "verifier processes (default: one per core)")
      ->check(CLI::Range(0, 256));
  app.add_option("--verify-timeout", o.verify_timeout_s, "SECONDS one replay may take (30)")
      ->check(CLI::Range(1, 3600));
  app.add_option("--queue", o.queue, "submissions waiting for a verifier at most (64)")
      ->check(CLI::Range(0, 100000));
  // --rate and --burst: the token bucket of each client address for submissions.
  app.add_option("--rate", o.rate, "submissions per second per address, after the burst (0.5)")
      ->check(CLI::Range(0.001, 1e6));
  app.add_option("--burst", o.burst, "submissions one address may make at once (10)")
      ->check(CLI::Range(1.0, 1e6));
  // --trusted-proxy ADDRESS, repeatable: a load balancer in front of the hall. Only from these
  // peers is X-Forwarded-For believed, for the rate limit's client address; never by default.
  app.add_option("--trusted-proxy", o.trusted_proxies,
                 "ADDRESS of a proxy whose X-Forwarded-For names the client (repeatable)")
      ->check([](const std::string& text) {
        return IsIpAddress(text) ? std::string() : "'" + text + "' is not an IP address";
      });
}

}  // namespace

ParsedHallOptions ParseHallOptions(int argc, const char* const* argv, const char* version) {
  ParsedHallOptions parsed;
  HallOptions& o = parsed.options;
  CLI::App app("Vorbalix's hall of fame: a score server that enters only what a replay proves",
               "vorbalix-hall");
  app.footer(kFooter);
  app.set_version_flag("--version", version);
  AddServeOptions(app, o);
  // A later option wins over an earlier one, as a wrapper script adding its own expects.
  for (CLI::Option* option : app.get_options()) {
    if (option->get_name() != "--table" && option->get_name() != "--trusted-proxy" &&
        option->get_expected_max() == 1) {
      option->multi_option_policy(CLI::MultiOptionPolicy::TakeLast);
    }
  }
  CLI::App* send = app.add_subcommand("send", "send a kept replay to a hall");
  send->add_option("REPLAY", o.send_replay, "the replay file")->required();
  send->add_option("URL", o.send_url, "the hall, for example http://localhost:8080/")->required();
  send->add_option("--name", o.send_name, "the name to show instead of the one typed in the game");
  try {
    app.parse(argc, argv);
  } catch (const CLI::CallForHelp&) {
    std::fputs(app.help().c_str(), stdout);
    parsed.exit_status = 0;
  } catch (const CLI::CallForVersion&) {
    std::printf("vorbalix-hall %s\n", version);
    parsed.exit_status = 0;
  } catch (const CLI::ParseError& error) {
    std::fprintf(stderr, "vorbalix-hall: %s\nTry 'vorbalix-hall --help'.\n", error.what());
    parsed.exit_status = 2;
  }
  o.send = send->parsed();
  return parsed;
}

bool SplitListen(const std::string& listen, std::string* host, int* port) {
  const size_t colon = listen.rfind(':');
  if (colon == std::string::npos || colon == 0) return false;
  std::string name = listen.substr(0, colon);
  if (name.front() == '[' && name.back() == ']') name = name.substr(1, name.size() - 2);
  const std::string digits = listen.substr(colon + 1);
  const platform::ParsedInt<int> port_number =
      platform::ParseInt(std::string_view(digits), 0, 65535);
  if (!port_number || name.empty()) return false;
  *host = name;
  *port = port_number.value;
  return true;
}

}  // namespace vorbalix::hall
