#pragma once

#include "core/npc/magic_attrib.h"

class KNpc;

// What each magic attribute does to an NPC record. Taking an attribute off applies it with its
// values negated, so every handler must cancel exactly against its own negation where it can.
class KNpcAttribModify {
public:
    enum { SLOT_COUNT = 323 };
    typedef void (*Handler)(KNpc *pNpc, const KMagicAttrib *pAttrib);

    KNpcAttribModify();
    // Nothing for a null NPC or attribute, an id outside 0..322 or an id without handler.
    void ModifyAttrib(KNpc *pNpc, void *pAttrib) const;
    // The handler of an id; null when none (or outside the table).
    Handler GetHandler(int nId) const { return nId >= 0 && nId < SLOT_COUNT ? m_Slots[nId] : nullptr; }

    static int MixSpeed(int nSpeed);
    static void MixPoisonDamage(KMagicAttrib *pInto, const KMagicAttrib *pAdd);
    static void FiveElementsEnhanceV(KNpc *pNpc, const KMagicAttrib *pAttrib);

private:
    Handler m_Slots[SLOT_COUNT];
};

// Built on first use, so no other static initialiser depends on its order.
const KNpcAttribModify &g_NpcAttribModify();
