// The machine core: virtual clock and ticks, keyboard buffer, spinning loops, run ends, speaker,
// shots, stop requests, and recordings that replay a run exactly.
#include "platform/machine.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "headless_test.h"

namespace platform {
namespace {

using vorbalix::testing::HeadlessTest;

// Runs the machine core on a virtual clock and checks what a program sees at which microsecond.
// Tests start a headless machine, often with a script of timed events, then call the waiting and
// reading functions, which move the clock on, and compare the time, the tick count and the keys
// received. A run that ends leaves the program by throwing RunEnded, so bodies that loop for ever
// are run through RunToEnd. One machine is installed at a time and a new one replaces it, so
// results needed later are copied out first.
class MachineTest : public HeadlessTest {
 protected:
  // Starting another machine does not clear a stop request, so one left set would end the next
  // test's run at its first wait.
  void TearDown() override { ClearStopRequest(); }
};

// The first microsecond of tick k after the start: ceil(k * 65536e6 / 1193182).
constexpr uint64_t kTick1Us = 54926;
// Rounded up once, after multiplying: five ticks last 274,627.006 µs, which gives 274,628, while
// five times kTick1Us would give 274,630.
constexpr uint64_t kTick5Us = 274628;

TEST_F(MachineTest, TicksRunAt18Point2PerSecondAndWrap) {
  const struct {
    uint16_t start;
    uint32_t ms;
    uint16_t expected;
  } cases[] = {
      {0, 54, 0},        {0, 55, 1},     {100, 1000, 118}, {0, 3'600'000, 7},
      {65530, 1000, 12}, {65535, 55, 0}, {7, 0, 7},
  };
  // The count starts at options.tick and wraps at 16 bits. An hour holds 65,543 ticks, which from
  // 0 leaves 7, and 65530 plus the 18 ticks of one second gives 12.
  for (const auto& c : cases) {
    MachineOptions options;
    options.tick = c.start;
    headless::Start(options);
    Delay(c.ms);
    EXPECT_EQ(Ticks(), c.expected) << c.start << " + " << c.ms << " ms";
  }
  headless::Start();
  EXPECT_EQ(machine().NextTickUs(), kTick1Us);
  EXPECT_EQ(machine().TicksAt(kTick1Us - 1), 0);
  EXPECT_EQ(machine().TicksAt(kTick1Us), 1);
}

// The tick count at `us` from the start at tick 0, computed wide: floor(us * 1193182 / 65536e6).
uint16_t ExactTicks(uint64_t us) {
  const unsigned __int128 ticks = static_cast<unsigned __int128>(us) * 1193182 / 65'536'000'000ULL;
  return static_cast<uint16_t>(ticks);
}

TEST_F(MachineTest, TicksStayExactFarIntoVirtualTime) {
  // 179 days is where microseconds times 1,193,182 leave 64 bits; the last is the latest time a
  // script can name.
  for (const uint64_t ms : {15'000'000'000ULL, 15'460'000'000ULL, 17'280'000'000ULL,
                            999'999'999'999ULL, 1'000'000'000'000ULL}) {
    std::string text = "@";
    text += std::to_string(ms);
    text += " Enter";
    StartWithScript(text.c_str());
    // The scripted key is there to carry the clock to a far time in one jump, since a blocking
    // read moves straight to the moment the key arrives.
    ReadKey();
    const uint64_t now = machine().now_us();
    ASSERT_EQ(now, ms * 1000);
    EXPECT_EQ(Ticks(), ExactTicks(now)) << ms;
    const uint64_t next = machine().NextTickUs();
    EXPECT_GT(next, now) << ms;
    EXPECT_EQ(machine().TicksAt(next), static_cast<uint16_t>(ExactTicks(now) + 1)) << ms;
    EXPECT_EQ(machine().TicksAt(next - 1), ExactTicks(next - 1)) << ms;
    // One microsecond earlier the count is still the old one, so NextTickUs() names the very first
    // microsecond of the next tick and not merely a time inside it.
    EXPECT_NE(ExactTicks(next - 1), ExactTicks(next)) << ms;
    // A busy wait for three ticks gets there (it used to stand still once the count wrapped).
    const uint16_t deadline = static_cast<uint16_t>(Ticks() + 3);
    // The cap turns a clock that stands still into a failed check instead of a test that hangs.
    int polls = 0;
    while (Ticks() != deadline && ++polls < 10'000) {
    }
    EXPECT_LT(polls, 10'000) << ms;
    EXPECT_EQ(ExactTicks(machine().now_us()), deadline) << ms;
  }
}

TEST_F(MachineTest, KeyBufferKeepsFifteenKeystrokesAndDropsTheRest) {
  StartWithScript("@10 \"abcdefghijklmnopqrst\"");
  // The wait runs past 10 ms, so all twenty letters arrive before the first read. Fifteen fit, a
  // to o, and the last five are lost.
  Delay(20);
  EXPECT_EQ(machine().key_count(), 15u);
  std::string typed;
  EXPECT_TRUE(RunToEnd([&] {
    for (;;) typed += static_cast<char>(ReadKey().chr);
  }));
  EXPECT_EQ(typed, "abcdefghijklmno");
  headless::Start();
  // The same limit holds for direct pushes: the sixteenth is refused, nothing already stored is
  // overwritten, and one read makes room for exactly one more.
  for (int i = 0; i < 15; ++i) EXPECT_TRUE(machine().PushKey({0x1C, 0x0D}));
  EXPECT_FALSE(machine().PushKey({0x01, 0x1B}));
  EXPECT_EQ(ReadKey().chr, 0x0D);
  EXPECT_TRUE(machine().PushKey({0x01, 0x1B}));
}

TEST_F(MachineTest, ClockPollingLoopSpinsToTheTickItWaitsFor) {
  // Two shapes of busy wait: reading the clock alone, and testing keys between clock reads.
  for (const bool with_keys : {false, true}) {
    headless::Start();
    std::vector<uint16_t> seen;
    const uint16_t deadline = static_cast<uint16_t>(Ticks() + 5);
    for (;;) {
      if (with_keys && KeyWaiting()) break;
      const uint16_t now = Ticks();
      // A value is noted only when it changes, so the list shows whether the spin skipped a tick,
      // however many polls each tick took.
      if (seen.empty() || seen.back() != now) seen.push_back(now);
      if (now == deadline) break;
    }
    EXPECT_EQ(machine().now_us(), kTick5Us) << with_keys;
    EXPECT_EQ(seen, (std::vector<uint16_t>{0, 1, 2, 3, 4, 5})) << with_keys;
  }
}

// The key comes at 100,500 µs, between tick 1 (54,926) and tick 2 (109,851). The spin must stop
// there and not run on to the next tick.
TEST_F(MachineTest, KeyArrivingDuringASpinEndsItAtItsTime) {
  StartWithScript("@100.5 Enter");
  const uint16_t deadline = static_cast<uint16_t>(Ticks() + 100);
  while (!KeyWaiting() && Ticks() != deadline) {
  }
  EXPECT_EQ(machine().now_us(), 100'500u);
  EXPECT_EQ(ReadKey().chr, 0x0D);
}

TEST_F(MachineTest, KeyOnlyPollLoopEndsTheRunOnceTheScriptIsDone) {
  const std::filesystem::path shot = std::filesystem::path(::testing::TempDir()) / "poll_shot.raw";
  std::filesystem::remove(shot);
  StartWithScript(("@500 Esc\n@700 shot " + shot.string()).c_str());
  while (!KeyWaiting()) Delay(0);
  EXPECT_EQ(machine().now_us(), 500'000u);
  EXPECT_EQ(ReadKey().chr, 0x1B);
  EXPECT_TRUE(RunToEnd([] {
    while (!KeyWaiting()) {
    }
  }));
  EXPECT_EQ(machine().now_us(), 700'000u);
}

// The named waits of the polling loops: a loop that calls WaitForKeyOrTick sees every tick and
// ends at a key's own time; WaitForKey sleeps through pointer events to the next keystroke.
TEST_F(MachineTest, NamedWaitsEndAtTheNextTickOrKey) {
  const struct {
    const char* script;
    bool key_first;        // a key is in the buffer before the first wait
    uint64_t expected_us;  // when the loop ends
    std::vector<uint16_t> seen;
  } cases[] = {
      {"", false, kTick5Us, {0, 1, 2, 3, 4, 5}},
      {"@100.5 Enter", false, 100'500, {0, 1}},
      {"@0 Enter", true, 0, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.script);
    StartWithScript(c.script);
    EXPECT_EQ(KeyWaiting(), c.key_first);
    // Five ticks ahead, so without a key the loop stops at kTick5Us. The key at 100.5 ms comes
    // after tick 1 and before tick 2, so that loop has seen only 0 and 1.
    const uint16_t deadline = static_cast<uint16_t>(Ticks() + 5);
    std::vector<uint16_t> seen;
    while (!KeyWaiting()) {
      const uint16_t now = Ticks();
      seen.push_back(now);
      // Tested after the push, so the deadline tick itself is in the list, and before the wait, so
      // the clock does not run past it.
      if (now == deadline) break;
      WaitForKeyOrTick();
    }
    EXPECT_EQ(machine().now_us(), c.expected_us);
    EXPECT_EQ(seen, c.seen);
  }

  StartWithScript("@50 mouse 10 20\n@100 Enter\n@300 mouse 5 5");
  // The mouse event at 50 ms is queued on the way and does not end this wait, so the clock stands
  // at 100 ms with the pointer event still to be read.
  WaitForKey();
  EXPECT_EQ(machine().now_us(), 100'000u);
  EXPECT_TRUE(PointerWaiting());
  EXPECT_EQ(ReadKey().chr, 0x0D);
  // With no key left to come, the headless run ends instead of waiting for ever.
  EXPECT_TRUE(RunToEnd([] { WaitForKey(); }));
  EXPECT_EQ(machine().now_us(), 300'000u);
}

TEST_F(MachineTest, BlockingReadJumpsToTheNextKeyAndEndsWhenNoneIsLeft) {
  StartWithScript("@2000 Enter\n+1000 scroll");
  EXPECT_EQ(ReadKey().chr, 0x0D);
  EXPECT_EQ(machine().now_us(), 2'000'000u);
  EXPECT_FALSE(ScrollLock());
  // Scroll Lock is no keystroke, so it does not satisfy the read. It still takes effect at 3,000
  // ms, the last event before the run ends.
  EXPECT_TRUE(RunToEnd([] { ReadKey(); }));
  EXPECT_EQ(machine().now_us(), 3'000'000u);
  EXPECT_TRUE(ScrollLock());
}

TEST_F(MachineTest, EventsDueAtTheStartAreThereForTheFirstPoll) {
  StartWithScript("@0 Enter\n@0 Esc\n@1 Space");
  EXPECT_TRUE(KeyWaiting());
  // Both keys due at 0 are already in the buffer and are thrown away together. Space, due at 1 ms,
  // has not arrived yet and so survives.
  DiscardKeys();
  EXPECT_FALSE(KeyWaiting());
  Delay(1);
  EXPECT_EQ(ReadKey().chr, ' ');
}

TEST_F(MachineTest, RunEndsAtMaxTime) {
  MachineOptions options;
  options.max_us = 1'000'000;
  StartWithScript("@5000 Enter", options);
  // Fifty-five delays of 18 ms reach 990 ms and the next would reach 1,008, so the limit cuts that
  // wait short at exactly 1,000 ms.
  EXPECT_TRUE(RunToEnd([] {
    for (;;) Delay(18);
  }));
  EXPECT_EQ(machine().now_us(), 1'000'000u);
  StartWithScript("@5000 Enter", options);
  // A blocking read obeys the limit too: it stops at 1 s instead of jumping to the key at 5 s,
  // which never enters the buffer.
  EXPECT_TRUE(RunToEnd([] { ReadKey(); }));
  EXPECT_EQ(machine().now_us(), 1'000'000u);
  EXPECT_EQ(machine().key_count(), 0u);
}

TEST_F(MachineTest, EndEventEndsTheRunAtItsTime) {
  StartWithScript("@300 end\n@400 Enter");
  // Forty-two delays of 7 ms reach 294 ms, so the end event falls inside the next one and stops it
  // at 300 ms. The key at 400 ms never arrives.
  EXPECT_TRUE(RunToEnd([] {
    for (;;) Delay(7);
  }));
  EXPECT_EQ(machine().now_us(), 300'000u);
  EXPECT_EQ(machine().key_count(), 0u);
}

TEST_F(MachineTest, DelayOfZeroIsNoWait) {
  EXPECT_TRUE(RunToEnd([] {
    while (!KeyWaiting()) Delay(0);
  }));
  EXPECT_EQ(machine().now_us(), 0u);
}

TEST_F(MachineTest, TonesOf18HertzOrLessStartNothing) {
  ToneOn(18);
  Delay(10);
  ToneOn(440);
  Delay(5);
  ToneOn(18);
  ToneOn(1);
  // Asking for the pitch that is already sounding is no change, and the calls with 18 and 1 leave
  // the tone alone. The log therefore goes from 440 at 10 ms straight to 19 at 15 ms.
  ToneOn(440);
  EXPECT_EQ(machine().tone_hz(), 440u);
  ToneOn(19);
  Delay(1);
  ToneOff();
  // The speaker is already silent, so the second call adds no event.
  ToneOff();
  const std::vector<SoundEvent>& log = machine().sound_log();
  ASSERT_EQ(log.size(), 3u);
  EXPECT_EQ(log[0].at_us, 10'000u);
  EXPECT_EQ(log[0].hz, 440u);
  EXPECT_EQ(log[1].at_us, 15'000u);
  EXPECT_EQ(log[1].hz, 19u);
  EXPECT_EQ(log[2].at_us, 16'000u);
  EXPECT_EQ(log[2].hz, 0u);
}

TEST_F(MachineTest, SpeakerChangesAreKeptOnlyWhenAsked) {
  // The backend hears every change either way; the log grows only for a sound output.
  struct Counting final : Backend {
    // The machine takes ownership of the backend, so the count is kept in the test's own variable
    // and reached through a pointer.
    int* changes;
    explicit Counting(int* c) : changes(c) {}
    uint64_t Wait(Machine&, uint64_t until_us, bool) override { return until_us; }
    uint64_t WaitForInput(Machine&) override { throw RunEnded{0}; }
    void SpeakerChanged(uint64_t, uint32_t) override { ++*changes; }
  };
  for (const bool log_sound : {false, true}) {
    int changes = 0;
    MachineOptions options;
    options.log_sound = log_sound;
    InstallMachine(
        std::make_unique<Machine>(std::make_unique<Counting>(&changes), options, Script{}));
    // Each round makes two changes, one on and one off. The pitches start at 300, above the limit
    // of 18, so none is ignored and 1000 rounds give 2000.
    for (int i = 0; i < 1000; ++i) {
      ToneOn(300 + i);
      Delay(1);
      ToneOff();
    }
    EXPECT_EQ(changes, 2000) << log_sound;
    EXPECT_EQ(machine().sound_log().size(), log_sound ? 2000u : 0u);
    EXPECT_EQ(machine().tone_hz(), 0u);
  }
}

TEST_F(MachineTest, ShotsShowTheScreenAtTheirTime) {
  const std::filesystem::path dir = std::filesystem::path(::testing::TempDir()) / "machine_shots";
  std::filesystem::create_directories(dir);
  const std::string raw = (dir / "at100.raw").string();
  StartWithScript(("@100 shot " + raw + "\n@100 shot " + (dir / "at100.png").string()).c_str());
  // Entry 1 fills palette bytes 3 to 5, which follow the 64,000 pixels in the raw file. Red is
  // thus at 64,003 and blue at 64,005.
  SetPaletteEntry(1, 63, 0, 42);
  FrameBuffer()[0] = 1;
  Delay(50);
  FrameBuffer()[0] = 2;
  // The shots at 100 ms fall inside this wait, which runs from 50 to 150 ms. They must show the 2
  // written before it, not the 1 or the 3.
  Delay(100);
  FrameBuffer()[0] = 3;
  std::ifstream in(raw, std::ios::binary);
  const std::vector<char> bytes{std::istreambuf_iterator<char>(in), {}};
  ASSERT_EQ(bytes.size(), 64'768u);
  EXPECT_EQ(bytes[0], 2);
  EXPECT_EQ(bytes[64'000 + 3], 63);
  EXPECT_EQ(bytes[64'000 + 5], 42);
  EXPECT_GT(std::filesystem::file_size(dir / "at100.png"), 0u);
}

// A script's shot takes a fresh name beside a taken one (NAME-n.EXT, the dot of a folder is not
// an extension), and never writes through a link.
TEST_F(MachineTest, ShotNeverReplacesAFile) {
  namespace fs = std::filesystem;
  const fs::path dir = fs::path(::testing::TempDir()) / "machine.shots_taken";
  fs::remove_all(dir);
  fs::create_directories(dir);
  const std::string kept = "the player's table";
  for (const char* name : {"top.dat", "top-1.dat", "shot"}) std::ofstream(dir / name) << kept;
  fs::create_symlink(dir / "elsewhere", dir / "link.raw");
  StartWithScript(("@10 shot " + (dir / "top.dat").string() + "\n@10 shot " +
                   (dir / "shot").string() + "\n@10 shot " + (dir / "link.raw").string() +
                   "\n@20 Enter")
                      .c_str());
  FrameBuffer()[0] = 7;
  EXPECT_EQ(ReadKey().chr, 0x0D);
  EXPECT_FALSE(machine().output_failed());
  for (const char* name : {"top.dat", "top-1.dat", "shot"}) {
    std::ifstream in(dir / name);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), kept) << name;
  }
  EXPECT_FALSE(fs::exists(dir / "elsewhere"));
  for (const char* name : {"top-2.dat", "shot-1", "link-1.raw"}) {
    EXPECT_EQ(fs::file_size(dir / name), 64'768u) << name;
  }
}

TEST_F(MachineTest, ShotThatCannotBeWrittenIsAFailedOutputAndTheRunGoesOn) {
  StartWithScript("@10 shot /nonexistent-dir/a.png\n@20 Enter");
  EXPECT_FALSE(machine().output_failed());
  EXPECT_EQ(ReadKey().chr, 0x0D);
  EXPECT_TRUE(machine().output_failed());
}

TEST_F(MachineTest, StopRequestEndsTheRunAtTheNextWait) {
  // The request is made before any wait, so Delay ends the run without moving the clock. It also
  // holds for the next machine, whose read ends although a key is scripted, until it is cleared.
  RequestStop();
  EXPECT_TRUE(RunToEnd([] { Delay(10); }));
  EXPECT_EQ(machine().now_us(), 0u);
  StartWithScript("@100 Enter");
  EXPECT_TRUE(RunToEnd([] { ReadKey(); }));
  ClearStopRequest();
  StartWithScript("@100 Enter");
  EXPECT_EQ(ReadKey().chr, 0x0D);
}

class NoDisplay final : public Backend {
 public:
  uint64_t Wait(Machine&, uint64_t until_us, bool) override { return until_us; }
  uint64_t WaitForInput(Machine&) override { throw RunEnded{0}; }
  bool CanSetGraphicsMode() override { return false; }
};

TEST_F(MachineTest, GraphicsModeRefusedWithoutADisplay) {
  InstallMachine(
      std::make_unique<Machine>(std::make_unique<NoDisplay>(), MachineOptions{}, Script{}));
  // A refusal is not an error: the mode simply stays text. The headless backend started next
  // accepts the same call.
  SetMode(kModeGraphics);
  EXPECT_EQ(GetMode(), kModeText);
  headless::Start();
  SetMode(kModeGraphics);
  EXPECT_EQ(GetMode(), kModeGraphics);
}

// A player at a real keyboard: keystrokes arrive during waits at times the machine cannot know.
class PlayerBackend final : public Backend {
 public:
  struct Arrival {
    uint64_t at_us;
    Keystroke key;
  };
  // Arrivals must be in time order, because next_ only moves forward and Wait stops at the first
  // one that is not due yet.
  explicit PlayerBackend(std::vector<Arrival> arrivals) : arrivals_(std::move(arrivals)) {}

  uint64_t Wait(Machine& machine, uint64_t until_us, bool stop_on_key) override {
    // A key due right at the end of this wait is found by the next one, at its start.
    while (next_ < arrivals_.size() && arrivals_[next_].at_us < until_us) {
      // Scan code 0x46 stands for Scroll Lock here. It toggles the state without entering the
      // buffer, and so does not end a wait that stops on a key.
      if (arrivals_[next_].key.scan == 0x46) {
        machine.ToggleScrollLock(arrivals_[next_++].at_us);
        continue;
      }
      machine.PushKey(arrivals_[next_].key, arrivals_[next_].at_us);
      ++next_;
      // Without stop_on_key the loop goes on and delivers the other keys due before until_us, as
      // in a plain delay.
      if (stop_on_key) return machine.now_us();
    }
    return until_us;
  }
  uint64_t WaitForInput(Machine& machine) override {
    // A program that blocks with no arrivals left would wait for ever, so the run ends here. This
    // is how PlayLittleGame gets out of its loop.
    if (next_ == arrivals_.size()) throw RunEnded{0};
    machine.PushKey(arrivals_[next_].key, arrivals_[next_].at_us);
    ++next_;
    return machine.now_us();
  }

 private:
  std::vector<Arrival> arrivals_;
  size_t next_ = 0;
};

// A little game that waits in every way the real one does, and notes what it sees when.
std::vector<std::string> PlayLittleGame() {
  std::vector<std::string> trace;
  auto note = [&](const std::string& what) {
    trace.push_back(std::to_string(TheMachine().now_us()) + " " + what);
  };
  try {
    for (int round = 0;; ++round) {
      // The cast lets the deadline wrap with the tick count. The recorded run starts at 65534, so
      // its first deadline is 1.
      const uint16_t deadline = static_cast<uint16_t>(Ticks() + 3);
      while (Ticks() != deadline) {
        if (KeyWaiting()) note("key " + std::to_string(ReadKey().chr));
      }
      note(KeyWaiting() ? "waiting" : "none");
      Delay(37);
      ToneOn(200 + round);
      note("read " + std::to_string(ReadKey().chr) + (ScrollLock() ? " scroll" : ""));
      ToneOff();
    }
  } catch (const RunEnded&) {
    note("end");
  }
  return trace;
}

TEST_F(MachineTest, RecordingReplaysTheRunExactly) {
  MachineOptions options;
  options.seed = 99;
  options.tick = 65534;
  options.record = true;
  // Keys right at the start of a delay, inside a spin, in a blocking read, and two at once.
  const std::vector<PlayerBackend::Arrival> arrivals = {
      {164'777, {0x1E, 'a'}}, {170'000, {0x46, 0}},   {190'000, {0x30, 'b'}},
      {250'000, {0x2E, 'c'}}, {250'000, {0x20, 'd'}}, {900'000, {0x2D, 0x00}},
      {900'000, {0x12, 'e'}},
  };
  InstallMachine(
      std::make_unique<Machine>(std::make_unique<PlayerBackend>(arrivals), options, Script{}));
  const std::vector<std::string> played = PlayLittleGame();
  // The log and the recording are taken now, because starting the replay puts a new machine in
  // place of this one.
  const std::vector<SoundEvent> sound = TheMachine().sound_log();
  const std::string recording = TheMachine().FormatRecording();
  // This key has no character, so it can only be written by its code.
  EXPECT_NE(recording.find("key 2D00"), std::string::npos) << recording;

  Script script;
  ScriptError error;
  ASSERT_TRUE(ParseScript(recording, &script, &error)) << error.message << "\n" << recording;
  MachineOptions replay;
  replay.seed = *script.seed;
  replay.tick = *script.tick;
  headless::Start(replay, script);
  std::vector<std::string> replayed = PlayLittleGame();
  // The replay ends 1 µs after the recorded run's last act.
  ASSERT_EQ(replayed.size(), played.size());
  // The last entry is checked for its shift of one microsecond and then overwritten, so the rest
  // of the trace can be compared as a whole.
  EXPECT_EQ(replayed.back(), std::to_string(std::stoull(played.back()) + 1) + " end");
  replayed.back() = played.back();
  EXPECT_EQ(replayed, played) << recording;
  ASSERT_EQ(TheMachine().sound_log().size(), sound.size());
  for (size_t i = 0; i < sound.size(); ++i) {
    EXPECT_EQ(TheMachine().sound_log()[i].at_us, sound[i].at_us);
    EXPECT_EQ(TheMachine().sound_log()[i].hz, sound[i].hz);
  }
  EXPECT_EQ(TheMachine().RandomSeed(), 99u);
}

}  // namespace
}  // namespace platform
