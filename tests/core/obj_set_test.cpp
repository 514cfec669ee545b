/*
 * Checks the object pool ObjSet: what the data tables put into a record, how slots are taken and
 * given back, and how server values and region data become client objects. The pool and its Object
 * array are shared globals, and the fixture ObjTest supplies the data folder, the world and the
 * Add helper. AddData fills a record but leaves it out of its region, while ClientAdd also places
 * it there. Changed tables count only after another Init. Region data is tried through KRegion,
 * through the pool's own loaders and as a bare walk over bytes.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "base/pak_file.h"
#include "obj_fixture.h"
#include "support/ini_writer.h"
#include "support/map_writer.h"

namespace {

using namespace objtest;
using Calls = std::vector<std::string>;

// Kinds 0 to 10 split into those the client makes itself (1) and those it does not (0); other
// numbers give -1. The split matters below: a door, kind 8, survives RemoveIfClientOnly and is
// refused from region data.
TEST(ObjSetKinds, ClientKinds) {
    for (int k : {0, 1, 5, 6, 7})
        EXPECT_EQ(KObjSet::CheckClientKind(k), 1) << k;
    for (int k : {2, 3, 4, 8, 9, 10})
        EXPECT_EQ(KObjSet::CheckClientKind(k), 0) << k;
    for (int k : {-1, 11, 12})
        EXPECT_EQ(KObjSet::CheckClientKind(k), -1) << k;
}

class ObjSetTest : public ObjTest {};

// The kind stored by AddData and the answer of GetDataIDKind can differ for one row. D_MONEYBAG is
// stored as 4 but answers -1, and rows whose kind matches nothing are stored as 0 and also answer
// -1.
TEST_F(ObjSetTest, TableFills) {
    const int c = Slot(5, 7);
    struct {
        int id, kind, exactKind;
    } kinds[] = {
        {D_BOX, 2, 2},  {D_MONEY, 4, 4},       {D_MONEYBAG, 4, -1},  {D_BO, 0, -1},
        {D_XYZ, 0, -1}, {D_EMPTY_KIND, 0, -1}, {D_OBSTACLE, 11, 11}, {D_DOOR, 8, 8},
    };
    for (auto &k : kinds) {
        const int i = ObjSet.AddData(k.id, 0, c, 1, 2, 3, 4);
        ASSERT_GT(i, 0) << k.id;
        EXPECT_EQ(Object[i].m_nKind, k.kind) << k.id;
        EXPECT_EQ(ObjSet.GetDataIDKind(k.id), k.exactKind) << k.id;
        EXPECT_EQ(Object[i].m_nIndex, i);
        EXPECT_EQ(Object[i].m_nDataID, k.id);
        EXPECT_EQ(Object[i].m_nRegionIdx, c);
        EXPECT_EQ(Object[i].m_nBelongRegion, Id(5, 7));
        EXPECT_EQ(World().m_Region[c].GetObjNode(i), nullptr) << "not yet in its region";
    }
    // The loop filled an empty pool in order, so slot 1 holds D_BOX and slot 7 the seventh row,
    // D_OBSTACLE.
    EXPECT_EQ(Object[1].m_nLifeTime, 90);
    EXPECT_EQ(Object[1].m_nTableValue, 1) << "column 8 defaults to 1";
    EXPECT_STREQ(Object[1].m_szName, "Chest");
    EXPECT_EQ(Object[7].m_nObstacleKind, 3);

    for (int bad : {0, D_COUNT + 1, D_COUNT + 2, -1})
        EXPECT_EQ(ObjSet.AddData(bad, 0, c, 0, 0, 0, 0), -1) << bad;
    EXPECT_EQ(ObjSet.GetDataIDKind(D_COUNT + 1), -1);
    EXPECT_EQ(ObjSet.AddData(D_BOX, 1, c, 0, 0, 0, 0), -1);
    EXPECT_EQ(ObjSet.AddData(D_BOX, 0, -1, 0, 0, 0, 0), -1);
    EXPECT_EQ(ObjSet.AddData(D_BOX, 0, 9, 0, 0, 0, 0), -1);

    // An empty column 44 takes the idle picture; 8 frames in 2 directions, start direction 1.
    const int two = ObjSet.AddData(D_TWO_DIRS, 0, c, 0, 0, 0, 0);
    EXPECT_STREQ(Object[two].m_szImageDropName, "two.spr");
    EXPECT_STREQ(Object[two].m_cImageDrop.m_szName, "two.spr");
    for (const KSprControl *p : {&Object[two].m_cImage, &Object[two].m_cImageDrop}) {
        EXPECT_EQ(p->m_nTotalFrame, 8);
        EXPECT_EQ(p->m_nTotalDir, 2);
    }
    // A full turn has 64 steps, so with 2 directions each covers 32, and start direction 1 gives 1
    // x 32 = 32.
    EXPECT_EQ(Object[two].m_nDir, 32);
    const int none = ObjSet.AddData(D_NO_DIRS, 0, c, 0, 0, 0, 0);
    EXPECT_EQ(Object[none].m_nDir, 0) << "no directions in the table divide to 0";
    EXPECT_EQ(Object[none].m_cImage.m_nTotalDir, 1);

    const int gbk = ObjSet.AddData(D_GBK_SOUND, 0, c, 0, 0, 0, 0);
    EXPECT_STREQ(Object[gbk].m_szSoundName, "sound/skill/\xE7\x81\xAB.wav");
    const int rooted = ObjSet.AddData(D_ROOTED_SOUND, 0, c, 0, 0, 0, 0);
    EXPECT_STREQ(Object[rooted].m_szSoundName, "sound/a.wav");
}

// Cells of 300 characters are cut to 79, leaving a place for the terminator. The name copied into
// the picture control is cut at the same length.
TEST_F(ObjSetTest, LongCellsAreCut) {
    const std::string longText(300, 'n');
    ASSERT_TRUE(testsupport::WriteObjData(m_Dir.path(), {{{1, longText}, {3, "Ite"}, {5, longText}, {6, longText}}}));
    ASSERT_TRUE(ObjSet.Init());
    const int i = ObjSet.AddData(1, 0, 0, 0, 0, 0, 0);
    ASSERT_GT(i, 0);
    EXPECT_EQ(std::string(Object[i].m_szName), longText.substr(0, 79));
    EXPECT_EQ(std::string(Object[i].m_szImageName), longText.substr(0, 79));
    EXPECT_EQ(std::string(Object[i].m_cImage.m_szName), longText.substr(0, 79));
    EXPECT_EQ(Object[i].m_nKind, 0) << "a three-byte kind cell matches nothing";
}

// A failed Init must not leave the rows of an earlier one usable: adding and looking up id 1 both
// answer -1 afterwards.
TEST_F(ObjSetTest, MissingTableAddsNothing) {
    ::unlink(testsupport::LogicalToDisk(m_Dir.path(), "\\settings\\obj\\ObjData.txt").c_str());
    EXPECT_FALSE(ObjSet.Init());
    EXPECT_EQ(ObjSet.AddData(1, 0, 0, 0, 0, 0, 0), -1);
    EXPECT_EQ(Add(1), -1);
    EXPECT_EQ(ObjSet.GetDataIDKind(1), -1);
    ASSERT_TRUE(testsupport::WriteObjData(m_Dir.path(), ObjRows()));
    ::unlink(testsupport::LogicalToDisk(m_Dir.path(), "\\settings\\obj\\MoneyObj.txt").c_str());
    EXPECT_FALSE(ObjSet.Init()) << "both tables are needed";
}

// One sequence in which later checks depend on what slots 1 and 2 hold at that point. Slot 0 is
// not handed out: it starts and ends the walk with GetNextIdx and is the "not found" answer of the
// Find methods.
TEST_F(ObjSetTest, SlotsAndLookUps) {
    EXPECT_EQ(ObjSet.FindFree(), 1);
    EXPECT_EQ(Add(D_BOX), 1);
    EXPECT_EQ(Add(D_BOX), 2);
    // The used list runs from newest to oldest: 0 leads to 2, 2 to 1, and 1 back to 0. Index 3 is
    // in range but unused and gives 0 like the indexes out of range.
    EXPECT_EQ(ObjSet.GetNextIdx(0), 2);
    EXPECT_EQ(ObjSet.GetNextIdx(2), 1);
    EXPECT_EQ(ObjSet.GetNextIdx(1), 0);
    for (int bad : {256, -1, 3})
        EXPECT_EQ(ObjSet.GetNextIdx(bad), 0) << bad;

    Object[1].Remove(false);
    EXPECT_EQ(Add(D_BOX), 1) << "the slot freed last comes first";

    // Removing a slot twice frees it once and leaves its next owner alone.
    ObjSet.Remove(2);
    ObjSet.Remove(2);
    std::vector<int> free = FreeList();
    EXPECT_EQ(std::count(free.begin(), free.end(), 2), 1);
    EXPECT_EQ(free.size(), 254u);
    Object[2].Remove(false); // the released record has nothing left to remove
    EXPECT_EQ(FreeList(), free);
    EXPECT_EQ(Add(D_DOOR), 2);
    ObjSet.Remove(300);
    ObjSet.Remove(0);
    ObjSet.RemoveIfClientOnly(2);
    EXPECT_EQ(Object[2].m_nKind, Obj_Kind_Door) << "a server kind stays";
    const int deco = Add(D_DECORATION);
    ObjSet.RemoveIfClientOnly(deco);
    EXPECT_EQ(Object[deco].m_nIndex, 0);

    // Server ids: from 1000 up; the most recent of two equal ids; the whole unsigned range.
    Object[1].SetWorldID(999);
    EXPECT_EQ(ObjSet.FindID(999), 0);
    Object[1].SetWorldID(1000);
    EXPECT_EQ(ObjSet.FindID(1000), 1);
    Object[2].SetWorldID(1000);
    EXPECT_EQ(ObjSet.FindID(1000), 2);
    // The top bit is set, so as a signed number this id would be negative and fail a comparison
    // with 1000.
    Object[2].SetWorldID(0x80000005u);
    EXPECT_EQ(Object[2].m_dwID, 0x80000005u);
    EXPECT_EQ(ObjSet.FindID(0x80000005u), 2);
    // A constructed record carries 0xFFFFFFFF as its id, so a search that also looked at free
    // records would find one here.
    EXPECT_EQ(ObjSet.FindID(0xFFFFFFFFu), 0) << "no free record answers";

    EXPECT_EQ(ObjSet.FindName(""), 0);
    EXPECT_EQ(ObjSet.FindName(nullptr), 0);
    EXPECT_EQ(ObjSet.FindName("Gate"), 2);
    EXPECT_EQ(ObjSet.FindName("Gat"), 0);

    const int before = ObjSet.m_nObjID;
    EXPECT_EQ(ObjSet.GetID(), before);
    EXPECT_EQ(ObjSet.GetID(), before + 1);
}

// A fresh pool hands out slots 1 to MAX_OBJECT - 1 in rising order. Once it is full, FindFree
// answers 0, but AddData and Add answer -1.
TEST_F(ObjSetTest, FullPool) {
    for (int k = 1; k < MAX_OBJECT; ++k)
        ASSERT_EQ(ObjSet.AddData(D_BOX, 0, 0, 0, 0, 0, 0), k);
    EXPECT_EQ(ObjSet.FindFree(), 0);
    EXPECT_EQ(ObjSet.AddData(D_BOX, 0, 0, 0, 0, 0, 0), -1);
    EXPECT_EQ(Add(D_BOX), -1);
}

// Colours are packed with blue in the high byte, then green, then red: R 10, G 20, B 30 give
// 0x1E140A. The table has 16 entries; one missing from the file is white, and an index outside 0
// to 15 gives entry 0.
TEST_F(ObjSetTest, NameColours) {
    using testsupport::IniText;
    std::vector<testsupport::IniSection> twenty = {{"List", {{"Count", "20"}}}};
    // Four entries more than the table holds. R carries the entry number, so entry k packs to
    // 0x010000 | k, and A must leave no trace.
    for (int k = 0; k < 20; ++k)
        twenty.push_back({std::to_string(k), {{"R", std::to_string(k)}, {"G", "0"}, {"B", "1"}, {"A", "9"}}});
    struct {
        const char *what;
        std::string text;               // empty: no file
        std::vector<unsigned int> want; // colours 0..15
        unsigned int beyond;            // index 16 and -1
    } cases[] = {
        {"missing", "", std::vector<unsigned int>(16, 0xFFFFFF), 0xFFFFFF},
        {"two", IniText({{"List", {{"Count", "2"}}}, {"0", {{"R", "10"}, {"G", "20"}, {"B", "30"}}}}),
         [] {
             std::vector<unsigned int> v(16, 0xFFFFFF);
             v[0] = 0x1E140A;
             return v;
         }(),
         0x1E140A},
        {"twenty", IniText(twenty),
         [] {
             std::vector<unsigned int> v;
             for (unsigned k = 0; k < 16; ++k)
                 v.push_back(0x010000 | k);
             return v;
         }(),
         0x010000},
    };
    const std::string path = testsupport::LogicalToDisk(m_Dir.path(), "\\settings\\obj\\ObjNameColor.ini");
    for (auto &c : cases) {
        if (c.text.empty())
            ::unlink(path.c_str());
        else
            ASSERT_TRUE(testsupport::WriteObjNameColor(m_Dir.path(), c.text));
        ObjSet.Init();
        for (int k = 0; k < 16; ++k)
            EXPECT_EQ(ObjSet.GetNameColor(k), c.want[k]) << c.what << " " << k;
        EXPECT_EQ(ObjSet.GetNameColor(16), c.beyond) << c.what;
        EXPECT_EQ(ObjSet.GetNameColor(-1), c.beyond) << c.what;
    }
}

TEST_F(ObjSetTest, ClientAdd) {
    EXPECT_EQ(Add(D_ITEM, -1, -1, 0, 100, 100), -1) << "outside the window";
    EXPECT_EQ(Add(D_COUNT + 1), -1);

    // Without the movie flag the start frame goes to m_cImage and the item begins idle. With the
    // flag, as in the next block, it goes to m_cImageDrop and the item begins in the drop phase.
    const int framed = Add(D_ITEM, -1, -1, 3);
    ASSERT_GT(framed, 0);
    EXPECT_EQ(Object[framed].m_cImage.m_nCurFrame, 3);
    EXPECT_EQ(Object[framed].m_nPhase, OBJ_PHASE_IDLE);

    KObjItemInfo info;
    info.m_nItemID = 11;
    info.m_nItemNum1 = 21;
    info.m_nItemNum2 = 22;
    info.m_nItemNum3 = 23;
    info.m_nColorID = 0;
    info.m_nItemNum4 = 24;
    info.m_nItemNum5 = 25;
    info.m_nMovieFlag = 1;
    info.m_nOwnerID = 4711;
    std::memset(info.m_szName, 'x', 100); // 100 characters
    const int dropped = ObjSet.ClientAdd(123456, D_ITEM, -1, -1, 2, X(64), Y(96), info);
    ASSERT_GT(dropped, 0);
    const KObj &o = Object[dropped];
    EXPECT_EQ(o.m_dwID, 123456u);
    EXPECT_EQ(o.m_nPhase, OBJ_PHASE_DROP);
    EXPECT_EQ(o.m_cImageDrop.m_nCurFrame, 2);
    EXPECT_EQ(std::string(o.m_szName), std::string(79, 'x'));
    // Indexes 1 to 7 give the item id, the five numbers and the owner. The inputs differ from each
    // other, so swapped fields would show.
    const int want[8] = {0, 11, 21, 22, 23, 24, 25, 4711};
    for (int k = 0; k < 8; ++k)
        EXPECT_EQ(o.GetItemInfo(k), want[k]) << k;
    EXPECT_EQ(o.GetItemInfo(8), 0);
    EXPECT_EQ(o.GetItemID(), 11);
    EXPECT_EQ(o.GetOwnerID(), 4711);
    int ox = 0, oy = 0;
    o.GetMpsPos(&ox, &oy);
    EXPECT_EQ(ox, X(64));
    EXPECT_EQ(oy, Y(96));
    const KRegion &r = World().m_Region[Slot(5, 7)];
    EXPECT_NE(r.GetObjNode(dropped), nullptr);
    EXPECT_TRUE(r.IsObjCellSet(o.m_nMapX, o.m_nMapY));
    // X(64) lies 200 + 64 = 264 into the region and Y(96) lies 396 into it. With cells of 32 x 32
    // that is cell (8, 12).
    EXPECT_EQ(o.m_nMapX, (200 + 64) / 32);
    EXPECT_EQ(o.m_nMapY, (300 + 96) / 32);

    // Out-of-range server values: a direction of 64 or more turns nothing, a colour index
    // outside the table takes colour 0.
    info = KObjItemInfo();
    info.m_nColorID = 99;
    const int turned = ObjSet.ClientAdd(0, D_TWO_DIRS, -1, 200, 0, X(), Y(), info);
    EXPECT_EQ(Object[turned].m_nDir, 32) << "the table's direction stays";
    EXPECT_EQ(Object[turned].m_btNameColor[0], 255);

    // A door opened with the sound flag plays once.
    info.m_nSoundFlag = 1;
    const int door = ObjSet.ClientAdd(0, D_DOOR, 1, -1, 0, X(), Y(), info);
    EXPECT_EQ(Object[door].m_nState, 1);
    EXPECT_EQ(Plays(), 1);
    EXPECT_EQ(m_Audio.calls().back().find("sound/door.wav") != std::string::npos, true) << m_Audio.calls().back();
}

// Region object data through KRegion::LoadObjectC and the region-file writer: the region
// (6, 7) of "maps\test".
class RegionObjects : public ObjTest {
protected:
    using Rec = testsupport::RegionObjRecord;
    // A count of -1 leaves the header's count to the writer; other values claim more or fewer
    // records than really follow.
    static std::vector<unsigned char> Section(const std::vector<Rec> &records, int64_t count = -1) {
        return testsupport::RegionObjSection(records, count);
    }
    static Rec At(int id, int dx, int16_t state = 0, uint8_t dir = 0, std::string name = "") {
        // The corner of region (6, 7) is (6 x 512, 7 x 1024) = (3072, 7168), so a record with a
        // small dx lies just inside the region.
        return Rec{static_cast<uint32_t>(id), state, 3072 + 10 + dx, 7168 + 10, dir, std::move(name)};
    }
    KRegion &Region() { return World().m_Region[Slot(6, 7)]; }
    // Loads the combined file made of the object section; the data ids of the objects made.
    std::vector<int> LoadSection(const std::vector<unsigned char> &section) {
        EXPECT_TRUE(testsupport::WriteRegionFile(m_Dir.path(), "maps\\test", 6, 7,
                                                 testsupport::RegionFileBuilder().Section(3, section).Bytes()));
        Region().LoadObjectC(0, 6, 7, "maps\\test");
        return Made();
    }
    std::vector<int> Made() {
        std::vector<int> out;
        // The used list is newest first; inserting at the front restores the order of creation.
        for (int i = ObjSet.GetNextIdx(0); i > 0; i = ObjSet.GetNextIdx(i))
            out.insert(out.begin(), Object[i].m_nDataID);
        return out;
    }
    void Clear() {
        // Starts again from the head each time, because a slot no longer in use has no next one to
        // follow.
        for (int i = ObjSet.GetNextIdx(0); i > 0; i = ObjSet.GetNextIdx(0))
            Object[i].Remove(false);
    }
};

// Two of the six records become objects: the door and the obstacle are not client kinds, and ids 0
// and D_COUNT + 1 have no table row. The body keeps id 0, below the range that FindID answers for.
TEST_F(RegionObjects, OnlyClientKindsAreMade) {
    EXPECT_EQ(LoadSection(Section({At(D_DOOR, 0), At(D_BODY, 40, 1, 20), At(D_DECORATION, 80, 0, 70),
                                   At(D_COUNT + 1, 0), At(0, 0), At(D_OBSTACLE, 0)})),
              (std::vector<int>{D_BODY, D_DECORATION}));
    const int body = ObjSet.FindName("Corpse");
    ASSERT_GT(body, 0);
    EXPECT_EQ(Object[body].m_dwID, 0u);
    EXPECT_EQ(Object[body].m_nState, 1);
    EXPECT_EQ(Object[body].m_nDir, 20);
    EXPECT_NE(Region().GetObjNode(body), nullptr);
    EXPECT_EQ(Object[ObjSet.FindName("Tree")].m_nDir, 0) << "direction 70 is refused";
}

// The record count and the name lengths come from the file, so the walk has to stop at the count
// or at the end of the data, whichever comes first. An overlong name is still stepped over in
// full, or the next record would be read from the wrong place. A record cut short is not made.
TEST_F(RegionObjects, BoundedRecords) {
    const std::vector<Rec> three = {At(D_BODY, 0), At(D_DECORATION, 30), At(D_LIGHT, 60)};
    struct {
        const char *what;
        std::vector<unsigned char> section;
        std::vector<int> want;
    } cases[] = {
        {"long name",
         Section({At(D_DECORATION, 0, 0, 0, std::string(200, 'n')), At(D_BODY, 30)}),
         {D_DECORATION, D_BODY}},
        {"name of 65535",
         Section({At(D_DECORATION, 0, 0, 0, std::string(65535, 'n')), At(D_BODY, 30)}),
         {D_DECORATION, D_BODY}},
        {"count past the section", Section(three, 100001), {D_BODY, D_DECORATION, D_LIGHT}},
        {"count below the records", Section(three, 2), {D_BODY, D_DECORATION}},
        {"last name cut",
         [&] {
             auto s = Section({At(D_BODY, 0), At(D_LIGHT, 30, 0, 0, "lamp")});
             s.resize(s.size() - 1);
             return s;
         }(),
         {D_BODY}},
        {"last head cut",
         [&] {
             auto s = Section(three);
             // The header takes 12 bytes and a record head without a name 24, so the third head is
             // one byte short.
             s.resize(12 + 24 + 24 + 23);
             return s;
         }(),
         {D_BODY, D_DECORATION}},
    };
    for (auto &c : cases) {
        EXPECT_EQ(LoadSection(c.section), c.want) << c.what;
        Clear();
    }
    // Sections of 8..11 bytes hold no header.
    for (size_t n = 8; n < 12; ++n) {
        auto s = Section(three);
        s.resize(n);
        EXPECT_TRUE(LoadSection(s).empty()) << n;
    }
}

// The result does not tell whether objects were made: a null file or a size of 7 gives 0, while 8
// and 11 bytes give 1 although they yield nothing.
TEST_F(RegionObjects, SectionReaderResults) {
    auto s = Section({At(D_BODY, 0)});
    ASSERT_TRUE(testsupport::WriteLogical(m_Dir.path(), "\\maps\\test\\raw.dat", s));
    KPakFile file;
    ASSERT_TRUE(file.Open("\\maps\\test\\raw.dat"));
    EXPECT_EQ(ObjSet.ClientAddRegionObj(nullptr, 100), 0);
    EXPECT_EQ(ObjSet.ClientAddRegionObj(&file, 7), 0);
    for (unsigned n : {8u, 11u}) {
        file.Seek(0, 0);
        EXPECT_EQ(ObjSet.ClientAddRegionObj(&file, n), 1) << n;
    }
    EXPECT_TRUE(Made().empty());
    file.Seek(0, 0);
    EXPECT_EQ(ObjSet.ClientAddRegionObj(&file, 1u << 30), 1) << "never more than the file holds";
    EXPECT_EQ(Made(), std::vector<int>{D_BODY});
}

// Loads the same data from a file of its own. Here 11 bytes, too few for the header, answer 0,
// whereas the section reader answers 1 for that size.
TEST_F(RegionObjects, SeparateFile) {
    const std::string path = testsupport::RegionObjFilePath("maps\\test", 6, 7);
    EXPECT_EQ(ObjSet.ClientLoadRegionObj("\\maps\\test", 6, 7), 0) << "no file";
    auto s = Section({At(D_BODY, 0)});
    s.resize(11);
    ASSERT_TRUE(testsupport::WriteLogical(m_Dir.path(), path, s));
    EXPECT_EQ(ObjSet.ClientLoadRegionObj("\\maps\\test", 6, 7), 0) << "11 bytes";
    ASSERT_TRUE(testsupport::WriteLogical(m_Dir.path(), path, Section({At(D_BODY, 0), At(D_DOOR, 0)})));
    EXPECT_EQ(ObjSet.ClientLoadRegionObj("\\maps\\test", 6, 7), 1);
    EXPECT_EQ(Made(), std::vector<int>{D_BODY});
    EXPECT_EQ(ObjSet.ClientLoadRegionObj(nullptr, 6, 7), 0);
}

// The record walk over a heap copy of exactly the section's bytes, so that a read past it shows.
TEST(RegionObjRecords, NeverReadPastTheData) {
    // The header claims 100001 records but two follow, so the end of the data must stop the walk.
    auto s = testsupport::RegionObjSection({{1, -2, 100, 200, 63, "ab"}, {2, 0, 1, 2, 0, ""}}, 100001);
    auto count = [](const std::vector<unsigned char> &bytes) {
        std::unique_ptr<unsigned char[]> copy(new unsigned char[bytes.size()]);
        std::copy(bytes.begin(), bytes.end(), copy.get());
        std::vector<KRegionObjRecord> got;
        // The target vector travels through the void pointer, so the lambda needs no capture. The
        // returned number must equal the number of callback calls.
        int n = g_ReadRegionObjRecords(
            copy.get(), bytes.size(),
            [](void *p, const KRegionObjRecord &r) { static_cast<std::vector<KRegionObjRecord> *>(p)->push_back(r); },
            &got);
        EXPECT_EQ(static_cast<size_t>(n), got.size());
        return got;
    };
    auto got = count(s);
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[0].nDataID, 1);
    EXPECT_EQ(got[0].nState, -2);
    EXPECT_EQ(got[0].nX, 100);
    EXPECT_EQ(got[0].nY, 200);
    EXPECT_EQ(got[0].btDir, 63);
    EXPECT_EQ(got[1].nDataID, 2);
    // Tries each length short of the whole. The first record is complete at 12 + 24 + 2 = 38
    // bytes; the second has no name and ends at 62, the full length, so no cut here reaches it.
    for (size_t cut = 0; cut < s.size(); ++cut) {
        std::vector<unsigned char> part(s.begin(), s.begin() + static_cast<long>(cut));
        EXPECT_EQ(count(part).size(), cut < 12 + 26 ? 0u : cut < s.size() ? 1u : 2u) << cut;
    }
    EXPECT_EQ(g_ReadRegionObjRecords(nullptr, 100, nullptr, nullptr), 0);
}

class HitTest : public ObjTest {
protected:
    // The object's map point (ox, oy); items have a picture height of 60.
    static int OX() { return X(); }
    static int OY() { return Y(); }
};

// With radius 40 and picture height 60, a hit needs a sideways distance below 40 and a point
// between 0 and 60 + 40 = 100 above the item's map point. So -39 hits and -40 misses; -100 hits,
// while -101 and 1 miss.
TEST_F(HitTest, PicksTheNearestItemUnderThePoint) {
    const int item = Add(D_ITEM);
    ASSERT_GT(item, 0);
    struct {
        int dx, dy, want;
    } cases[] = {
        {10, 0, item}, {10, -100, item}, {10, -101, 0}, {10, 1, 0}, {40, 0, 0}, {-39, 0, item}, {-40, 0, 0},
    };
    for (auto &c : cases)
        EXPECT_EQ(ObjSet.SearchObjAtMps(OX() + c.dx, OY() + c.dy, 40), c.want) << c.dx << " " << c.dy;

    // Through the screen: the map point of the screen point at height 0.
    int sx = OX() + 10, sy = OY() - 20;
    // Changes sx and sy in place to screen coordinates, which SearchObjAt has to turn back into a
    // map point on the item.
    World().GetLocalPositionByMps(sx, sy, 0);
    EXPECT_EQ(ObjSet.SearchObjAt(sx, sy, 40), item);

    Object[item].m_nRegionIdx = -1;
    EXPECT_EQ(ObjSet.SearchObjAtMps(OX(), OY(), 40), 0) << "in no region";
}

// The body and the decoration stand exactly under the point and are still passed over. Among the
// kinds that can be picked, distance 5 beats 10, and the prop at distance 0 beats them all.
TEST_F(HitTest, KindsAndTies) {
    Add(D_BODY);
    Add(D_DECORATION);
    EXPECT_EQ(ObjSet.SearchObjAtMps(OX(), OY(), 40), 0) << "corpses and decorations are not picked";
    const int far = Add(D_ITEM, -1, -1, 0, OX() + 10, OY());
    const int near = Add(D_ITEM, -1, -1, 0, OX() + 5, OY());
    EXPECT_EQ(ObjSet.SearchObjAtMps(OX(), OY(), 40), near);
    Object[near].Remove(false);
    const int tie = Add(D_MONEY, -1, -1, 0, OX() - 10, OY());
    EXPECT_EQ(ObjSet.SearchObjAtMps(OX(), OY(), 40), tie) << "on a tie the more recent one";
    EXPECT_GT(far, 0);
    const int prop = Add(D_PROP, -1, -1, 0, OX(), OY());
    EXPECT_EQ(ObjSet.SearchObjAtMps(OX(), OY(), 40), prop);
}

} // namespace
