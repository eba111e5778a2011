// One entry of a score table, as the hall keeps it: what its replay scored, never a claimed number.
#pragma once

#include <cstdint>
#include <string>

namespace vorbalix::hall {

struct Entry {
  int64_t id = 0;          // given by the storage, in the order entries arrived
  std::string board;       // the score table: one per pair of data files the hall knows
  int64_t score = 0;       // what the verifier's replay scored
  int level = 0;           // the level the game ended on
  int mazes = 0;           // mazes cleared
  bool completed = false;  // the completion screen was reached
  std::string code;        // the completion screen's check code; empty when not reached
  std::string name;        // the cleaned display name
  std::string game_date;   // the date the game saw, YYYY-MM-DD
  std::string submitted;   // when the hall took it, UTC, YYYY-MM-DDTHH:MM:SSZ
  std::string replay_sha;  // SHA-256 of the replay's bytes, lower-case hex
  // What makes it one game: the verifier's state digest at the game's completion screen, else at
  // its end (a replay kept at that screen and the whole game's replay share it); one entry per
  // game and table. "replay:" and replay_sha for entries kept before the games were keyed.
  std::string game_key;
  std::string program;  // the version of the verifier that played it
};

}  // namespace vorbalix::hall
