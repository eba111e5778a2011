// The hall under load: CLIENTS threads, each on its own keep-alive connection, make REQUESTS
// requests in all of one kind, and the rate and latency percentiles are printed.
//   bench_hall PORT submit|static|scores|page CLIENTS REQUESTS [PATH]
// submit sends fresh stand-in replays (the hall's work without the game's verification);
// static GETs PATH (a file of the site), the floor any request pays; scores and page read the
// top of the main table through the API and as the hall page.
#include <httplib.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

std::string Replay(int n, const std::string& levels, const std::string& colors) {
  return "standin-replay\nscore " + std::to_string(n * 7919 % 100000) + "\nlevel 3\nname bench" +
         "\nlevels " + levels + "\ncolors " + colors + "\nnonce bench-" +
         std::to_string(Clock::now().time_since_epoch().count()) + "-" + std::to_string(n) + "\n";
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 5) {
    std::fprintf(stderr,
                 "usage: bench_hall PORT submit|static|scores|page CLIENTS REQUESTS [PATH]\n");
    return 2;
  }
  const int port = std::atoi(argv[1]);
  const std::string mode = argv[2];
  const int clients = std::atoi(argv[3]);
  const int requests = std::atoi(argv[4]);
  const std::string path = argc > 5 ? argv[5] : "/index.html";
  const char* levels = std::getenv("BENCH_LEVELS_SHA");
  const char* colors = std::getenv("BENCH_COLORS_SHA");
  std::atomic<int> next{0}, failed{0};
  std::mutex lock;
  std::vector<double> latencies;
  const auto began = Clock::now();
  std::vector<std::thread> threads;
  for (int c = 0; c < clients; ++c) {
    threads.emplace_back([&] {
      httplib::Client client("127.0.0.1", port);
      client.set_keep_alive(true);
      client.set_tcp_nodelay(true);
      client.set_read_timeout(60);
      std::vector<double> mine;
      for (int n = next++; n < requests; n = next++) {
        const auto start = Clock::now();
        httplib::Result result =
            mode == "submit"
                ? client.Post("/api/replays", Replay(n, levels ? levels : "", colors ? colors : ""),
                              "text/plain")
            : mode == "scores" ? client.Get("/api/scores?limit=100&offset=" +
                                            std::string(argc > 5 ? argv[5] : "0"))
            : mode == "page"   ? client.Get("/hall")
                               : client.Get(path);
        mine.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
        if (!result || result->status >= 300) ++failed;
      }
      const std::lock_guard guard(lock);
      latencies.insert(latencies.end(), mine.begin(), mine.end());
    });
  }
  for (std::thread& t : threads) t.join();
  const double seconds = std::chrono::duration<double>(Clock::now() - began).count();
  std::sort(latencies.begin(), latencies.end());
  const auto at = [&](double q) {
    return latencies.empty() ? 0.0 : latencies[static_cast<size_t>(q * (latencies.size() - 1))];
  };
  std::printf("%s: %d requests, %d clients: %.0f/s, p50 %.2f ms, p99 %.2f ms, %d failed\n",
              mode.c_str(), requests, clients, requests / seconds, at(0.5), at(0.99),
              failed.load());
  return 0;
}
