/*
 * Ties each widget tag of the settings panel to a field of the brain's settings, with a default
 * and a range per tag in kRows. Load reads the ini section tag by tag, repairs bad values and
 * stores them; CheckBox and EditBox do the same for live edits and apply the rules between
 * settings, such as exclusive boxes and the shared potion limit. Value reads a setting back for
 * display and for Save. Save refuses to write until a Load has succeeded. Filters, positions,
 * quest rows, the fight point and the item-source word have no row in the table and are handled by
 * their own branches.
 */
#include "autoplay/auto_settings.h"

#include <cctype>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string.h>

#include "autoplay/player_ai_brain.h"
#include "base/ini_file.h"
#include "core/npc/npc.h"
#include "core/npc/skill_manager.h"
#include "core/player/player.h"
#include "core/player/player_pk.h"
#include "ui/base/ui_base.h"

namespace {

// These two mark a side without a limit: Clamp against the ends of the int range changes nothing.
constexpr int NONE_MIN = INT_MIN;
constexpr int NONE_MAX = INT_MAX;
constexpr int SKILL_ID_MAX = 2500;
// The largest word that SetDigit and Digit can split into nine decimal digits.
constexpr int NINE_DIGIT_MAX = 999999999;
constexpr int LOCK_READ_SIZE = 256;

// The kind decides what happens to a bad value in StoreLoaded and which live edits are taken:
// EditBox changes EDIT and POTION_COUNT rows, CheckBox accepts CHECK rows and the radio groups.
enum Kind : char { CHECK, EDIT, RADIO, LIFE_KIND, MANA_KIND, TRAIN_PLACE, SKILL, POTION_COUNT };

// For TRAIN_PLACE, SKILL and POTION_COUNT the range in the table is a mere filler of zeros; their
// limits depend on the character or the skill table and are worked out when a value is stored.
struct Row {
    short nTag;
    Kind eKind;
    int nDefault;
    int nMin, nMax; // load and live clamp; counts use the potion limit
};

// Every plain tag of the panel: check boxes, edit boxes, radio boxes and the value buttons.
const Row kRows[] = {
    {2, CHECK, 1, 0, 1},
    {3, EDIT, 50, 0, 100},
    {4, EDIT, 1000, 1000, NONE_MAX},
    {5, CHECK, 1, 0, 1},
    {6, EDIT, 30, 0, 100},
    {7, EDIT, 1000, 1000, NONE_MAX},
    {8, CHECK, 0, 0, 1},
    {9, EDIT, 50, 0, 100},
    {10, CHECK, 0, 0, 1},
    {11, CHECK, 0, 0, 1},
    {12, CHECK, 0, 0, 1},
    {13, EDIT, 3, NONE_MIN, NONE_MAX},
    {14, CHECK, 0, 0, 1},
    {16, CHECK, 0, 0, 1},
    {17, POTION_COUNT, 0, 0, 0},
    {18, LIFE_KIND, 0, 0, 5},
    {19, CHECK, 0, 0, 1},
    {20, EDIT, 0, 0, 255},
    {21, CHECK, 0, 0, 1},
    {22, CHECK, 0, 0, 1},
    {23, CHECK, 0, 0, 1},
    {24, TRAIN_PLACE, 0, 0, 0},
    {25, CHECK, 0, 0, 1},
    {26, CHECK, 0, 0, 1},
    {27, CHECK, 0, 0, 1},
    {28, EDIT, 20, 0, 100},
    {29, EDIT, 0, 0, 65},
    {30, EDIT, 10, 0, 100},
    {31, EDIT, 0, 0, 65},
    {32, CHECK, 0, 0, 1},
    {33, POTION_COUNT, 0, 0, 0},
    {34, MANA_KIND, 0, 0, 4},
    {101, EDIT, 1000, 0, 2000},
    {102, CHECK, 0, 0, 1},
    {103, EDIT, 75, NONE_MIN, NONE_MAX},
    {104, CHECK, 0, 0, 1},
    {105, CHECK, 1, 0, 1},
    {106, CHECK, 1, 0, 1},
    {107, CHECK, 1, 0, 1},
    {108, RADIO, 1, 0, 1},
    {109, RADIO, 0, 0, 1},
    {110, RADIO, 0, 0, 1},
    {111, SKILL, 0, 0, 0},
    {112, SKILL, 0, 0, 0},
    {113, SKILL, 0, 0, 0},
    {114, SKILL, 0, 0, 0},
    {115, SKILL, 0, 0, 0},
    {116, CHECK, 1, 0, 1},
    {117, CHECK, 0, 0, 1},
    {118, EDIT, 50, 1, 100},
    {119, CHECK, 0, 0, 1},
    {120, EDIT, 50, 1, 100},
    {201, CHECK, 0, 0, 1},
    {202, CHECK, 1, 0, 1},
    {203, CHECK, 1, 0, 1},
    {204, RADIO, 1, 0, 1},
    {205, RADIO, 0, 0, 1},
    {206, RADIO, 0, 0, 1},
    {207, CHECK, 1, 0, 1},
    {208, CHECK, 1, 0, 1},
    {209, CHECK, 0, 0, 1},
    {210, CHECK, 0, 0, 1},
    {211, CHECK, 0, 0, 1},
    {212, CHECK, 0, 0, 1},
    {213, EDIT, 1000, NONE_MIN, NONE_MAX},
    {214, CHECK, 0, 0, 1},
    {216, CHECK, 1, 0, 1},
    {301, CHECK, 0, 0, 1},
    {302, CHECK, 0, 0, 1},
    {303, EDIT, 1000, NONE_MIN, NONE_MAX},
    {305, CHECK, 0, 0, 1},
    {306, CHECK, 0, 0, 1},
    {307, CHECK, 0, 0, 1},
    {308, EDIT, 200, NONE_MIN, NONE_MAX},
    {309, CHECK, 0, 0, 1},
    {310, EDIT, 300, 0, 300},
    {402, CHECK, 0, 0, 1},
    {403, CHECK, 0, 0, 1},
    {410, CHECK, 0, 0, 1},
    {418, RADIO, 1, 0, 1},
    {419, RADIO, 0, 0, 1},
    {420, RADIO, 0, 0, 1},
    {421, RADIO, 1, 0, 1},
    {422, RADIO, 0, 0, 1},
    {423, RADIO, 0, 0, 1},
};

// Null for a tag without a row, such as 215 or 304; callers take that as a tag to ignore or to
// handle in a branch of its own.
const Row *FindRow(int nTag) {
    for (const Row &r : kRows)
        if (r.nTag == nTag)
            return &r;
    return nullptr;
}

// The first tag of the radio group a tag belongs to, or 0.
int RadioFirst(int nTag) {
    // A group is three consecutive tags, and its field holds the offset of the chosen one: picking
    // the third tag of a group stores 2.
    for (int f : {KAutoSettings::TAG_PRIORITY_FIRST, KAutoSettings::TAG_PICK_KIND_FIRST, KAutoSettings::TAG_AWARD_FIRST,
                  KAutoSettings::TAG_STOP_FIRST})
        if (nTag >= f && nTag < f + 3)
            return f;
    return 0;
}

int Clamp(int v, int lo, int hi) {
    return v < lo ? lo : v > hi ? hi : v;
}

// Digit k (1 = the highest) of a 9-digit word; a word out of range has no digits.
bool SetDigit(int &nWord, int k, int nDigit) {
    // A refused call leaves the word as it was. The new digit must itself be 0..9, or the sum
    // below would spill into the neighbouring digits.
    if (nWord < 0 || nWord > NINE_DIGIT_MAX || k < 1 || k > 9)
        return false;
    int nPow = 1;
    for (int i = 0; i < 9 - k; ++i)
        nPow *= 10;
    // For 221111111 and k = 2 the power is 10000000 and the old digit 2; setting 1 adds -10000000
    // and gives 211111111.
    const int nOld = nWord / nPow % 10;
    nWord += (nDigit - nOld) * nPow;
    return true;
}

// Digits count from the highest, as in SetDigit. The -1 for a word out of range is below every
// digit, so Value shows such a source box as off. k is not checked here and must be 1..9.
int Digit(int nWord, int k) {
    if (nWord < 0 || nWord > NINE_DIGIT_MAX)
        return -1;
    int nPow = 1;
    for (int i = 0; i < 9 - k; ++i)
        nPow *= 10;
    return nWord / nPow % 10;
}

// One line per quest row, one number per key; Load falls back number by number, so a missing
// second key does not discard a stored first one.
const int kQuestOrderDefaults[KAutoPlaySettings::QUEST_ROWS][3] = {
    {356789111, 222212111, 1}, {235678911, 222221211, 1}, {345678911, 222221211, 1},
    {435678911, 222221211, 1}, {435678911, 222221211, 1}, {435678911, 222221211, 1},
};
// A digit of 2 means on and 1 means off. The second digit is 2 here, so the box right after the
// word's own tag starts ticked and the others start clear.
constexpr int ITEM_SOURCES_DEFAULT = 221111111;

} // namespace

