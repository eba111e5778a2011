// The automatic player: a seed becomes a key script that plays a whole session of the game.
#include "soak_script.h"

#include <array>
#include <string_view>

namespace vorbalix::soak {

uint64_t Rng::Next() {
  uint64_t z = (state_ += 0x9E3779B97F4A7C15ULL);
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
  return z ^ (z >> 31);
}

const char* const kFewDotsMazes[2] = {
    // Dots beside the hero's start, so that random play clears the maze.
    "title: Few dots A\n"
    "#######################\n"
    "#o                   o#\n"
    "# ### ##### ##### ### #\n"
    "#                     #\n"
    "# ### # ####### # ### #\n"
    "#     #         #     #\n"
    "### ###  ##=##  ### ###\n"
    "#=# #    #===#    # #=#\n"
    "### #    #####    # ###\n"
    "#         ....        #\n"
    "# ### # ####### # ### #\n"
    "#     #         #     #\n"
    "# ### ### ### ### ### #\n"
    "#                     #\n"
    "# ##### ### ### ##### #\n"
    "#o                   o#\n"
    "#######################\n",
    // A tunnel, and dots on both sides of the start.
    "title: Few dots B\n"
    "#######################\n"
    "#o    #         #    o#\n"
    "# ### # ####### # ### #\n"
    "# #                 # #\n"
    "# # ### ### ### ### # #\n"
    "#       #     #       #\n"
    "### #    ##=##    # ###\n"
    "<   #    #===#    #   >\n"
    "### #    #####    # ###\n"
    "#        .. ..        #\n"
    "# ### # ####### # ### #\n"
    "#   # #    #    # #   #\n"
    "### # #### # #### # ###\n"
    "#                     #\n"
    "# #######     ####### #\n"
    "#o                   o#\n"
    "#######################\n"
    "tunnel 7 7\n",
};

LevelSet LevelSetFor(uint64_t seed) {
  switch (seed % 5) {
    case 0:
    case 1:
      return LevelSet::kFewDots;
    case 2:
      return LevelSet::kBuiltIn;
    default:
      return LevelSet::kShipped;
  }
}

namespace {

// Characters for names: what the editors accept and some they refuse ("." "-" "ё" "!").
constexpr std::array<std::string_view, 24> kNameChars = {"A", "z", "Q", "m", "0", "7", "9", " ",
                                                         "К", "о", "Я", "п", "р", "я", "Ё", "Ж",
                                                         "ё", ".", "-", "!", "x", "B", "4", "Щ"};
constexpr std::array<std::string_view, 4> kTurns = {"Left", "Right", "Up", "Down"};
// Keys no screen uses, and raw codes: Alt+X, Ctrl+C, keypad 4, a code no keyboard gives.
constexpr std::array<std::string_view, 14> kNoise = {
    "Tab",      "F4",       "F5",       "F9",       "F10",      "F12",   "q",
    "key 2D00", "key 2E03", "key 4B34", "key FFFF", "key 0000", "\"#\"", "~"};

class Player {
 public:
  Player(uint64_t seed, ScriptPlan* plan) : rng_(seed * 0x2545F4914F6CDD1DULL + 1), plan_(plan) {}

  std::string Session(uint64_t seed);

 private:
  void At(uint32_t gap_ms, std::string_view what) {
    now_ms_ += gap_ms;
    out_.append("@").append(std::to_string(now_ms_)).append(" ").append(what).append("\n");
  }
  void Type(uint32_t gap_ms, std::string_view text) {
    At(gap_ms, std::string("\"").append(text).append("\""));
  }
  uint32_t Gap() { return rng_.Chance(80) ? rng_.Between(30, 700) : rng_.Between(700, 4000); }

  void TitleShow();
  void Menu(uint64_t budget_ms);
  void Play(uint64_t budget_ms);
  void PlayCommand();
  void Help();
  void SaveOrLoad(bool saving);
  void NameEntry(int max_chars);
  void EndOfGame();

