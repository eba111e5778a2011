// The game program in a real window: start to the first title frame, key press (xdotool) to the
// presented frame that follows the game's reading it, processor time while it waits, peak memory.
//   bench_game start [--runs N]
//   bench_game keys [--presses N] [--tempo MS]
//   bench_game idle menu|pause|question [--seconds S] [--busy] [--audio-awake]
//   bench_game memory
// Needs DISPLAY (bench/run.sh starts Xvfb) and xdotool. The game (vorbalix_measured) runs with
// --trace and reports its waits, keys and presents there (see src/platform/sdl/sdl_measuring.h).
#include <fcntl.h>

#include <filesystem>
#include <random>

#include "bench/bench_util.h"

namespace {

namespace fs = std::filesystem;

struct Event {
  std::string kind;  // present, key, wait
  int64_t ns = 0;
  uint64_t a = 0, b = 0, c = 0;
};

// The game with a trace of its own, in a fresh copy of the data directory.
class Game {
 public:
  explicit Game(const std::string& name) {
    dir_ = fs::temp_directory_path() / ("vorbalix-bench-" + name + "-" + std::to_string(getpid()));
    fs::remove_all(dir_);
    fs::copy(VORBALIX_DATA, dir_, fs::copy_options::recursive);
    trace_ = (dir_ / "trace.log").string();
  }
  ~Game() {
    child_.Stop();
    keys_.Stop();
    if (key_fd_ >= 0) close(key_fd_);
    fs::remove_all(dir_);
  }

  // `measuring`: the measuring hooks beside the trace (vorbalix_measured's own options).
  bool Start(const std::vector<std::string>& env = {},
             const std::vector<std::string>& measuring = {}) {
    std::vector<std::string> args = {VORBALIX_EXE, "--trace", trace_};
    args.insert(args.end(), measuring.begin(), measuring.end());
    args.insert(args.end(), {"--dir", dir_.string(), "--scale", "3"});
    events_.clear();
    offset_ = 0;
    keys_sent_ = 0;
    fs::remove(trace_);
    // The settings file of the benchmark's own, never the player's.
    std::vector<std::string> all = {"XDG_CONFIG_HOME=" + dir_.string()};
    all.insert(all.end(), env.begin(), env.end());
    return child_.Start(args, all);
  }
  rusage Stop() { return child_.Stop(); }
  pid_t pid() const { return child_.pid(); }
  int64_t started_ns() const { return child_.started_ns(); }
  const std::vector<Event>& events() const { return events_; }

  // Waits for the first event matching `want` from index `from` on; its index, or -1.
  template <typename Want>
  int WaitFor(Want want, double timeout_ms, size_t from = 0) {
    const int64_t until = bench::NowNs() + static_cast<int64_t>(timeout_ms * 1e6);
    for (;;) {
      Read();
      for (size_t i = from; i < events_.size(); ++i)
        if (want(events_[i])) return static_cast<int>(i);
      if (bench::NowNs() > until) return -1;
      bench::SleepMs(0.2);
    }
  }

  bool WaitForTitle() {
    return WaitFor([](const Event& e) { return e.kind == "present" && e.b == 0; }, 10000) >= 0;
  }

  // Sends keys through one xdotool reading commands from a pipe, so that no process start lies
  // between the moment noted and the key.
  bool OpenKeys() {
    keys_.Stop();
    if (key_fd_ >= 0) close(key_fd_);
    key_fd_ = -1;
    FILE* search = popen("xdotool search --sync --name '^Vorbalix$' 2>/dev/null | head -n 1", "r");
    char id[64] = {};
    if (search == nullptr || std::fgets(id, sizeof id, search) == nullptr) return false;
    pclose(search);
    int fds[2];
    if (pipe(fds) != 0) return false;
    if (!keys_.Start({"xdotool", "-"}, {}, fds[0])) return false;
    close(fds[0]);
    key_fd_ = fds[1];
    std::string window = id;
    while (!window.empty() && window.back() == '\n') window.pop_back();
    Command("windowfocus --sync " + window);
    bench::SleepMs(300);
    return true;
  }
  // The time just before the key went to xdotool.
  int64_t Key(const std::string& name) {
    const int64_t at = bench::NowNs();
    Command("key " + name);
    ++keys_sent_;
    return at;
  }
  uint64_t keys_sent() const { return keys_sent_; }

  // Whether any timed wait returned after `ns`: a question window waits for a key only.
  bool WaitedSince(int64_t ns) {
    Read();
    for (size_t i = events_.size(); i-- > 0 && events_[i].ns > ns;)
      if (events_[i].kind == "wait") return true;
    return false;
  }

