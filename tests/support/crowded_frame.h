#pragma once

// A crowded world frame for the renderer's frame test and benchmark, at frame = design =
// 1280 x 720, map scale 1, the view centred on the player's NPC:
// - 4 composed ground regions (Parent_Map, one picture each);
// - 12 buildings, registered with the map node root before the NPCs;
// - 200 NPCs on the NPC crowd builder, 100 monsters (rank 0) and 100 players (one of them the
//   player's own NPC), each body 7 parts over 7 shared sprites (helm, three armour parts,
//   weapon, mantle, shadow), names from 7 texts, a life bar; monsters have series numbers
//   whose icon files do not exist;
// - 100 damage texts, one per monster;
// - 40 missiles of one sprite, registered after the NPCs;
// - 40 skill effects over 2 sprites, queued in the visual batch.
// Each frame replays the calls the core's paint walk makes for these objects. Header-only, as
// it needs the render layer, which the support libraries do not link.
//
//   testsupport::CrowdedFrame c;   // files, layout, NPCs
//   c.frame();                     // the first frame makes nodes and composes the ground
//   uint32_t draws = c.frame();    // then a steady frame

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "base/code_page.h"
#include "base/get_ini_data.h"
#include "base/image_store.h"
#include "core/npc/fly_char.h"
#include "core/world/core_option.h"
#include "core/world/ru_image.h"
#include "core/world/sub_world.h"
#include "platform/engine/director.h"
#include "render/damage_text.h"
#include "render/map_draw.h"
#include "render/world_keys.h"
#include "support/files.h"
#include "support/game_world_layout.h"
#include "support/layout_reader_stub.h"
#include "support/map_draw_layout.h"
#include "support/npc_crowd.h"
#include "support/npc_world.h"
#include "support/solid_sprite.h"
#include "support/sprite_pak.h"
#include "support/world_scene.h"

namespace testsupport {

class CrowdedFrame {
public:
    static constexpr int kWidth = 1280, kHeight = 720;
    static constexpr int kMonsters = 100, kPlayers = 100, kNames = 7;
    static constexpr int kGroundRegions = 4, kBuildings = 12, kMissiles = 40, kEffects = 40;
    static constexpr int kBodyParts = 7;
    // Per frame: one quad per ground picture, building, body part, missile and effect; name,
    // bar and fill per NPC; one per damage label.
    static constexpr int kQuads = kGroundRegions + kBuildings + (kMonsters + kPlayers) * kBodyParts + kMissiles +
                                  kEffects + (kMonsters + kPlayers) * 3 + kMonsters;
    // Slots: monsters 1..100 (the player's slot skipped), players from 200 (the player's NPC is
    // one of them).
    static constexpr int kFirstPlayer = 200;

    CrowdedFrame() : m_World(0, kWidth, kHeight) {
        if (!m_World.ok())
            return;
        MakeBodyPaths();
        AddFiles();
        if (!m_Pak.Open())
            return;
        WriteFile(m_Pak.dir().file(kGameWorldLayoutPath), GameWorldLayoutText(MapDrawLayoutSections()));
        m_ImageStore.Init();
        _getinidata.ClearFrameInfo();
        g_nMapScale = 1.0f;
        SetCoreOption(CORE_OPTION_HIDE_SCENERY, 0);
        eng::Director::instance().setClearColor(eng::Color4B(0, 0, 0, 255));
        AddNpcs();
        MakeRequests();
        m_bOk = true;
    }
    ~CrowdedFrame() {
        m_World.harness().step(); // drops what the frames made before the pak goes
        m_ImageStore.Init();
        _getinidata.ClearFrameInfo();
    }
    CrowdedFrame(const CrowdedFrame &) = delete;
    CrowdedFrame &operator=(const CrowdedFrame &) = delete;

    bool ok() const { return m_bOk; }
    WorldScene &world() { return m_World; }
    const std::vector<int> &monsters() const { return m_Monsters; }
    const std::vector<int> &players() const { return m_Players; }

    // One main-scene frame (update, paint, engine frame, glFinish); its draw calls.
    uint32_t frame() {
        return m_World.frame([this] { tick(); }, [this] { paint(); });
    }

    // The update's skill effects, inside the open visual batch.
    void tick() {
        for (int i = 0; i < kEffects; ++i)
            m_World.DrawPrimitives_SkillSpecial(1 + i % 4, i / 4, 1, &m_Effects[static_cast<size_t>(i)], 0);
    }