  Rng rng_;
  ScriptPlan* plan_;
  uint64_t now_ms_ = 0;
  std::string out_;
};

std::string Player::Session(uint64_t seed) {
  out_ += "seed " + std::to_string(seed & 0xFFFFFFFF) + "\n";
  out_ += "date " + std::to_string(rng_.Between(1980, 2107)) + "-" +
          std::to_string(100 + rng_.Between(1, 12)).substr(1) + "-" +
          std::to_string(100 + rng_.Between(1, 28)).substr(1) + "\n";
  out_ += "tick " + std::to_string(rng_.Below(65536)) + "\n";
  TitleShow();
  Menu(rng_.Between(120, 900) * 1000ULL);
  plan_->quits = rng_.Chance(75);
  if (plan_->quits) {
    At(rng_.Between(200, 2000), "Esc");
    At(rng_.Between(200, 2000), "Enter");
  }
  plan_->last_ms = now_ms_;
  return out_;
}

void Player::TitleShow() {
  switch (rng_.Below(3)) {
    case 0:  // a key on the title picture only ends the show
      At(rng_.Between(100, 7000), rng_.Chance(50) ? "Space" : "Enter");
      break;
    case 1:  // a key on the menu picture goes on to the menu
      At(rng_.Between(8300, 15000), rng_.Chance(50) ? "Down" : "Enter");
      break;
    default:  // the show runs round a few times
      At(rng_.Between(16500, 40000), "Esc");
      At(rng_.Between(300, 1500), "Esc");
      break;
  }
}

void Player::Menu(uint64_t budget_ms) {
  const uint64_t end_ms = now_ms_ + budget_ms;
  while (now_ms_ < end_ms) {
    const uint32_t pick = rng_.Below(100);
    if (pick < 55) {
      // The marker stands on "new game" after every screen; a few slides first, now and then.
      if (rng_.Chance(20)) {
        At(Gap(), "Down");
        At(Gap(), "Up");
      }
      At(Gap(), "Enter");
      ++plan_->new_games;
      Play(rng_.Between(20, 300) * 1000ULL);
    } else if (pick < 65) {
      At(Gap(), "Down");
      At(Gap(), "Enter");
      At(rng_.Between(300, 5000), rng_.Chance(50) ? "Space" : "Esc");
    } else if (pick < 75) {
      if (rng_.Chance(50)) {
        At(Gap(), "F1");
      } else {
        At(Gap(), "Down");
        At(Gap(), "Down");
        At(Gap(), "Enter");
      }
      Help();
    } else if (pick < 85) {
      At(Gap(), "Esc");  // "Закончить игру?" answered no
      At(Gap(), "Esc");
    } else if (pick < 95) {
      At(Gap(), kTurns[rng_.Below(4)]);
    } else {
      At(Gap(), kNoise[rng_.Below(kNoise.size())]);
    }
  }
}

void Player::Play(uint64_t budget_ms) {
  At(rng_.Between(2500, 4500), kTurns[rng_.Below(4)]);  // keys in the count-down are dropped
  const uint64_t end_ms = now_ms_ + budget_ms;
  while (now_ms_ < end_ms) PlayCommand();
  EndOfGame();
}

void Player::PlayCommand() {
  const uint32_t pick = rng_.Below(1000);
  if (pick < 700) {
    At(rng_.Chance(85) ? rng_.Between(40, 600) : rng_.Between(600, 5000), kTurns[rng_.Below(4)]);
  } else if (pick < 760) {
    At(Gap(), "Space");
  } else if (pick < 790) {
    At(Gap(), rng_.Chance(50) ? "p" : (rng_.Chance(50) ? "P" : "\"з\""));
    At(rng_.Between(50, 8000), rng_.Chance(50) ? kTurns[rng_.Below(4)] : "p");
  } else if (pick < 815) {
    At(Gap(), rng_.Chance(50) ? "s" : "\"Ы\"");
  } else if (pick < 835) {
    At(Gap(), "F1");
    Help();
  } else if (pick < 885) {
    SaveOrLoad(true);
  } else if (pick < 935) {
    SaveOrLoad(false);
  } else if (pick < 965) {
    At(Gap(), "Esc");  // "Прервать игру?"
    At(Gap(), rng_.Chance(90) ? "Esc" : "Enter");
  } else {
    At(Gap(), kNoise[rng_.Below(kNoise.size())]);
  }
}

void Player::Help() {
  const uint32_t pages = rng_.Below(7);
  for (uint32_t k = 0; k < pages; ++k) {
    // Now and then a page turns by itself after 20 seconds, or a letter stops the clock.
    const uint32_t wait = rng_.Chance(10) ? rng_.Between(19000, 45000) : Gap();
    At(wait, rng_.Chance(85) ? "Enter" : "x");
  }
  At(Gap(), "Esc");
}

void Player::SaveOrLoad(bool saving) {
  At(Gap(), saving ? "F2" : "F3");
  for (uint32_t moves = rng_.Below(7); moves > 0; --moves) {
    At(rng_.Between(30, 500), rng_.Chance(55) ? "Down" : "Up");
  }
  if (rng_.Chance(12)) {
    At(Gap(), "Esc");
    return;
  }
  At(Gap(), "Enter");
  if (!saving) {
    ++plan_->loads;
    return;
  }
  ++plan_->saves;
  for (uint32_t back = rng_.Below(10); back > 0; --back) At(rng_.Between(20, 300), "Backspace");
  NameEntry(10);
  At(Gap(), rng_.Chance(85) ? "Enter" : "Esc");
}

void Player::NameEntry(int max_chars) {
  const int length = static_cast<int>(rng_.Below(max_chars + 1));
  // Typed one key at a time, or all at once as a pasted burst (the key buffer holds 15).
  const bool burst = rng_.Chance(30);
  std::string text;
  for (int k = 0; k < length; ++k) {
    const std::string_view c = kNameChars[rng_.Below(kNameChars.size())];
    if (burst) {
      text += c;
    } else {
      Type(rng_.Between(20, 400), c);
    }
    if (!burst && rng_.Chance(5)) At(rng_.Between(20, 300), "Backspace");
  }
  if (burst && !text.empty()) Type(rng_.Between(20, 400), text);
}

void Player::EndOfGame() {
  if (rng_.Chance(60)) {
    At(Gap(), "Esc");  // "Прервать игру?" answered yes
    At(Gap(), "Enter");
  } else {
    now_ms_ += rng_.Between(20, 240) * 1000;  // the monsters end it
  }
  // The score table's name entry, when the score made the table.
  At(rng_.Between(500, 3000), "Backspace");
  NameEntry(14);
  ++plan_->names;
  At(Gap(), rng_.Chance(85) ? "Enter" : "Esc");
}

}  // namespace

std::string SoakScript(uint64_t seed, ScriptPlan* plan) {
  *plan = ScriptPlan{};
  Player player(seed, plan);
  return player.Session(seed);
}

}  // namespace vorbalix::soak
