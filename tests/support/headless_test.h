// Test support: a fresh headless machine for each test, and a way to run code to the run's end.
#pragma once

#include <gtest/gtest.h>

#include <functional>

#include "platform/headless/headless.h"
#include "platform/machine.h"
#include "platform/platform.h"
#include "platform/script.h"

namespace vorbalix::testing {

class HeadlessTest : public ::testing::Test {
 protected:
  void SetUp() override { platform::headless::Start(); }

  // Replaces the machine with one that plays `script` (parsed; the test fails on a bad script).
  static void StartWithScript(const char* text, platform::MachineOptions options = {}) {
    platform::Script script;
    platform::ScriptError error;
    ASSERT_TRUE(platform::ParseScript(text, &script, &error))
        << "line " << error.line << ": " << error.message;
    platform::headless::Start(options, std::move(script));
  }

  // Runs `body` until it returns or the run ends; true when the run ended.
  static bool RunToEnd(const std::function<void()>& body) {
    try {
      body();
    } catch (const platform::RunEnded&) {
      return true;
    }
    return false;
  }

  static platform::Machine& machine() { return platform::TheMachine(); }
};

}  // namespace vorbalix::testing
