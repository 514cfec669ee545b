#pragma once

#include "base/list.h"
#include "core/npc/skill_special.h"
#include "core/world/ru_image.h"

enum eMissleStatus {
    MISSLE_STATUS_WAIT = 0,
    MISSLE_STATUS_FLY = 1,
    MISSLE_STATUS_VANISH = 2,
    MISSLE_STATUS_COLLISION = 3,
    MISSLE_STATUS_COUNT = 4,
};

// Owns one effect of a missile's effect list.
class KSkillSpecialNode : public KNode {
public:
    KSkillSpecial *m_pSkillSpecial = nullptr;
    ~KSkillSpecialNode() override { delete m_pSkillSpecial; }

    // From a fixed pool as large as the effects' own.
    static void *operator new(size_t n);
    static void *operator new(size_t n, const std::nothrow_t &) noexcept;
    static void operator delete(void *p) noexcept;
};

// Effects a missile did not make because the effect pool was full, since start.
long g_GetSkillSpecialDrops();
void g_CountSkillSpecialDrop();

// Plays a missile sound: (name, loop, throttle). g_PlayEffect unless replaced.
using KMissleSoundPlayer = unsigned (*)(const char *pName, bool bLoop, bool bThrottle);
// Null restores g_PlayEffect.
void g_SetMissleSoundPlayer(KMissleSoundPlayer pPlayer);

// A missile's animations and sounds per state, its draw requests and its effect list.
class KMissleRes {
public:
    KMissleRes();
    // Frees the effects without asking the renderer (the main scene may be gone at exit).
    ~KMissleRes();
    KMissleRes(const KMissleRes &) = delete;
    KMissleRes &operator=(const KMissleRes &) = delete;

    int Init() {
        Clear();
        return 1;
    }
    // Removes every effect and empties the draw requests; the records and the vanished flag stay.
    void Clear();
    // State nState's names (at most 127 bytes each) into set A.
    void LoadResource(int nState, const char *pAnimFile, const char *pSoundFile);
    // Draws the flying state; 0 when it is not shown at that counter.
    int Draw(int nState, int x, int y, int z, int nDir, int nLifeFrames, int nCurFrame);
    void PlaySound(int nState, int x, int y, int nLoop);
    int GetSndVolume(int) const { return 0; }
    void StopSound() {}
    void Remove() {}

    KList m_SpecialList; // KSkillSpecialNode, in creation order
    int m_bVanished = 0;
    int m_bLoopPlay = 0;
    KMissleStateSprite m_StateRes[MISSLE_STATUS_COUNT];
    KMissleStateSprite m_StateResB[MISSLE_STATUS_COUNT];
    int m_nMissleIndex = 0;
    int m_nSubLoop = 0, m_nSubStart = 0, m_nSubStop = 0;
    KRUImage m_DrawImage[MISSLE_STATUS_COUNT];
};

// Copies a name into a 128-byte record field, cut at 127 bytes.
void g_CopyMissleName(char (&dst)[128], const char *pSrc);
