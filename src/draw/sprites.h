// The 67 built-in 13x11 sprites and the routines that draw and move actors pixel by pixel.
#pragma once

#include <cstdint>

#include "state/actors.h"

namespace vorbalix {

constexpr int kSpriteWidth = 13;
constexpr int kSpriteHeight = 11;
constexpr int kSpriteBytes = kSpriteWidth * kSpriteHeight;  // 143
constexpr int kSpriteCount = 67;

constexpr uint8_t SPR_EMPTY = 0;
constexpr uint8_t SPR_DOT = 1;
constexpr uint8_t SPR_PILL = 2;
constexpr uint8_t SPR_WALL_CORNER = 3;
constexpr uint8_t SPR_WALL_TEE_DOWN = 4;
constexpr uint8_t SPR_WALL_TEE_RIGHT = 5;
constexpr uint8_t SPR_WALL_CROSS = 6;
constexpr uint8_t SPR_WALL_HORZ = 7;
constexpr uint8_t SPR_WALL_VERT = 8;
constexpr uint8_t SPR_WALL_END_LEFT = 9;
constexpr uint8_t SPR_WALL_END_UP = 10;
constexpr uint8_t SPR_MONSTER = 11;  // + monster number
constexpr uint8_t SPR_SCARED = 15;
constexpr uint8_t SPR_HERO_RIGHT = 16;  // + mouth frame 0-2
constexpr uint8_t SPR_HERO_DOWN = 19;   // + mouth frame 0-2
constexpr uint8_t SPR_FRUIT = 22;       // + 0-29
constexpr uint8_t SPR_BOMB = 52;
constexpr uint8_t SPR_BOMBS = 53;
constexpr uint8_t SPR_FREEZE = 54;
constexpr uint8_t SPR_LIFE = 55;
constexpr uint8_t SPR_HIDEWALLS = 56;
constexpr uint8_t SPR_EXIT = 57;
constexpr uint8_t SPR_DEATH = 58;
constexpr uint8_t SPR_BLAST = 59;   // + phase 0-3
constexpr uint8_t SPR_POINTS = 63;  // + 0-3: 100, 200, 400, 800

constexpr uint8_t FLIP_NONE = 0;
constexpr uint8_t FLIP_UPDOWN = 1;
constexpr uint8_t FLIP_LEFTRIGHT = 2;
constexpr uint8_t FLIP_BOTH = 3;

// The store, writable: Eyes edits the pupils of sprites 11-14 in place.
extern uint8_t Sprites[kSpriteCount][kSpriteBytes];
// The pictures as built (Sprites starts as a copy).
extern const uint8_t kBuiltSprites[kSpriteCount][kSpriteBytes];
void ResetSprites();

// Pixel row first. A sprite number without a picture draws SPR_EMPTY; a mirror mode above 3
// draws nothing; the parts of the box outside the screen are not drawn.
void DrawSprite(int16_t y, int16_t x, uint8_t sprite, uint8_t mirror);
void HideSprite(const Object* actor);
uint16_t NumSprite(uint8_t dir);
void ReSprite(uint8_t dir);
void Eyes(uint8_t monster, uint8_t dir);
void EyeOff(uint8_t row1, uint8_t col1, uint8_t row2, uint8_t col2, uint8_t sprite);

}  // namespace vorbalix