KAutoSettings::KAutoSettings(KPlayerAIBrain &brain) : m_Brain(brain), m_Built(PanelTags()) {}

// Collects the tags that Load and Save visit. bitset::set throws for a position at or past
// TAG_LIMIT, so a new row with a higher tag needs a larger limit too.
std::bitset<KAutoSettings::TAG_LIMIT> KAutoSettings::PanelTags() {
    std::bitset<TAG_LIMIT> b;
    // This tag keeps its row, so Value and CheckBox still work on it, but it stays out of the
    // built set.
    for (const Row &r : kRows)
        if (r.nTag != TAG_FLAG_211)
            b.set(r.nTag);
    // These have no row in kRows and would be missed by the loop above.
    for (int t : {int(TAG_MAGIC_FILTERS), int(TAG_FIGHT_POINT), int(TAG_POSITIONS), 425})
        b.set(t);
    for (int t = TAG_QUEST_ORDER_FIRST; t <= TAG_ITEM_SOURCE_LAST; ++t)
        b.set(t);
    return b;
}

int KAutoSettings::PotionLimit() const {
    KPlayer *p = m_Brain.GetPlayer();
    // Without a player the lower limit applies. An expansion value of 5 still gives 60; 6 gives
    // 65.
    return p && p->m_btEquipExpand > 5 ? 65 : 60;
}

