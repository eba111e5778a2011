// Tests of the frame loop end to end: an automatic player presses keys, and the level is played
// on the headless platform through dots, pills, deaths, the end of the game and a cleared level.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "game/frame.h"
#include "game/play.h"
#include "platform/cp866.h"
#include "play_support.h"
#include "state/timers.h"

namespace vorbalix {
namespace {

using testing::AutoPlayer;
using testing::Cell;
using testing::WaitInfo;

class FrameLoopTest : public testing::PlayTest {
 protected:
  // Installs a machine on which `player` plays, with `extra` looking at every wait first.
  void Play(AutoPlayer& player, std::function<void(platform::Machine&, const WaitInfo&)> extra = {},
            testing::PlayerBackend::InputHook input = {}) {
    StartPlayer(
        [&player, extra](platform::Machine& m, const WaitInfo& w) {
          if (extra) extra(m, w);
          player.OnWait(m, w);
        },
        std::move(input));
  }
  static void EndRun() { throw platform::RunEnded{0}; }
  static std::string Number(uint32_t value, uint8_t pad) {
    char text[13] = {};
    ultoa_(value, text, pad);
    return text;
  }
};

TEST_F(FrameLoopTest, PlayerEatsDotsForFivePointsEach) {
  AutoPlayer player(AutoPlayer::Goal::kDots);
  int16_t first_dots = -1;
  int16_t last_dots = 0;
  uint32_t last_score = 0;
  int checked = 0;
  player.on_frame = [&](platform::Machine&) {
    if (first_dots < 0) {
      first_dots = Party.DotsLeft;
    } else {
      const int eaten = last_dots - Party.DotsLeft;
      ASSERT_GE(eaten, 0);
      ASSERT_EQ(Party.Score - last_score, 5u * eaten) << "frame " << player.frames();
      checked += eaten;
    }
    last_dots = Party.DotsLeft;
    last_score = Party.Score;
    if (checked >= 60) EndRun();
  };
  Play(player);
  EXPECT_TRUE(RunToEnd([] { ThisGame(); }));
  EXPECT_EQ(first_dots, 181);  // 182 dots, the one on the start cell never counts
  EXPECT_GE(checked, 60);
  EXPECT_EQ(Party.Score, 5u * (181 - Party.DotsLeft));
  const std::string score = Number(Party.Score, 0);
  EXPECT_EQ(
      testing::Region(50, 2, 32, 8),
      testing::PrintedText(50, 2, 32, 8, 11, (score + std::string(4 - score.size(), ' ')).c_str()));
}

TEST_F(FrameLoopTest, PillFrightensTheMonstersOutAndTheyAreEatenForOneThenTwoHundred) {
  AutoPlayer player(AutoPlayer::Goal::kPillHunt);
  bool frightened = false;
  uint8_t last_hunting = 1;
  uint8_t last_active = 0;
  uint32_t last_score = 0;
  std::vector<uint32_t> eaten_points;
  player.on_frame = [&](platform::Machine&) {
    if (last_hunting == 1 && Party.Hunting == 0) {
      frightened = true;
      ASSERT_GE(Party.ActiveMonsters, 2);
      for (const Object& m : Chap) {
        if (m.Dir != DIR_NONE) {
          EXPECT_EQ(m.Sprite, SPR_SCARED);
        }
      }
    } else if (frightened && Party.ActiveMonsters < last_active) {
      eaten_points.push_back(Party.Score - last_score);
      if (eaten_points.size() == 2) EndRun();
    }
    if (frightened && Party.Hunting == 1) EndRun();  // the fright ended first
    ASSERT_EQ(Party.Lives, 3) << "the player was caught";
    last_hunting = Party.Hunting;
    last_active = Party.ActiveMonsters;
    last_score = Party.Score;
  };
  Play(player);
  EXPECT_TRUE(RunToEnd([] { ThisGame(); }));
  EXPECT_TRUE(frightened);
  // Each monster eaten in its own frame; a dot eaten in the same frame adds 5.
  ASSERT_EQ(eaten_points.size(), 2u);
  EXPECT_EQ(eaten_points[0] - eaten_points[0] % 100, 100u);
  EXPECT_EQ(eaten_points[1] - eaten_points[1] % 100, 200u);
}

TEST_F(FrameLoopTest, DeathsTakeLivesRestartTheLifeAndEndTheGame) {
  AutoPlayer player(AutoPlayer::Goal::kCaught);
  std::vector<uint8_t> lives_seen;
  int life_setups = 0;
  bool new_life = false;
  player.on_frame = [&](platform::Machine&) {
    if (lives_seen.empty() || lives_seen.back() != Party.Lives) {
      lives_seen.push_back(Party.Lives);
      new_life = true;
    }
    if (!new_life) return;
    new_life = false;
    // The first frame of a life: everything back on its start place, the lives shown. (A turn
    // still queued from the life before may be taken in this first step.)
    EXPECT_EQ(std::abs(Man.Y - 111) + std::abs(Man.X - 153), 1);
    EXPECT_EQ(Party.ActiveMonsters, 0);
    for (const Object& m : Chap) EXPECT_EQ(m.Dir, DIR_NONE);
    EXPECT_EQ(testing::Region(252, 2, 16, 8),
              testing::PrintedText(252, 2, 16, 8, 11, Number(Party.Lives, 1).c_str()));
  };
  Play(player, [&](platform::Machine&, const WaitInfo& w) {
    if (w.tone_hz == 300) ++life_setups;  // the count-down's first tone
  });
  uint8_t result = 0xFF;
  EXPECT_FALSE(RunToEnd([&] { result = ThisGame(); }));
  EXPECT_EQ(result, GAME_OVER);
  EXPECT_EQ(lives_seen, (std::vector<uint8_t>{3, 2, 1, 0}));
  EXPECT_EQ(life_setups, 4);
  EXPECT_EQ(Party.Lives, 0);
}

TEST_F(FrameLoopTest, EatingTheLastDotClearsTheLevel) {
  const std::vector<int> dots = {Cell(9, 13), Cell(9, 14), Cell(9, 15),
                                 Cell(9, 8),  Cell(10, 9), Cell(11, 9)};
  const std::array<uint8_t, kCells> maze = testing::MazeWithDots(dots);
  std::copy(maze.begin(), maze.end(), Level);
  AutoPlayer player(AutoPlayer::Goal::kDots);
  Play(player);
  uint8_t result = 0xFF;
  EXPECT_FALSE(RunToEnd([&] { result = ThisGame(); }));
  EXPECT_EQ(result, GAME_CLEARED);
  EXPECT_EQ(Party.DotsLeft, 0);
  EXPECT_EQ(Party.Score, 5u * dots.size());
}

TEST_F(FrameLoopTest, MazeWithoutDotsIsClearedAfterTheCountDownAndOneFrame) {
  const std::array<uint8_t, kCells> maze = testing::MazeWithDots({kStartCell});
  std::copy(maze.begin(), maze.end(), Level);
  int frames = 0;
  StartPlayer([&](platform::Machine&, const WaitInfo& w) { frames += testing::IsFramePause(w); });
  EXPECT_EQ(ThisGame(), GAME_CLEARED);
  EXPECT_EQ(frames, 1);
  EXPECT_EQ(Level[kStartCell], CELL_EMPTY);
  EXPECT_EQ(Party.Score, 0u);
}

// Presses `keys` in the pause of frame `at` and reports the hero after 60 frames.
struct TurnsResult {
  uint8_t dir;
  int16_t y;
};
TurnsResult PressBetweenFrames(const std::vector<platform::Keystroke>& keys, int at) {
  int frames = 0;
  TurnsResult result{};
  testing::InstallPlayer([&](platform::Machine& m, const WaitInfo& w) {
    if (!testing::IsFramePause(w)) return;
    ++frames;
    if (frames == at) {
      for (const platform::Keystroke& k : keys) m.PushKey(k);
    }
    if (frames == 60) {
      result = {Man.Dir, Man.Y};
      throw platform::RunEnded{0};
    }
  });
  platform::SetMode(platform::kModeGraphics);
  try {
    ThisGame();
  } catch (const platform::RunEnded&) {
  }
  return result;
}

TEST_F(FrameLoopTest, KeysTypedBetweenFramesAreAllHandledAndAFifthTurnLosesThemAll) {
  using namespace testing::keys;
  // Four turns: the oldest waits for an open way up and is taken at column 14.
  const TurnsResult four = PressBetweenFrames({kUp, kUp, kUp, kUp}, 3);
  EXPECT_EQ(four.dir, DIR_UP);
  EXPECT_LT(four.y, 111);
  testing::ResetPlayState();
  // Five: the ring reads as empty, and the hero runs on to the end of his row.
  const TurnsResult five = PressBetweenFrames({kUp, kUp, kUp, kUp, kUp}, 3);
  EXPECT_EQ(five.y, 111);
  EXPECT_NE(five.dir, DIR_UP);
}

TEST_F(FrameLoopTest, PauseStopsEverythingAndLeavesTheTimersAsTheyWere) {
  int frames = 0;
  std::array<int, kTimerCount> left_before{};
  uint64_t paused_at = 0;
  int input_waits = 0;
  bool resumed = false;
  const auto timers_left = [] {
    std::array<int, kTimerCount> out{};
    for (int k = 0; k < kTimerCount; ++k) {
      out[k] = -CountDelay(static_cast<int16_t>(TimerField(Party, k)));
    }
    return out;
  };
  StartPlayer(
      [&](platform::Machine& m, const WaitInfo& w) {
        if (!testing::IsFramePause(w)) return;
        ++frames;
        if (frames == 40) {
          left_before = timers_left();
          paused_at = m.now_us();
          m.PushKey(testing::keys::kPause);
        } else if (frames == 41) {
          resumed = true;
          EXPECT_GE(m.now_us() - paused_at, 60'000'000u);
          const std::array<int, kTimerCount> after = timers_left();
          for (int k = 0; k < kTimerCount; ++k) {
            // One frame's drawing and pause lie between the two looks.
            if (left_before[k] > 1) {
              EXPECT_NEAR(after[k], left_before[k], 1) << "timer " << k;
            }
            // One that had run out before is still run out.
            if (left_before[k] < 0) {
              EXPECT_LT(after[k], 0) << "timer " << k;
            }
          }
          throw platform::RunEnded{0};
        }
      },
      [&](platform::Machine& m) {
        // The pause waits for a key: a minute later one comes, which is then read and ignored.
        ++input_waits;
        m.PushKey({0x2D, 'x'}, m.now_us() + 60'000'000u);
      });
  EXPECT_TRUE(RunToEnd([] { ThisGame(); }));
  EXPECT_TRUE(resumed);
  EXPECT_EQ(input_waits, 1);
}

TEST_F(FrameLoopTest, SoundKeysSilenceTheTonesWithoutChangingTheTime) {
  AutoPlayer player(AutoPlayer::Goal::kCaught);
  int frames = 0;
  uint64_t toggled_at = 0;
  size_t tones_at_toggle = 0;
  player.on_frame = [&](platform::Machine& m) {
    ++frames;
    if (frames == 5) {
      m.PushKey(testing::keys::kSound);
      toggled_at = m.now_us();
    } else if (frames == 6) {
      EXPECT_EQ(Party.SoundOn, 0);
      tones_at_toggle = m.sound_log().size();
    }
    if (Party.Lives == 2 && Party.SoundOn == 0) {
      // Died and the next count-down ran, all in silence.
      EXPECT_EQ(m.sound_log().size(), tones_at_toggle);
      m.PushKey({0x1F, 0xEB});  // "ы", the same key in the Russian layout
    }
    if (Party.Lives == 1) throw platform::RunEnded{0};
  };
  Play(player);
  EXPECT_TRUE(RunToEnd([] { ThisGame(); }));
  EXPECT_GT(toggled_at, 0u);
  EXPECT_EQ(Party.SoundOn, 1);
  // With the sound on again the second death played its tune.
  bool death_tune = false;
  for (const platform::SoundEvent& e : platform::TheMachine().sound_log()) {
    death_tune = death_tune || (e.at_us > toggled_at && e.hz == 100);
  }
  EXPECT_TRUE(death_tune);
}

TEST_F(FrameLoopTest, EscapeAsksToAbandonTheGame) {
  int frames = 0;
  int questions = 0;
  const auto question = CP866("Прервать игру?");
  StartPlayer(
      [&](platform::Machine& m, const WaitInfo& w) {
        if (!testing::IsFramePause(w)) return;
        ++frames;
        if (frames == 20 || frames == 50) m.PushKey(testing::keys::kEsc);
      },
      [&](platform::Machine& m) {
        // The question window: 14 characters, centred, the text 4 pixels inside.
        ++questions;
        EXPECT_EQ(testing::Region(102, 80, 112, 8),
                  testing::PrintedText(102, 80, 112, 8, 14, question));
        m.PushKey(questions == 1 ? testing::keys::kEsc : testing::keys::kEnter);
      });
  uint8_t result = 0xFF;
  EXPECT_FALSE(RunToEnd([&] { result = ThisGame(); }));
  EXPECT_EQ(result, GAME_ABORTED);
  EXPECT_EQ(questions, 2);
  EXPECT_EQ(frames, 50);  // "no" went on playing; "yes" ended the level at once
}

TEST_F(FrameLoopTest, SpaceLetsOffABombOnlyWhileBombsAreLeft) {
  Party.Bombs = 1;
  int frames = 0;
  int bombed_frame = 0;
  StartPlayer([&](platform::Machine& m, const WaitInfo& w) {
    if (!testing::IsFramePause(w)) return;
    ++frames;
    if (bombed_frame == 0 && Party.ActiveMonsters >= 1) {
      m.PushKey(testing::keys::kSpace);
      bombed_frame = frames;
    } else if (bombed_frame != 0 && frames == bombed_frame + 1) {
      EXPECT_EQ(Party.ActiveMonsters, 0);
      EXPECT_EQ(Party.Bombs, 0);
      for (const Object& c : Chap) EXPECT_EQ(c.Dir, DIR_NONE);
      EXPECT_EQ(testing::Region(290, 2, 16, 8), testing::PrintedText(290, 2, 16, 8, 14, "00"));
      m.PushKey(testing::keys::kSpace);  // no bomb left: nothing happens
    } else if (bombed_frame != 0 && frames == bombed_frame + 2) {
      throw platform::RunEnded{0};
    }
  });
  EXPECT_TRUE(RunToEnd([] { ThisGame(); }));
  EXPECT_NE(bombed_frame, 0);
  EXPECT_EQ(Party.Bombs, 0);
  std::vector<uint32_t> blast;
  for (const platform::SoundEvent& e : platform::TheMachine().sound_log()) {
    if (e.hz == 20 || e.hz == 40 || e.hz == 60) blast.push_back(e.hz);
  }
  EXPECT_EQ(blast, (std::vector<uint32_t>{20, 40, 60}));
}

TEST_F(FrameLoopTest, CountDownShowsTwoOneZeroOverTheDenThenWipesIt) {
  // The den area at every wait of the first count-down, with the tick it was seen at.
  struct Seen {
    std::vector<uint8_t> pixels;
    uint16_t tick;
  };
  std::vector<Seen> seen;
  bool counting = true;
  StartPlayer([&](platform::Machine& m, const WaitInfo& w) {
    if (testing::IsFramePause(w)) {
      counting = false;
      // The digit is wiped; the first frame's monsters cover the rest of the den.
      EXPECT_EQ(testing::Region(157, 89, 8, 1), std::vector<uint8_t>(8, 0));
      throw platform::RunEnded{0};
    }
    if (!counting) return;
    const std::vector<uint8_t> den = testing::Region(157, 89, 8, 8);
    if (seen.empty() || seen.back().pixels != den) seen.push_back({den, m.TicksAt(m.now_us())});
  });
  EXPECT_TRUE(RunToEnd([] { ThisGame(); }));
  ASSERT_GE(seen.size(), 4u);
  // Before the digits: what the den shows; then 2, 1 and 0, and the wipe once the last tone ends.
  std::vector<std::string> digits;
  for (size_t i = 1; i < seen.size(); ++i) {
    for (const char* d : {"2", "1", "0"}) {
      if (seen[i].pixels == testing::PrintedText(157, 89, 8, 8, 11, d)) digits.push_back(d);
    }
  }
  EXPECT_EQ(digits, (std::vector<std::string>{"2", "1", "0"}));
  ASSERT_EQ(seen.size(), 4u);
  EXPECT_EQ(static_cast<uint16_t>(seen[2].tick - seen[1].tick), 18);
  EXPECT_EQ(static_cast<uint16_t>(seen[3].tick - seen[2].tick), 18);
}

TEST_F(FrameLoopTest, DamagedTempoFromASavedGameNeverDividesByZero) {
  // A Tempo of 0 or below counts one tick per game second wherever the game divides by it.
  for (const int16_t tempo : {int16_t{0}, int16_t{-3}}) {
    testing::ResetPlayState();
    Party.Tempo = tempo;
    bool digit_shown = false;
    bool ended = false;
    StartPlayer([&](platform::Machine& m, const WaitInfo&) {
      if (ended) return;
      for (const char* d : {"2", "1", "0"}) {
        digit_shown = digit_shown ||
                      testing::Region(157, 89, 8, 8) == testing::PrintedText(157, 89, 8, 8, 11, d);
      }
      if (m.now_us() > 90'000'000u) {
        ended = true;
        throw platform::RunEnded{0};
      }
    });
    EXPECT_TRUE(RunToEnd([] { ThisGame(); })) << tempo;
    // With a negative Tempo the first tone's length (as unsigned) outlasts the count-down.
    EXPECT_EQ(digit_shown, tempo == 0) << tempo;
    platform::Delay(1);  // the clock reads below are not a spinning loop
    Party.Effect = EFFECT_FREEZE;
    Party.EffectTimer = static_cast<uint16_t>(Clock() + 30);
    MonsterStep();
    EXPECT_STREQ(FreezeText, "30") << tempo;
    Party.BonusState = 0;
    Party.BonusTimer = static_cast<uint16_t>(Clock() + 15);  // shows 16 ticks before
    BonusStep();
    EXPECT_EQ(Party.BonusState, 1) << tempo;
  }
}

// The clock as the game would read it now, without counting as a poll of the game.
uint16_t TickNow(const platform::Machine& m) {
  return m.TicksAt(m.now_us());
}

// Ticks from now until `deadline` (negative once it has passed).
int TicksLeft(const platform::Machine& m, uint16_t deadline) {
  return static_cast<int16_t>(deadline - TickNow(m));
}

// Watches a level for the first frame of each life: the count-down's closing 3000 Hz tone, then
// the next frame's pause.
class LifeWatch {
 public:
  // `first_frame(machine, life)` runs in the first frame of each life (0, 1, ...), `frame` in
  // every later one.
  std::function<void(platform::Machine&, int)> first_frame;
  std::function<void(platform::Machine&, int)> frame;

