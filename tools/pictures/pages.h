// The nine pictures of the game, each drawn into the frame buffer with the game's own library.
#pragma once

#include <cstdint>

namespace vorbalix::pictures {

void DrawTitle();         // title.dat
void DrawMenu();          // menu.dat
void DrawList();          // list.dat
void DrawBest();          // best.dat
void DrawHelp(int page);  // help1.dat ... help5.dat, page 1-5
constexpr int kHelpPages = 5;

}  // namespace vorbalix::pictures