// Keeps each count within the limit and, while both potions are bought, their sum as well. With a
// limit of 60, life 40 and mana 30, the mana count drops to 20 if mana yields; otherwise the life
// count drops to 30.
void KAutoSettings::NormalizePotionCounts(bool bManaYields) {
    KAutoPlaySettings &s = m_Brain.m_Set;
    const int nLimit = PotionLimit();
    int nLife = s.m_byLifePotionBuyCount > nLimit ? nLimit : s.m_byLifePotionBuyCount;
    int nMana = s.m_byManaPotionBuyCount > nLimit ? nLimit : s.m_byManaPotionBuyCount;
    // With one purchase switched off the sum may exceed the limit, which is why CheckBox calls
    // this again when either switch changes. Neither result can go below zero, as both counts are
    // already capped.
    if (s.m_bBuyLifePotion && s.m_bBuyManaPotion && nLife + nMana > nLimit) {
        if (bManaYields)
            nMana = nLimit - nLife;
        else
            nLife = nLimit - nMana;
    }
    s.m_byLifePotionBuyCount = static_cast<uint8_t>(nLife);
    s.m_byManaPotionBuyCount = static_cast<uint8_t>(nMana);
}

// The number of training places in the character's level band, which bounds the stored place
// index.
int KAutoSettings::TrainPlaceCount() const {
    static const int kBandCounts[] = {6, 5, 6, 10, 11, 8, 12, 12};
    KNpc *n = m_Brain.GetNpc();
    const int nLevel = n ? n->m_Level : 0;
    // Covers a missing NPC, taken as level 0, and keeps the index below from going negative.
    if (nLevel < 20)
        return kBandCounts[0];
    // Level 35 gives 35 / 10 - 1 = 2, the third band; from level 80 on the last band applies.
    const int nBand = nLevel >= 80 ? 7 : nLevel / 10 - 1;
    return kBandCounts[nBand];
}

// The reverse of Put: the panel shows this number and Save writes it. An unknown tag reads as 0.
int KAutoSettings::Value(int nTag) const {
    const KAutoPlaySettings &s = m_Brain.m_Set;
    KPlayer *p = m_Brain.GetPlayer();
    if (const int f = RadioFirst(nTag)) {
        const int v = f == TAG_PRIORITY_FIRST    ? s.m_nTargetPriority
                      : f == TAG_PICK_KIND_FIRST ? s.m_nPickEquipKind
                      : f == TAG_AWARD_FIRST     ? s.m_nQuestAward
                                                 : s.m_nQuestStopAction;
        // One field serves three tags, so a tag reads 1 just when it is the chosen one.
        return v == nTag - f;
    }
    switch (nTag) {
    case 2:
        return s.m_bLifePotion;
    case 3:
        return s.m_nLifePercent1;
    case 4:
        return s.m_nLifePotionInterval;
    case 5:
        return s.m_bManaPotion;
    case 6:
        return s.m_nManaPercent1;
    case 7:
        return s.m_nManaPotionInterval;
    case 8:
        return s.m_bPortalLowLife;
    case 9:
        return s.m_nPortalLifePercent;
    case 10:
        return s.m_bPortalNoLifePotion;
    case 11:
        return s.m_bPortalNoManaPotion;
    case 12:
        return s.m_bPortalLowDurability;
    case 13:
        return s.m_nPortalDurability;
    case 14:
        // Tags 14 and 306 live in the player object, not in the brain's settings, and read 0
        // without a player.
        return p ? p->m_cAI.m_nQuestRoute : 0;
    case 16:
        return s.m_bBuyLifePotion;
    case 17:
        return s.m_byLifePotionBuyCount;
    case 18:
        return s.m_byLifePotionKind;
    case 19:
        return s.m_bBuyPortalScroll;
    case 20:
        return s.m_byPortalScrollCount;
    case 21:
        return s.m_bSellJunk;
    case 22:
        return s.m_bRepair;
    case 23:
        return s.m_bGotoTrainMap;
    case 24:
        return s.m_byTrainPlace;
    case 25:
        return s.m_bPortalBagFull;
    case 26:
        return s.m_bUseDoubleExp;
    case 27:
        return s.m_bUseDoubleSkill;
    case 28:
        return s.m_nLifePercent2;
    case 29:
        return s.m_nLifePotionCount2;
    case 30:
        return s.m_nManaPercent2;
    case 31:
        return s.m_nManaPotionCount2;
    case 32:
        return s.m_bBuyManaPotion;
    case 33:
        return s.m_byManaPotionBuyCount;
    case 34:
        return s.m_byManaPotionKind;
    case 101:
        return s.m_nFightRadius;
    case 102:
        return s.m_bApproach;
    case 103:
        return s.m_nApproachRange;
    case 104:
        return s.m_bSkipGoldBoss;
    case 105:
        return s.m_bChase;
    case 106:
        return s.m_bAttackPlayers;
    case 107:
        return s.m_bAttackMonsters;
    case 111:
    case 112:
        return s.m_nAttackSkill[nTag - 111];
    case 113:
    case 114:
    case 115:
        return s.m_nSupportSkill[nTag - 113];
    case 116:
        return s.m_bAutoDismount;
    case 117:
        return s.m_bHealSelf;
    case 118:
        return s.m_nHealSelfLife;
    case 119:
        return s.m_bHealTeam;
    case 120:
        return s.m_nHealTeamLife;
    case 201:
        return s.m_bPickNoFight;
    case 202:
        return s.m_bPickMove;
    case 203:
        return s.m_bPickEquip;
    case 207:
        return s.m_bPickOther;
    case 208:
        return s.m_bPickMoney;
    case 209:
        return s.m_bFilterEquip;
    case 210:
        return s.m_bKeepMagicEquip;
    case 211:
        return s.m_bFilterFlag211;
    case 212:
        return s.m_bKeepExpensive;
    case 213:
        return s.m_nKeepPrice;
    case 214:
        return s.m_bKeepJewellery;
    case 216:
        return s.m_bPickHorse;
    case 301:
        return s.m_bFightAroundPoint;
    case 302:
        return s.m_bRoamPositions;
    case 303:
        return s.m_nFightPointRange;
    case 305:
        return s.m_bAutoInvite;
    case 306:
        return p ? p->m_cTeam.m_bAutoAcceptInvite : 0;
    case 307:
        return s.m_bFollowCaptain;
    case 308:
        return s.m_nFollowDistance;
    case 309:
        // The login switch is held by this model itself, unlike the settings around it.
        return m_bLoginStart;
    case 310:
        return s.m_nRoamRange;
    case 402:
        return s.m_bAutoFishing;
    case 403:
        return s.m_bAutoQuest;
    case 410:
        return s.m_bQuestAutoTeam;
    case 411:
        return s.m_nQuestItemSources;
    default:
        // The source boxes share one nine-digit word: the first box after the word's tag reads
        // digit 2, the next digit 3, and so on.
        if (nTag > TAG_ITEM_SOURCES && nTag <= TAG_ITEM_SOURCE_LAST)
            return Digit(s.m_nQuestItemSources, nTag - TAG_ITEM_SOURCES + 1) > 1;
        return 0;
    }
}

