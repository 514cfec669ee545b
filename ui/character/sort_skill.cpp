#include "ui/character/sort_skill.h"

#include <string>
#include <utility>

bool KuiSortSkill::s_bRefuseCreate = false;

KuiSortSkill *KuiSortSkill::create(int nKind, eng::Ref *pTarget, SkillCallback callback) {
    KuiSortSkill *p = KuiMakeRecordingPanel<KuiSortSkill>(pTarget, nullptr, "create " + std::to_string(nKind));
    if (p) {
        p->m_nKind = nKind;
        p->m_SkillCallback = std::move(callback);
    }
    return p;
}

void KuiSortSkill::Answer(const KUiSkillData *pRecord) {
    retain();
    record(pRecord ? "Answer " + std::to_string(pRecord->nId) : std::string("Answer (none)"));
    if (m_SkillCallback)
        m_SkillCallback(pRecord);
    removeFromParent(true);
    release();
}
