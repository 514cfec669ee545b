#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "chat_link_tables.h"
#include "core/player/item.h"
#include "core/player/item_generator.h"
#include "core/player/item_set.h"
#include "platform/engine/message_box.h"
#include "support/core_pools.h"
#include "support/data_root.h"
#include "support/files.h"
#include "ui/chat/audio_message.h"
#include "ui/chat/link_element_node.h"

// The chat fuzz seeds under corpus/ are made here; this test keeps them in step
// (WRITE_FUZZ_SEEDS=1 rewrites them).
namespace {

using Bytes = std::vector<uint8_t>;

Bytes Link(int nKind, const std::string &data) {
    Bytes b{static_cast<uint8_t>(nKind)};
    b.insert(b.end(), data.begin(), data.end());
    return b;
}

Bytes Voice(const Bytes &clip) {
    std::string text;
    BinaryStringEncode(clip.data(), clip.size(), text);
    return Bytes(text.begin(), text.end());
}

std::vector<std::pair<std::string, Bytes>> Seeds(const std::string &target) {
    std::vector<std::pair<std::string, Bytes>> out;
    if (target == "fuzz_voice_text") {
        Bytes all;
        for (int v = 0; v < 256; ++v)
            all.push_back(static_cast<uint8_t>(v));
        Bytes clip(2048);
        uint32_t x = 12345;
        for (uint8_t &b : clip) {
            x = x * 1103515245u + 12345u;
            b = static_cast<uint8_t>(x >> 16);
        }
        out.push_back({"empty.aum", Voice({})});
        out.push_back({"three.aum", Voice({0, 1, 2})});
        out.push_back({"all_values.aum", Voice(all)});
        out.push_back({"clip_2k.aum", Voice(clip)});
        out.push_back({"version_2.aum", {'a', 'u', 'm', 2, 4, 3, 65}});
        out.push_back({"bad_escape.aum", {'a', 'u', 'm', 1, 4, 3, 3, 9}});
        return out;
    }
    // Item texts of the fixed tables.
    testsupport::TempDir dir;
    coretest::Pools pools;
    testsupport::UseDataRoot(dir.path());
    EXPECT_TRUE(chattest::WriteChatLinkTables(dir.path()));
    ItemSet.Init();
    EXPECT_NE(ItemGen.Init(), 0);
    const char *names[] = {"item_weapon", "item_armour", "item_potion"};
    const std::vector<testsupport::ItemSpec> items = chattest::ChatLinkItems();
    for (size_t i = 0; i < items.size(); ++i) {
        const int n = testsupport::MakePoolItem(items[i]);
        EXPECT_GT(n, 0);
        char text[566] = {};
        if (n > 0)
            Item[n].GetPropString(text, sizeof(text));
        out.push_back({names[i], Link(LINK_KIND_ITEM, text)});
    }
    ItemSet.Init();
    eng::clearMessageBoxes();
    testsupport::ClearDataRoot();
    out.push_back({"position", Link(LINK_KIND_POSITION, "11,1600,3200")});
    out.push_back({"position_far", Link(LINK_KIND_POSITION, "11,70000,5")});
    out.push_back({"web", Link(LINK_KIND_WEB, "https://example.org/a")});
    out.push_back({"web_upper", Link(LINK_KIND_WEB, "HTTP://x")});
    out.push_back({"web_script", Link(LINK_KIND_WEB, "javascript:alert(1)")});
    out.push_back({"web_space", Link(LINK_KIND_WEB, "https://a b")});
    return out;
}

std::string CorpusDir(const std::string &target) {
    return std::string(TESTS_SOURCE_DIR) + "/ui/chat/corpus/" + target;
}

} // namespace

TEST(ChatFuzzSeeds, MatchTheWriters) {
    const bool write = std::getenv("WRITE_FUZZ_SEEDS") != nullptr;
    for (const char *target : {"fuzz_chat_links", "fuzz_voice_text"}) {
        for (const auto &seed : Seeds(target)) {
            const std::string path = CorpusDir(target) + "/" + seed.first;
            SCOPED_TRACE(path);
            if (write) {
                ASSERT_TRUE(testsupport::WriteFile(path, seed.second));
            }
            EXPECT_EQ(testsupport::ReadFile(path), seed.second);
        }
    }
}
