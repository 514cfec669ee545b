// The player's full recalculation (every equipment change and every item of the login
// synchronisation) for a player wearing 18 items of 7 base and 8 magic attributes, with 12
// meridians at level 16 and 50 skill slots, against applying the same attribute sequence,
// recorded once from a recalculation, through KNpc::ModifyAttrib in a plain loop.
// Pairs named *_ours and *_ref are compared by scripts/test --bench.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "core/npc/magic_name.h"
#include "core/npc/npc.h"
#include "core/player/item_set.h"
#include "core/player/meridian.h"
#include "core/player/player.h"
#include "core/world/core_init.h"
#include "core/world/stand_in.h"
#include "support/core_pools.h"
#include "support/data_root.h"
#include "support/files.h"
#include "support/item_maker.h"
#include "support/item_table_writer.h"
#include "support/player_tables.h"

namespace {

// The Npc slot that stands for the player. The constructor and the reference loop must use the
// same one.
enum { MY_NPC = 5 };

// While installed as the recorder, it keeps a copy of each attribute reported to it, in the order
// of application.
class Recording final : public KAttribRecorder {
public:
    void OnModifyAttrib(const KNpc &, const KMagicAttrib &a) override { got.push_back(a); }
    std::vector<KMagicAttrib> got;
};

struct Worn {
    testsupport::TempDir dir;
    coretest::Pools pools;
    // Filled once at the end of the constructor and replayed by the reference benchmark.
    std::vector<KMagicAttrib> sequence;

    KPlayer &Me() { return Player[CLIENT_PLAYER_INDEX]; }

    // The order matters: the data root is set and the tables written before the sets are
    // initialised, and items and meridian levels are in place before the recording, or the
    // sequence would lack their attributes.
    Worn() {
        testsupport::UseDataRoot(dir.path());
        testsupport::ItemTableWriter(dir.path()).Write();
        ItemSet.Init();
        g_InitSeries();
        WriteMeridians();
        MERIDIANSET.INIT();

        KNpc &n = Npc[MY_NPC];
        n.m_Kind = 1;
        // The link goes both ways: the NPC names its player here, and the player names its NPC
        // through m_nIndex below.
        n.m_PlayerIndex = CLIENT_PLAYER_INDEX;
        Me().SetPlayerIndex(CLIENT_PLAYER_INDEX);
        Me().m_nIndex = MY_NPC;
        Me().m_ItemList.Init(CLIENT_PLAYER_INDEX);
        // Starts at 1 and leaves slot 0 alone. Slot 1 gets skill 101 and a next cast time of 1001.
        for (int i = 1; i < MAX_NPCSKILL; ++i) {
            KSkillListItem &s = n.m_SkillList.m_Skills[i];
            s.SkillId = static_cast<uint16_t>(100 + i);
            s.SkillLevel = s.CurrentSkillLevel = 10;
            s.NextCastTime = 1000u + i;
        }
        Wear();
        for (int m = 0; m < MAX_MERIDIAN; ++m)
            Me().m_cTask.SetSaveVal(TASK_MERIDIAN_FIRST + m, 16);

        // The recorder is a local, so it is taken out again before it goes out of scope. That also
        // keeps recording out of the timed loops.
        Recording rec;
        KNpc::SetAttribRecorder(&rec);
        Me().SetPlayerAttribute();
        KNpc::SetAttribRecorder(nullptr);
        sequence = rec.got;
        testsupport::ClearDataRoot();
    }

    // Row 0 is the header, then comes one row for each pair of meridian and point. The attribute
    // cycles with (m + p) % 4, so meridian 1, point 2 gives coldres_p.
    void WriteMeridians() {
        testsupport::TableRows rows = {{"Meridian", "Point", "Name", "Value", "Attrib", "U", "V1", "V2", "V3"}};
        const char *kinds[] = {"lifemax_v", "manamax_v", "fireres_p", "coldres_p"};
        for (int m = 0; m < MAX_MERIDIAN; ++m)
            for (int p = 0; p < MAX_MERIDIAN_POINT; ++p)
                rows.push_back({std::to_string(m), std::to_string(p), "n", "1", kinds[(m + p) % 4], "", "3", "0", "0"});
        testsupport::WriteTable(dir.path(), testsupport::kMeridianFile, rows);
    }

    void Wear() {
        const char *base[7] = {"fireres_p", "coldres_p", "poisonres_p", "lightingres_p",
                               "physicsres_p", "lifemax_v", "manamax_v"};
        const char *magic[8] = {"lifemax_v", "manamax_v", "fireres_p", "coldres_p",
                                "poisonres_p", "lightingres_p", "physicsres_p", "lifemax_p"};
        // Slot order 0..17 with the detail type each takes; the second ring goes to slot 8.
        const int kDetail[EQUIP_SLOT_COUNT] = {7, 2, 6, 0, 5, 8, 4, 3, 3, 9, 10, 11, 12, 13, 14, 15, 16, 17};
        // The slots' specs ask for 18 * (7 + 8) = 270 attributes altogether. Slot 3 takes detail
        // type 0, while slots 7 and 8 both take type 3.
        for (int slot = 0; slot < EQUIP_SLOT_COUNT; ++slot) {
            testsupport::ItemSpec s = testsupport::Equipment(kDetail[slot]);
            for (int i = 0; i < 7; ++i)
                s.base.push_back({i, g_String2MagicID(base[i]), 2});
            for (int i = 0; i < 8; ++i)
                s.magic.push_back({i, g_String2MagicID(magic[i]), 1});
            // An index of 0 means that no item was made, and the slot then stays empty.
            const int n = testsupport::MakePoolItem(s);
            if (n)
                Me().m_ItemList.Add(n, ITEM_PLACE_EQUIP, slot, 0);
        }
    }
};

// Built on the first call, before that benchmark's timed loop, and shared by both. It is never
// deleted, so the pools and the directory are not torn down during static destruction at exit.
Worn &TheWorn() {
    static Worn *s_pWorn = new Worn;
    return *s_pWorn;
}

void BM_SetPlayerAttribute_ours(benchmark::State &state) {
    Worn &w = TheWorn();
    for (auto _ : state)
        w.Me().SetPlayerAttribute();
    state.counters["attributes"] = static_cast<double>(w.sequence.size());
}

void BM_SetPlayerAttribute_ref(benchmark::State &state) {
    Worn &w = TheWorn();
    KNpc &n = Npc[MY_NPC];
    for (auto _ : state)
        for (const KMagicAttrib &a : w.sequence) {
            // ModifyAttrib takes a non-const pointer, so it works on a copy and the recorded
            // sequence stays the same for the next pass. The copy is part of the time measured.
            KMagicAttrib copy = a;
            n.ModifyAttrib(&copy);
        }
}

} // namespace

BENCHMARK(BM_SetPlayerAttribute_ours);
BENCHMARK(BM_SetPlayerAttribute_ref);
