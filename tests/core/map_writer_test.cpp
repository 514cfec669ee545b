/*
 * Checks the helpers that write map files for other tests, since a wrong layout there would
 * mislead the tests built on them. The first test goes through disk and the client's readers; the
 * second examines region bytes in memory.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "base/ini_file.h"
#include "base/pak_file.h"
#include "platform/engine/file_utils.h"
#include "support/data_root.h"
#include "support/files.h"
#include "support/map_writer.h"

namespace {

// The writers' files read back through the client's own readers, by their logical paths.
TEST(MapWriter, FilesReadBackByTheirLogicalPaths) {
    testsupport::TempDir dir;
    testsupport::UseDataRoot(dir.path());
    testsupport::MapFileInfo info;
    info.isInDoor = 1;
    info.left = 3;
    info.top = 4;
    info.right = 9;
    info.bottom = 11;
    // The top edge goes in the high 16 bits and the left edge in the low ones.
    info.ltRegionIndex = (4 << 16) | 3;
    ASSERT_TRUE(testsupport::WriteMapFile(dir.path(), "test", info));
    ASSERT_TRUE(testsupport::WriteMapList(dir.path(), {{5, "test", "Town"}}));

    KIniFile ini;
    ASSERT_TRUE(ini.Load("\\maps\\test.wor"));
    int n = 0;
    ASSERT_TRUE(ini.GetInteger("MAIN", "IsInDoor", 0, &n));
    EXPECT_EQ(n, 1);
    RECT r{};
    ASSERT_TRUE(ini.GetRect("MAIN", "rect", &r));
    // The decimal weights let one sum check the four edges.
    EXPECT_EQ(r.left + r.top * 10 + r.right * 100 + r.bottom * 1000, 3 + 40 + 900 + 11000);
    ASSERT_TRUE(ini.GetInteger("MAIN", "MapLTRegionIndex", 0, &n));
    EXPECT_EQ(n, (4 << 16) | 3);
    KIniFile list;
    ASSERT_TRUE(list.Load("\\settings\\MapList.ini"));
    char value[32];
    list.GetString("List", "5_name", "", value, sizeof(value));
    EXPECT_STREQ(value, "Town");

    ASSERT_TRUE(testsupport::WriteRegionObjFile(dir.path(), "maps\\test", 5, 7, {{42, -2, 1000, -3, 17, "box"}}));
    KPakFile f;
    // Region (5, 7) is stored with y as the folder and x as the file name.
    ASSERT_TRUE(f.Open("\\maps\\test\\v_007\\005_Obj_C.dat"));
    // A header of 12 bytes, one record of 24 and the three characters of "box", with no
    // terminator.
    ASSERT_EQ(f.Size(), 12u + 24u + 3u);
    unsigned char b[39];
    ASSERT_EQ(f.Read(b, sizeof(b)), sizeof(b));
    EXPECT_EQ(b[0], 1);
    EXPECT_EQ(b[12], 42);
    // Values are little-endian; -2 in 16 bits is 0xFFFE.
    EXPECT_EQ(b[16] | b[17] << 8, 0xFFFE);
    EXPECT_EQ(b[20] | b[21] << 8, 1000);
    // The cast keeps the top byte from being shifted into the sign bit of an int.
    EXPECT_EQ(b[24] | b[25] << 8 | b[26] << 16 | static_cast<unsigned>(b[27]) << 24, 0xFFFFFFFDu);
    EXPECT_EQ(b[32], 17);
    EXPECT_EQ(b[34], 3);
    EXPECT_EQ(std::memcmp(b + 36, "box", 3), 0);
}

TEST(MapWriter, RegionFileLayout) {
    auto bytes = testsupport::RegionFileBuilder().Section(1, {1, 2}).Section(3, {7, 7, 7}).Bytes();
    ASSERT_EQ(bytes.size(), 4u + 48u + 5u);
    EXPECT_EQ(bytes[0], 6);
    EXPECT_EQ(bytes[4 + 8 * 1 + 4], 2); // size of section 1
    EXPECT_EQ(bytes[4 + 8 * 3], 2);     // offset of section 3, after section 1
    EXPECT_EQ(bytes[4 + 8 * 3 + 4], 3); // its size
    EXPECT_EQ(bytes[4 + 48 + 2], 7);    // its first byte at 4 + 8N + offset
    // Announces a huge section count in a file cut to 20 bytes, for tests of damaged input.
    auto cut = testsupport::RegionFileBuilder().Count(0xFFFFFFFFu).Length(20).Bytes();
    ASSERT_EQ(cut.size(), 20u);
    EXPECT_EQ(cut[3], 0xFF);
}

} // namespace
