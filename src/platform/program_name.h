// The name the running program gives itself in its messages: "vorbalix-edit: cannot ...".
#pragma once

#include <string>

namespace platform {

// The one place the name is kept; "vorbalix" until the program says otherwise.
inline std::string& ProgramNameSlot() {
  static std::string name = "vorbalix";
  return name;
}

inline const std::string& ProgramName() {
  return ProgramNameSlot();
}

// Set once by each program, before its first message.
inline void SetProgramName(const std::string& name) {
  ProgramNameSlot() = name;
}

// "NAME: " for the start of a message.
inline std::string MessagePrefix() {
  return ProgramName() + ": ";
}

}  // namespace platform
