// One scheduler step with 5,000 running actions against a plain loop interpolating the same values.
// Pairs named *_ours and *_ref are compared by scripts/test --bench.
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "platform/engine/action.h"
#include "platform/engine/director.h"
#include "platform/engine/layer.h"
#include "platform/engine/scheduler.h"

namespace {

constexpr int kNodes = 5000;
// In seconds. The reference loop holds the same length in microseconds, 1e12, so steps of 16,667
// would need about 60 million iterations to reach the end.
constexpr float kLong = 1e6f; // never ends within the run

void BM_ActionStep_ours(benchmark::State &state) {
    eng::resetEngine();
    eng::Scene *scene = eng::Scene::create();
    // Holds the scene across the pool drain below; the matching release comes after the timed
    // loop.
    scene->retain();
    for (int i = 0; i < kNodes; ++i) {
        eng::Node *n = eng::Node::create();
        scene->addChild(n);
        if (i % 2)
            n->runAction(eng::FadeTo::create(kLong, 0));
        else
            n->runAction(eng::MoveBy::create(kLong, eng::Vec2(100, 50)));
    }
    scene->onEnter();
    // Empties the pool of setup objects before timing starts, so that work is not charged to the
    // first step.
    eng::drainAutoreleasePool();
    eng::Scheduler &s = eng::Scheduler::instance();
    for (auto _ : state) {
        s.beginFrame();
        // Microseconds, one frame at about 60 per second; the reference adds the same amount.
        s.update(16667);
    }
    // Child 1 has an odd index and so carries a fade; reading its opacity uses a result of the
    // steps.
    benchmark::DoNotOptimize(scene->children()[1]->opacity());
    scene->onExit();
    scene->cleanup();
    scene->release();
    eng::resetEngine();
}
BENCHMARK(BM_ActionStep_ours);

void BM_ActionStep_ref(benchmark::State &state) {
    struct Value {
        float fromX, fromY, toX, toY, x, y;
        int fromA, toA, a;
        int64_t elapsed, duration;
        bool fade;
    };
    std::vector<Value> v(kNodes);
    for (int i = 0; i < kNodes; ++i)
        v[i] = Value{0, 0, 100, 50, 0, 0, 255, 0, 255, 0, static_cast<int64_t>(kLong * 1e6), i % 2 == 1};
    for (auto _ : state) {
        for (Value &e : v) {
            // Elapsed time is kept in 64 bits because the duration of 1e12 does not fit in 32.
            e.elapsed += 16667;
            float t = static_cast<float>(static_cast<double>(e.elapsed) / static_cast<double>(e.duration));
            if (e.fade)
                e.a = static_cast<int>(std::lround(e.fromA + (e.toA - e.fromA) * static_cast<double>(t)));
            else
                e.x = e.fromX + (e.toX - e.fromX) * t, e.y = e.fromY + (e.toY - e.fromY) * t;
        }
        // A compiler barrier that makes pending memory writes happen in each iteration instead of
        // being merged across them.
        benchmark::ClobberMemory();
    }
    benchmark::DoNotOptimize(v[1].a);
}
BENCHMARK(BM_ActionStep_ref);

} // namespace