  // The time of the last frame of play: a silent wait of Tempo ms; 0 if none yet.
  int64_t LastFrameNs(int tempo) {
    Read();
    for (size_t i = events_.size(); i-- > 0;) {
      const Event& e = events_[i];
      if (e.kind == "wait" && e.b - e.a == uint64_t(tempo) * 1000 && e.c == 0) return e.ns;
    }
    return 0;
  }

  // Title, menu, a new game, past its count-down.
  bool Play() {
    Key("Return");
    bench::SleepMs(800);
    Key("Return");
    bench::SleepMs(4500);
    return true;
  }

 private:
  void Command(const std::string& line) {
    const std::string text = line + "\n";
    if (write(key_fd_, text.data(), text.size()) < 0) std::perror("xdotool");
  }
  void Read() {
    std::ifstream in(trace_);
    in.seekg(static_cast<std::streamoff>(offset_));
    std::string line;
    while (std::getline(in, line)) {
      if (in.eof()) break;  // a line still being written
      offset_ += line.size() + 1;
      std::istringstream fields(line);
      Event e;
      fields >> e.kind >> e.ns >> e.a >> e.b >> e.c;
      events_.push_back(e);
    }
  }

  fs::path dir_;
  std::string trace_;
  bench::Child child_, keys_;
  int key_fd_ = -1;
  uint64_t keys_sent_ = 0;
  size_t offset_ = 0;
  std::vector<Event> events_;
};

int Start(int runs) {
  Game game("start");
  std::vector<double> ms;
  for (int run = -1; run < runs; ++run) {  // run -1 warms the file cache
    if (!game.Start()) return 1;
    if (!game.WaitForTitle()) {
      std::fprintf(stderr, "bench_game: no title frame\n");
      return 1;
    }
    const Event& first = game.events()[static_cast<size_t>(
        game.WaitFor([](const Event& e) { return e.kind == "present" && e.b == 0; }, 0))];
    if (run >= 0) ms.push_back((first.ns - game.started_ns()) * 1e-6);
    game.Stop();
  }
  const std::string what =
      "start to the first presented title frame, " + std::to_string(runs) + " runs";
  bench::Figure(what + ": median", bench::Fixed(bench::Percentile(ms, 0.5), 1) + " ms", "< 200 ms",
                "");
  bench::Figure(what + ": worst", bench::Fixed(bench::Percentile(ms, 1.0), 1) + " ms", "< 200 ms",
                "");
  return 0;
}

// What followed a press: its latency, from the moment before it went to xdotool to the first
// present after the game had taken it from the buffer; when the key event arrived; and how many
// window pixels that present wrote (a whole new picture, or a box over the old one).
struct Press {
  double ms = -1;
  double arrival_ms = -1;
  uint64_t pixels = 0;
  int64_t shown_ns = 0;
  // Only frames of play (silent waits of up to Tempo ms) passed until it showed: no death's tune,
  // no count-down, which discard the keys that wait.
  bool in_play = true;
};

Press Latency(Game& game, int64_t sent_ns, int tempo) {
  const uint64_t k = game.keys_sent();
  const int key =
      game.WaitFor([&](const Event& e) { return e.kind == "key" && e.ns > sent_ns; }, 2000);
  const int shown = game.WaitFor(
      [&](const Event& e) { return e.kind == "present" && e.a >= k && e.ns > sent_ns; }, 2000);
  Press press;
  if (shown < 0 || key < 0) return press;
  const auto& events = game.events();
  press.arrival_ms = (events[key].ns - sent_ns) * 1e-6;
  press.ms = (events[shown].ns - sent_ns) * 1e-6;
  uint64_t before = 0;
  for (int i = shown; i-- > 0;) {
    if (events[i].kind == "present") {
      before = events[i].c;
      break;
    }
  }
  press.pixels = events[shown].c - before;
  press.shown_ns = events[shown].ns;
  for (int i = shown; i-- > 0 && events[i].ns > sent_ns;) {
    const Event& e = events[i];
    // A frame is silent and at most Tempo ms (less for the one the key arrived in).
    if (e.kind == "wait" && (e.b - e.a > uint64_t(tempo) * 1000 || e.c != 0)) press.in_play = false;
  }
  return press;
}

// Every press slower than Tempo + 3 ms, as it happened.
void ReportSlow(Game& game, const char* where, const Press& press, int tempo, int64_t sent_ns) {
  if (press.ms <= tempo + 3) return;
  std::printf("slow press %s: %.2f ms at %.1f s (key event after %.2f ms, %llu pixels drawn)\n",
              where, press.ms, (sent_ns - game.started_ns()) * 1e-9, press.arrival_ms,
              static_cast<unsigned long long>(press.pixels));
  for (const Event& e : game.events()) {
    if (e.ns < sent_ns - 100'000'000 ||
        e.ns > sent_ns + static_cast<int64_t>(press.ms * 1e6) + 100'000'000)
      continue;
    std::printf("  %+.2f ms %s %llu %llu %llu\n", (e.ns - sent_ns) * 1e-6, e.kind.c_str(),
                static_cast<unsigned long long>(e.a), static_cast<unsigned long long>(e.b),
                static_cast<unsigned long long>(e.c));
  }
}

constexpr int64_t kQuietAfterQuestionNs = 150'000'000;

// Presses Esc at a random moment of a frame of play: the abort question opens. Then Esc again,
// in the question window: it closes. Presses that a death or a level's start or end swallowed
// (the game flushes the keys there) are left out and counted. Nobody steers the hero: when his
// lives are gone, a new game process takes over.
int Keys(int presses, int tempo) {
  Game game("keys");
  int games = 0;
  auto new_game = [&] {
    game.Stop();
    ++games;
    const bool ok = game.Start({"SDL_AUDIODRIVER=dummy"}) && game.WaitForTitle() && game.OpenKeys();
    if (ok) game.Play();
    return ok;
  };
  if (!new_game()) return 1;
  std::mt19937 random(12345);
  std::uniform_real_distribution<double> phase(0, 2.0 * tempo), think(40, 80);
  std::vector<double> in_play, in_window, arrival;
  // The window of bench_game's games is 960x720: a present of most of that is a new picture.
  constexpr uint64_t whole_picture = 960 * 720 * 9 / 10;
  int swallowed = 0;
  auto playing = [&] { return bench::NowNs() - game.LastFrameNs(tempo) < 2 * tempo * 1'000'000LL; };
  for (int tries = 0; static_cast<int>(in_play.size()) < presses && tries < 10 * presses; ++tries) {
    bench::SleepMs(phase(random));
    if (!playing()) {
      bench::SleepMs(200);
      if (bench::NowNs() - game.LastFrameNs(tempo) > 6'000'000'000LL && !new_game()) return 1;
      continue;
    }
    const int64_t sent = game.Key("Escape");
    const Press play = Latency(game, sent, tempo);
    bench::SleepMs(think(random));
    if (play.ms < 0) return 1;
    // The question window waits for a key only: no timed wait follows its picture, not even
    // the one-tick steps of a count-down, which can lie 55 ms apart.
    const int64_t settled = play.shown_ns + kQuietAfterQuestionNs;
    if (bench::NowNs() < settled) bench::SleepMs((settled - bench::NowNs()) * 1e-6);
    if (!play.in_play || game.WaitedSince(play.shown_ns)) {  // no question window
      ++swallowed;
      continue;
    }
    if (play.pixels >= whole_picture) {
      // A whole new picture, not the question's box: the last life was lost as the key went,
      // the key was swallowed with the death and this is the score table. A new game goes on.
      std::printf("press swallowed by the game's end: %.2f ms to the score table (%llu pixels)\n",
                  play.ms, static_cast<unsigned long long>(play.pixels));
      ++swallowed;
      if (!new_game()) return 1;
      continue;
    }
    in_play.push_back(play.ms);
    arrival.push_back(play.arrival_ms);
    ReportSlow(game, "in play", play, tempo, sent);
    const int64_t sent_in_window = game.Key("Escape");
    const Press window = Latency(game, sent_in_window, tempo);
    if (window.ms < 0) return 1;
    in_window.push_back(window.ms);
    arrival.push_back(window.arrival_ms);
    ReportSlow(game, "in the question window", window, tempo, sent_in_window);
  }
  const std::string n = std::to_string(in_play.size());
  bench::Figure(
      "key press to its frame, in play (Esc opens the abort question), " + n + " presses: worst",
      bench::Fixed(bench::Percentile(in_play, 1.0), 2) + " ms",
      "≤ Tempo + 3 = " + std::to_string(tempo + 3) + " ms", "");
  bench::Figure("key press to its frame, in play: mean / p99",
                bench::Fixed(bench::Mean(in_play), 2) + " / " +
                    bench::Fixed(bench::Percentile(in_play, 0.99), 2) + " ms",
                "(reported)", "");
  bench::Figure("key press to its frame, in the question window (Esc closes it), " +
                    std::to_string(in_window.size()) + " presses: worst",
                bench::Fixed(bench::Percentile(in_window, 1.0), 2) + " ms", "≤ Tempo + 3 ms", "");
  bench::Figure("key press to the key event in the game (xdotool, X server, SDL): worst",
                bench::Fixed(bench::Percentile(arrival, 1.0), 2) + " ms", "(reported)", "");
  bench::Figure("presses in play swallowed by a death or a level's start (left out); games",
                std::to_string(swallowed) + "; " + std::to_string(games), "(reported)", "");
  return 0;
}

int Idle(const std::string& where, double seconds, bool busy, bool audio_awake) {
  Game game("idle");
  std::vector<std::string> measuring;
  if (busy) measuring.push_back("--busy-wait");
  if (audio_awake) measuring.push_back("--audio-awake");
  if (!game.Start({"SDL_AUDIODRIVER=dummy"}, measuring) || !game.WaitForTitle() || !game.OpenKeys())
    return 1;
  if (where == "menu") {
    game.Key("Return");
  } else {
    game.Play();
    game.Key(where == "pause" ? "p" : "Escape");
  }
  bench::SleepMs(1000);
  const pid_t x = bench::XServerPid();
  const double before = bench::ProcessCpuSeconds(game.pid());
  const double x_before = x > 0 ? bench::ProcessCpuSeconds(x) : 0;
  const int64_t t0 = bench::NowNs();
  bench::SleepMs(seconds * 1000);
  const double wall = (bench::NowNs() - t0) * 1e-9;
  const double cpu = (bench::ProcessCpuSeconds(game.pid()) - before) / wall * 100;
  const double x_cpu = x > 0 ? (bench::ProcessCpuSeconds(x) - x_before) / wall * 100 : 0;
  const std::string what = "CPU while waiting in the " + where + ", " + bench::Fixed(seconds, 0) +
                           " s, all threads" + (busy ? " (busy-polling wait)" : "") +
                           (audio_awake ? " (sound device awake)" : "");
  bench::Figure(what, bench::Fixed(cpu, 2) + "% (Xvfb " + bench::Fixed(x_cpu, 2) + "%)", "< 0.2%",
                "");
  return 0;
}

int Memory() {
  Game window("memory");
  if (!window.Start({"SDL_AUDIODRIVER=dummy"}) || !window.WaitForTitle() || !window.OpenKeys())
    return 1;
  window.Play();
  bench::SleepMs(3000);
  const rusage with_window = window.Stop();
  bench::Figure("peak memory (max RSS), window: title, menu, 8 s of play",
                bench::Fixed(with_window.ru_maxrss / 1024.0, 1) + " MB", "< 50 MB", "");

  const fs::path dir =
      fs::temp_directory_path() / ("vorbalix-bench-headless-" + std::to_string(getpid()));
  fs::remove_all(dir);
  fs::copy(VORBALIX_DATA, dir, fs::copy_options::recursive);
  { std::ofstream(dir / "play.txt") << "seed 5\n@1500 Enter\n+1000 Enter\n+120000 end\n"; }
  bench::Child headless;
  headless.Start(
      {VORBALIX_EXE, "--headless", "--dir", dir.string(), "--script", (dir / "play.txt").string()});
  int status = 0;
  const rusage usage = headless.Wait(&status);
  fs::remove_all(dir);
  bench::Figure("peak memory (max RSS), headless: a scripted game of 120 s",
                bench::Fixed(usage.ru_maxrss / 1024.0, 1) + " MB", "< 10 MB", "");
  return status == 0 ? 0 : 1;
}

double Option(int argc, char** argv, const std::string& name, double fallback) {
  for (int i = 2; i + 1 < argc; ++i)
    if (argv[i] == name) return std::atof(argv[i + 1]);
  return fallback;
}

bool Flag(int argc, char** argv, const std::string& name) {
  for (int i = 2; i < argc; ++i)
    if (argv[i] == name) return true;
  return false;
}

}  // namespace

int main(int argc, char** argv) {
  signal(SIGPIPE, SIG_IGN);
  const std::string mode = argc > 1 ? argv[1] : "";
  if (mode == "start") return Start(static_cast<int>(Option(argc, argv, "--runs", 10)));
  if (mode == "keys")
    return Keys(static_cast<int>(Option(argc, argv, "--presses", 200)),
                static_cast<int>(Option(argc, argv, "--tempo", 18)));
  if (mode == "idle" && argc > 2)
    return Idle(argv[2], Option(argc, argv, "--seconds", 10), Flag(argc, argv, "--busy"),
                Flag(argc, argv, "--audio-awake"));
  if (mode == "memory") return Memory();
  std::fprintf(stderr,
               "usage: bench_game start [--runs N] | keys [--presses N] | "
               "idle menu|pause|question [--seconds S] [--busy] [--audio-awake] | memory\n");
  return 2;
}