    // The paint walk: ground, buildings, NPC bodies with their overhead and damage nodes, missiles.
    void paint() {
        for (int r = 0; r < kGroundRegions; ++r) {
            std::vector<KRUGroundImage> &v = m_Ground[static_cast<size_t>(r)];
            for (KRUGroundImage &g : v)
                g.pszName = g.szImage;
            m_World._DrawPrimitives_Map(r + 1, static_cast<int>(v.size()), v.data(), 0, 3, 0, 0, RegionX(r), RegionY(r),
                                        0, 0);
        }
        m_World.BeginIpotBuildinPaint();
        for (KRUImage4 &b : m_Buildings)
            m_World.DrawIpotBuildinPrimitive(&b, IPOT_DRAW_POINT, 0);
        for (size_t k = 0; k < m_Npcs.size(); ++k) {
            paintBody(k);
            refreshOverhead(k);
        }
        for (int i = 0; i < kMissiles; ++i) {
            KRUImage &m = m_MissileReq[static_cast<size_t>(i)];
            m_World.MoveObject(WORLD_NODE_MISSILE, 1 + i, 0, false, m.oPosition.nX, m.oPosition.nY, 0);
            m_World.DrawPrimitives_Miss(1 + i, 0, &m);
        }
    }

private:
    // The four regions around the view's centre.
    static int RegionX(int r) { return NpcWorld::CENTRE_X - 1 + r % 2; }
    static int RegionY(int r) { return NpcWorld::CENTRE_Y - 1 + r / 2; }
    static constexpr int kCentreX = NpcWorld::CENTRE_X * 512, kCentreY = NpcWorld::CENTRE_Y * 1024;

    // Map point of screen point (sx, sy) from the top left, at height 0.
    void MapPoint(int sx, int sy, int &x, int &y) {
        x = sx + SubWorld[0].m_nViewOriginX;
        y = 2 * (sy + SubWorld[0].m_nViewOriginY);
    }
    static void SetPath(KRUImage &r, const char *path) { std::snprintf(r.szImage, sizeof(r.szImage), "%s", path); }
    static std::string BodyPath(int i) { return "spr\\crowd\\body" + std::to_string(i) + ".spr"; }
    // Made once: the paint walk of the core spells no paths.
    void MakeBodyPaths() {
        for (int p = 0; p < kBodyParts; ++p)
            m_BodyPaths[static_cast<size_t>(p)] = BodyPath(p);
    }

    void AddFiles() {
        std::vector<SolidFrame> tiles;
        for (int i = 0; i < kGroundRegions; ++i)
            tiles.push_back(
                {{static_cast<uint8_t>(40 + 30 * i), 60, static_cast<uint8_t>(90 - 15 * i)}, 256, 256, 0, 0});
        m_Pak.AddWhole("spr\\crowd\\tile.spr", SolidFrameSprite(256, 256, 0, 0, tiles));
        m_Pak.AddWhole("spr\\crowd\\house.spr", SolidFrameSprite(48, 40, 0, 0, {{{150, 110, 70}, 48, 40, 0, 0}}));
        for (int i = 0; i < kBodyParts; ++i)
            m_Pak.AddWhole(
                BodyPath(i),
                SolidFrameSprite(
                    12, 20, 0, 0,
                    {{{static_cast<uint8_t>(60 + 25 * i), 200, static_cast<uint8_t>(220 - 25 * i)}, 12, 20, 0, 0}}));
        m_Pak.AddWhole("spr\\crowd\\missile.spr", SolidFrameSprite(10, 6, 0, 0, {{{255, 220, 0}, 10, 6, 0, 0}}));
        m_Pak.AddWhole("spr\\crowd\\fx0.spr", SolidFrameSprite(8, 8, 0, 0, {{{0, 200, 255}, 8, 8, 0, 0}}));
        m_Pak.AddWhole("spr\\crowd\\fx1.spr", SolidFrameSprite(8, 8, 0, 0, {{{255, 0, 200}, 8, 8, 0, 0}}));
    }

    void AddNpcs() {
        // The view centres on the player's NPC; the crowd stands on a grid over the frame.
        const int px = kCentreX + 256, py = kCentreY + 512;
        m_Crowd.Player(px, py);
        const std::string base = g_Utf8ToTcvn("Kiếm Khách ");
        for (int i = 0; i < kNames; ++i)
            m_Names.push_back(base + std::to_string(i));
        int slot = 1;
        for (int i = 0; i < kMonsters + kPlayers; ++i) {
            const bool bMonster = i < kMonsters;
            const int sx = 32 + 62 * (i % 20), sy = 80 + 64 * (i / 20);
            int x = 0, y = 0;
            MapPoint(sx, sy, x, y);
            const std::string &name = m_Names[static_cast<size_t>(i % kNames)];
            int n = 0;
            if (!bMonster && i == kMonsters) {
                n = NpcWorld::PLAYER_NPC; // the player's own NPC, at the centre of the frame
                std::snprintf(::Npc[n].m_Name, sizeof(::Npc[n].m_Name), "%s", name.c_str());
            } else {
                if (bMonster) {
                    if (slot == NpcWorld::PLAYER_NPC)
                        ++slot;
                    n = slot++;
                } else {
                    n = kFirstPlayer + i - kMonsters;
                }
                CrowdNpc c;
                c.kind = bMonster ? 0 : NPC_KIND_PLAYER;
                c.name = name.c_str();
                c.x = x, c.y = y;
                m_Crowd.Add(n, c);
            }
            m_Npcs.push_back(n);
            KNpc &npc = ::Npc[n];
            npc.m_Series = bMonster ? i % 5 : -1;
            npc.m_RankId = 0;
            npc.m_ArmorThird = 0; // the mantle shows
            npc.m_HorseType = -1;
            npc.m_ServerLifeMax = -1;
            npc.m_CurrentLifeMax = 100;
            npc.m_CurrentLife = 30 + i % 70;
            (bMonster ? m_Monsters : m_Players).push_back(n);
        }
        m_Texts.resize(kMonsters);
        for (int i = 0; i < kMonsters; ++i) {
            KFlyChar &t = m_Texts[static_cast<size_t>(i)];
            std::snprintf(t.m_szText, sizeof(t.m_szText), "-%d", 100 + i);
            t.m_btKind = FLY_CHAR_KIND_DAMAGE_TAKEN;
            t.m_btRed = 255, t.m_btGreen = 60, t.m_btBlue = 40;
            t.m_fRise = static_cast<float>(20 + i % 30);
        }
    }