// Stores a value that is already clamped.
void KAutoSettings::Put(int nTag, int v) {
    KAutoPlaySettings &s = m_Brain.m_Set;
    KPlayer *p = m_Brain.GetPlayer();
    if (const int f = RadioFirst(nTag)) {
        // A radio choice changes by picking another tag, not by clearing one. While loading, zeros
        // are skipped, so if two tags of a group are stored as 1 the later one wins, and if none
        // is, the field keeps its earlier value.
        if (!v)
            return;
        int &field = f == TAG_PRIORITY_FIRST    ? s.m_nTargetPriority
                     : f == TAG_PICK_KIND_FIRST ? s.m_nPickEquipKind
                     : f == TAG_AWARD_FIRST     ? s.m_nQuestAward
                                                : s.m_nQuestStopAction;
        field = nTag - f;
        return;
    }
    // For the fields one byte wide. Their values reach this point already limited to 255 or less,
    // so the cast loses nothing.
    const uint8_t b = static_cast<uint8_t>(v);
    switch (nTag) {
    case 2:
        s.m_bLifePotion = v;
        break;
    case 3:
        s.m_nLifePercent1 = v;
        break;
    case 4:
        s.m_nLifePotionInterval = v;
        break;
    case 5:
        s.m_bManaPotion = v;
        break;
    case 6:
        s.m_nManaPercent1 = v;
        break;
    case 7:
        s.m_nManaPotionInterval = v;
        break;
    case 8:
        s.m_bPortalLowLife = v;
        break;
    case 9:
        s.m_nPortalLifePercent = v;
        break;
    case 10:
        s.m_bPortalNoLifePotion = v;
        break;
    case 11:
        s.m_bPortalNoManaPotion = v;
        break;
    case 12:
        s.m_bPortalLowDurability = v;
        break;
    case 13:
        s.m_nPortalDurability = v;
        break;
    case 14:
        // Without a player the value has nowhere to go and is dropped; tag 306 below does the
        // same.
        if (p)
            p->m_cAI.m_nQuestRoute = v;
        break;
    case 16:
        s.m_bBuyLifePotion = v;
        break;
    case 17:
        s.m_byLifePotionBuyCount = b;
        break;
    case 18:
        s.m_byLifePotionKind = b;
        break;
    case 19:
        s.m_bBuyPortalScroll = v;
        break;
    case 20:
        s.m_byPortalScrollCount = b;
        break;
    case 21:
        s.m_bSellJunk = v;
        break;
    case 22:
        s.m_bRepair = v;
        break;
    case 23:
        s.m_bGotoTrainMap = v;
        break;
    case 24:
        s.m_byTrainPlace = b;
        break;
    case 25:
        s.m_bPortalBagFull = v;
        break;
    case 26:
        s.m_bUseDoubleExp = v;
        break;
    case 27:
        s.m_bUseDoubleSkill = v;
        break;
    case 28:
        s.m_nLifePercent2 = v;
        break;
    case 29:
        s.m_nLifePotionCount2 = v;
        break;
    case 30:
        s.m_nManaPercent2 = v;
        break;
    case 31:
        s.m_nManaPotionCount2 = v;
        break;
    case 32:
        s.m_bBuyManaPotion = v;
        break;
    case 33:
        s.m_byManaPotionBuyCount = b;
        break;
    case 34:
        s.m_byManaPotionKind = b;
        break;
    case 101:
        s.m_nFightRadius = v;
        break;
    case 102:
        s.m_bApproach = v;
        break;
    case 103:
        s.m_nApproachRange = v;
        break;
    case 104:
        s.m_bSkipGoldBoss = v;
        break;
    case 105:
        s.m_bChase = v;
        break;
    case 106:
        s.m_bAttackPlayers = v;
        break;
    case 107:
        s.m_bAttackMonsters = v;
        break;
    case 111:
    case 112:
        // The two attack skills and the three support skills are separate arrays, so each range of
        // tags subtracts its own first tag.
        s.m_nAttackSkill[nTag - 111] = v;
        break;
    case 113:
    case 114:
    case 115:
        s.m_nSupportSkill[nTag - 113] = v;
        break;
    case 116:
        s.m_bAutoDismount = v;
        break;
    case 117:
        s.m_bHealSelf = v;
        break;
    case 118:
        s.m_nHealSelfLife = v;
        break;
    case 119:
        s.m_bHealTeam = v;
        break;
    case 120:
        s.m_nHealTeamLife = v;
        break;
    case 201:
        s.m_bPickNoFight = v;
        break;
    case 202:
        s.m_bPickMove = v;
        break;
    case 203:
        s.m_bPickEquip = v;
        break;
    case 207:
        s.m_bPickOther = v;
        break;
    case 208:
        s.m_bPickMoney = v;
        break;
    case 209:
        s.m_bFilterEquip = v;
        break;
    case 210:
        s.m_bKeepMagicEquip = v;
        break;
    case 211:
        s.m_bFilterFlag211 = v;
        break;
    case 212:
        s.m_bKeepExpensive = v;
        break;
    case 213:
        s.m_nKeepPrice = v;
        break;
    case 214:
        s.m_bKeepJewellery = v;
        break;
    case 216:
        s.m_bPickHorse = v;
        break;
    case 301:
        s.m_bFightAroundPoint = v;
        break;
    case 302:
        s.m_bRoamPositions = v;
        break;
    case 303:
        s.m_nFightPointRange = v;
        break;
    case 305:
        s.m_bAutoInvite = v;
        break;
    case 306:
        if (p)
            p->m_cTeam.m_bAutoAcceptInvite = v;
        break;
    case 307:
        s.m_bFollowCaptain = v;
        break;
    case 308:
        s.m_nFollowDistance = v;
        break;
    case 309:
        m_bLoginStart = v;
        break;
    case 310:
        s.m_nRoamRange = v;
        break;
    case 402:
        s.m_bAutoFishing = v;
        break;
    case 403:
        s.m_bAutoQuest = v;
        break;
    case 410:
        s.m_bQuestAutoTeam = v;
        break;
    // Tags without a plain field, such as the quest rows and the item-source word, are written by
    // their callers directly.
    default:
        break;
    }
}

