// The sound cues: single notes and the five built-in tunes on the speaker.
#include "draw/sound.h"

#include "platform/platform.h"
#include "state/party.h"

namespace vorbalix {

// Pitches in hertz, 100 ms a note; a 0 ends the cue early.
const uint8_t kCues[kCueCount][kCueNotes] = {
    {100, 90, 80, 70, 60, 50, 40},   // the hero is caught
    {60, 40, 20},                    // a monster is eaten
    {184, 196, 184, 196, 184, 196},  // an extra life
    {200, 32, 144, 176},             // bombs are taken
    {16, 16, 232},                   // the fruit is eaten: 200 ms of silence, then the note
};

namespace {
constexpr uint16_t kNoteMs = 100;
}  // namespace

void Play(uint16_t hz, uint16_t ms) {
  if (Party.SoundOn) platform::ToneOn(hz);
  // The wait does not depend on the switch, so silence changes no timing.
  platform::Delay(ms);
  if (Party.SoundOn) platform::ToneOff();
}

void Spell(uint8_t cue) {
  if (cue >= kCueCount) return;
  for (const uint8_t hz : kCues[cue]) {
    if (hz == 0) return;
    Play(hz, kNoteMs);
  }
}

}  // namespace vorbalix
