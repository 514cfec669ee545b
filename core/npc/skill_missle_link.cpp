/*
 * Keeps the cast-side missile records in fixed arrays: live ones by pool index, templates by id,
 * and map positions in an array of their own. g_SkillMissleAdd claims a slot by writing its index
 * into m_nIndex, and -1 there means free; the lookups check only the range, so they return free
 * slots as well.
 */
#include "core/npc/skill_missle_link.h"

#include "core/world/stand_in.h"

namespace {

struct KPoint {
    int x, y;
};

KSkillMissle s_Live[MAX_MISSLE];
KSkillMissle s_Templates[MAX_MISSLESTYLE];
KPoint s_Pos[MAX_MISSLE];

bool ValidLive(int n) {
    return n >= 1 && n < MAX_MISSLE;
}

} // namespace

KSkillMissle *g_SkillMissle(int nIndex) {
    return ValidLive(nIndex) ? &s_Live[nIndex] : nullptr;
}

KSkillMissle *g_SkillMissleTemplate(int nId) {
    return nId >= 1 && nId < MAX_MISSLESTYLE ? &s_Templates[nId] : nullptr;
}

KSkillMissle *g_SkillMissleOf(KMissle *pMissle) {
    return pMissle ? g_SkillMissle(pMissle->m_nIndex) : nullptr;
}

int g_SkillMissleAdd(int nSubWorld, int nX, int nY) {
    int nFree = -1;
    for (int i = 1; i < MAX_MISSLE && nFree < 0; ++i)
        if (s_Live[i].m_nIndex < 0)
            nFree = i;
    // The answer of g_StandInCall decides, not the scan, so it is checked again for range and for
    // a slot already taken.
    const int n = g_StandInCall(nFree, "KMissleSet::Add %d %d %d", nSubWorld, nX, nY);
    if (!ValidLive(n) || s_Live[n].m_nIndex >= 0)
        return -1;
    s_Live[n] = KSkillMissle();
    s_Live[n].m_nIndex = n;
    s_Live[n].m_nSubWorld = nSubWorld;
    s_Pos[n] = KPoint{nX, nY};
    if (Missle)
        Missle[n].m_nIndex = n;
    return n;
}

void g_SkillMissleInitRes(int nIndex) {
    g_StandInCall(0, "KMissleRes::Init %d", nIndex);
}

void g_SkillMissleDoWait(int nIndex) {
    g_StandInCall(0, "KMissle::DoWait %d", nIndex);
}

void g_SkillMissleGetMpsPos(int nIndex, int *pX, int *pY) {
    const KPoint p = ValidLive(nIndex) ? s_Pos[nIndex] : KPoint{0, 0};
    if (pX)
        *pX = p.x;
    if (pY)
        *pY = p.y;
}

void g_SkillMisslesReset() {
    // Starts at 0, so the unused slot 0 is reset along with the others.
    for (int i = 0; i < MAX_MISSLE; ++i) {
        s_Live[i] = KSkillMissle();
        s_Pos[i] = KPoint{0, 0};
        if (Missle)
            Missle[i].m_nIndex = -1;
    }
    for (KSkillMissle &t : s_Templates)
        t = KSkillMissle();
}
