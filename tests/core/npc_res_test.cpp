/*
 * Tests how the resource registry turns a character type's name into sprite names, frame numbers,
 * draw order, shadows and sounds. The fixtures build a small set of tables in memory, Load writes
 * them under the data root and starts the registry, and AddNpcRes reads what a type needs when it
 * is first asked for. Ordinary types have one part, number 5; composed types are put together from
 * a part list and a table per part. Since the tables are read late, a test changes w or kinds
 * before Load, or writes them to disk again afterwards.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "base/image_store.h"
#include "core/npc/npc_res_list.h"
#include "core/npc/npc_res_node.h"
#include "support/core_fakes.h"
#include "support/npc_res_writer.h"
#include "support/player_tables.h"
#include "support/spr_writer.h"
#include "support/sprite_pak.h"

namespace {

using testsupport::NpcResWriter;
using testsupport::SprWriter;

// Only the header numbers matter to the tests, so the picture is one pixel and the frames are all
// the same. These numbers are what a composed type falls back on when its info cell is empty.
SprWriter Sprite(int nFrames, int nDirs, int nInterval) {
    SprWriter w;
    w.width = 1;
    w.height = 1;
    w.directions = static_cast<uint16_t>(nDirs);
    w.interval = static_cast<uint16_t>(nInterval);
    w.palette = {{1, 2, 3}};
    for (int i = 0; i < nFrames; ++i)
        w.AddFrame(1, 1, 0, 0, {{0, 255}});
    return w;
}

struct Numbers {
    int frames, dirs, interval;
    bool operator==(const Numbers &o) const { return frames == o.frames && dirs == o.dirs && interval == o.interval; }
};

std::ostream &operator<<(std::ostream &os, const Numbers &n) {
    return os << n.frames << "," << n.dirs << "," << n.interval;
}

// Passes -7 as the default, a value no table here holds, so a lookup outside the grid cannot pass
// for stored numbers. With alt 1 the numbers come from the effect tables instead of the part's
// own.
Numbers Of(const KNpcResNode &node, int part, int action, int variant, int alt = 0) {
    return {node.GetTotalFrames(part, action, variant, -7, alt), node.GetTotalDirs(part, action, variant, -7, alt),
            node.GetInterval(part, action, variant, -7, alt)};
}

std::string FileOf(const KNpcResNode &node, int part, int action, int variant, int alt = 0) {
    char out[80];
    if (!node.GetFileName(part, action, variant, "<none>", out, sizeof(out), alt))
        return std::string("false:") + out;
    return out;
}

std::string Sort(const KNpcResNode &node, int action, int group, int frame, int count = 4) {
    int out[20];
    if (!node.GetSort(action, group, frame, out, count))
        return "false";
    std::string s;
    for (int i = 0; i < count; ++i)
        s += (i ? "," : "") + std::to_string(out[i]);
    return s;
}

class NpcRes : public ::testing::Test {
protected:
    void SetUp() override {
        m_ImageStore.Init();
        // The row below a header has number 0, so Stand is action 0, Walk 1 and Attack 2; ordinary
        // types are limited to the two actions of the NPC table.
        w.Table(NpcResWriter::kActionTable, {{"Name"}, {"Stand"}, {"Walk"}, {"Attack"}});
        w.Table(NpcResWriter::kNpcActionTable, {{"Name"}, {"Stand"}, {"Walk"}});
        w.Table(NpcResWriter::kStateTable, {{"Name", "Spr"}});
        w.Table(NpcResWriter::kOrdinaryRes, {{"Name", "Stand", "Walk"}, {"Wolf", "wolf_st.spr", "wolf_wk.spr"}});
        w.Table(NpcResWriter::kOrdinaryInfo, {{"Name", "Stand", "Walk"}, {"Wolf", "", "1,1,3"}});
        w.Table(NpcResWriter::kOrdinarySound, {{"Name", "Stand", "Walk"}, {"Wolf", "Sound\\UI\\Click.WAV", ""}});
        kinds = {{"Name", "CharacterType", "ResFilePath", "PartFileName", "WeaponActionTab1", "WeaponActionTab2",
                  "ActionRenderOrderTab", "Head", "Body", "Horse"},
                 {"Wolf", "Normal", "spr\\npc\\wolf"}};
    }
    void TearDown() override {
        pak.Close();
        m_ImageStore.Free();
    }
    // Writes the tables to disk and loads the registry's tables.
    void Load() {
        // kinds goes into the table set only here, which lets a derived fixture or a test add type
        // rows first. An assertion that fails in Load ends Load but not the calling test.
        w.Table(NpcResWriter::kKindTable, kinds);
        ASSERT_TRUE(w.WriteToDisk(pak.dir().path()));
        ASSERT_TRUE(testsupport::WriteMenuStateTable(pak.dir().path()));
        testsupport::StandInRecorder rec;
        ASSERT_EQ(list.Init(), 1);
    }

    testsupport::SpritePak pak; // the data root, with the sprites
    NpcResWriter w;
    NpcResWriter::Rows kinds;
    KNpcResList list;
};

TEST_F(NpcRes, OrdinaryType) {
    Load();
    KNpcResNode *pNode = list.AddNpcRes("Wolf");
    ASSERT_NE(pNode, nullptr);
    const KNpcResNode &n = *pNode;
    EXPECT_EQ(n.GetKind(), KNpcResNode::KIND_ORDINARY);
    EXPECT_EQ(n.GetPartCount(), 1);
    EXPECT_EQ(FileOf(n, 5, 0, 0), "\\spr\\npc\\wolf\\wolf_st.spr");
    EXPECT_EQ(FileOf(n, 5, 1, 0), "\\spr\\npc\\wolf\\wolf_wk.spr");
    EXPECT_EQ(Of(n, 5, 0, 0), (Numbers{16, 8, 0})) << "empty info cell: 16,8,0";
    EXPECT_EQ(Of(n, 5, 1, 0), (Numbers{1, 1, 3})) << "ordinary types keep one direction";

    int f = 0, d = 0, i = 0, cx = 0, cy = 0;
    char name[512];
    ASSERT_TRUE(n.Shadow().GetFile(0, &f, &d, &i, &cx, &cy, name, sizeof(name)));
    EXPECT_STREQ(name, "\\spr\\npc\\wolf\\wolf_stb.spr");
    EXPECT_EQ((Numbers{f, d, i}), (Numbers{16, 8, 0}));
    EXPECT_EQ(cx, 160);
    EXPECT_EQ(cy, 190);
    EXPECT_FALSE(n.Shadow().GetFile(2, &f, &d, &i, &cx, &cy, name, sizeof(name)));
    EXPECT_FALSE(n.Shadow().GetFile(-1, &f, &d, &i, &cx, &cy, name, sizeof(name)));

    char snd[80];
    // The table's name gets sound/ in front, lower case and forward slashes. An empty cell of a
    // known action is a success with an empty name, while the actions 128 and -1 fail.
    ASSERT_TRUE(n.GetActionSoundName(0, snd, sizeof(snd)));
    EXPECT_STREQ(snd, "sound/sound/ui/click.wav");
    ASSERT_TRUE(n.GetActionSoundName(1, snd, sizeof(snd)));
    EXPECT_STREQ(snd, "");
    EXPECT_FALSE(n.GetActionSoundName(128, snd, sizeof(snd)));
    EXPECT_FALSE(n.GetActionSoundName(-1, snd, sizeof(snd)));

    struct {
        int part, exists;
    } parts[] = {{5, 1}, {4, 0}, {20, 0}, {-1, 0}};
    for (auto &c : parts)
        EXPECT_EQ(n.CheckPartExist(c.part), c.exists) << c.part;
    EXPECT_EQ(Sort(n, 0, 3, 0, 20), "5,-1,-1,-1,-1,-1,-1,-1,-1,-1,-1,-1,-1,-1,-1,-1,-1,-1,-1,-1");
    EXPECT_EQ(Sort(n, 0, -1, 0), "false");
    // For an ordinary type the action number comes back as it went in, whatever the style 7 and
    // the riding flag 1.
    EXPECT_EQ(n.GetActNo(3, 7, 1), 3);

    // Outside the grid the default is copied, cut to the buffer and terminated.
    char small[8];
    std::memset(small, 'Z', sizeof(small));
    EXPECT_FALSE(n.GetFileName(5, 2, 0, "dflt", small, 3, 0));
    EXPECT_STREQ(small, "df");
    EXPECT_EQ(small[3], 'Z');
    EXPECT_EQ(FileOf(n, -1, 0, 0), "false:<none>");
    EXPECT_EQ(FileOf(n, 5, 0, -1), "false:<none>");
    EXPECT_EQ(n.GetTotalFrames(5, -1, 0, 9, 0), 9);
    EXPECT_EQ(n.GetTotalDirs(5, 0, 1, 9, 0), 9);
    EXPECT_EQ(n.GetChangeColor(5, 0), 0);
    EXPECT_EQ(n.GetChangeColor(-1, 0), 0);
}

TEST_F(NpcRes, OrdinaryTablesReadAtTheFirstTablesRow) {
    w.Table(NpcResWriter::kOrdinaryRes, {{"Name", "Stand", "Walk"}, {"Bear", "b.spr", "b.spr"}, {"Wolf", "w.spr"}});
    w.Table(NpcResWriter::kOrdinaryInfo, {{"Name", "Stand", "Walk"}, {"Wolf", "1,1,3"}, {"Bear", "2,3,4", "5,6,7"}});
    Load();
    KNpcResNode *pNode = list.AddNpcRes("Wolf");
    ASSERT_NE(pNode, nullptr);
    EXPECT_EQ(Of(*pNode, 5, 0, 0), (Numbers{2, 3, 4})) << "the info file's third line";
    EXPECT_EQ(Of(*pNode, 5, 1, 0), (Numbers{5, 6, 7}));
}

TEST_F(NpcRes, RegistryRemembersOnlyLoadedTypes) {
    Load();
    EXPECT_EQ(list.AddNpcRes(""), nullptr);
    EXPECT_EQ(list.AddNpcRes(nullptr), nullptr);
    EXPECT_EQ(list.FindNpcRes("Wolf"), nullptr);
    KNpcResNode *pWolf = list.AddNpcRes("Wolf");
    ASSERT_NE(pWolf, nullptr);
    EXPECT_EQ(list.AddNpcRes("Wolf"), pWolf);
    EXPECT_EQ(list.FindNpcRes("Wolf"), pWolf);
    EXPECT_EQ(list.FindNpcRes("Wol"), nullptr) << "the registry compares whole names";
    EXPECT_EQ(list.AddNpcRes("Ghost"), nullptr);
    EXPECT_EQ(list.GetNodeCount(), 1);

    // A type row without an ordinary resource row fails too; neither failure is remembered.
    kinds.push_back({"Ghost", "Normal", "spr\\npc\\ghost"});
    // The registry is already started, so the new row has to reach the disk. That the last try
    // succeeds shows that a type's tables are read in AddNpcRes and not kept from Init.
    w.Table(NpcResWriter::kKindTable, kinds);
    ASSERT_TRUE(w.WriteToDisk(pak.dir().path()));
    EXPECT_EQ(list.AddNpcRes("Ghost"), nullptr);
    w.Table(NpcResWriter::kOrdinaryRes, {{"Name", "Stand"}, {"Wolf", "w.spr"}, {"Ghost", "g.spr"}});
    ASSERT_TRUE(w.WriteToDisk(pak.dir().path()));
    KNpcResNode *pGhost = list.AddNpcRes("Ghost");
    ASSERT_NE(pGhost, nullptr);
    EXPECT_EQ(FileOf(*pGhost, 5, 0, 0), "\\spr\\npc\\ghost\\g.spr");
    EXPECT_EQ(list.GetNodeCount(), 2);
}

TEST(NpcResRegistry, NoCharacterTypeTable) {
    testsupport::SpritePak pak;
    KNpcResList list;
    EXPECT_EQ(list.AddNpcRes("Wolf"), nullptr);
}

class ComposedRes : public NpcRes {
protected:
    void SetUp() override {
        NpcRes::SetUp();
        kinds.push_back({"MainMan", "SpecialNpc", "spr\\npcres\\man", "mainman_part.txt", "man_walk.txt", "",
                         "man_order.ini", "head.txt", "body.txt", "horse.txt"});
        // Each row covers four part numbers: Head and Body open row r2 and become parts 0 and 1,
        // Horse opens row r3 and becomes part 4.
        w.Table("mainman_part.txt", {{"Name", "x", "c3", "c4", "c5", "c6"},
                                     {"r2", "x", "Head", "Body"},
                                     {"r3", "x", "Horse"},
                                     {"r4"},
                                     {"r5"},
                                     {"r6"}});
        std::string in = NpcResWriter::kInternalColumn;
        w.Table("head.txt", {{"Name", "Stand", "Walk", "Attack", in},
                             {"v0", "h_st.spr", "h_wk.spr", "h_at.spr", "1"},
                             {"v1", "h1_st.spr", "", "", "0"}});
        // Only Stand of v0 has an info cell. Walk falls back on the sprite header added below,
        // Attack has a name but no sprite and gets 16,8,1, and a cell with neither gets zeros.
        w.Table(NpcResWriter::InfoOf("head.txt"), {{"Name", "Stand", "Walk", "Attack"}, {"v0", "1,1,3", "", ""}});
        w.Table(NpcResWriter::EffectOf("head.txt"),
                {{"Name", "Stand", "Walk", "Attack", "Color"}, {"v0", "eff.spr", "", "", "0x10"}, {"v1"}});
        w.Table(NpcResWriter::EffectInfoOf("head.txt"), {{"Name", "Stand"}, {"v0", "2,1,4"}});
        w.Table("horse.txt", {{"Name", "Stand", "Walk", "Attack", in}, {"v0", "horse_st.spr", "", "", "0"}});
        w.Table(NpcResWriter::InfoOf("horse.txt"), {{"Name", "Stand"}, {"v0", "5,5,5"}});
        w.Table("man_walk.txt", {{"Style", "a0", "a1", "a2"}, {"style0", "Stand", "Attack", "NoSuch"}});
        // The first number of a Dir entry is not part of the order: Dir1 with 0,1,0,4 gives the
        // parts 1,0,4. A Line entry starts with the frame it holds for, so 5,4,0,1 puts the parts
        // 4,0,1 at frame 5, while frame 6 goes back to the Dir entry.
        std::vector<std::pair<std::string, std::string>> dirs = {{"Dir1", "0,1,0,4"}};
        for (int d = 2; d <= 16; ++d)
            dirs.push_back({"Dir" + std::to_string(d), "0,4,1,0"});
        w.Ini("man_order.ini", {{"DEFAULT", dirs},
                                {"Attack", {{"Dir2", "0,0,4,1"}, {"Line1", "5,4,0,1"}}},
                                {"Walk", {{"Line1", "3,0,1,4"}}}});
        w.Table(NpcResWriter::kShadowTable, {{"Name", "s0", "n0", "s1", "n1"}, {"MainMan", "m_st.spr", "1,1,2"}});
        w.Table(NpcResWriter::kSoundTable, {{"Row", "MainMan"}, {"0", "Man\\St.WAV"}, {"1", "\xC4\xD0\\st.wav"}});
        pak.AddWhole("\\spr\\npcres\\woman\\h_wk.spr", Sprite(24, 1, 2));
        pak.AddWhole("\\spr\\npcres\\man\\horse_st.spr", Sprite(12, 4, 1));
    }
};

TEST_F(ComposedRes, PartsFramesAndFolders) {
    // The pak has to be open before the type is loaded, because sprite headers supply the numbers
    // of empty info cells.
    ASSERT_TRUE(pak.Open());
    Load();
    KNpcResNode *pNode = list.AddNpcRes("MainMan");
    ASSERT_NE(pNode, nullptr);
    const KNpcResNode &n = *pNode;
    EXPECT_EQ(n.GetKind(), KNpcResNode::KIND_COMPOSED);
    EXPECT_EQ(n.GetPartCount(), 3);
    EXPECT_EQ(FileOf(n, 0, 0, 0), "\\spr\\npcres\\woman\\h_st.spr") << "the man's own parts: woman's folder";
    EXPECT_EQ(FileOf(n, 0, 0, 1), "\\spr\\npcres\\man\\h1_st.spr");
    EXPECT_EQ(FileOf(n, 0, 1, 1), "");
    EXPECT_EQ(Of(n, 0, 0, 0), (Numbers{1, 8, 3})) << "one direction stored as 8";
    // The header says one direction, which a head part stores as 8, just as it does with a 1 from
    // an info cell.
    EXPECT_EQ(Of(n, 0, 1, 0), (Numbers{24, 8, 2})) << "from the sprite header";
    EXPECT_EQ(Of(n, 0, 2, 0), (Numbers{16, 8, 1})) << "no sprite, a name";
    EXPECT_EQ(Of(n, 0, 1, 1), (Numbers{0, 0, 0})) << "no sprite, no name";
    EXPECT_EQ(FileOf(n, 0, 0, 0, 1), "\\spr\\npcres\\woman\\eff.spr");
    EXPECT_EQ(Of(n, 0, 0, 0, 1), (Numbers{2, 1, 4})) << "effects keep one direction";
    EXPECT_EQ(FileOf(n, 0, 1, 0, 1), "");
    EXPECT_EQ(n.GetChangeColor(0, 0), 16);
    EXPECT_EQ(n.GetChangeColor(0, 1), 0);
    EXPECT_EQ(n.GetChangeColor(0, 5), 0);
    EXPECT_EQ(FileOf(n, 0, 3, 0), "false:<none>");
    EXPECT_EQ(FileOf(n, 0, 0, 2), "false:<none>");

    EXPECT_EQ(FileOf(n, 1, 0, 0), "false:<none>") << "the body's table is missing";
    // Part 1 exists because the part list and the type row name it; its missing table takes away
    // only its sprite names.
    EXPECT_EQ(n.CheckPartExist(1), 1);
    EXPECT_EQ(n.CheckPartExist(2), 0);
    EXPECT_EQ(FileOf(n, 4, 0, 0), "\\spr\\npcres\\man\\horse_st.spr");
    EXPECT_EQ(Of(n, 4, 0, 0), (Numbers{12, 4, 1})) << "the horse ignores its info cells";
    EXPECT_EQ(std::string(n.GetPart(0).szEffectInfoFile), NpcResWriter::EffectInfoOf("head.txt"));
}

TEST_F(ComposedRes, EquipStylesRenderOrderShadowsAndSounds) {
    Load();
    KNpcResNode *pNode = list.AddNpcRes("MainMan");
    ASSERT_NE(pNode, nullptr);
    const KNpcResNode &n = *pNode;

    struct {
        int action, style, riding, no;
    } acts[] = {{0, 0, 0, 0},  {1, 0, 0, 2},   {2, 0, 0, -1},  {3, 0, 0, -1},
                {0, 1, 0, -1}, {0, -1, 0, -1}, {-1, 0, 0, -1}, {0, 0, 1, -1}};
    // A style row is a list of action names: in style 0 the cell of action 1 holds Attack and
    // gives 2, while NoSuch is no known action and gives -1. Riding looks in the second style
    // table, and this type has none.
    for (auto &c : acts)
        EXPECT_EQ(n.GetActNo(c.action, c.style, c.riding), c.no) << c.action << " " << c.style << " " << c.riding;

    const int stand = 0, walk = 1, attack = 2;
    struct {
        int action, group, frame;
        const char *out;
    } sorts[] = {
        {attack, 1, 5, "4,0,1,-1"}, {attack, 1, 6, "0,4,1,-1"}, {attack, 0, 6, "1,0,4,-1"}, {stand, 0, 5, "1,0,4,-1"},
        {walk, 2, 3, "0,1,4,-1"},   {walk, 2, 4, "4,1,0,-1"},   {100, 15, 0, "4,1,0,-1"},   {attack, 16, 0, "false"},
        {128, 0, 0, "false"},       {-1, 0, 0, "false"},        {attack, -1, 0, "false"},
    };
    // A group is one direction counted from 0, so group 1 reads Dir2 and group 15 reads Dir16, the
    // last. The frame's Line entry wins, then the action's own Dir entry, then DEFAULT: attack in
    // group 1 gives 4,0,1 at frame 5 and 0,4,1 at frame 6, and in group 0 the default 1,0,4.
    for (auto &c : sorts)
        EXPECT_EQ(Sort(n, c.action, c.group, c.frame), c.out) << c.action << " " << c.group << " " << c.frame;
    int two[2] = {7, 7};
    EXPECT_TRUE(n.GetSort(attack, 1, 5, two, 2));
    EXPECT_EQ(two[0], 4);
    EXPECT_EQ(two[1], 0);
    EXPECT_FALSE(n.GetSort(attack, 1, 5, nullptr, 4));

    int f = 0, d = 0, i = 0, cx = 0, cy = 0;
    char name[512];
    ASSERT_TRUE(n.Shadow().GetFile(0, &f, &d, &i, &cx, &cy, name, sizeof(name)));
    EXPECT_STREQ(name, "\\spr\\npcres\\man\\m_st.spr");
    EXPECT_EQ((Numbers{f, d, i}), (Numbers{1, 1, 2})) << "shadows keep one direction";
    // Composed types count the three actions of the main table, and an action without a shadow
    // cell still succeeds, with an empty name and 16,8,1.
    ASSERT_TRUE(n.Shadow().GetFile(1, &f, &d, &i, &cx, &cy, name, sizeof(name)));
    EXPECT_STREQ(name, "");
    EXPECT_EQ((Numbers{f, d, i}), (Numbers{16, 8, 1}));
    EXPECT_EQ(cx, 160);
    EXPECT_EQ(cy, 190);
    EXPECT_EQ(n.Shadow().GetCount(), 3);

    char snd[80];
    ASSERT_TRUE(n.GetActionSoundName(0, snd, sizeof(snd)));
    EXPECT_STREQ(snd, "sound/man/st.wav");
    ASSERT_TRUE(n.GetActionSoundName(1, snd, sizeof(snd)));
    // The table's two bytes C4 D0 come out as the three bytes E7 94 B7: names are re-encoded to
    // UTF-8 on the way.
    EXPECT_STREQ(snd, "sound/\xE7\x94\xB7/st.wav");
    EXPECT_FALSE(n.GetActionSoundName(0, snd, 5)) << "a name that does not fit is not cut";
    EXPECT_STREQ(snd, "");
}

TEST_F(ComposedRes, ShortRenderOrderFailsOnlyTheOrder) {
    std::vector<std::pair<std::string, std::string>> dirs;
    for (int d = 1; d <= 10; ++d)
        dirs.push_back({"Dir" + std::to_string(d), "0,4,1,0"});
    // Ten directions instead of sixteen make the whole order unusable, DEFAULT included, but the
    // type still loads.
    w.Ini("man_order.ini", {{"DEFAULT", dirs}});
    Load();
    KNpcResNode *pNode = list.AddNpcRes("MainMan");
    ASSERT_NE(pNode, nullptr);
    EXPECT_FALSE(pNode->SortTable().HasTable());
    EXPECT_EQ(Sort(*pNode, 0, 0, 0), "false");
    EXPECT_EQ(Sort(*pNode, 2, 1, 5), "false");
}

TEST_F(ComposedRes, MissingPartListFails) {
    // Unlike a missing part table or a short draw order, a missing part list fails the whole type:
    // nothing else tells which part has which number.
    w.Remove("mainman_part.txt");
    Load();
    EXPECT_EQ(list.AddNpcRes("MainMan"), nullptr);
}

TEST_F(ComposedRes, TablesFromThePak) {
    w.Table(NpcResWriter::kKindTable, kinds);
    // The tables go into the pak before it is opened, and only the menu-state table is written to
    // disk. Load is not used because it would write the other tables there too.
    w.AddToPak(pak);
    ASSERT_TRUE(pak.Open());
    ASSERT_TRUE(testsupport::WriteMenuStateTable(pak.dir().path()));
    testsupport::StandInRecorder rec;
    ASSERT_EQ(list.Init(), 1);
    KNpcResNode *pNode = list.AddNpcRes("MainMan");
    ASSERT_NE(pNode, nullptr);
    EXPECT_EQ(FileOf(*pNode, 0, 0, 0), "\\spr\\npcres\\woman\\h_st.spr");
    EXPECT_EQ(Of(*pNode, 0, 1, 0), (Numbers{24, 8, 2}));
    EXPECT_EQ(Sort(*pNode, 2, 1, 5), "4,0,1,-1");
}

// One type row per folder case; each type's head table holds "h.spr" with its own
// "内部调用" value.
TEST_F(NpcRes, PartFolderByInternalFlag) {
    std::string lady = std::string(NpcResWriter::kLadyHorse) + "head.txt";
    struct {
        const char *type;
        std::string table;
        const char *internal;
        const char *file;
    } cases[] = {
        {"MainLady", "ladyhead.txt", "1", "\\spr\\npcres\\man\\h.spr"},
        {"MainLadyB", lady, "0", "\\spr\\npcres\\h.spr"},
        {"MainLadyC", "ladyc.txt", "0", "\\spr\\own\\h.spr"},
        {"Orc", "orchead.txt", "1", "\\spr\\own\\h.spr"},
        {"MainManB", "manhead.txt", "1", "\\spr\\npcres\\woman\\h.spr"},
    };
    w.Table("one_part.txt", {{"Name", "x", "c3"}, {"r2", "x", "Head"}});
    for (auto &c : cases) {
        // The flag 1 sends a MainMan type to the woman's folder and a MainLady type to the man's,
        // while Orc keeps its own folder even with 1. With 0 the own folder is used, except for a
        // table whose name starts with kLadyHorse, which is looked for directly under spr\npcres.
        kinds.push_back({c.type, "SpecialNpc", "spr\\own", "one_part.txt", "", "", "", c.table});
        w.Table(c.table, {{"Name", "Stand", NpcResWriter::kInternalColumn}, {"v0", "h.spr", c.internal}});
        w.Table(NpcResWriter::InfoOf(c.table), {{"Name", "Stand"}, {"v0", "1,2,3"}});
    }
    Load();
    for (auto &c : cases) {
        KNpcResNode *pNode = list.AddNpcRes(c.type);
        ASSERT_NE(pNode, nullptr) << c.type;
        EXPECT_EQ(FileOf(*pNode, 0, 0, 0), c.file) << c.type;
        EXPECT_EQ(pNode->GetPartCount(), 1);
        EXPECT_EQ(Sort(*pNode, 0, 0, 0), "false") << "no render order";
        EXPECT_EQ(pNode->GetActNo(0, 0, 0), -1) << "no equipment styles";
    }
}

TEST(NpcResNames, ShadowNamesAndJoins) {
    struct {
        const char *in, *out;
    } shadows[] = {{"a.spr", "ab.spr"}, {"x.y.spr", "x.yb.spr"}, {"abc", "abcb.spr"}, {"", ""}};
    for (auto &c : shadows) {
        char out[512] = "junk";
        // The b goes in front of the last dot, so x.y.spr becomes x.yb.spr; a name without a dot
        // gets b.spr added, and an empty one stays empty.
        KNpcResNode::GetShadowName(out, sizeof(out), c.in);
        EXPECT_STREQ(out, c.out) << c.in;
    }
    char tiny[6] = "junk";
    // ab.spr needs seven bytes with its terminator; six are refused and the buffer is emptied, not
    // cut.
    EXPECT_FALSE(KNpcResNode::GetShadowName(tiny, sizeof(tiny), "a.spr"));
    EXPECT_STREQ(tiny, "");

    struct {
        const char *folder, *file, *out;
    } joins[] = {
        {"spr\\npc", "a.spr", "\\spr\\npc\\a.spr"},
        {"\\spr\\npc\\", "a.spr", "\\spr\\npc\\a.spr"},
        {"", "..\\a.spr", "..\\a.spr"},
        {"spr", "", ""},
        {"spr", "..\\x\\..\\a.spr", "\\spr\\x\\..\\a.spr"},
    };
    for (auto &c : joins) {
        char out[80] = "junk";
        EXPECT_TRUE(KNpcResNode::ComposePathAndName(out, sizeof(out), c.folder, c.file)) << c.file;
        EXPECT_STREQ(out, c.out) << c.folder << " + " << c.file;
    }

    // 1 + 79 + 1 + 20 bytes do not fit 80: stored empty, nothing written past the field.
    std::string folder(79, 'f');
    std::string file(20, 'c');
    char field[100];
    std::memset(field, 'Z', sizeof(field));
    EXPECT_FALSE(KNpcResNode::ComposePathAndName(field, 80, folder.c_str(), file.c_str()));
    EXPECT_EQ(field[0], 0);
    for (int i = 80; i < 100; ++i)
        ASSERT_EQ(field[i], 'Z');
}

TEST_F(NpcRes, LongFolderLeavesNamesEmpty) {
    // 79 characters and the terminator just fill 80 bytes, so the folder is kept whole, but a file
    // name joined to it no longer fits. That empties the names without failing the load.
    kinds[1][2] = std::string(79, 'f');
    Load();
    KNpcResNode *pNode = list.AddNpcRes("Wolf");
    ASSERT_NE(pNode, nullptr);
    EXPECT_EQ(std::strlen(pNode->GetResPath()), 79u);
    EXPECT_EQ(FileOf(*pNode, 5, 0, 0), "");
    char name[512];
    ASSERT_TRUE(pNode->Shadow().GetFile(0, nullptr, nullptr, nullptr, nullptr, nullptr, name, sizeof(name)));
    EXPECT_STREQ(name, "");
}

TEST_F(NpcRes, ActionTables) {
    NpcResWriter::Rows rows = {{"Name"}};
    for (int i = 0; i < 130; ++i)
        rows.push_back({"act" + std::to_string(i)});
    // Row 0 is the header, so row 3 is the third action and has number 2. The lookup tells upper
    // from lower case.
    rows[3][0] = "Attack";
    w.Table(NpcResWriter::kActionTable, rows);
    Load();
    const CActionName &a = list.ActionTable();
    EXPECT_EQ(a.GetActionCount(), 128);
    EXPECT_EQ(a.GetActionNo("Attack"), 2);
    EXPECT_EQ(a.GetActionNo("attack"), -1);
    EXPECT_EQ(a.GetActionNo(""), -1);
    EXPECT_EQ(a.GetActionNo(nullptr), -1);
    EXPECT_EQ(a.GetActionNo("act129"), -1) << "rows after the 128th are not kept";
    char out[8];
    EXPECT_TRUE(a.GetActionName(127, out, sizeof(out)));
    EXPECT_STREQ(out, "act127");
    EXPECT_FALSE(a.GetActionName(127, out, 6)) << "does not fit";
    EXPECT_FALSE(a.GetActionName(128, out, sizeof(out)));
    EXPECT_FALSE(a.GetActionName(-1, out, sizeof(out)));
    EXPECT_EQ(list.NpcActionTable().GetActionCount(), 2);
}

TEST_F(NpcRes, StateGraphics) {
    w.Table(NpcResWriter::kStateTable, {{"Name", "Spr", "Pos", "Kind", "c5", "c6", "F", "D", "I", "c10"},
                                        {"s1", "state1.spr", "Head", "Loop", "3", "4", "6", "2", "5", "9"},
                                        {"s2", "state2.spr", "Foot", "Once"},
                                        {"s3", "x.spr", "Body"}});
    Load();
    struct {
        int state;
        const char *name;
        int v[8];
    } cases[] = {
        {1, "state1.spr", {0, 0, 3, 4, 6, 2, 5, 9}}, {2, "state2.spr", {2, 1, 0, 0, 1, 1, 1, 1}},
        {3, "x.spr", {1, 1, 0, 0, 1, 1, 1, 1}},      {4, "", {1, 1, 0, 0, 1, 1, 1, 1}},
        {0, "", {0, 0, 0, 0, 1, 1, 1, 0}},           {513, "", {0, 0, 0, 0, 1, 1, 1, 0}},
        {-1, "", {0, 0, 0, 0, 1, 1, 1, 0}},
    };
    // State numbers start at 1 for the first row. State 4, past the last row, answers like a row
    // with empty cells, {1, 1, 0, 0, 1, 1, 1, 1}, while 0, -1 and 513 are out of range and give 0
    // for the first four values and the last.
    for (auto &c : cases) {
        char name[80] = "junk";
        int v[8];
        list.StateMagicTable().GetInfo(c.state, name, sizeof(name), &v[0], &v[1], &v[2], &v[3], &v[4], &v[5], &v[6],
                                       &v[7]);
        EXPECT_STREQ(name, c.name) << c.state;
        for (int i = 0; i < 8; ++i)
            EXPECT_EQ(v[i], c.v[i]) << c.state << " value " << i;
    }
}

TEST_F(NpcRes, RegistryStartUp) {
    w.Table(NpcResWriter::kKindTable, kinds);
    ASSERT_TRUE(w.WriteToDisk(pak.dir().path()));
    ASSERT_TRUE(testsupport::WriteMenuStateTable(pak.dir().path()));
    {
        testsupport::StandInRecorder rec;
        EXPECT_EQ(list.Init(), 1);
        ASSERT_EQ(std::remove((pak.dir().path() + "/" + testsupport::kMenuStateFile).c_str()), 0);
        KNpcResList failing;
        EXPECT_EQ(failing.Init(), 0) << "without the menu-state table";
        EXPECT_EQ(failing.NpcActionTable().GetActionCount(), 2) << "the three tables loaded first";
    }
    testsupport::SpritePak other;
    // The action table is read first in Init, so its absence keeps the NPC action table empty
    // although that file is there.
    w.Remove(NpcResWriter::kActionTable);
    ASSERT_TRUE(w.WriteToDisk(other.dir().path()));
    testsupport::StandInRecorder rec;
    KNpcResList missing;
    EXPECT_EQ(missing.Init(), 0);
    EXPECT_EQ(missing.NpcActionTable().GetActionCount(), 0) << "stops at the first failure";
}

} // namespace