// The stored text as an integer: a leading number saturates at the int range; anything else
// gives the default.
int KAutoSettings::LoadInt(const KIniFile *pIni, const char *pKey, int nDefault) const {
    char buf[64];
    if (!pIni->GetString(kSection, pKey, "", buf, sizeof buf))
        return nDefault;
    const char *q = buf;
    while (*q == ' ' || *q == '\t')
        ++q;
    bool bNeg = false;
    if (*q == '-' || *q == '+')
        bNeg = *q++ == '-';
    // A sign without a digit after it is not a number either. Text after the digits is ignored, so
    // "12abc" gives 12.
    if (!std::isdigit(static_cast<unsigned char>(*q)))
        return nDefault;
    long long v = 0;
    // Once v has passed the int range further digits are skipped, which keeps it far inside long
    // long however long the text is.
    for (; std::isdigit(static_cast<unsigned char>(*q)); ++q)
        if (v <= static_cast<long long>(INT_MAX) + 1)
            v = v * 10 + (*q - '0');
    if (bNeg)
        v = -v;
    // The sign is applied before this cut, so "-3000000000" gives INT_MIN and "3000000000" gives
    // INT_MAX.
    return v < INT_MIN ? INT_MIN : v > INT_MAX ? INT_MAX : static_cast<int>(v);
}

