#pragma once

// The item windows on the main scene: the scene harness with the item windows' layout, the real
// facade over the world's own player, pool items placed in the bag or the box, and the screen
// points of their cells.

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "base/code_page.h"
#include "core/npc/npc.h"
#include "core/player/buy_sell.h"
#include "core/player/item.h"
#include "core/player/item_list.h"
#include "core/player/item_set.h"
#include "core/player/player.h"
#include "core/player/text_item.h"
#include "platform/engine/label.h"
#include "scene/game_world.h"
#include "support/common_dialog_layouts.h"
#include "support/desc_request_recorder.h"
#include "support/files.h"
#include "support/item_maker.h"
#include "support/item_window_layouts.h"
#include "support/scene_harness.h"
#include "support/tab_writer.h"
#include "support/touches.h"
#include "ui/items/item_grid.h"
#include "ui/items/item_panel.h"
#include "ui/items/item_window.h"
#include "ui/items/store_box.h"

namespace itemtest {

using testsupport::SceneHarness;

// Bag and box backgrounds (300 x 400) centred at (440, 360) and (900, 360); cells 38 with a
// pitch of 44 from (32, 56) below each top-left corner.
constexpr float kBagLeft = 290, kBoxLeft = 750, kTop = 560;

inline eng::Vec2 CellCentre(float fLeft, int nColumn, int nRow) {
    return eng::Vec2(fLeft + 32 + 44 * nColumn + 19, kTop - 56 - 44 * nRow - 19);
}
inline eng::Vec2 BagCell(int c, int r) {
    return CellCentre(kBagLeft, c, r);
}
inline eng::Vec2 BoxCell(int c, int r) {
    return CellCentre(kBoxLeft, c, r);
}
// Page button p of the bag (30 x 30, centred).
// The close sprite's path as the asset writer names it.
inline std::string CloseSpritePath() {
    return utf2gbk(kItemCloseSprite);
}
inline eng::Vec2 BagPageButton(int p) {
    return eng::Vec2(kBagLeft + 280, 160 + 330 - 44.0f * p);
}

class ItemWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(h.ok());
        testsupport::MergeLayouts(h.layout, testsupport::ItemWindowLayouts());
        testsupport::MergeLayouts(h.layout, testsupport::CommonDialogLayouts());
        h.omitAssets = omit;
        BeforeBuild();
        ASSERT_NE(h.Build(), nullptr);
        w = SceneHarness::game();
        ASSERT_NE(w, nullptr);
        if (Player[CLIENT_PLAYER_INDEX].m_nIndex <= 0)
            h.world.AddPlayer(5 * 512 + 256, 7 * 1024 + 512);
        ItemSet.Init();
        List().Init(CLIENT_PLAYER_INDEX);
        h.UseRealFacade();
        h.world.net.connected = true;
        descs.emplace();
    }
    void TearDown() override {
        h.UseRecordingFacade();
        Me().m_btEquipExpand = 0;
        Me().m_btExpandBox = 0;
        Me().m_nBuySellShop = -1;
        Me().m_nBuySellWord = 0;
        Me().m_btPriceRate = 100;
        g_cTextItem.Clear();
        if (m_bShopWritten) {
            std::remove(h.pak.dir().file("settings/goods.txt").c_str());
            BuySell.Init(); // no files: back to no shops
        }
        ItemSet.Init();
    }

    // The shop tables: goods 1..n are potions priced 1000 (then base price 700 with shop price
    // 0 for goods given in basePriced); row 2 lists them column by column (0-based row 2).
    void WriteShop(int nGoods, const std::vector<int> &basePriced = {}) {
        std::vector<std::vector<std::string>> goods = {
            {"name", "class", "genre", "detail", "particular", "level", "series", "price"}};
        for (int i = 0; i < nGoods; ++i)
            goods.push_back({"g" + std::to_string(i), "0", "1", "2", "0", "1", "0", "1000"});
        std::vector<std::vector<std::string>> shops = {{"shop"}, {"a"}, {"b"}, {"c"}};
        for (int c = 0; c < nGoods; ++c) {
            shops[0].push_back("s" + std::to_string(c));
            shops[1].push_back("");
            shops[2].push_back("");
            shops[3].push_back(std::to_string(c + 1));
        }
        ASSERT_TRUE(testsupport::WriteFile(h.pak.dir().file("settings/goods.txt"), testsupport::TabText(goods)));
        ASSERT_TRUE(testsupport::WriteFile(h.pak.dir().file("settings/buysell.txt"), testsupport::TabText(shops)));
        ASSERT_TRUE(BuySell.Init());
        m_bShopWritten = true;
        for (int g : basePriced)
            if (KItem *p = BuySell.GetItem(g)) {
                p->m_nShopPrice = 0;
                p->m_nPrice = 700;
            }
    }

    // Layouts and pak entries of the windows a test adds (the pak opens in the build).
    virtual void BeforeBuild() {}

    static KPlayer &Me() { return Player[CLIENT_PLAYER_INDEX]; }
    static KItemList &List() { return Player[CLIENT_PLAYER_INDEX].m_ItemList; }

    // A pool item placed at (x, y) of the bag (y counts rows over all pages) or the box.
    int Place(const testsupport::ItemSpec &spec, int nPlace, int x, int y) {
        const int n = testsupport::MakePoolItem(spec);
        EXPECT_NE(n, 0);
        if (n) {
            EXPECT_NE(List().Add(n, nPlace, x, y), 0);
        }
        return n;
    }
    KuiItem *Bag() const { return dynamic_cast<KuiItem *>(w->childByTag(GW_TAG_ITEM)); }
    KuiStoreBox *Box() const { return dynamic_cast<KuiStoreBox *>(w->childByTag(GW_TAG_STORE_BOX)); }
    void ReopenBag() {
        w->ClosePanel(GW_TAG_ITEM);
        w->OpenInventory();
        h.step();
    }
    static std::string Key(int nIndex) { return KItemGrid::Key(Item[nIndex].GetID()); }
    static eng::Node *Cell(eng::Node *pBackground, int nIndex, const char *pSuffix = "") {
        return pBackground->childByName(Key(nIndex) + pSuffix);
    }
    // The client's sends since the last clear: move commands as their call, packets as bytes.
    std::vector<std::string> Sent() const {
        std::vector<std::string> out;
        for (const std::string &c : h.world.rec.calls)
            if (c.rfind("SendClientCmd", 0) == 0)
                out.push_back(c);
        for (const auto &p : h.world.net.packets) {
            std::string s;
            for (unsigned char b : p) {
                char x[4];
                std::snprintf(x, sizeof(x), "%02X ", b);
                s += x;
            }
            out.push_back(s.empty() ? s : s.substr(0, s.size() - 1));
        }
        return out;
    }
    void ClearSent() {
        h.world.rec.calls.clear();
        h.world.net.packets.clear();
    }

    SceneHarness h;
    GameWorld *w = nullptr;
    std::optional<testsupport::DescRequestRecorder> descs;
    // Assets left out of the fixture (as HudAsset paths); set before SetUp.
    std::set<std::string> omit;
    bool m_bShopWritten = false;
};

} // namespace itemtest
