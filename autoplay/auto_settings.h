#pragma once

#include <bitset>

class KIniFile;
class KPlayerAIBrain;

// The automatic-play settings as the panel and the settings file hold them: each widget of the
// panel carries a tag, which is also the setting's key in section "AutoConfig". The model works
// on the brain's fields and on the set of tags the panel built, so it runs without widgets.
class KAutoSettings {
public:
    enum { TAG_LIMIT = 426, TAG_FIRST_LOADED = 2, TAG_LAST = 425 };
    // Tags with a rule of their own.
    enum {
        TAG_LIFE_INTERVAL = 4,
        TAG_TRAVEL_CHARM = 14,
        TAG_BUY_LIFE = 16,
        TAG_LIFE_COUNT = 17,
        TAG_LIFE_KIND = 18,
        TAG_SCROLL_COUNT = 20,
        TAG_TRAIN_PLACE = 24,
        TAG_BUY_MANA = 32,
        TAG_MANA_COUNT = 33,
        TAG_MANA_KIND = 34,
        TAG_FIGHT_RADIUS = 101,
        TAG_PRIORITY_FIRST = 108,
        TAG_ATTACK_SKILL_1 = 111,
        TAG_SUPPORT_SKILL_3 = 115,
        TAG_PICK_KIND_FIRST = 204,
        TAG_FLAG_211 = 211,
        TAG_MAGIC_FILTERS = 215,
        TAG_FIGHT_AROUND = 301,
        TAG_ROAM = 302,
        TAG_FIGHT_POINT = 304,
        TAG_AUTO_INVITE = 305,
        TAG_AUTO_ACCEPT = 306,
        TAG_FOLLOW_CAPTAIN = 307,
        TAG_ROAM_RANGE = 310,
        TAG_LOGIN_START = 309,
        TAG_POSITIONS = 313,
        TAG_FISHING = 402,
        TAG_QUEST = 403,
        TAG_QUEST_ORDER_FIRST = 404,
        TAG_QUEST_ORDER_LAST = 409,
        TAG_ITEM_SOURCES = 411,
        TAG_ITEM_SOURCE_LAST = 417,
        TAG_AWARD_FIRST = 418,
        TAG_STOP_FIRST = 421,
    };
    static constexpr const char *kSection = "AutoConfig";
    static constexpr const char *kLockKey = "SavePw";

    explicit KAutoSettings(KPlayerAIBrain &brain);

    // The tags whose widgets the panel built; the full panel by default (every tag but 211).
    void SetBuiltTags(const std::bitset<TAG_LIMIT> &tags) { m_Built = tags; }
    static std::bitset<TAG_LIMIT> PanelTags();
    bool IsBuilt(int nTag) const { return nTag >= 0 && nTag < TAG_LIMIT && m_Built[nTag]; }

    // Reads section "AutoConfig" into the fields, clamped. False without a file or a player.
    bool Load(const KIniFile *pIni);
    // Writes the fields; nothing before a load, without a file or player, or without widgets.
    bool Save(KIniFile *pIni);
    bool IsLoaded() const { return m_bLoaded != 0; }

    // A check box of the tag set on or off (radio boxes: touched), with the rules of its tag.
    void CheckBox(int nTag, int bOn);
    // An edit box's value when its editing ends; returns the value stored (and shown).
    int EditBox(int nTag, int nValue);
    // The lock-code box's text when its editing ends.
    void SetLockCode(const char *pText);

    // The shown state of a tag (check boxes 0/1, edit boxes and bytes their value).
    int Value(int nTag) const;
    // 65 with more than 5 bag extension rows, else 60.
    int PotionLimit() const;
    void NormalizePotionCounts(bool bManaYields);
    // The training places of the player's level band, "Quay lại nơi cũ" included.
    int TrainPlaceCount() const;

    int m_bLoginStart = 0; // tag 309: it has no field of its own

private:
    int LoadInt(const KIniFile *pIni, const char *pKey, int nDefault) const;
    void StoreLoaded(int nTag, int nValue);
    void Put(int nTag, int nValue);

    KPlayerAIBrain &m_Brain;
    std::bitset<TAG_LIMIT> m_Built;
    int m_bLoaded = 0;
};