// Repairs a value from the file before Put, which checks no ranges itself.
void KAutoSettings::StoreLoaded(int nTag, int v) {
    const Row *r = FindRow(nTag);
    if (!r)
        return;
    switch (r->eKind) {
    case CHECK:
    case RADIO:
        // Any non-zero number counts as ticked, so a stored 7 becomes 1.
        v = v != 0;
        break;
    case EDIT:
        v = Clamp(v, r->nMin, r->nMax);
        break;
    case LIFE_KIND:
    case MANA_KIND:
        // A kind is a choice, not an amount, so a bad one goes back to the first entry instead of
        // the nearest: life kind 9 becomes 0, not 5.
        if (v < r->nMin || v > r->nMax)
            v = 0;
        break;
    case TRAIN_PLACE:
        // The valid range follows the current level: place 11 fits at level 85 with its 12 places,
        // but the same file read at level 25, with 5 places, gives 0.
        if (v < 0 || v >= TrainPlaceCount())
            v = 0;
        break;
    case SKILL:
        // The range test comes first, so the skill manager is asked just about ids 1..2500. A
        // skill it cannot supply at level 1 leaves the slot empty.
        if (v < 1 || v > SKILL_ID_MAX || !g_SkillManager.InstanceSkill(v, 1))
            v = 0;
        break;
    case POTION_COUNT:
        v = Clamp(v, 0, PotionLimit());
        break;
    }
    Put(nTag, v);
}

bool KAutoSettings::Load(const KIniFile *pIni) {
    // Cleared before the checks, so a Load that fails also blocks Save until one succeeds.
    m_bLoaded = 0;
    KPlayer *p = m_Brain.GetPlayer();
    if (!pIni || !p || m_Built.none())
        return false;
    KAutoPlaySettings &s = m_Brain.m_Set;
    char szCode[LOCK_READ_SIZE];
    // Wiped before the read, so a failed read leaves no earlier code behind; the zeros also end
    // the text copied below, which is cut to leave room for one.
    explicit_bzero(m_Brain.m_szSavePw, sizeof(m_Brain.m_szSavePw));
    if (KUiBase::ReadSealedValue(pIni, kSection, kLockKey, szCode, sizeof szCode)) {
        const size_t n = strnlen(szCode, sizeof(m_Brain.m_szSavePw) - 1);
        std::memcpy(m_Brain.m_szSavePw, szCode, n);
    }
    // Runs whether or not the read succeeded. explicit_bzero is used because a plain memset on a
    // buffer that is not read again may be optimised away.
    explicit_bzero(szCode, sizeof szCode);

    char key[32];
    // Ascending order matters: both purchase switches and the life count (16, 17, 32) must be in
    // place before the mana count (33) triggers the check of their sum.
    for (int nTag = TAG_FIRST_LOADED; nTag <= TAG_LAST; ++nTag) {
        // Fishing and questing are written by Save but not taken from the file, so loading does
        // not start or stop either of them.
        if (!IsBuilt(nTag) || nTag == TAG_FISHING || nTag == TAG_QUEST)
            continue;
        if (nTag == TAG_FIGHT_POINT) {
            // The order of the pointers matches the key suffixes _1, _2 and _3: map, x, y.
            int *v[3] = {&s.m_nFightPointMap, &s.m_nFightPointX, &s.m_nFightPointY};
            for (int i = 0; i < 3; ++i) {
                std::snprintf(key, sizeof key, "%d_%d", nTag, i + 1);
                *v[i] = LoadInt(pIni, key, 0);
            }
        } else if (nTag == TAG_MAGIC_FILTERS) {
            std::memset(s.m_MagicFilter, 0, sizeof(s.m_MagicFilter));
            // k moves on for kept pairs alone, so gaps close: valid pairs 0 and 2 around an empty
            // pair 1 land in slots 0 and 1.
            int k = 0;
            for (int i = 0; i < KAutoPlaySettings::MAGIC_FILTERS; ++i) {
                std::snprintf(key, sizeof key, "%d_attr", i);
                const int a = LoadInt(pIni, key, 0);
                std::snprintf(key, sizeof key, "%d_value", i);
                const int v = LoadInt(pIni, key, 0);
                if (a != 0 && v > 0) { // a pair without a value filters nothing
                    s.m_MagicFilter[k][0] = a;
                    s.m_MagicFilter[k][1] = v;
                    ++k;
                }
            }
        } else if (nTag == TAG_POSITIONS) {
            std::memset(s.m_Positions, 0, sizeof(s.m_Positions));
            int k = 0;
            for (int i = 0; i < KAutoPlaySettings::POSITIONS; ++i) {
                std::snprintf(key, sizeof key, "%d_mapid", i);
                const int m = LoadInt(pIni, key, 0);
                std::snprintf(key, sizeof key, "%d_posx", i);
                const int x = LoadInt(pIni, key, 0);
                std::snprintf(key, sizeof key, "%d_posy", i);
                const int y = LoadInt(pIni, key, 0);
                // Map 0 marks an unused slot. The kept positions move up without gaps, so the
                // first k slots are exactly the list.
                if (m != 0) {
                    s.m_Positions[k][0] = m;
                    s.m_Positions[k][1] = x;
                    s.m_Positions[k][2] = y;
                    ++k;
                }
            }
            m_Brain.m_byPositionCount = static_cast<uint8_t>(k);
            // The brain's place in the list may lie past the end of a shorter new one; it then
            // starts again at the first position.
            if (m_Brain.m_byPositionIndex >= k)
                m_Brain.m_byPositionIndex = 0;
        } else if (nTag >= TAG_QUEST_ORDER_FIRST && nTag <= TAG_QUEST_ORDER_LAST) {
            for (int i = 0; i < 3; ++i) {
                std::snprintf(key, sizeof key, "%d_%d", nTag, i + 1);
                s.m_QuestOrder[nTag - TAG_QUEST_ORDER_FIRST][i] =
                    LoadInt(pIni, key, kQuestOrderDefaults[nTag - TAG_QUEST_ORDER_FIRST][i]);
            }
        } else if (nTag == TAG_ITEM_SOURCES) {
            std::snprintf(key, sizeof key, "%d", nTag);
            s.m_nQuestItemSources = LoadInt(pIni, key, ITEM_SOURCES_DEFAULT);
        } else if (const Row *r = FindRow(nTag)) {
            std::snprintf(key, sizeof key, "%d", nTag);
            StoreLoaded(nTag, LoadInt(pIni, key, r->nDefault));
            // The counts come from the file one by one, each within the limit but perhaps too many
            // together; the mana count gives way.
            if (nTag == TAG_MANA_COUNT)
                NormalizePotionCounts(true);
            // Just the brain's first load may switch automatic play on, and not if it already
            // runs, so loading again later does not restart what the user has stopped.
            if (nTag == TAG_LOGIN_START && m_bLoginStart && !m_Brain.m_bSettingsLoaded && !p->m_cAI.m_bActive)
                m_Brain.SetActiving(KPlayerAIBrain::SWITCH_LOGIN);
        }
    }
    m_bLoaded = 1;
    // Set after the loop, because the login test inside it needs to see whether an earlier load
    // took place.
    m_Brain.m_bSettingsLoaded = 1;
    return true;
}