    void MakeRequests() {
        // Ground: four 256 x 256 pieces fill each region's picture, in the region's colour.
        m_Ground.resize(kGroundRegions);
        for (int r = 0; r < kGroundRegions; ++r)
            for (int q = 0; q < 4; ++q) {
                KRUGroundImage g;
                SetPath(g, "spr\\crowd\\tile.spr");
                g.nFrame = static_cast<int16_t>(r);
                g.oPosition = {RegionX(r) * 512 + 256 * (q % 2), RegionY(r) * 1024 + 512 * (q / 2), 0};
                m_Ground[static_cast<size_t>(r)].push_back(g);
            }
        for (int i = 0; i < kBuildings; ++i) {
            KRUImage4 b;
            SetPath(b, "spr\\crowd\\house.spr");
            int x = 0, y = 0;
            MapPoint(40 + 100 * i, 20 + 40 * (i % 3), x, y);
            b.oPosition = b.oEndPos = b.oSecondPos = b.oThirdPos = {x, y, 0};
            m_Buildings.push_back(b);
        }
        for (int i = 0; i < kMissiles; ++i) {
            KRUImage m;
            SetPath(m, "spr\\crowd\\missile.spr");
            int x = 0, y = 0;
            MapPoint(20 + 31 * i, 700 - 8 * (i % 4), x, y);
            m.oPosition = {x, y, 0};
            m_MissileReq.push_back(m);
        }
        for (int i = 0; i < kEffects; ++i) {
            KRUImage e;
            SetPath(e, i % 2 ? "spr\\crowd\\fx1.spr" : "spr\\crowd\\fx0.spr");
            int x = 0, y = 0;
            MapPoint(24 + 31 * i, 40 + 10 * (i % 3), x, y);
            e.oPosition = {x, y, 0};
            m_Effects.push_back(e);
        }
    }

    // (kind, part) of the body parts: helm, three armour parts, weapon, mantle; the shadow last.
    void paintBody(size_t k) {
        static const int kParts[kBodyParts - 1][2] = {{1, 0}, {2, 5}, {2, 6}, {2, 7}, {3, 8}, {5, 16}};
        const int n = m_Npcs[k];
        int x = 0, y = 0;
        ::Npc[n].GetMpsPos(&x, &y);
        m_World.MoveObject(WORLD_NODE_NPC, n, 0, false, x, y, 0);
        KRUImage req[2];
        SetPath(req[0], m_BodyPaths[kBodyParts - 1].c_str());
        req[0].oPosition = {x - 4, y, 0};
        m_World.DrawPrimitives_Shadow(n, 0, req);
        for (int p = 0; p < kBodyParts - 1; ++p) {
            SetPath(req[1], m_BodyPaths[static_cast<size_t>(p)].c_str());
            req[1].oPosition = {x + 2 * p, y, 0};
            m_World.DrawPrimitives_NpcRes(n, 0, 1, req, kParts[p][0], kParts[p][1], p + 1, 0);
        }
    }
    // Names, titles, bars and the monster's damage number.
    void refreshOverhead(size_t k) {
        const int n = m_Npcs[k];
        m_World.DrawPrimitives_NpcOther(n, ::Npc[n].m_Kind, false);
        if (k < static_cast<size_t>(kMonsters)) {
            int x = 0, y = 0;
            ::Npc[n].GetMpsPos(&x, &y);
            KFlyChar &t = m_Texts[k];
            m_World.DrawPrimitives_NpcBlood(n, 0, &t, x, y, static_cast<int>(t.m_fRise), false);
        }
    }

    NpcWorld m_NpcWorld; // first: its pools and engine reset come before the scene
    WorldScene m_World;
    SpritePak m_Pak;
    IniLayoutReader m_Layout;
    NpcCrowd m_Crowd{m_NpcWorld};
    bool m_bOk = false;
    std::vector<std::string> m_Names;
    std::string m_BodyPaths[kBodyParts];
    std::vector<int> m_Npcs, m_Monsters, m_Players;
    std::vector<KFlyChar> m_Texts;
    std::vector<std::vector<KRUGroundImage>> m_Ground;
    std::vector<KRUImage4> m_Buildings;
    std::vector<KRUImage> m_MissileReq, m_Effects;
};

} // namespace testsupport
