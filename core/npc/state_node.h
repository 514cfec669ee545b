#pragma once

#include "base/list.h"
#include "core/npc/magic_attrib.h"

#include <cstddef>
#include <cstdint>
#include <new>

class KNpc;

enum { STATE_ATTRIB_MAX = 18 };

// One timed skill state of an NPC. Frames left: > 0 counts down, 0 expires, -1 never expires,
// below -1 the negated wall-clock second of expiry (64-bit: past 2038 and past -2^31).
// Line-aligned, so that the links and frames left, which every frame reads, share one cache line.
class alignas(64) KStateNode : public KNode {
public:
    virtual ~KStateNode() {}
    // Aligned inside one ordinary block: the library's aligned allocation splits free pieces off
    // around each block, which then scatter the small allocations that follow.
    static void *operator new(std::size_t n, std::align_val_t al);
    static void operator delete(void *p, std::align_val_t al);

    int m_SkillId = 0;
    int m_Level = 0;
    int64_t m_LeftTime = 0;
    int64_t m_TotalTime = 0;
    int m_Keep = 0;
    // Stored with v1..v3 negated, so applying an entry undoes the state; id 0 is empty.
    KMagicAttrib m_State[STATE_ATTRIB_MAX] = {};
    int m_StateGraphics = 0;
};

// Keeps life, mana and stamina consistent while one NPC's attributes change. Scopes nest; only
// the close that brings the depth back to 0 repairs anything.
class KResourceRecalcScope {
public:
    KResourceRecalcScope(KNpc *pNpc, uint8_t bCarry = 0, uint8_t bCarryStamina = 1, int nMode = 0);
    ~KResourceRecalcScope() { Finish(); }
    KResourceRecalcScope(const KResourceRecalcScope &) = delete;
    KResourceRecalcScope &operator=(const KResourceRecalcScope &) = delete;

    void Finish();

private:
    KNpc *m_pNpc;
    uint8_t m_bCarry;
    uint8_t m_bCarryStamina;
    int m_nMode;
    int m_nLife, m_nLifeMax, m_nManaMax, m_nStaminaMax;
};
