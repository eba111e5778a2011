// The hall under load: CLIENTS threads, each on its own keep-alive connection, make REQUESTS
// requests in all of one kind, and the rate and latency percentiles are printed.
//   bench_hall PORT submit|static|scores|cursor|page CLIENTS REQUESTS [PATH]
// submit sends the replays (games the real program played) of the directory PATH in turn, each
// played again by the hall's verifiers (a replay sent again is verified again, then found kept);
// static GETs PATH (a file of the site), the floor any request pays; scores and page read the
// table through the API at offset PATH and as the hall page; cursor reads the page after the
// cursor found PATH entries deep (by following the pages' next, before the clock starts).
#include <httplib.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

std::vector<std::string> ReadReplays(const std::string& dir) {
  std::vector<std::string> replays;
  for (const auto& file : std::filesystem::directory_iterator(dir)) {
    std::ifstream in(file.path(), std::ios::binary);
    replays.emplace_back(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  std::sort(replays.begin(), replays.end());
  return replays;
}

// The cursor `depth` entries into the main table, found by reading the pages up to there.
std::string CursorAt(int port, long depth) {
  httplib::Client client("127.0.0.1", port);
  client.set_read_timeout(60);
  std::string after;
  for (long read = 0; read < depth;) {
    // Pages of 100, as a reader pages: larger ones would leave the hall's memory figure
    // holding what their answers took.
    const long limit = std::min(100L, depth - read);
    httplib::Result page = client.Get("/api/scores?limit=" + std::to_string(limit) +
                                      (after.empty() ? "" : "&after=" + after));
    const std::string mark = "\"next\":\"";
    const size_t at = page ? page->body.find(mark) : std::string::npos;
    if (at == std::string::npos) return {};
    after = page->body.substr(at + mark.size(),
                              page->body.find('"', at + mark.size()) - at - mark.size());
    read += limit;
  }
  return after;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 5) {
    std::fprintf(
        stderr,
        "usage: bench_hall PORT submit|static|scores|cursor|page CLIENTS REQUESTS [PATH]\n");
    return 2;
  }
  const int port = std::atoi(argv[1]);
  const std::string mode = argv[2];
  const int clients = std::atoi(argv[3]);
  const int requests = std::atoi(argv[4]);
  const std::string path = argc > 5 ? argv[5] : "/index.html";
  const std::vector<std::string> replays =
      mode == "submit" ? ReadReplays(path) : std::vector<std::string>();
  if (mode == "submit" && replays.empty()) {
    std::fprintf(stderr, "bench_hall: no replays in %s\n", path.c_str());
    return 2;
  }
  const std::string after = mode == "cursor" ? CursorAt(port, std::atol(path.c_str())) : "";
  if (mode == "cursor" && after.empty()) {
    std::fprintf(stderr, "bench_hall: the table holds no cursor %s entries deep\n", path.c_str());
    return 2;
  }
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
                ? client.Post("/api/replays", replays[static_cast<size_t>(n) % replays.size()],
                              "text/plain")
            : mode == "scores" ? client.Get("/api/scores?limit=100&offset=" +
                                            std::string(argc > 5 ? argv[5] : "0"))
            : mode == "cursor" ? client.Get("/api/scores?limit=100&after=" + after)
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
