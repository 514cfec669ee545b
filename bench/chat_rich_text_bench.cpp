// Chat rows as rich text 400 units wide, laid out once, with the catalogue of the 140 short codes
// (sprites cached): a plain 255-byte Vietnamese line through the chat builder against one text
// element of it, and a line of 6 colour tags and 6 emoji against one text element of what it
// shows. Pairs named *_ours and *_ref are compared by scripts/test --bench.
#include <benchmark/benchmark.h>

#include <string>

#include "platform/engine/layer.h"
#include "platform/engine/ref.h"
#include "platform/engine/rich_text.h"
#include "platform/engine/utf8.h"
#include "support/engine_harness.h"
#include "support/sprite_pak.h"
#include "ui/chat/chat_catalogue.h"
#include "ui/chat/emoji.h"

namespace {

constexpr const char *kFont = "fonts/SanFranciscoText-BoldG2.otf";

const std::string &PlainLine() {
    static const std::string s = [] {
        std::string t;
        for (const char *w : {"Chào ", "bạn ", "hôm ", "nay ", "trời ", "đẹp ", "quá, ", "đi ", "săn ", "boss "}) {
            if (t.size() + std::string(w).size() > 255)
                break;
            t += w;
        }
        while (t.size() + 3 <= 255)
            t += "ạ";
        return t;
    }();
    return s;
}

// 6 colour tags and 6 emoji; the visible text is the same words without them.
const std::string &MarkupLine() {
    static const std::string s = "<c=Red>Chào bạn :D<c> <c=Green>hôm nay (bl)<c> <c=Blue>trời đẹp :)<c> "
                                 "<c=Gold>đi săn (hx)<c> <c=0,128,255>boss lớn ^^<c> <c=Gray>nhanh lên (bz)<c> "
                                 "mọi người ơi, tập trung ở cổng thành";
    return s;
}
const std::string &MarkupVisible() {
    static const std::string s = "Chào bạn  hôm nay  trời đẹp  đi săn  boss lớn  nhanh lên  "
                                 "mọi người ơi, tập trung ở cổng thành";
    return s;
}

struct World {
    testsupport::EngineHarness h{512, 256};
    testsupport::SpritePak pak;
    bool ok = false;
    World() {
        if (!h.ok())
            return;
        chattest::AddCatalogue(pak, chattest::FixedCatalogue());
        ok = pak.Open();
        Emoji::unloadEmoji();
        ok = ok && Emoji::getEmojList().size() == 140;
    }
    ~World() { Emoji::unloadEmoji(); }
};

eng::RichText *Row() {
    eng::RichText *rt = eng::RichText::create();
    rt->ignoreContentAdaptWithSize(false);
    rt->setContentSize(eng::Size(400, 0));
    return rt;
}

// The chat builder lays its row out itself; the reference is laid out once here.
template <class F> void Run(benchmark::State &state, bool bLayout, F build) {
    World w;
    if (!w.ok) {
        state.SkipWithError("no GL context or catalogue");
        return;
    }
    for (auto _ : state) {
        eng::RichText *rt = Row();
        build(rt);
        if (bLayout)
            rt->formatText();
        benchmark::DoNotOptimize(rt->rowCount());
        eng::drainAutoreleasePool();
    }
}

void BM_ChatRowPlain_ours(benchmark::State &state) {
    Run(state, false, [](eng::RichText *rt) {
        Emoji::genRichElement(false, rt, PlainLine(), nullptr, eng::Color3B(255, 255, 255), kFont, 14);
    });
}
BENCHMARK(BM_ChatRowPlain_ours)->Unit(benchmark::kMicrosecond);

void BM_ChatRowPlain_ref(benchmark::State &state) {
    Run(state, true, [](eng::RichText *rt) {
        rt->pushBackElement(eng::RichElementText::create(2, eng::Color3B(255, 255, 255), 255, PlainLine(), kFont, 14));
    });
}
BENCHMARK(BM_ChatRowPlain_ref)->Unit(benchmark::kMicrosecond);

void BM_ChatRowMarkup_ours(benchmark::State &state) {
    Run(state, false, [](eng::RichText *rt) {
        Emoji::genRichElement(true, rt, MarkupLine(), nullptr, eng::Color3B(255, 255, 255), kFont, 14);
    });
}
BENCHMARK(BM_ChatRowMarkup_ours)->Unit(benchmark::kMicrosecond);

void BM_ChatRowMarkup_ref(benchmark::State &state) {
    Run(state, true, [](eng::RichText *rt) {
        rt->pushBackElement(
            eng::RichElementText::create(2, eng::Color3B(255, 255, 255), 255, MarkupVisible(), kFont, 14));
    });
}
BENCHMARK(BM_ChatRowMarkup_ref)->Unit(benchmark::kMicrosecond);

} // namespace
