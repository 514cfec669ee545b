// The character sheets' per-frame polling inside the main scene, with nothing changing:
//   BM_RoleAttribFrame_ours: one update of the attributes page (rows kept, none changed);
//   BM_RoleAttribRebuild_ref: the page's 34 rows emptied and made again, as every frame would;
//   BM_RoleStateFrame_ours: one update of the state sheet with 18 boxes equipped;
//   BM_RoleStateFrame_ref:  the same update that also remakes the face button's image.
#include <benchmark/benchmark.h>

#include <array>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "base/code_page.h"
#include "base/get_ini_data.h"
#include "core/player/item.h"
#include "core/world/core_shell_ids.h"
#include "core/world/ui_records.h"
#include "platform/engine/layout.h"
#include "platform/engine/list_view.h"
#include "platform/engine/menu_item.h"
#include "platform/engine/rich_text.h"
#include "platform/engine/sprite.h"
#include "scene/game_world.h"
#include "support/dialog_layouts.h"
#include "support/files.h"
#include "support/picture_writers.h"
#include "support/scene_harness.h"
#include "support/solid_sprite.h"
#include "ui/character/role_attrib.h"
#include "ui/character/role_state.h"

namespace {

// Items 400 and up, one for each equipment box, are borrowed from the global Item array and put
// back by ~RolePanels.
enum { FIRST_ITEM = 400 };

// A plain picture with all four channels at 160. The cast comes before the multiplication, so the
// size is worked out in size_t and not in int.
std::vector<unsigned char> Png(int w, int h) {
    testsupport::Picture pic;
    pic.width = w;
    pic.height = h;
    pic.rgba.assign(static_cast<size_t>(w) * h * 4, 160);
    return testsupport::EncodePng(pic);
}

// Three identical frames, so a button asking for frame 0, 1 or 2 finds a picture of the same size.
testsupport::SprWriter Board(uint16_t w, uint16_t h) {
    const std::array<uint8_t, 3> a{90, 90, 90};
    return testsupport::SolidFrameSprite(w, h, 0, 0, {{a, w, h, 0, 0}, {a, w, h, 0, 0}, {a, w, h, 0, 0}});
}

// Builds the name under which a sprite is put in the pak: UTF-8 to GBK, then A to Z lowered. The
// loop goes byte by byte, so a second byte of a GBK character that lies in that range is changed
// too.
std::string GbkKey(const char *pUtf8) {
    std::string s = utf2gbk(pUtf8);
    for (char &c : s)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return s;
}

class RolePanels {
public:
    // Any early return leaves ready false, and the benchmarks test it before they touch w.
    // Layouts, pictures and sprites must be in place before h.Build().
    RolePanels() {
        if (!h.ok())
            return;
        testsupport::MergeLayouts(h.layout, testsupport::DialogLayouts());
        for (int i = 0; i < KuiRoleState::EQUIP_BOXES; ++i)
            testsupport::SetLayoutKey(h.layout, KuiRoleState::kLayoutFile,
                                      std::string("RoleState.Equip.") + KuiRoleState::s_EquipBoxSlots[i].pName, "Size",
                                      "40,40");
        // The PNG pictures are loose files in the pak's directory, while the sprites below go into
        // the pak itself under their GBK keys.
        for (const char *p : {"ui/male-state.png", "ui/female-state.png", "ui/roleattrib_1.png",
                              "ui/attribute_btn_1.png", "ui/attribute_btn_2.png"})
            testsupport::WriteFile(h.pak.dir().file(p), Png(60, 40));
        for (const char *p : {KuiRoleState::kCloseSprite, KuiRoleState::kToggleSprite, KuiRoleAttrib::kBackground,
                              KuiRoleAttrib::kTabSprite, KuiRoleAttrib::kCloseSprite, KuiRoleAttrib::kPageBackground})
            h.pak.AddWhole(GbkKey(p), Board(30, 30));
        h.pak.AddWhole("\\spr\\item\\bench.spr", Board(24, 24));
        h.pak.AddWhole("\\spr\\uigiaodien\\chandung_007.spr", Board(40, 50));
        // The game is asked for only after Build succeeded. If either fails, w is null and the
        // setup ends here.
        if (!h.Build() || !(w = testsupport::SceneHarness::game()))
            return;
        h.world.AddPlayer(testsupport::NpcWorld::CENTRE_X * 512 + 100, testsupport::NpcWorld::CENTRE_Y * 1024 + 200);
        for (int i = 0; i < KuiRoleState::EQUIP_BOXES; ++i) {
            KItem &it = Item[FIRST_ITEM + i];
            // Saved before the first change, in slot order, so that the destructor can restore by
            // position.
            m_Saved.push_back(it);
            std::snprintf(it.m_szImageName, sizeof it.m_szImageName, "%s", "\\spr\\item\\bench.spr");
            it.m_wGenre = 0;
            it.m_wEnhanceTimes = 3;
            // Record i ties item 400 + i to box i through nY, so the boxes have an item each.
            KUiObjAtRegion r = {};
            r.nKind = UI_OBJ_ITEM;
            r.nIndex = FIRST_ITEM + i;
            r.nY = i;
            equipment.push_back(r);
        }
        sheet.nValues[0] = 7;
        h.shell.quiet = true;
        // Stands in for the core's answers to the panels' polling. It returns the same data on
        // each call, so the panels find nothing changed. It captures this, so it must not outlive
        // the object.
        h.shell.answerGameData = [this](unsigned int id, uintptr_t p1, intptr_t p2) -> unsigned int {
            if (id == CORE_DATA_ROLE_ATTRIBUTES && p1)
                *reinterpret_cast<KUiRoleSheet *>(p1) = sheet;
            if (id == CORE_DATA_EQUIPMENT && p1) {
                auto *out = reinterpret_cast<KUiObjAtRegion *>(p1);
                // Copies no more than the p2 records the caller has room for, yet returns the full
                // count: with room for 10 of 18, ten are written and 18 is returned.
                for (size_t i = 0; i < equipment.size() && static_cast<intptr_t>(i) < p2; ++i)
                    out[i] = equipment[i];
                return static_cast<unsigned>(equipment.size());
            }
            return 0;
        };
        ready = true;
    }
    // Also runs after a setup that stopped early. m_Saved then holds just the items already
    // changed, possibly none, so nothing else is overwritten.
    ~RolePanels() {
        // Cleared first: the members are destroyed in reverse order, so sheet and equipment go
        // before h, and the hook reads both.
        h.shell.answerGameData = nullptr;
        for (size_t i = 0; i < m_Saved.size(); ++i)
            Item[FIRST_ITEM + static_cast<int>(i)] = m_Saved[i];
        Player[CLIENT_PLAYER_INDEX].m_nIndex = 0;
    }