// Refusing without a successful Load protects the stored settings from being overwritten by
// defaults. A failed write makes the result false, but the remaining keys are still written.
bool KAutoSettings::Save(KIniFile *pIni) {
    KPlayer *p = m_Brain.GetPlayer();
    if (!pIni || !p || m_Built.none() || !m_bLoaded)
        return false;
    NormalizePotionCounts(true);
    const KAutoPlaySettings &s = m_Brain.m_Set;
    // The key is written even when no code is held, so that a code removed by the user does not
    // survive in the file.
    bool bOk = m_Brain.m_szSavePw[0] ? KUiBase::WriteSealedValue(pIni, kSection, kLockKey, m_Brain.m_szSavePw)
                                     : pIni->WriteString(kSection, kLockKey, "");
    char key[32];
    for (int nTag = 1; nTag <= TAG_LAST; ++nTag) {
        if (!IsBuilt(nTag))
            continue;
        if (nTag == TAG_FIGHT_POINT) {
            const int v[3] = {s.m_nFightPointMap, s.m_nFightPointX, s.m_nFightPointY};
            for (int i = 0; i < 3; ++i) {
                std::snprintf(key, sizeof key, "%d_%d", nTag, i + 1);
                // With &= the write takes place even after an earlier failure; && would skip it.
                bOk &= pIni->WriteInteger(kSection, key, v[i]);
            }
        } else if (nTag == TAG_MAGIC_FILTERS) {
            int k = 0;
            for (const auto &pr : s.m_MagicFilter) {
                // Empty slots are passed over and the rest numbered from 0 without gaps, the same
                // form Load produces.
                if (pr[0] == 0)
                    continue;
                std::snprintf(key, sizeof key, "%d_attr", k);
                bOk &= pIni->WriteInteger(kSection, key, pr[0]);
                std::snprintf(key, sizeof key, "%d_value", k);
                bOk &= pIni->WriteInteger(kSection, key, pr[1]);
                ++k;
            }
            // Slots beyond the list must not come back at the next load.
            for (; k < KAutoPlaySettings::MAGIC_FILTERS; ++k) {
                std::snprintf(key, sizeof key, "%d_attr", k);
                pIni->EraseKey(kSection, key);
                std::snprintf(key, sizeof key, "%d_value", k);
                pIni->EraseKey(kSection, key);
            }
        } else if (nTag == TAG_POSITIONS) {
            int k = 0;
            for (const auto &pos : s.m_Positions) {
                if (pos[0] == 0)
                    continue;
                // The patterns stand in the order of the three stored numbers, map, x and y; k
                // fills in the slot number.
                static const char *const kKeys[3] = {"%d_mapid", "%d_posx", "%d_posy"};
                for (int i = 0; i < 3; ++i) {
                    std::snprintf(key, sizeof key, kKeys[i], k);
                    bOk &= pIni->WriteInteger(kSection, key, pos[i]);
                }
                ++k;
            }
            // Erases leftover position keys for the same reason as the filter slots above.
            for (; k < KAutoPlaySettings::POSITIONS; ++k)
                for (const char *f : {"%d_mapid", "%d_posx", "%d_posy"}) {
                    std::snprintf(key, sizeof key, f, k);
                    pIni->EraseKey(kSection, key);
                }
        } else if (nTag >= TAG_QUEST_ORDER_FIRST && nTag <= TAG_QUEST_ORDER_LAST) {
            for (int i = 0; i < 3; ++i) {
                std::snprintf(key, sizeof key, "%d_%d", nTag, i + 1);
                bOk &= pIni->WriteInteger(kSection, key, s.m_QuestOrder[nTag - TAG_QUEST_ORDER_FIRST][i]);
            }
        } else if (nTag == TAG_ITEM_SOURCES || FindRow(nTag)) {
            std::snprintf(key, sizeof key, "%d", nTag);
            // Radio tags are written as three keys, 1 for the chosen one and 0 for the others. The
            // source boxes have no keys of their own, since the whole word goes out under its tag.
            bOk &= pIni->WriteInteger(kSection, key, Value(nTag));
        }
    }
    return bOk;
}

