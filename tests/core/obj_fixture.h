#pragma once

// The ground objects over the world fixture: an object table of one row per data id below,
// the money table, the silent audio engine with loose sound files, and the window of map 5
// around region (5, 7).

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/file_path.h"
#include "core/world/core_option.h"
#include "core/world/obj.h"
#include "core/world/obj_set.h"
#include "core/world/sound.h"
#include "platform/engine/audio_silent.h"
#include "support/obj_table_writer.h"
#include "world_fixture.h"

namespace objtest {

using testsupport::ObjDataRow;

// Data ids of the table, in row order.
enum {
    D_BOX = 1,
    D_MONEY,
    D_MONEYBAG,
    D_BO,
    D_XYZ,
    D_EMPTY_KIND,
    D_OBSTACLE,
    D_ITEM,
    D_DOOR,
    D_BODY,
    D_DECORATION,
    D_PROP,
    D_RAND_SOUND,
    D_SHINING_ITEM,
    D_TWO_DIRS,
    D_NO_DIRS,
    D_GBK_SOUND,
    D_ROOTED_SOUND,
    D_LIGHT,
    D_TRAP,
    D_COUNT = D_TRAP, // valid ids are 1..D_COUNT
};

inline std::vector<ObjDataRow> ObjRows() {
    const std::string gbkFire = "\xBB\xF0";
    return {
        {{1, "Chest"}, {3, "Box"}, {5, "box.spr"}, {6, "sound/box.wav"}, {7, "90"}, {22, "4"}},
        {{1, "Gold"}, {3, "Money"}, {5, "money.spr"}, {6, "sound/money.wav"}, {22, "4"}},
        {{1, "Bag"}, {3, "Moneybag"}, {5, "bag.spr"}},
        {{3, "Bo"}},
        {{3, "Xyz"}},
        {{1, "Nothing"}},
        {{3, "Obstacle"}, {53, "3"}},
        // An item: idle picture of 8 frames in 2 directions, a drop animation of 4 frames.
        {{1, "Sword"},
         {3, "Item"},
         {5, "sword.spr"},
         {6, "sound/item.wav"},
         {9, "60"},
         {22, "8"},
         {24, "2"},
         {44, "drop.spr"},
         {45, "4"},
         {47, "1"},
         {26, "4"}},
        {{1, "Gate"}, {3, "Door"}, {5, "door.spr"}, {6, "sound/door.wav"}, {22, "4"}},
        {{1, "Corpse"}, {3, "Body"}, {5, "body.spr"}, {6, "sound/body.wav"}, {7, "1"}, {22, "4"}},
        {{1, "Tree"}, {3, "MapObj"}, {5, "tree.spr"}, {22, "4"}, {26, "4"}},
        {{1, "Well"}, {3, "Prop"}, {5, "well.spr"}, {7, "30"}, {22, "4"}, {26, "4"}},
        {{3, "RandSound"}, {6, "sound/rand.wav"}},
        {{1, "Gem"}, {3, "Item"}, {5, "gem.spr"}, {22, "4"}, {54, "1"}},
        {{3, "MapObj"}, {5, "two.spr"}, {22, "8"}, {24, "2"}, {25, "1"}},
        {{3, "MapObj"}, {5, "none.spr"}, {24, "0"}, {25, "1"}},
        {{3, "MapObj"}, {6, "Sound\\Skill\\" + gbkFire + ".WAV"}},
        {{3, "MapObj"}, {6, "\\sound\\a.wav"}},
        {{3, "Light"}, {5, "light.spr"}},
        {{3, "Trap"}, {5, "trap.spr"}},
    };
}

class ObjTest : public coretest::WorldTest {
protected:
    ObjTest() {
        for (int i = 0; i < MAX_OBJECT; ++i)
            Object[i].Release();
        EXPECT_TRUE(testsupport::WriteObjData(m_Dir.path(), ObjRows()));
        EXPECT_TRUE(testsupport::WriteMoneyObj(m_Dir.path()));
        for (const char *s : {"box", "money", "item", "door", "body", "rand"})
            EXPECT_TRUE(testsupport::WriteFile(m_Dir.file(std::string("sound/") + s + ".wav"), std::string("RIFF")));
        g_ResetSoundState();
        g_pSound = &m_Audio;
        m_PreDownloadDirPath = m_Dir.path() + "/";
        SetCoreOption(CORE_OPTION_EFFECT_VOLUME, 1);
        EXPECT_TRUE(ObjSet.Init());
        LoadCentre();
        m_Rec.calls.clear();
    }
    ~ObjTest() override {
        g_ResetSoundState();
        g_pSound = nullptr;
        m_PreDownloadDirPath.clear();
        SetCoreOption(CORE_OPTION_EFFECT_VOLUME, 0);
        ResetObjSet();
    }
    // Every slot free and no table, as before the start-up, for the tests that follow.
    static void ResetObjSet() {
        ObjSet.Init();
        ObjSet.m_cTabFile.Clear();
        ObjSet.m_cMoneyFile.Clear();
    }

    // A map point in the centre region (5, 7): its corner is (2560, 7168).
    static int X(int dx = 0) { return 2560 + 200 + dx; }
    static int Y(int dy = 0) { return 7168 + 300 + dy; }
    int Add(int nDataID, int nState = -1, int nDir = -1, int nFrame = 0, int x = X(), int y = Y(),
            const KObjItemInfo &info = KObjItemInfo()) {
        return ObjSet.ClientAdd(0, nDataID, nState, nDir, nFrame, x, y, info);
    }
    // The effects the audio engine was asked to play.
    int Plays() const {
        int n = 0;
        for (auto &c : m_Audio.calls())
            if (c.rfind("playEffect", 0) == 0)
                ++n;
        return n;
    }
    // The free list, from its front.
    static std::vector<int> FreeList() {
        std::vector<int> out;
        for (int i = ObjSet.m_FreeIdx.GetFirst(); i > 0 && out.size() < MAX_OBJECT; i = ObjSet.m_FreeIdx.GetNext(i))
            out.push_back(i);
        return out;
    }
    void Step(int i, int n = 1) {
        for (int k = 0; k < n; ++k) {
            ++World().m_dwCurrentTime;
            Object[i].Activate();
        }
    }

    eng::SilentAudioEngine m_Audio;
};

} // namespace objtest
