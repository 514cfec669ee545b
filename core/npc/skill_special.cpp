/*
 * Draws one effect animation for a given world frame and takes its objects from a fixed pool
 * through the class's own operator new and delete. Draw works out position and frame number,
 * stores them in m_RUImage and hands that to the game world under m_nKey and m_nFollowNpc; Remove
 * passes the same pair with a null picture.
 */
#include "core/npc/skill_special.h"

#include <cstring>

#include "base/fixed_pool.h"

#include "core/npc/npc.h"
#include "core/world/game_world.h"
#include "core/world/sub_world.h"

namespace {
using SpecialPool = KFixedPool<sizeof(KSkillSpecial), alignof(KSkillSpecial), KSkillSpecial::MAX_SKILL_SPECIAL>;
// A function-local static is built on first use, so allocation does not depend on the
// initialization order of other files.
SpecialPool &Pool() {
    static SpecialPool s_Pool;
    return s_Pool;
}
} // namespace

void *KSkillSpecial::operator new(size_t n) {
    if (void *p = operator new(n, std::nothrow))
        return p;
    throw std::bad_alloc();
}

void *KSkillSpecial::operator new(size_t n, const std::nothrow_t &) noexcept {
    // A larger request, as from a derived class, would overrun a slot and gets null instead.
    return n <= sizeof(KSkillSpecial) ? Pool().Take() : nullptr;
}

void KSkillSpecial::operator delete(void *p) noexcept {
    Pool().Give(p);
}

int KSkillSpecial::PoolLive() {
    return Pool().Live();
}

KSkillSpecial::KSkillSpecial() {
    m_RUImage.szImage[0] = 0;
    m_RUImage.Color = (m_RUImage.Color & 0x00FFFFFFu) | 0xFF000000u;
}

void KSkillSpecial::Init() {
    m_RUImage.szImage[0] = 0;
    m_RUImage.uImage = 0;
}

void KSkillSpecial::SetAnimation(const char *pFile, uint32_t uImage) {
    const size_t n = pFile ? strnlen(pFile, sizeof(m_RUImage.szImage) - 1) : 0;
    if (n)
        std::memcpy(m_RUImage.szImage, pFile, n);
    m_RUImage.szImage[n] = 0;
    m_RUImage.uImage = uImage;
}

void KSkillSpecial::Draw(unsigned int dwFrame) {
    // The end frame is inclusive: the effect is still drawn when dwFrame equals m_nEndFrame.
    if (m_nEndFrame < dwFrame || !m_pSprite)
        return;
    const size_t n = strnlen(m_pSprite->szFile, sizeof(m_pSprite->szFile));
    const size_t nCopy = n < sizeof(m_RUImage.szImage) - 1 ? n : sizeof(m_RUImage.szImage) - 1;
    std::memcpy(m_RUImage.szImage, m_pSprite->szFile, nCopy);
    m_RUImage.szImage[nCopy] = 0;

    int nHeight = m_nHeight;
    // The id comparison detects a slot that now holds another character; the effect then stays at
    // the last position stored in m_nX and m_nY.
    if (Npc && m_nFollowNpc >= 1 && m_nFollowNpc < MAX_NPC && Npc[m_nFollowNpc].m_dwID == m_dwFollowNpcId) {
        const KNpc &npc = Npc[m_nFollowNpc];
        int x = 0, y = 0;
        if (SubWorld)
            SubWorld[0].NewMap2Mps(npc.m_RegionIndex, npc.m_MapX, npc.m_MapY, npc.m_OffX, npc.m_OffY, &x, &y);
        m_nX = x;
        m_nY = y + 1;
        nHeight = npc.m_Height;
    }
    m_RUImage.oPosition.nX = m_nX;
    m_RUImage.oPosition.nY = m_nY;
    m_RUImage.oPosition.nZ = nHeight;

    const int I = m_pSprite->nInterval, D = m_pSprite->nDir;
    if (I < 1 || D <= 0)
        return;
    // 64 / D and 32 / D are 0 for more than 64 (or 32) directions: the group is then 0.
    const int nPerGroup = 64 / D;
    // Rounds the direction to the nearest group. With D = 8 a group spans 8 steps: direction 13
    // gives 1, remainder 5 >= 4, so group 2; direction 62 rounds up to 8, which wraps to 0.
    int G = 0;
    if (nPerGroup > 0) {
        G = m_nDir / nPerGroup;
        if (m_nDir % nPerGroup >= 32 / D)
            ++G;
    }
    if (G >= D || G < 0)
        G = 0;
    // With interval 2, 64 frames, 8 directions and group 2, six world frames after the start give
    // 3 + 16 = 19. The 64-bit cast keeps the difference signed.
    const int64_t nFrame =
        (int64_t(dwFrame) - m_nStartFrame) / I + int64_t(G) * m_pSprite->nTotalFrame / D;
    m_RUImage.nFrame = static_cast<int16_t>(nFrame);
    if (g_pGameWorld)
        g_pGameWorld->DrawPrimitives_SkillSpecial(m_nKey, m_nFollowNpc, 1, &m_RUImage, 0);
}

void KSkillSpecial::Remove() {
    if (g_pGameWorld)
        g_pGameWorld->DrawPrimitives_SkillSpecial(m_nKey, m_nFollowNpc, 1, nullptr, 1);
}