    testsupport::SceneHarness h;
    GameWorld *w = nullptr;
    bool ready = false;
    KUiRoleSheet sheet = {};
    std::vector<KUiObjAtRegion> equipment;

private:
    std::vector<KItem> m_Saved;
};

// Needs b.ready, because b.w is used unchecked. The two steps let the scene run the new panel
// before timing starts. Returns null when the panel cannot be created.
KuiRoleAttrib *OpenAttrib(RolePanels &b) {
    KuiRoleAttrib *p = KuiRoleAttrib::create(nullptr, nullptr);
    if (p) {
        b.w->addChild(p, GameWorld::HUD_Z);
        b.h.step(2);
    }
    return p;
}

void BM_RoleAttribFrame_ours(benchmark::State &state) {
    RolePanels b;
    KuiRoleAttrib *p = b.ready ? OpenAttrib(b) : nullptr;
    if (!p || !p->attribList()) {
        state.SkipWithError("no panel");
        return;
    }
    // Calls update directly, without a scene frame, so neither drawing nor other nodes enter the
    // time.
    for (auto _ : state)
        p->update(0);
    // The page's own count of rows built, including those from opening it. It should not grow with
    // the number of iterations, since kept rows are not built again.
    state.counters["row_builds"] = p->attribRowBuilds();
}
BENCHMARK(BM_RoleAttribFrame_ours)->Unit(benchmark::kMicrosecond);

void BM_RoleAttribRebuild_ref(benchmark::State &state) {
    RolePanels b;
    KuiRoleAttrib *p = b.ready ? OpenAttrib(b) : nullptr;
    if (!p || !p->attribList()) {
        state.SkipWithError("no panel");
        return;
    }
    eng::ListView *pList = p->attribList();
    const eng::Size rowSize(310, 20);
    for (auto _ : state) {
        // The rows as the page made them every frame: emptied, then 34 rich-text rows anew.
        pList->removeAllItems();
        for (int i = 0; i < KuiRoleAttrib::ATTRIB_ROWS; ++i) {
            eng::Layout *pCell = eng::Layout::create();
            eng::RichText *r = eng::RichText::create();
            r->ignoreContentAdaptWithSize(false);
            r->setContentSize(rowSize);
            // The texts come from the page itself, so this loop pays for making the rows and not
            // for fetching the attributes.
            r->pushBackElement(eng::RichElementText::create(0, eng::Color3B(255, 255, 255), 255, p->attribRowText(i),
                                                            KuiRoleAttrib::kFont, 12));
            pCell->setContentSize(rowSize);
            pCell->addChild(r, 2, KuiRoleAttrib::ROW_TEXT_TAG);
            pList->pushBackCustomItem(pCell);
        }
        // No scene frame runs in this loop, so the autoreleased objects are freed here. That
        // bounds the memory and puts the cost of freeing the old rows into the time.
        eng::drainAutoreleasePool();
    }
}
BENCHMARK(BM_RoleAttribRebuild_ref)->Unit(benchmark::kMicrosecond);

// Opens the sheet through the game, as a player would, and finds it by its tag. A sheet without a
// face button counts as a failure, because the reference calls faceButton() unchecked.
KuiRoleState *OpenState(RolePanels &b) {
    b.w->OpenRoleState();
    auto *p = dynamic_cast<KuiRoleState *>(b.w->childByTag(GW_TAG_ROLE_STATE));
    if (p)
        b.h.step(2);
    return p && p->faceButton() ? p : nullptr;
}

void BM_RoleStateFrame_ours(benchmark::State &state) {
    RolePanels b;
    KuiRoleState *p = b.ready ? OpenState(b) : nullptr;
    if (!p) {
        state.SkipWithError("no panel");
        return;
    }
    int n = 0;
    for (auto _ : state) {
        p->update(0);
        // Drains at updates 64, 128 and so on, so objects cannot pile up while the cost per update
        // stays small. The reference does the same, so the difference between the two is the face
        // image.
        if ((++n & 63) == 0)
            eng::drainAutoreleasePool();
    }
}
BENCHMARK(BM_RoleStateFrame_ours)->Unit(benchmark::kMicrosecond);

void BM_RoleStateFrame_ref(benchmark::State &state) {
    RolePanels b;
    KuiRoleState *p = b.ready ? OpenState(b) : nullptr;
    if (!p) {
        state.SkipWithError("no panel");
        return;
    }
    int n = 0;
    for (auto _ : state) {
        p->update(0);
        // The face image made again from the portrait's frame, every frame.
        int fw = 0, fh = 0, frames = 0;
        eng::Texture *t =
            _getinidata.getinidata_one("\\spr\\uigiaodien\\chandung_007.spr", 0, &fw, &fh, &frames, nullptr, 0, 0);
        // A missing texture leaves the button's old image in place.
        if (t)
            p->faceButton()->setNormalImage(eng::Sprite::createWithTexture(t));
        if ((++n & 63) == 0)
            eng::drainAutoreleasePool();
    }
}
BENCHMARK(BM_RoleStateFrame_ref)->Unit(benchmark::kMicrosecond);

} // namespace
