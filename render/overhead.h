#pragma once

// The overhead node of an NPC: its name, guild line and titles in the overhead layer, and the
// title pieces it hangs on the NPC's body node. Later children (life bars, bubbles, badges) use
// the tags below.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/engine/label.h"

class KNpc;
class KWorldDrawer;

constexpr const char *G1_OVERHEAD_FONT = "fonts/SanFranciscoText-BoldG2.otf";
constexpr float G1_OVERHEAD_FONT_SIZE = 14;
constexpr int G1_OVERHEAD_Z = 1;

// Children of an overhead node by tag (all at z-order 1).
enum {
    OVERHEAD_TAG_NAME = 0,
    OVERHEAD_TAG_LIFE_BACK = 1,
    OVERHEAD_TAG_LIFE_FILL = 2,
    OVERHEAD_TAG_TITLE_1 = 3,
    OVERHEAD_TAG_TITLE_3 = 4,
    OVERHEAD_TAG_TITLE_2 = 5,
    OVERHEAD_TAG_TITLE_4 = 6,
    OVERHEAD_TAG_GUILD = 7,
    OVERHEAD_TAG_FORTUNE = 8,
    OVERHEAD_TAG_TRANSLIFE = 9,
    OVERHEAD_TAG_TOP_TEN = 10,
    OVERHEAD_TAG_ACTION = 11,
    OVERHEAD_TAG_STALL = 12,
    OVERHEAD_TAG_STALL_NAME = 13,
    OVERHEAD_TAG_BUBBLE = 14,
    OVERHEAD_TAG_BUBBLE_TEXT = 15,
    OVERHEAD_TAG_EMOTE = 16,
    OVERHEAD_TAG_TITLE_489_UPPER = 489001,
};
// Title pieces on the body node.
enum {
    BODY_TAG_TITLE_465 = 465000,
    BODY_TAG_TITLE_466 = 466000,
    BODY_TAG_TITLE_489_LOWER = 489000,
};
// Titles that hang on the body node, and the row where title 489 splits.
enum {
    PLAYER_TITLE_BODY_FIRST = 465,
    PLAYER_TITLE_BODY_SECOND = 466,
    PLAYER_TITLE_SPLIT = 489,
};
constexpr int G1_TITLE_SPLIT_ROW = 104;
// The battle maps, where the battle group decides the colour.
enum { BATTLE_MAP_1 = 379, BATTLE_MAP_2 = 380 };
constexpr int G1_BATTLE_GROUP_DIVISOR = 10000;
// Doing states with a suffix.
enum {
    NPC_DOING_HURT_SUFFIX = 9,
    NPC_DOING_BACK_SUFFIX = 16,
    NPC_DOING_PULL_SUFFIX = 17,
};
// Normal PK mode of a guild war.
enum { NPC_PK_MODE_GUILD_WAR = 3 };
// Menu states with the highest team priority.
enum { NPC_MENU_STATE_OPEN_TEAM = 1, NPC_MENU_STATE_PRIORITY = 8 };
constexpr int G1_NPC_RELATION_ENEMY = 8;
constexpr int G1_NPC_CAMP_CONTESTED = 8;
constexpr int G1_FACTION_MAX = 13;

// The name label of an overhead node; keeps the raw (TCVN3) text it last received.
class G1NpcNameLabel : public eng::Label {
public:
    // Centred, in the overhead font at 14 points, with the name box and anchor of the layout.
    static G1NpcNameLabel *create();
    const std::string &rawText() const { return m_Raw; }
    void setRawText(const char *p, size_t n) { m_Raw.assign(p, n); }

private:
    std::string m_Raw;
};

struct G1Rgb {
    uint8_t r = 255, g = 255, b = 255;
    bool operator==(const G1Rgb &o) const { return r == o.r && g == o.g && b == o.b; }
};

// Everything the name colour of an NPC depends on.
struct G1NameColourInput {
    int nMapId = 0;
    int nKind = 0; // the NPC's kind byte
    int nRank = 0; // monsters
    int nFaction = -1;
    int nFactionCamp = -1; // the camp of that faction
    bool bDecidingIsPlayer = false;
    int nDecidingCurrentCamp = 0;
    int nDecidingBattleGroup = -1;
    int nPlayerBattleGroup = -1;
    int nRelationToPlayer = 0; // the NPC set's relation of the deciding NPC to the player's NPC
    int nDecidingPkMode = 0;
    int nGuildCamp = 0;   // 0 none
    int nCurrentCamp = 0; // the NPC's own, used on the battle maps
    int nBattleGroup = -1;
};
// Monsters by rank; players by battle group, faction or camp, guild war and guild camp; others
// white.
G1Rgb G1NameColour(const G1NameColourInput &in);
G1Rgb G1CampColour(int nCamp, G1Rgb current);

// The colour of a player's life bar (PK mode, duel and feud).
G1Rgb G1PlayerBarColour(int nNpcIndex);

// The team priority of a member (1..104).
int OverheadTeamPriority(int nNpcIndex);
// Raises the node so that its box bottom is at y + 4 or above; the top of its box (or y).
float StackAboveY(eng::Node *pNode, float y);
void SetLabelTextIfChanged(eng::Label *pLabel, std::string_view text);
// The TCVN3 text converted on the stack (up to G1_OVERHEAD_TEXT_MAX bytes) and set only when
// it differs from the label's.
constexpr size_t G1_OVERHEAD_TEXT_MAX = 128;
void SetLabelTcvnIfChanged(eng::Label *pLabel, const char *pRaw, size_t nRaw);
// The title child under the tag for the title row (text or image), or null after removing it.
eng::Node *UpdateTitleNode(KWorldDrawer *pWorld, eng::Node *pParent, int nTag, int nRow, int nLastRow);

// The per-frame team and guild maps: built once while the main scene draws, emptied at its start.
void G1OverheadFrameBegin();
void G1OverheadFrameEnd();
void G1OverheadResetGrouping();