// Changes the code in memory; the file follows at the next Save. Null clears it and a longer text
// is cut. The text must not point into the stored code, which is wiped before the copy.
void KAutoSettings::SetLockCode(const char *pText) {
    explicit_bzero(m_Brain.m_szSavePw, sizeof(m_Brain.m_szSavePw));
    if (pText)
        std::memcpy(m_Brain.m_szSavePw, pText, strnlen(pText, sizeof(m_Brain.m_szSavePw) - 1));
}

void KAutoSettings::CheckBox(int nTag, int bOn) {
    KAutoPlaySettings &s = m_Brain.m_Set;
    KPlayer *p = m_Brain.GetPlayer();
    bOn = bOn != 0;
    // The new state is ignored for a radio box: touching it selects it, and touching the chosen
    // one again changes nothing.
    if (RadioFirst(nTag)) {
        Put(nTag, 1);
        return;
    }
    // Two pairs of boxes that exclude each other. The new state comes from the stored value, not
    // from bOn: with roaming on, touching fight-around turns it on and roaming off, and a second
    // touch leaves both off.
    if (nTag == TAG_FIGHT_AROUND || nTag == TAG_ROAM || nTag == TAG_AUTO_INVITE || nTag == TAG_AUTO_ACCEPT) {
        const int nFirst = nTag == TAG_FIGHT_AROUND || nTag == TAG_ROAM ? TAG_FIGHT_AROUND : TAG_AUTO_INVITE;
        // The partner is found by tag number, so the two tags of a pair must stay consecutive.
        const int nOther = nTag == nFirst ? nFirst + 1 : nFirst;
        const bool bWasOn = Value(nTag) != 0;
        Put(nTag, !bWasOn);
        Put(nOther, 0);
        return;
    }
    if (nTag == TAG_ITEM_SOURCES) {
        // The first digit is set to on whatever bOn says, so this box cannot be switched off.
        SetDigit(s.m_nQuestItemSources, 1, 2);
        return;
    }
    if (nTag > TAG_ITEM_SOURCES && nTag <= TAG_ITEM_SOURCE_LAST) {
        SetDigit(s.m_nQuestItemSources, nTag - TAG_ITEM_SOURCES + 1, bOn ? 2 : 1);
        return;
    }
    const Row *r = FindRow(nTag);
    // Boxes with other kinds of value, and tags without a row, are left alone.
    if (!r || r->eKind != CHECK)
        return;
    // Stored before the follow-up work, because NormalizePotionCounts reads the purchase switches.
    Put(nTag, bOn);
    switch (nTag) {
    case TAG_TRAVEL_CHARM:
        // Switching the box on also sets the player's town step to 1; switching it off leaves the
        // step where it is.
        if (bOn && p)
            p->m_cAI.m_btTownStep = 1;
        break;
    case TAG_BUY_LIFE:
        // The potion just switched on gives way to the one already bought: with a limit of 60,
        // life 50 and mana 20, turning on life purchases cuts life to 40.
        NormalizePotionCounts(false);
        break;
    case TAG_BUY_MANA:
        NormalizePotionCounts(true);
        break;
    case TAG_FOLLOW_CAPTAIN:
        if (bOn)
            g_PlayerSystemMessageUtf8("Khi mở chức năng theo sau đội trưởng, auto sẽ tắt tính năng đánh người!");
        break;
    case TAG_FISHING:
        // Fishing and questing exclude each other, but switching one off does not switch the other
        // on.
        if (bOn)
            s.m_bAutoQuest = 0;
        break;
    case TAG_QUEST:
        if (bOn)
            s.m_bAutoFishing = 0;
        break;
    default:
        break;
    }
}

// Returns what was really stored, so the caller can show it in place of the typed number: 200
// typed for tag 4 comes back as 1000. A tag without a row gives 0.
int KAutoSettings::EditBox(int nTag, int nValue) {
    const Row *r = FindRow(nTag);
    if (!r)
        return 0;
    if (r->eKind == POTION_COUNT) {
        Put(nTag, Clamp(nValue, 0, PotionLimit()));
        // The count being edited is the one that yields: with both purchases on, a limit of 60 and
        // mana 20, typing 55 for life stores 40.
        NormalizePotionCounts(nTag == TAG_MANA_COUNT);
    } else if (r->eKind == EDIT) {
        Put(nTag, Clamp(nValue, r->nMin, r->nMax));
    } else {
        // Kinds chosen by a button or a box are not changed by typed numbers; the current value
        // goes back.
        return Value(nTag);
    }
    return Value(nTag);
}
