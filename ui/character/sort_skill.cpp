#include "ui/character/sort_skill.h"

#include <string>

bool KuiSortSkill::s_bRefuseCreate = false;

KuiSortSkill *KuiSortSkill::create(int nKind, eng::Ref *pTarget, SkillCallback pCallback) {
    KuiSortSkill *p = KuiMakeRecordingPanel<KuiSortSkill>(pTarget, nullptr, "create " + std::to_string(nKind));
    if (p) {
        p->m_nKind = nKind;
        p->m_pSkillCallback = pCallback;
    }
    return p;
}

void KuiSortSkill::Answer(const KUiSkillData *pRecord) {
    retain();
    record(pRecord ? "Answer " + std::to_string(pRecord->nId) : std::string("Answer (none)"));
    if (m_pTarget && m_pSkillCallback)
        (m_pTarget->*m_pSkillCallback)(pRecord);
    removeFromParent(true);
    release();
}
