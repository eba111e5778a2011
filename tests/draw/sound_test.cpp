// The sound cues: notes, lengths, silence below 19 Hz and the sound switch.
#include "draw/sound.h"

#include <vector>

#include "draw_fixture.h"

namespace vorbalix::testing {
namespace {

using Sound = DrawTest;

// Builds the expected log for notes of 100 ms each: an event with the pitch at the start and one
// with 0 at the end.
std::vector<platform::SoundEvent> Notes(const std::vector<int>& pitches) {
  std::vector<platform::SoundEvent> log;
  for (std::size_t i = 0; i < pitches.size(); ++i) {
    // A silent note logs nothing, but the index still counts its time: {16, 16, 232} gives 232 Hz
    // at 200000 and 0 at 300000.
    if (pitches[i] <= 18) continue;
    log.push_back({i * 100000u, static_cast<uint32_t>(pitches[i])});
    log.push_back({(i + 1) * 100000u, 0});
  }
  return log;
}

void ExpectLog(const std::vector<platform::SoundEvent>& got,
               const std::vector<platform::SoundEvent>& want, const char* name) {
  // Stops here when the sizes differ, as the loop indexes both logs by one count.
  ASSERT_EQ(got.size(), want.size()) << name;
  for (std::size_t i = 0; i < got.size(); ++i) {
    EXPECT_EQ(got[i].at_us, want[i].at_us) << name << " event " << i;
    EXPECT_EQ(got[i].hz, want[i].hz) << name << " event " << i;
  }
}

TEST_F(Sound, SpellPlaysEachCueInTime) {
  struct Case {
    const char* name;
    uint8_t cue;
    std::vector<int> pitches;
  };
  const Case cases[] = {
      {"caught", 0, {100, 90, 80, 70, 60, 50, 40}},        {"monster eaten", 1, {60, 40, 20}},
      {"extra life", 2, {184, 196, 184, 196, 184, 196}},   {"bombs", 3, {200, 32, 144, 176}},
      {"fruit: two silent notes first", 4, {16, 16, 232}},
  };
  for (const Case& c : cases) {
    // Sets the clock back to 0 and empties the log, because Notes counts its times from 0.
    platform::headless::Start();
    Spell(c.cue);
    ExpectLog(machine().sound_log(), Notes(c.pitches), c.name);
    EXPECT_EQ(machine().now_us(), c.pitches.size() * 100000u) << c.name;
    EXPECT_EQ(machine().tone_hz(), 0u) << c.name;
  }
}

TEST_F(Sound, CueNumbersAboveFourPlayNothing) {
  for (const int cue : {5, 6, 100, 255}) Spell(static_cast<uint8_t>(cue));
  EXPECT_TRUE(machine().sound_log().empty());
  // An unknown cue doesn't wait either, unlike a silent note.
  EXPECT_EQ(machine().now_us(), 0u);
}

TEST_F(Sound, SilenceBelowNineteenHertzStillTakesItsTime) {
  // Four silent notes of 100 ms, hence 400000 below.
  for (const int hz : {0, 1, 16, 18}) Play(static_cast<uint16_t>(hz), 100);
  EXPECT_TRUE(machine().sound_log().empty());
  EXPECT_EQ(machine().now_us(), 400000u);
  Play(19, 50);
  ExpectLog(machine().sound_log(), {{400000, 19}, {450000, 0}}, "19 Hz");
}

TEST_F(Sound, WithTheSoundOffTheWaitStays) {
  Party.SoundOn = 0;
  Spell(0);
  EXPECT_EQ(machine().now_us(), 700000u);
  Play(3000, 18);
  EXPECT_EQ(machine().now_us(), 718000u);
  EXPECT_TRUE(machine().sound_log().empty());
  // The switch takes effect at the next note, which starts at 718000, after the silent waits.
  Party.SoundOn = 1;
  Play(300, 18);
  ExpectLog(machine().sound_log(), {{718000, 300}, {736000, 0}}, "sound back on");
}

}  // namespace
}  // namespace vorbalix::testing
