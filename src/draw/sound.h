// The sound cues: notes on the speaker, played while the game waits.
#pragma once

#include <cstdint>

namespace vorbalix {

constexpr int kCueCount = 5;
constexpr int kCueNotes = 7;
extern const uint8_t kCues[kCueCount][kCueNotes];

void Play(uint16_t hz, uint16_t ms);  // always takes `ms`; sounds only when SoundOn
void Spell(uint8_t cue);              // cue numbers above 4 play nothing

}  // namespace vorbalix
