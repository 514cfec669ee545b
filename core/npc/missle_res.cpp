/*
 * Keeps what a missile shows and plays: names per state, draw requests and a list of effects.
 * LoadResource fills the names, Draw turns a life counter and direction into a sprite frame for
 * the game world, and PlaySound hands a name to a replaceable player. Draw copies the file name
 * into its request only while that is empty, so a name loaded later takes effect after Clear.
 * Effect nodes come from a fixed pool and go back to it on delete.
 */
#include "core/npc/missle_res.h"

#include <cstring>

#include "base/fixed_pool.h"

#include "base/file_path.h"
#include "core/world/core_option.h"
#include "core/world/game_world.h"
#include "core/world/sound.h"

namespace {

unsigned DefaultPlayer(const char *pName, bool bLoop, bool bThrottle) {
    return g_PlayEffect(pName, bLoop, bThrottle);
}

KMissleSoundPlayer s_pSoundPlayer = DefaultPlayer;

using NodePool = KFixedPool<sizeof(KSkillSpecialNode), alignof(KSkillSpecialNode), KSkillSpecial::MAX_SKILL_SPECIAL>;
// Built on first use, so it is ready even if another static object needs a node during start-up.
NodePool &Nodes() {
    static NodePool s_Pool;
    return s_Pool;
}
long s_nSpecialDrops = 0;

} // namespace

// Plain new throws when the pool is full; the nothrow form returns null and lets the caller drop
// the effect.
void *KSkillSpecialNode::operator new(size_t n) {
    if (void *p = operator new(n, std::nothrow))
        return p;
    throw std::bad_alloc();
}

// A larger derived class would not fit a pool slot, so its request is refused.
void *KSkillSpecialNode::operator new(size_t n, const std::nothrow_t &) noexcept {
    return n <= sizeof(KSkillSpecialNode) ? Nodes().Take() : nullptr;
}

void KSkillSpecialNode::operator delete(void *p) noexcept {
    Nodes().Give(p);
}

long g_GetSkillSpecialDrops() {
    return s_nSpecialDrops;
}

void g_CountSkillSpecialDrop() {
    ++s_nSpecialDrops;
}

void g_SetMissleSoundPlayer(KMissleSoundPlayer pPlayer) {
    s_pSoundPlayer = pPlayer ? pPlayer : DefaultPlayer;
}

// A null source gives an empty name. The cut counts bytes, so it can split a multi-byte character.
void g_CopyMissleName(char (&dst)[128], const char *pSrc) {
    const size_t n = pSrc ? strnlen(pSrc, sizeof(dst) - 1) : 0;
    if (n)
        std::memcpy(dst, pSrc, n);
    dst[n] = 0;
}

KMissleRes::KMissleRes() {
    std::memset(m_StateRes, 0, sizeof(m_StateRes));
    std::memset(m_StateResB, 0, sizeof(m_StateResB));
    for (KRUImage &img : m_DrawImage) {
        // Keeps the colour and sets the top byte to full: 0x00123456 becomes 0xFF123456.
        img.Color = (img.Color & 0x00FFFFFFu) | 0xFF000000u;
        img.nType = 4;
        img.nPoints = 1;
        img.bRenderFlag = 1;
        img.szImage[0] = 0;
        img.uImage = 0;
        img.nISPosition = -1;
    }
}

KMissleRes::~KMissleRes() {
    while (KNode *p = m_SpecialList.RemoveHead())
        delete p;
}

void KMissleRes::Clear() {
    while (KNode *p = m_SpecialList.RemoveHead()) {
        KSkillSpecialNode *pNode = static_cast<KSkillSpecialNode *>(p);
        // Deleting the node frees the effect but does not call its Remove, so that has to happen
        // first.
        if (pNode->m_pSkillSpecial)
            pNode->m_pSkillSpecial->Remove();
        delete pNode;
    }
    for (KRUImage &img : m_DrawImage) {
        img.szImage[0] = 0;
        img.uImage = 0;
    }
}

