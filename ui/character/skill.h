#pragma once

#include "core/world/ui_records.h"
#include "platform/engine/fwd.h"
#include "ui/base/kui_callback.h"
#include "ui/base/modal_panel.h"

// The player's skills as a scrolling grid of tiles (icon, name, class, level) with the free
// skill points; a tap opens the skill's description. Touches outside the frame go on to the
// scene. Main thread only.
class KuiSkill : public KuiModalPanel {
public:
    enum {
        TOUCH_PRIORITY = -128,
        POINTS_FONT_SIZE = 16,
        TEXT_FONT_SIZE = 14,
        TAG_TILE_BUTTON = 0,
        TAG_TILE_ICON = 1,
        TAG_TILE_NAME = 2,
        TAG_TILE_CLASS = 3,
        TAG_TILE_LEVEL = 4,
        NAME_CUT = 12, // bytes kept before "..."
        SKILL_ID_MAX = 2500,
        SKILL_FLAG_ON_BAR = 2, // a pushed entry's flag asking for the skill bar
        DESC_KIND_SKILL = 1,
        DESC_SOURCE_SKILL = 7,
        DESC_CELL_WIDTH = 144,
        DESC_CELL_HEIGHT = 63,
    };
    static constexpr uint32_t kSkillGenre = 0x10003;
    static constexpr const char *kFont = "fonts/SanFranciscoText-BoldG2.otf";
    static constexpr const char *kBackground = "ui/skill.png";
    static constexpr const char *kTile = "ui/objtab.png";
    static constexpr const char *kUnknownIcon = "\\spr\\skill\\unknownskill.spr";
    // The close button's sprite as the archive names it, before the GBK conversion.
    static constexpr const char *kCloseUtf8 = "\\spr\\Ui3\\技能\\技能－关闭.spr";
    static constexpr const char *kGeneralClass = "Kỹ năng chung";

    // The int is not read.
    static KuiSkill *create(int nUnused, eng::Ref *pTarget, KuiCallbackN pCallback);

    bool init() override;
    void update(float dt) override;
    bool ccTouchBegan(eng::Touch *pTouch, eng::TouchEvent *pEvent) override;

    void UpdateAllSkill();
    void UpdateSkill(const KUiSkillData *pData);
    void selectedItemEvent(eng::Ref *pSender, int nEvent);
    void buttonCallBackFunc(eng::Ref *pSender);
    void closePopLayer(eng::Node *pSender);

    // Frame nFrame of a sprite named by a plain path (lower-cased); null when it does not load.
    static eng::Texture *GetiniData(const char *pPath, int nFrame);

    eng::Sprite *background() const { return m_pBackground; }
    eng::ListView *list() const { return m_pList; }
    eng::Label *pointsLabel() const { return m_pPoints; }
    int selectedSkill() const { return m_nSelected; }
    const KUiSkillData &entry(int i) const { return m_Skills[i]; }

private:
    void addDialogData();
    void applyLevel(eng::Label *pLabel, int nSkillId) const;

    eng::Vec2 m_BackgroundPos;
    eng::Size m_BackgroundSize;
    eng::Sprite *m_pBackground = nullptr; // a child
    eng::ListView *m_pList = nullptr;     // below the background
    KUiSkillData m_Skills[UI_SKILL_LIST_CAPACITY] = {};
    eng::Label *m_pPoints = nullptr;
    int m_nPoints = 0;
    int m_nSelected = -1;
};
