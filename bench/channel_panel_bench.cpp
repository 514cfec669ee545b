// The channel panel with pages "Tất cả" and "Thế giới" full (50 rows each), on the scene harness:
//   BM_ChannelPageAppend_ours: one world line (a row on each page, the oldest gone, the lists
//                              refreshed to their bottom);
//   BM_ChannelPageRebuild_ref: both pages' 50 rows built again from the same texts.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "platform/engine/list_view.h"
#include "scene/game_world.h"
#include "support/chat_channel_writer.h"
#include "support/friend_kit.h"
#include "support/scene_harness.h"
#include "ui/chat/player_fun.h"

namespace {

// The same id goes to NotifyChannelID() in the constructor and to each arrival in Line().
enum { WORLD_ID = 0x21 };

// Owns the scene and borrows its channel panel. The constructor can leave early with p still null,
// or with short pages; ok() covers both, so the benchmarks test it first.
class ChannelBench {
public:
    ChannelBench() {
        if (!h.ok())
            return;
        testsupport::MergeLayouts(h.layout, testsupport::FriendLayouts());
        h.pak.AddFile(testsupport::ChatChannelWriter::GbkPath(), testsupport::ChatChannelWriter().Bytes());
        if (!h.Build())
            return;
        GameWorld *w = testsupport::SceneHarness::game();
        p = w ? w->m_pPlayerFun : nullptr;
        if (!p)
            return;
        w->NotifyChannelID("WORLD", WORLD_ID, 0, 2);
        p->_removeDelegate(true);
        p->setVisible(true);
        for (int i = 0; i < KuiPlayerFun::PAGE_ROWS_MAX; ++i)
            Line(i);
        h.step();
    }
    bool ok() const {
        return p && p->pageList(0)->items().size() == KuiPlayerFun::PAGE_ROWS_MAX &&
               p->pageList(1)->items().size() == KuiPlayerFun::PAGE_ROWS_MAX;
    }
    static std::string Text(int i) { return "Tin nhan so " + std::to_string(i) + " cua kenh the gioi :)"; }
    static std::string Sender(int i) { return "Nguoi" + std::to_string(i % 17); }
    void Line(int i) {
        const std::string text = Text(i);
        p->NewChannelMessageArrival(WORLD_ID, Sender(i).c_str(), text.c_str(), static_cast<int>(text.size()), "", 0);
    }
    void Rebuild(int nFirst) {
        for (int page : {0, 1})
            p->pageList(page)->removeAllItems();
        for (int i = nFirst; i < nFirst + KuiPlayerFun::PAGE_ROWS_MAX; ++i) {
            const std::string prefix = Sender(i) + ": ", text = Text(i);
            p->MessageArrival("ui/chat/ch_global.png", prefix.c_str(), text.c_str(), "", 0, 4, 0);
            p->MessageArrival("ui/chat/ch_global.png", prefix.c_str(), text.c_str(), "", 1, -1, 0);
        }
    }

    testsupport::SceneHarness h;
    KuiPlayerFun *p = nullptr;
};

ChannelBench &Bench() {
    // One scene serves both benchmarks and is never deleted, so no scene teardown runs at exit.
    // Rebuild() leaves both pages full again, so the append benchmark finds them full in either
    // order.
    static auto *s = new ChannelBench();
    return *s;
}

void BM_ChannelPageAppend_ours(benchmark::State &state) {
    ChannelBench &b = Bench();
    if (!b.ok()) {
        state.SkipWithError("no channel panel");
        return;
    }
    // Carries on after the constructor's last line, 49.
    int i = KuiPlayerFun::PAGE_ROWS_MAX;
    for (auto _ : state) {
        b.Line(i++);
    }
}
BENCHMARK(BM_ChannelPageAppend_ours)->Unit(benchmark::kMicrosecond);

void BM_ChannelPageRebuild_ref(benchmark::State &state) {
    ChannelBench &b = Bench();
    if (!b.ok()) {
        state.SkipWithError("no channel panel");
        return;
    }
    int i = 0;
    for (auto _ : state) {
        b.Rebuild(i++);
    }
}
BENCHMARK(BM_ChannelPageRebuild_ref)->Unit(benchmark::kMicrosecond);

} // namespace
