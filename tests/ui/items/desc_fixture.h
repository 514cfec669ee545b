/*
 * Builds a game scene for each description test and turns the popup it opens into plain data that
 * a test can compare. SetUp puts the layout and the pack pictures in place, builds the scene and
 * then adds the player. A test fills a slot of the global item pool with Fresh, wraps its index
 * with Obj and opens the popup through Open, or through Lines to get the label texts and colours.
 * The pool, the skill settings and the core options outlive a single test, so TearDown resets the
 * ones that later tests would notice.
 */
#pragma once

// The description tests' scene: the main scene on the harness with the description layout, the
// player's NPC, pool items made field by field and the action-button pictures.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "base/code_page.h"
#include "base/tab_file.h"
#include "core/npc/magic_desc.h"
#include "core/npc/npc.h"
#include "core/npc/npc_set.h"
#include "core/npc/skill_manager.h"
#include "core/player/item.h"
#include "core/player/item_generator.h"
#include "core/player/item_set.h"
#include "core/player/player.h"
#include "core/world/core_globals.h"
#include "core/world/core_init.h"
#include "core/world/core_option.h"
#include "platform/engine/button.h"
#include "platform/engine/label.h"
#include "platform/engine/widget_layer.h"
#include "scene/game_world.h"
#include "support/desc_layouts.h"
#include "support/files.h"
#include "support/item_table_writer.h"
#include "support/picture_writers.h"
#include "support/scene_harness.h"
#include "support/skill_table_writer.h"
#include "support/solid_sprite.h"
#include "support/touches.h"
#include "ui/items/desc.h"

namespace desctest {

using testsupport::SceneHarness;

inline constexpr int kMagicFire = 63; // described without templates: "Sát thương Hỏa sát: a - c điểm"

struct Line {
    std::string text;
    eng::Color3B colour;
};

// Depth first, so the lines come in child order and not in screen order. A label directly under a
// button is that button's caption and is left out; p itself is not tested, only what hangs below
// it.
inline void CollectLines(const eng::Node *p, std::vector<Line> &out) {
    for (const eng::Node *c : p->children()) {
        if (const eng::Label *l = dynamic_cast<const eng::Label *>(c))
            if (!dynamic_cast<const eng::Button *>(c->parent()))
                out.push_back({l->string(), l->color()});
        CollectLines(c, out);
    }
}

class DescTest : public ::testing::Test {
protected:
    static constexpr int kX = testsupport::NpcWorld::CENTRE_X * 512 + 100;
    static constexpr int kY = testsupport::NpcWorld::CENTRE_Y * 1024 + 200;

    void SetUp() override {
        // A fatal failure in SetUp skips the test body, but TearDown still runs.
        ASSERT_TRUE(h.ok());
        testsupport::MergeLayouts(h.layout, testsupport::DescLayouts());
        h.pak.AddWhole("\\spr\\item\\pic.spr",
                       testsupport::SolidFrameSprite(30, 40, 15, 20, {{{200, 10, 10}, 30, 40}}));
        ASSERT_NE(h.Build(), nullptr);
        w = SceneHarness::game();
        ASSERT_NE(w, nullptr);
        player = &h.world.AddPlayer(kX, kY);
        // The cache is static, so without this a script remembered from an earlier test could
        // answer for one written here.
        KuiDesc::ClearScriptCache();
        testsupport::Picture button;
        button.width = 80, button.height = 30;
        button.rgba.assign(80 * 30 * 4, 200);
        ASSERT_TRUE(testsupport::WriteFile(h.pak.dir().file(KuiDesc::kButtonNormal), testsupport::EncodePng(button)));
        ASSERT_TRUE(testsupport::WriteFile(h.pak.dir().file(KuiDesc::kButtonPressed), testsupport::EncodePng(button)));
        for (const char *pChoice : {"ui/attribute_btn_1.png", "ui/textbg2_1.png", "ui/textbg2_2.png"})
            ASSERT_TRUE(testsupport::WriteFile(h.pak.dir().file(pChoice), testsupport::EncodePng(button)));
    }
    void TearDown() override {
        // The tests change these globals directly and one of them sets the core shell to null. The
        // settings are cleared before the manager starts again, the same order in which
        // DescSkillTest loads and starts them.
        SetCoreOption(CORE_OPTION_EQUIP_COMPARE, 0);
        KuiDesc::ClearScriptCache();
        NpcSet.m_nItemDescMode = -1;
        g_OrdinSkillsSetting.Clear();
        g_SkillManager.Init();
        g_pCoreShell = &h.shell;
    }

    // A fresh pool item of that genre and detail: no attributes, no locks, series 9 (none).
    static KItem &Fresh(int n, int nGenre = 1, int nDetail = 0) {
        // The reference goes into the pool, so the popup, which is given only the index n, sees
        // whatever a test sets on it afterwards.
        KItem &it = Item[n];
        it = KItem();
        it.SetID(5000 + n);
        it.m_wGenre = static_cast<uint16_t>(nGenre);
        it.m_nDetailType = nDetail;
        it.m_btSeries = 9;
        it.m_nCurrentDur = 5;
        it.m_nStackNum = 1;
        std::strcpy(it.m_szName, "N");
        for (KMagicAttrib &a : it.m_aryMagicAttrib)
            a = KMagicAttrib{0, {0, 0, 0}, 0};
        for (KMagicAttrib &a : it.m_aryBaseAttrib)
            a = KMagicAttrib{0, {0, 0, 0}, 0};
        for (KMagicAttrib &a : it.m_aryRequireAttrib)
            a = KMagicAttrib{0, {0, 0, 0}, 0};
        return it;
    }
    static KUiItemdObject Obj(int nIndex, int nPlace = DESC_CELL_PLACE_BAG, float x = 600, float y = 100) {
        return KUiItemdObject{4, nIndex, -1, 0, 0, 1, 1, nPlace, x, y, 40, 40};
    }
    // The scene holds the popup, so the pointer is good only until it is closed; a test that needs
    // it longer has to retain it.
    KuiDesc *Open(int nKind, KUiItemdObject obj, int nCode) {
        w->OpenDesc(nKind, &obj, nCode);
        return dynamic_cast<KuiDesc *>(w->childByTag(GW_TAG_DESC));
    }
    std::vector<Line> Lines(int nKind, const KUiItemdObject &obj, int nCode) {
        std::vector<Line> out;
        if (KuiDesc *p = Open(nKind, obj, nCode))
            CollectLines(p, out);
        return out;
    }
    // First match by prefix. The result points into lines, so with a temporary vector it may only
    // be compared with null.
    static const Line *Find(const std::vector<Line> &lines, const std::string &prefix) {
        for (const Line &l : lines)
            if (l.text.compare(0, prefix.size(), prefix) == 0)
                return &l;
        return nullptr;
    }
    static std::string Text(const std::vector<Line> &lines, const std::string &prefix) {
        const Line *p = Find(lines, prefix);
        return p ? p->text : "(none)";
    }

    SceneHarness h;
    GameWorld *w = nullptr;
    KNpc *player = nullptr;
};

} // namespace desctest