  void OnWait(platform::Machine& m, const WaitInfo& w) {
    if (w.tone_hz == 3000) count_down_ended_ = true;
    if (!testing::IsFramePause(w)) return;
    if (++frames_ > 3000) throw platform::RunEnded{0};  // a broken game must not run for ever
    if (count_down_ended_) {
      count_down_ended_ = false;
      if (first_frame) first_frame(m, life_++);
    } else if (frame) {
      frame(m, life_ - 1);
    }
  }
  int lives_started() const { return life_; }

 private:
  bool count_down_ended_ = false;
  int frames_ = 0;
  int life_ = 0;
};

TEST_F(FrameLoopTest, ReleaseTimerOfEachLifeIsArmedForTwoToFiveGameSecondsAfterTheCountDown) {
  // Armed when the count-down has ended, so in the first frame exactly s x 18 ticks are left.
  std::set<int> seconds;
  for (uint32_t seed = 7; seed <= 40'007 && seconds.size() < 4; seed += 1'000) {
    testing::ResetPlayState(seed);
    LifeWatch watch;
    watch.first_frame = [&](platform::Machine& m, int) {
      const int left = TicksLeft(m, Party.ReleaseTimer);
      ASSERT_EQ(left % 18, 0) << "seed " << seed << ": " << left << " ticks";
      ASSERT_GE(left, 2 * 18) << "seed " << seed;
      ASSERT_LE(left, 5 * 18) << "seed " << seed;
      seconds.insert(left / 18);
      EndRun();
    };
    StartPlayer([&](platform::Machine& m, const WaitInfo& w) { watch.OnWait(m, w); });
    EXPECT_TRUE(RunToEnd([] { ThisGame(); }));
    ASSERT_EQ(watch.lives_started(), 1);
  }
  EXPECT_EQ(seconds, (std::set<int>{2, 3, 4, 5}));
}

// Puts monster 0 out in the maze on the hero, hunting: the next frame catches him.
void MonsterOnTheHero() {
  Object& m = Chap[0];
  m.X = Man.X;
  m.Y = Man.Y;
  m.Dir = DIR_UP;
  m.Sprite = SPR_MONSTER;
  Party.ActiveMonsters = 1;
  Party.Hunting = 1;
}

TEST_F(FrameLoopTest, NewLifeKeepsWhatLiesOnTheMazeTheFreezeAndEatenCountAndRearmsWhatWaits) {
  // In the first life the bonus item or the fruit is made to lie on the maze (far from the
  // hero, its deadline far off), a freeze runs, two monsters have been eaten; then the hero is
  // caught.
  for (const bool bonus_lies : {true, false}) {
    SCOPED_TRACE(bonus_lies ? "bonus item lies, fruit waits" : "fruit lies, bonus item waits");
    testing::ResetPlayState();
    LifeWatch watch;
    watch.frame = [&](platform::Machine& m, int life) {
      if (life != 0 || Chap[0].Dir != DIR_NONE) return;
      uint8_t& state = bonus_lies ? Party.BonusState : Party.FruitState;
      (bonus_lies ? Party.BonusTimer : Party.FruitTimer) = static_cast<uint16_t>(TickNow(m) + 2000);
      state = 1;
      (bonus_lies ? Party.BonusY : Party.FruitY) = GetRowCoord(1);
      (bonus_lies ? Party.BonusX : Party.FruitX) = GetColCoord(1);
      Party.Effect = EFFECT_FREEZE;
      Party.EffectTimer = static_cast<uint16_t>(TickNow(m) + 1500);
      Party.EatenCount = 2;
      MonsterOnTheHero();
    };
    bool checked = false;
    watch.first_frame = [&](platform::Machine& m, int life) {
      if (life == 0) return;
      checked = true;
      EXPECT_EQ(Party.Lives, 2);
      EXPECT_EQ(Party.Hunting, 1);
      EXPECT_EQ(Party.ActiveMonsters, 0);
      // Its timer runs on (the count-down froze it): far more left than a fresh arming gives.
      const int lying_left = TicksLeft(m, bonus_lies ? Party.BonusTimer : Party.FruitTimer);
      EXPECT_GT(lying_left, 2000 - 200) << "the timer of what lies on the maze was armed anew";
      EXPECT_LE(lying_left, 2000);
      EXPECT_EQ(bonus_lies ? Party.BonusState : Party.FruitState, 1);
      // What waits is armed afresh from this life's start: 28-67 s, fruit 24-73 s.
      const int left = TicksLeft(m, bonus_lies ? Party.FruitTimer : Party.BonusTimer);
      const int low = bonus_lies ? 24 : 28, high = bonus_lies ? 73 : 67;
      EXPECT_GE(left, low * 18 + low / 10);
      EXPECT_LE(left, high * 18 + high / 10);
      EXPECT_EQ(Party.Effect, EFFECT_FREEZE) << "a freeze goes on after a death";
      EXPECT_GT(TicksLeft(m, Party.EffectTimer), 1500 - 200);
      EXPECT_EQ(Party.EatenCount, 2);
      EndRun();
    };
    StartPlayer([&](platform::Machine& m, const WaitInfo& w) { watch.OnWait(m, w); });
    EXPECT_TRUE(RunToEnd([] { ThisGame(); }));
    EXPECT_TRUE(checked) << "no second life";
  }
}

// The hero runs right from his start cell; in the first frame an item of `code` is put two
// cells ahead of him, on the maze with its deadline 5 s off.
void ItemAheadOfTheHero(platform::Machine& m, uint8_t code) {
  Level[Cell(9, 13)] = code;
  Party.BonusState = 1;
  Party.BonusUnder = CELL_EMPTY;
  Party.BonusY = GetRowCoord(9);
  Party.BonusX = GetColCoord(13);
  Party.BonusTimer = static_cast<uint16_t>(TickNow(m) + 5 * 18);
  m.PushKey(testing::keys::kRight);
}

TEST_F(FrameLoopTest, LevelClearItemEndsTheLevelAfterOneMorePauseWithDotsLeft) {
  LifeWatch watch;
  std::vector<int16_t> hero_x;  // at each frame's pause
  int pauses_without_dots = 0;
  const auto each = [&](platform::Machine&, int) {
    hero_x.push_back(Man.X);
    if (Party.DotsLeft == 0) ++pauses_without_dots;
  };
  watch.first_frame = [&](platform::Machine& m, int life) {
    ASSERT_EQ(life, 0) << "the hero died";
    ItemAheadOfTheHero(m, CELL_EXIT);
    each(m, life);
  };
  watch.frame = each;
  StartPlayer([&](platform::Machine& m, const WaitInfo& w) { watch.OnWait(m, w); });
  uint8_t result = 0xFF;
  EXPECT_FALSE(RunToEnd([&] { result = ThisGame(); }));
  EXPECT_EQ(result, GAME_CLEARED);
  EXPECT_GT(std::count(Level, Level + kCells, CELL_DOT), 100) << "the dots are still there";
  EXPECT_EQ(Level[Cell(9, 13)], CELL_EXIT) << "the item is not taken away";
  // The extra pause comes in the frame that took the item: the hero has not moved since.
  EXPECT_EQ(pauses_without_dots, 1);
  ASSERT_GE(hero_x.size(), 2u);
  EXPECT_EQ(hero_x[hero_x.size() - 1], hero_x[hero_x.size() - 2]);
  EXPECT_GT(hero_x.back(), GetColCoord(11));
}

TEST_F(FrameLoopTest, DeathItemTakesALifeOrEndsTheGameAndStaysOnTheMaze) {
  for (const uint8_t lives : {uint8_t{1}, uint8_t{0}}) {
    SCOPED_TRACE(int{lives});
    testing::ResetPlayState();
    Party.Lives = lives;
    LifeWatch watch;
    watch.first_frame = [&](platform::Machine& m, int life) {
      if (life == 0) {
        ItemAheadOfTheHero(m, CELL_DEATH);
        return;
      }
      // The next life: the hero back on his start place, the item still waiting on the maze.
      EXPECT_EQ(Party.Lives, 0);
      EXPECT_EQ(Party.BonusState, 1);
      EXPECT_EQ(Level[Cell(9, 13)], CELL_DEATH);
      EXPECT_LE(std::abs(Man.X - GetColCoord(11)), 1);
      EndRun();
    };
    StartPlayer([&](platform::Machine& m, const WaitInfo& w) { watch.OnWait(m, w); });
    uint8_t result = 0xFF;
    const bool ended = RunToEnd([&] { result = ThisGame(); });
    EXPECT_EQ(ended, lives == 1);
    EXPECT_EQ(watch.lives_started(), lives == 1 ? 2 : 1);
    if (lives == 0) {
      EXPECT_EQ(result, GAME_OVER);
      EXPECT_EQ(Party.Lives, 0);
    }
  }
}

}  // namespace
}  // namespace vorbalix
