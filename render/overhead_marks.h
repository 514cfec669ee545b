#pragma once

// What hangs beside an overhead name: life bars, the series or action icon, rank badges, the stall
// sign, the chat bubble and the emote.

#include <cstdint>

constexpr const char *G1_LIFE_LABEL_FONT = "fonts/SanFranciscoText-BoldG2.otf";
constexpr float G1_LIFE_LABEL_FONT_SIZE = 12;
constexpr float G1_TOP_TEN_FONT_SIZE = 10;
constexpr float G1_STALL_FONT_SIZE = 14;
constexpr float G1_CHAT_FONT_SIZE = 12;
// The chat text field of an NPC and the longest line it holds.
constexpr int G1_CHAT_TEXT_MAX = 255;
constexpr int G1_STALL_NAME_MAX = 31;
// Room for a formatted sprite path; a longer one draws nothing.
constexpr int G1_MARK_PATH_SIZE = 64;

// Monster ranks and NPC states the marks read.
enum { NPC_RANK_GOLD = 2 };
enum { NPC_CAMP_DISGUISED = 7 };
enum { NPC_DOING_SIT = 8 };
enum { PLAYER_ENMITY_FIGHTING = 2 };
// PK modes with their own bar colour.
enum { PK_MODE_ORANGE = 1, PK_MODE_RED = 2, PK_MODE_PURPLE = 3 };
// Top-ten ranks of the three badge pictures.
enum { TOP_TEN_RANK_FIRST = 10, TOP_TEN_RANK_SECOND = 20, TOP_TEN_RANK_LAST = 50 };

// Forgets the icon sprites that were found missing (a renderer reset, a new set of resources).
void G1OverheadMarksReset();
