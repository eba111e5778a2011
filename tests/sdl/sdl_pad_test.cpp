// Gamepad buttons and the left stick into the game's keystrokes: one per press or new direction.
#include "platform/sdl/sdl_pad.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace platform::sdl {
namespace {

// Drives a GamepadTranslator with button presses and stick positions and compares the keystrokes
// it appends with a string such as "[4B00]". Describe joins the keystrokes in order, so a missing,
// extra or misplaced one changes the string. Buttons are checked one at a time, while the stick
// tests send sequences, because there the result depends on the direction already held.
std::string Describe(const std::vector<KeyOutput>& outs) {
  std::string text;
  for (const KeyOutput& o : outs) {
    char item[16];
    // The action is left out, so these tests check only the key bytes.
    std::snprintf(item, sizeof item, "[%02X%02X]", o.key.scan, o.key.chr);
    text += item;
  }
  return text;
}

TEST(Gamepad, ButtonsGiveTheirKeys) {
  struct Case {
    SDL_GameControllerButton button;
    const char* expected;
  };
  const Case cases[] = {
      {SDL_CONTROLLER_BUTTON_DPAD_UP, "[4800]"},   {SDL_CONTROLLER_BUTTON_DPAD_DOWN, "[5000]"},
      {SDL_CONTROLLER_BUTTON_DPAD_LEFT, "[4B00]"}, {SDL_CONTROLLER_BUTTON_DPAD_RIGHT, "[4D00]"},
      {SDL_CONTROLLER_BUTTON_A, "[1C0D]"},         {SDL_CONTROLLER_BUTTON_B, "[011B]"},
      {SDL_CONTROLLER_BUTTON_X, "[3920]"},         {SDL_CONTROLLER_BUTTON_START, "[1970]"},
      {SDL_CONTROLLER_BUTTON_BACK, "[3B00]"},      {SDL_CONTROLLER_BUTTON_Y, ""},
      {SDL_CONTROLLER_BUTTON_GUIDE, ""},           {SDL_CONTROLLER_BUTTON_LEFTSHOULDER, ""},
  };
  // Button can be called on a const translator, so one object serves all the rows.
  const GamepadTranslator pad;
  for (const Case& c : cases) {
    std::vector<KeyOutput> out;
    pad.Button(0, static_cast<uint8_t>(c.button), out);
    EXPECT_EQ(Describe(out), c.expected) << "button " << c.button;
  }
}

TEST(Gamepad, StickGivesOneKeystrokePerNewDirection) {
  struct Move {
    uint8_t axis;  // 0: left x, 1: left y
    int16_t value;
  };
  struct Case {
    const char* what;
    std::vector<Move> moves;
    const char* expected;
  };
  constexpr uint8_t X = SDL_CONTROLLER_AXIS_LEFTX, Y = SDL_CONTROLLER_AXIS_LEFTY;
  // The rows pin the thresholds from both sides: 15999 is still no push but 20000 is, and falling
  // back to 12000 keeps the direction while 2000 releases it. With x held at 25000, y at 27000
  // does not take over, but 26000 against 20000 does. The value -32768 matters because its
  // magnitude does not fit in an int16_t.
  const Case cases[] = {
      {"pushed left and held", {{X, -20000}, {X, -32768}, {X, -25000}}, "[4B00]"},
      {"inside the dead zone", {{X, 9000}, {Y, -15000}, {X, -15999}}, ""},
      {"down, back to the middle, down again", {{Y, 30000}, {Y, 2000}, {Y, 30000}}, "[5000][5000]"},
      {"let go only below the release point", {{Y, -30000}, {Y, -12000}, {Y, -30000}}, "[4800]"},
      {"right, then swung round to up", {{X, 30000}, {Y, -32768}, {X, 0}}, "[4D00][4800]"},
      {"held near a diagonal does not flip",
       {{X, 25000}, {Y, 26000}, {Y, 24000}, {Y, 27000}},
       "[4D00]"},
      {"the other axis clearly ahead turns", {{X, 20000}, {Y, 26000}}, "[4D00][5000]"},
      {"the right stick is not the cursor", {{SDL_CONTROLLER_AXIS_RIGHTX, 32000}}, ""},
  };
  for (const Case& c : cases) {
    // A fresh translator for each row, or a direction still held at the end of one row could
    // swallow the first keystroke of the next.
    GamepadTranslator pad;
    std::vector<KeyOutput> out;
    for (const Move& m : c.moves) pad.Axis(7, m.axis, m.value, out);
    EXPECT_EQ(Describe(out), c.expected) << c.what;
  }
}

// Four pushes to the left give three keystrokes: one for each pad, then another for pad 1, whose
// held direction Removed has cleared. Pad 2 is still held, so its move to -31000 adds nothing.
TEST(Gamepad, EachPadHasItsOwnStick) {
  GamepadTranslator pad;
  std::vector<KeyOutput> out;
  pad.Axis(1, SDL_CONTROLLER_AXIS_LEFTX, -30000, out);
  pad.Axis(2, SDL_CONTROLLER_AXIS_LEFTX, -30000, out);
  pad.Removed(1);
  pad.Axis(1, SDL_CONTROLLER_AXIS_LEFTX, -30000, out);
  pad.Axis(2, SDL_CONTROLLER_AXIS_LEFTX, -31000, out);
  EXPECT_EQ(Describe(out), "[4B00][4B00][4B00]");
}

}  // namespace
}  // namespace platform::sdl
