#pragma once

#include <cstddef>
#include <cstdint>
#include <new>

#include "core/world/ru_image.h"

// A missile state's sprite record as the effects read it.
struct KMissleStateSprite {
    char szFile[128];
    int nTotalFrame;
    int nInterval;
    int nDir; // direction groups; the frames are split evenly between them
    char szSound[128];
};

// One running effect animation a missile leaves behind; it stays where it was made or
// follows its character. The missile fills the fields, then calls Init. Main thread only.
class KSkillSpecial {
public:
    // Effects alive at once over all missiles; they come from a fixed pool, and a missile
    // that makes one more shows none (the drop is counted).
    enum { MAX_SKILL_SPECIAL = 2048 };

    KSkillSpecial();

    static void *operator new(size_t n);                                  // bad_alloc when full
    static void *operator new(size_t n, const std::nothrow_t &) noexcept; // null when full
    static void operator delete(void *p) noexcept;
    static int PoolLive();

    void Init();
    // Draws the effect for world frame dwFrame.
    void Draw(unsigned int dwFrame);
    // Takes the effect's picture off the screen.
    void Remove();
    void SetAnimation(const char *pFile, uint32_t uImage);

    int m_nKey = 0; // the owning missile's pool index
    int m_nX = 0, m_nY = 0, m_nHeight = 0;
    int m_nDir = 0; // -1 when the sprite has no directions
    int m_nFollowNpc = 0;
    uint32_t m_dwFollowNpcId = 0;
    const KMissleStateSprite *m_pSprite = nullptr;
    int m_nStartFrame = 0;
    uint32_t m_nEndFrame = 0;
    int m_nStatus = 0;
    int m_nReserved = 0;
    KRUImage m_RUImage;
};
