#pragma once

#include "core/world/ui_records.h"
#include "platform/engine/fwd.h"
#include "platform/engine/layer.h"

// Which of the player's skill lists the picker shows.
enum SORT_SKILL_KIND {
    SORT_SKILL_LEFT = 0,
    SORT_SKILL_RIGHT = 1,
    SORT_SKILL_ATTACK = 2,
    SORT_SKILL_SUPPORT = 3,
    SORT_SKILL_SUPPORT_NO_AURA = 4,
};

// The picker's answer to its opener: the chosen skill, or null for a touch outside the icons.
using KuiSortSkillCallback = void (eng::Ref::*)(const KUiSkillData *pSkill);
template <class T> KuiSortSkillCallback KuiSortSkillAnswer(void (T::*fn)(const KUiSkillData *)) {
    return static_cast<KuiSortSkillCallback>(fn);
}

// A small grid of one skill list's icons; the tapped skill goes back to the opener. Any touch
// outside the icons closes it with no answer. Main thread only.
class KuiSortSkill : public eng::Layer {
public:
    enum {
        TOUCH_PRIORITY = -128,
        MENU_PRIORITY_OFFSET = 10,
        ICONS_PER_ROW = 3,
        TAG_OPENER_CHILD = 1001,
        SKILL_ID_END = 2500, // ids 1..2499
    };
    static constexpr uint32_t kPickerGenre = 0x30003;

    // Built only with the facade and the main scene. An unknown kind or an empty list leaves a
    // picker that removes itself at its first frame and never answers.
    static KuiSortSkill *create(int nKind, eng::Ref *pTarget, KuiSortSkillCallback pCallback);

    bool init() override;
    void update(float dt) override;
    bool ccTouchBegan(eng::Touch *pTouch, eng::TouchEvent *pEvent) override;

    void skillCallback(eng::Ref *pItem);
    // The opener's answer null, then the removal.
    void closePopLayer(eng::Node *pSender);

    eng::ColorLayer *background() const { return m_pBackground; }
    eng::Menu *menu() const { return m_pMenu; }
    bool isOpen() const { return m_bOpen; }
    int kind() const { return m_nKind; }

private:
    void addDialogData();
    void remove();

    eng::Ref *m_pTarget = nullptr;
    KuiSortSkillCallback m_pCallback = nullptr;
    bool m_bOpen = false;
    bool m_bEmpty = false;
    bool m_bClosed = false;
    eng::ColorLayer *m_pBackground = nullptr; // a child
    eng::Menu *m_pMenu = nullptr;             // a child of the background
    eng::Vec2 m_BackgroundPos;
    eng::Size m_BackgroundSize;
    KUiSkillData m_Skills[UI_SKILL_PICKER_CAPACITY] = {};
    int m_nKind = 0;
};
