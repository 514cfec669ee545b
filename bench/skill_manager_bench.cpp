// Skill lookups run many times per frame; against reading the same pointers from a plain array.
// Pairs named *_ours and *_ref are compared by scripts/test --bench.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "core/npc/skill_manager.h"
#include "core/world/core_init.h"
#include "support/skill_table_writer.h"

namespace {

// Shared input of both benchmarks: 200 skill ids, 12 to 2400 in steps of 12, at levels 1 to 50,
// which makes 10,000 pairs.
struct Pairs {
    std::vector<std::pair<int, int>> pairs;
    // Indexed by id - 1 and level - 1, so skill 24 at level 3 is plain[23][2].
    std::unique_ptr<KSkill *[][MAX_SKILLLEVEL]> plain;

    Pairs() {
        testsupport::SkillRows rows;
        for (int id = 1; id <= 200; ++id)
            rows.push_back({{"SkillId", std::to_string(id * 12)}, {"SkillStyle", std::to_string(id % 4)}});
        std::string text = testsupport::SkillTableText(rows);
        // The table text must be loaded before the manager's Init and the first InstanceSkill
        // call.
        g_OrdinSkillsSetting.LoadFromBuffer(text.data(), text.size());
        g_SkillManager.Init();
        plain.reset(new KSkill *[MAX_SKILL][MAX_SKILLLEVEL]());
        for (int id = 1; id <= 200; ++id)
            for (int level = 1; level <= 50; ++level) {
                // Requests every pair once here, so the timed loop only repeats requests already
                // made.
                KSkill *p = g_SkillManager.InstanceSkill(id * 12, level);
                plain[id * 12 - 1][level - 1] = p;
                pairs.push_back({id * 12, level});
            }
        // The fixed seed gives the same shuffled order in every run, and both benchmarks walk that
        // order rather than neighbouring entries.
        std::mt19937 rng(7);
        std::shuffle(pairs.begin(), pairs.end(), rng);
    }
};

// Built on the first call, which each benchmark makes before its timed loop.
const Pairs &Fixture() {
    static Pairs p;
    return p;
}

void BM_InstanceSkillExisting_ours(benchmark::State &state) {
    const Pairs &f = Fixture();
    for (auto _ : state) {
        // Adding up the pointers gives every lookup a used result.
        uintptr_t sum = 0;
        for (auto &pr : f.pairs)
            sum += reinterpret_cast<uintptr_t>(g_SkillManager.InstanceSkill(pr.first, pr.second));
        benchmark::DoNotOptimize(sum);
    }
}
void BM_InstanceSkillExisting_ref(benchmark::State &state) {
    const Pairs &f = Fixture();
    for (auto _ : state) {
        uintptr_t sum = 0;
        for (auto &pr : f.pairs)
            sum += reinterpret_cast<uintptr_t>(f.plain[pr.first - 1][pr.second - 1]);
        benchmark::DoNotOptimize(sum);
    }
}
BENCHMARK(BM_InstanceSkillExisting_ours);
BENCHMARK(BM_InstanceSkillExisting_ref);

} // namespace
