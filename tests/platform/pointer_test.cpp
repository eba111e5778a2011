// The pointer: the script's mouse, click and drag items, its queue in the machine, the waits it
// ends, and recordings that replay it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "headless_test.h"
#include "platform/machine.h"
#include "platform/script.h"

namespace platform {
namespace {

using vorbalix::testing::HeadlessTest;

// Follows pointer events from script text through the machine's queue to the program and back out
// as a recording. The first tests only parse: they compare the events that a line expands to, or
// the message a bad line gives. The PointerMachine tests run scripts, wait with WaitForInput and
// empty the queue with ReadPointer. Point gathers position and buttons so that events can be
// compared in one step.
struct Point {
  // The buttons are bits: 1 is left, 2 is right and 3 is both, while 0 means released.
  int x, y, buttons;
  friend bool operator==(const Point&, const Point&) = default;
};

std::vector<Point> PointerEvents(const std::string& text) {
  Script script;
  ScriptError error;
  // EXPECT and not ASSERT, since an ASSERT cannot be used in a function that returns a value.
  // After an error the caller's comparison fails as well.
  EXPECT_TRUE(ParseScript(text, &script, &error)) << error.message;
  std::vector<Point> out;
  for (const ScriptEvent& e : script.events) {
    if (e.kind == EventKind::kPointer) out.push_back({e.pointer.x, e.pointer.y, e.pointer.buttons});
  }
  return out;
}

// A click is a press and a release at the same point. A drag of 7 pixels needs two steps, 20 to 17
// to 13, and one of no length still gets one step between press and release.
TEST(Pointer, ScriptItemsBecomeMovesPressesAndReleases) {
  const struct {
    const char* line;
    std::vector<Point> events;
  } cases[] = {
      {"@0 mouse 10 20", {{10, 20, 0}}},
      {"@0 click 319 199", {{319, 199, 1}, {319, 199, 0}}},
      {"@0 click 0 0 right", {{0, 0, 2}, {0, 0, 0}}},
      {"@0 pointer 5 6 3", {{5, 6, 3}}},
      // A drag presses, moves in steps of at most four pixels and releases at its end.
      {"@0 drag 10 10 18 10", {{10, 10, 1}, {14, 10, 1}, {18, 10, 1}, {18, 10, 0}}},
      {"@0 drag 20 20 20 13 right", {{20, 20, 2}, {20, 17, 2}, {20, 13, 2}, {20, 13, 0}}},
      {"@0 drag 7 7 7 7", {{7, 7, 1}, {7, 7, 1}, {7, 7, 0}}},
  };
  for (const auto& c : cases) EXPECT_EQ(PointerEvents(c.line), c.events) << c.line;
  // Every step of a long diagonal drag is at most four pixels from the one before.
  const std::vector<Point> drag = PointerEvents("@0 drag 0 0 319 199");
  // The long side of 319 pixels needs at least 80 steps. The release repeats the end point, so it
  // passes the check too.
  for (size_t i = 1; i < drag.size(); ++i) {
    EXPECT_LE(std::abs(drag[i].x - drag[i - 1].x), 4);
    EXPECT_LE(std::abs(drag[i].y - drag[i - 1].y), 4);
  }
  EXPECT_EQ(drag.back(), (Point{319, 199, 0}));
}

TEST(Pointer, BadItemsNameTheProblem) {
  const struct {
    const char* line;
    const char* message;
  } cases[] = {
      {"@0 mouse 10", "mouse takes X Y"},
      {"@0 mouse 10 20 30", "mouse takes X Y"},
      {"@0 click 320 5", "bad x '320' (0 to 319)"},
      {"@0 click 5 200", "bad y '200' (0 to 199)"},
      {"@0 click -1 5", "bad x '-1'"},
      {"@0 click 5 5 middle", "unknown button 'middle'"},
      {"@0 drag 1 2 3", "drag takes X1 Y1 X2 Y2"},
      {"@0 pointer 1 2 4", "bad buttons '4' (0 to 3)"},
      {"@0 pointer 1 2 1 left", "pointer takes X Y BUTTONS"},
  };
  for (const auto& c : cases) {
    Script script;
    ScriptError error;
    EXPECT_FALSE(ParseScript(c.line, &script, &error)) << c.line;
    // Only a part of the message is compared, so the wording around it may change.
    EXPECT_NE(error.message.find(c.message), std::string::npos) << c.line << ": " << error.message;
  }
}

class PointerMachine : public HeadlessTest {};

TEST_F(PointerMachine, WaitForInputEndsAtTheFirstKeyOrPointerEvent) {
  StartWithScript("@500 click 30 40\n@900 Enter\n");
  EXPECT_FALSE(PointerWaiting());
  WaitForInput();
  EXPECT_EQ(machine().now_us(), 500'000u);
  ASSERT_TRUE(PointerWaiting());
  // The click puts press and release into the queue at the same time, so both can be read without
  // another wait.
  PointerEvent e = ReadPointer();
  EXPECT_EQ((Point{e.x, e.y, e.buttons}), (Point{30, 40, kPointerLeft}));
  e = ReadPointer();
  EXPECT_EQ((Point{e.x, e.y, e.buttons}), (Point{30, 40, 0}));
  EXPECT_FALSE(PointerWaiting());
  WaitForInput();
  EXPECT_EQ(machine().now_us(), 900'000u);
  EXPECT_TRUE(KeyWaiting());
  EXPECT_FALSE(PointerWaiting());
  DiscardKeys();
  // Nothing left: the headless run ends.
  EXPECT_TRUE(RunToEnd([] { WaitForInput(); }));
}

TEST_F(PointerMachine, QueueDropsWhatDoesNotFit) {
  for (size_t i = 0; i < Machine::kPointerQueueSize; ++i) {
    // The modulo keeps x within the screen. Only the order matters: the first read must give the
    // oldest event, which shows that a full queue refuses new ones and does not overwrite.
    EXPECT_TRUE(machine().PushPointer({static_cast<int16_t>(i % 320), 0, 0}));
  }
  EXPECT_FALSE(machine().PushPointer({1, 1, 1}));
  EXPECT_EQ(ReadPointer().x, 0);
  EXPECT_TRUE(machine().PushPointer({1, 1, 1}));
}

TEST_F(PointerMachine, RecordingReplaysThePointer) {
  MachineOptions options;
  options.record = true;
  StartWithScript("@100 drag 10 10 30 20\n@200 click 5 6 right\n@300 mouse 7 8\n", options);
  std::vector<Point> seen;
  const auto take_all = [&seen] {
    // The loop has no exit of its own: WaitForInput ends the run once the script has nothing left.
    // The events land in seen, which is copied and cleared between the two runs.
    for (;;) {
      WaitForInput();
      while (PointerWaiting()) {
        const PointerEvent e = ReadPointer();
        seen.push_back({e.x, e.y, e.buttons});
      }
    }
  };
  EXPECT_TRUE(RunToEnd(take_all));
  const std::string recording = machine().FormatRecording();
  const std::vector<Point> first = seen;
  seen.clear();
  StartWithScript(recording.c_str());
  EXPECT_TRUE(RunToEnd(take_all));
  EXPECT_EQ(seen, first);
  // The drag covers 20 pixels on its longer side, which makes 5 steps of 4.
  EXPECT_EQ(first.size(), 7u + 2u + 1u);  // the drag's press, 5 steps, release; click; mouse
}

}  // namespace
}  // namespace platform
