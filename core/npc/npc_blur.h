#pragma once

#include <cstdint>

#include "core/world/ru_image.h"
#include "core/world/spr_control.h"

// One state-effect sprite on an NPC (a buff, a debuff, the target mark) with its row of the
// state-graphics table.
class KStateSpr {
public:
    uint32_t m_nID = 0;   // 0: the slot is free
    int m_nType = 0;      // 0 "Head", 1 body, 2 "Foot"
    int m_nPlayType = 0;  // 0 "Loop", else 1
    int m_nBackStart = 0; // within [start, end) a body state is drawn behind the body
    int m_nBackEnd = 0;
    int m_nOffset = 0; // height offset
    KSprControl m_SprContrul;

    void Release() {
        m_nID = 0;
        m_nType = m_nPlayType = m_nBackStart = m_nBackEnd = m_nOffset = 0;
        m_SprContrul.Release();
    }
};

// Up to seven fading after-images of an NPC's body, each a copy of its part sprites at an
// earlier position. Renderer nodes 1..7 of the NPC exist while it is active.
class KNpcBlur {
public:
    enum { MAX_IMAGE = 7, MAX_SLOT = 20, FADE_STEP = 16 };

    int m_nActive = 0;
    int m_nCurNo = 0;
    int m_nCounter = 0;
    int m_nInterval = 3; // draw calls between two fade steps
    int m_nMapXpos[MAX_IMAGE] = {};
    int m_nMapYpos[MAX_IMAGE] = {};
    int m_nMapZpos[MAX_IMAGE] = {};
    // The 16-bit field before the frame (nISPosition) holds the part number, -1 when never filled.
    KRUImage m_Blur[MAX_IMAGE][MAX_SLOT];

    KNpcBlur() { Init(); }
    bool Init();
    void ClearCurNo();
    // The owning NPC's colours give the variant by the part's group.
    void SetFile(int nNpcIndex, int nSlot, int nPart, const char *pName, uint32_t uId, int nFrame, int x, int y, int z,
                 int nAlpha);
    void SetMapPos(int x, int y, int z);
    void SetNextNo() { m_nCurNo = m_nCurNo >= MAX_IMAGE - 1 ? 0 : m_nCurNo + 1; }
    bool NowGetBlur() const { return m_nCounter == 0; }
    void Draw(int nNpcIndex, int x, int y, int z);
    void Remove(int nNpcIndex);
    void AddObj() {}
    void RemoveObj() {}
};

// The renderer's draw kind of a part of an image (0: not drawn): part 4 as mantle only while
// the image's slot 16 has no file.
int g_NpcPartDrawKind(int nPart, bool bMantleShown);
// The colour variant of a part from the NPC's five colour fields.
int g_NpcPartColor(int nNpcIndex, int nPart);
