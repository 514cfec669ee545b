#pragma once

#include <functional>

#include "core/world/ui_records.h"
#include "ui/base/recording_panel.h"

// The skill picker: one list of the player's skills by kind, handing the tapped skill's record
// (or null when closed without a choice) to its opener. Until its part is built this is the
// recording stand-in; tests answer for the player through Answer.
class KuiSortSkill : public KuiRecordingPanel {
public:
    enum SORT_SKILL_KIND { SKILL_LEFT = 0, SKILL_RIGHT = 1, SKILL_ATTACK = 2, SKILL_SUPPORT = 3, SKILL_SUPPORT_NO_AURA = 4 };
    using SkillCallback = std::function<void(const KUiSkillData *)>;

    static KuiSortSkill *create(int nKind, eng::Ref *pTarget, SkillCallback callback);
    int kind() const { return m_nKind; }
    // The opener's callback with the record (null: closed without a choice), then the removal.
    void Answer(const KUiSkillData *pRecord);

    // Tests: create gives null while set.
    static bool s_bRefuseCreate;

private:
    int m_nKind = 0;
    SkillCallback m_SkillCallback;
};
