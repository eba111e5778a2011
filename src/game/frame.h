// The state of the running level shared by the frame's steps, and the steps themselves.
#pragma once

#include <cstdint>

namespace vorbalix {

// The queued turns of the hero: a ring of 5 with no overflow test, so it holds at most 4.
constexpr int kTurnSlots = 5;

// Local to one ThisGame call, kept across the lives of a level.
extern uint8_t FrameCount;             // +1 every frame; frightened monsters move when it is odd
extern uint16_t KeyTurns[kTurnSlots];  // directions 1-4
extern uint8_t TurnRead;               // 0-4
extern uint8_t TurnWrite;              // 0-4 between commands
extern char FreezeText[3];             // two digits of the freeze count-down

// Where the freeze count-down and the start count-down stand: over the den.
constexpr int16_t kDenTextX = 153;  // GetColCoord(11)
constexpr int16_t kDenTextY = 89;   // GetRowCoord(7)
constexpr uint8_t kDenTextColor = 11;

// The level's first frame: counter and ring emptied.
void ResetFrameState();

// The key phase's turn command: queues dir unless the hero already moves that way.
void QueueTurn(uint8_t dir);
// After every command of the key phase: the write index wraps at 5.
void WrapTurnWrite();

// The hero's turn, step, mouth, eating and tunnels.
void HeroStep();

// The monsters' steps. kCaught: a hunting monster touched the hero (the caught picture is drawn).
enum class MonsterOutcome : uint8_t { kNone, kCaught };
MonsterOutcome MonsterStep();
// The death tune; 1 when no life was left (the game is over), else a life is taken.
uint8_t DeathSequence();
void ReleaseStep();    // a monster leaves the den when its time has come
void FrightEndStep();  // the monsters' fright ends
void LetOffBomb();     // the space bar, when bombs are left

// The timers of a waiting bonus item and fruit, armed as at the start of a life.
void ArmBonusTimer();  // 28 to 67 game seconds
void ArmFruitTimer();  // 24 to 73 game seconds

// The bonus item. kExit: the level counts as cleared; kDeath: the death item was taken.
enum class BonusOutcome : uint8_t { kNone, kExit, kDeath };
BonusOutcome BonusStep();
void FruitStep();      // the fruit comes or goes
void EffectEndStep();  // a bonus effect (freeze, invisible walls) runs out

// The play commands F1, F2, F3. LoadCommand returns 1 when a game was loaded and the
// count-down has run: the key phase then ends at once.
void HelpCommand();
void SaveCommand();
uint8_t LoadCommand();

}  // namespace vorbalix