void KMissleRes::LoadResource(int nState, const char *pAnimFile, const char *pSoundFile) {
    if (nState < 0 || nState >= MISSLE_STATUS_COUNT)
        return;
    g_CopyMissleName(m_StateRes[nState].szFile, pAnimFile);
    g_CopyMissleName(m_StateRes[nState].szSound, pSoundFile);
}

int KMissleRes::Draw(int nState, int x, int y, int z, int nDir, int nLifeFrames, int nCurFrame) {
    if (nState != MISSLE_STATUS_FLY)
        return 1;
    // A life of 0 means no upper limit on the counter.
    if (nCurFrame < 0 || (nLifeFrames != 0 && nLifeFrames < nCurFrame))
        return 0;
    const KMissleStateSprite &r = m_StateRes[MISSLE_STATUS_FLY];
    KRUImage &img = m_DrawImage[MISSLE_STATUS_FLY];
    if (!img.szImage[0]) {
        const size_t n = strnlen(r.szFile, sizeof(r.szFile) - 1);
        std::memcpy(img.szImage, r.szFile, n);
        img.szImage[n] = 0;
    }
    const int F = r.nTotalFrame, I = r.nInterval, D = r.nDir;
    // Negative counts are bad data: treated as none.
    if (F <= 0 || D <= 0)
        return 1;
    // Rounds one of 64 directions to the nearest of D. With D = 8 a step is 8: direction 13 gives
    // 1 with 5 left over, so 2. Direction 61 rounds up to 8, which wraps to 0 below.
    const int nStep = 64 / D;
    int g = 0;
    if (nStep > 0) {
        g = nDir / nStep;
        if (nDir - g * nStep >= 32 / D)
            ++g;
    }
    if (g >= D || g < 0)
        g = 0;
    const int P = F / D;
    const int64_t nLife = nLifeFrames ? nLifeFrames : P;
    int64_t f = 0;
    // Plays up to m_nSubStart, then repeats from there, leaving out m_nSubStop. With interval 2,
    // start 4 and stop 8, counter 22 gives q = 9 and frame 5. Equal bounds skip the repeat, which
    // would otherwise divide by zero.
    if (m_bLoopPlay && m_nSubLoop) {
        f = I ? nCurFrame / I : 0;
        if (f >= m_nSubStart && m_nSubStart != m_nSubStop) {
            const int64_t nSpan = int64_t(m_nSubStop) - m_nSubStart;
            const int64_t q = I ? (int64_t(nCurFrame) - m_nSubStart) / I : 0;
            f = m_nSubStart + q % nSpan;
        }
    } else if (m_bLoopPlay) {
        f = (I && P) ? (nCurFrame / I) % P : 0;
    } else {
        // Without looping the frames spread over the life: 8 frames over 40 counts show frame 2 at
        // count 10. At count 40 the result is 8, past the last frame, so nothing is drawn.
        f = nLife ? int64_t(nCurFrame) * P / nLife : 0;
    }
    if (f < 0 || f >= P)
        return 0;
    // Frames are stored direction by direction: direction 2 with 8 frames each and f = 2 is frame
    // 18.
    img.nFrame = static_cast<int16_t>(int64_t(g) * P + f);
    img.oPosition.nX = x;
    img.oPosition.nY = y;
    img.oPosition.nZ = z;
    if (g_pGameWorld)
        g_pGameWorld->DrawPrimitives_Miss(m_nMissleIndex, 0, &img);
    return 1;
}

void KMissleRes::PlaySound(int nState, int, int, int nLoop) {
    if (nState < 0 || nState >= MISSLE_STATUS_COUNT)
        return;
    const char *pName = m_StateRes[nState].szSound;
    // Stays silent when effect volume is 0, the state has no sound, or the sound system or
    // m_PreDownloadDirPath is not set.
    if (!GetCoreOption(CORE_OPTION_EFFECT_VOLUME) || !pName[0] || !g_pSound || m_PreDownloadDirPath.empty())
        return;
    s_pSoundPlayer(pName, nLoop != 0, true);
}
