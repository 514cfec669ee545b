#pragma once

// The 18 core options (_optiondata), all 0 at load; the options panel edits them.
enum CORE_OPTION {
    CORE_OPTION_MUSIC_VOLUME = 0,  // percent
    CORE_OPTION_EFFECT_VOLUME = 1, // percent; 0 = sound effects off
    CORE_OPTION_SAME_PLAYERS = 2,  // all players look the same
    CORE_OPTION_HIDE_PLAYERS = 3,
    CORE_OPTION_SAME_SKILLS = 4, // all skills look the same
    CORE_OPTION_HIDE_SKILLS = 5, // no new missiles are created
    CORE_OPTION_HIDE_SCENERY = 6,
    CORE_OPTION_HIDE_NPCS = 7,
    CORE_OPTION_FRAME_RATE = 8, // the frame rate minus 20, kept within 10..40
    CORE_OPTION_ALL_DAMAGE = 9, // every damage number is shown
    CORE_OPTION_HIDE_TITLES = 10,
    CORE_OPTION_SHOWN_PLAYERS = 11,      // the value / 10 nearest players are shown (0..10)
    CORE_OPTION_ZOOM = 12,               // map scale 0.6 + 0.019 x value
    CORE_OPTION_ANIMATED_BUILDINGS = 13, // always 0
    CORE_OPTION_EQUIP_COMPARE = 14,      // equipment comparison in item descriptions
    CORE_OPTION_SHOW_SKILL_RANGE = 15,   // the attack range while aiming a skill
    CORE_OPTION_SKILL_RADIUS = 16,
    CORE_OPTION_TAP_TO_WALK = 17, // a tap on empty ground walks there
    CORE_OPTION_COUNT = 18,
};

// CORE_OPTION_FRAME_RATE is kept within 10..40 and CORE_OPTION_ANIMATED_BUILDINGS is always
// 0; a write outside 0..17 is ignored.
void SetCoreOption(int nIndex, int nValue);
// 0 outside 0..17.
int GetCoreOption(int nIndex);
