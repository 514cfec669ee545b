/*
 * Checks a reader for tab-separated tables, from memory and from disk. The first line fixes the
 * width, and cells are then read by number, by header name or by column letters. GetString and
 * GetInteger count rows and columns from 1 and write a default when there is no value; GetValue
 * counts from 0 and takes no default.
 */
#include <gtest/gtest.h>

#include <string>

#include "base/file_path.h"
#include "base/pak_file.h"
#include "base/tab_file.h"
#include "platform/engine/file_utils.h"
#include "support/files.h"
#include "support/tab_writer.h"

namespace {

using testsupport::TabLineEnd;
using testsupport::TabText;

bool Load(KTabFile &tab, const std::string &text) { return tab.LoadFromBuffer(text.data(), text.size()) != 0; }

// The default <d> marks a cell that is empty or missing, so the tests can tell it from real text.
std::string Cell(KTabFile &tab, int row, int col) {
    char buf[128];
    tab.GetString(row, col, "<d>", buf, sizeof(buf));
    return buf;
}

TEST(TabFile, ShapeAndLineEnds) {
    struct Case {
        const char *what;
        std::string text;
        int width, height;
    };
    const std::vector<std::vector<std::string>> rows = {{"Name", "Level"}, {"a", "1"}, {"b", "2"}};
    const Case cases[] = {
        {"CR LF at the end", TabText(rows, TabLineEnd::CRLF), 2, 3},
        {"LF at the end", TabText(rows, TabLineEnd::LF), 2, 3},
        {"CR at the end", TabText(rows, TabLineEnd::CR), 2, 3},
        {"no final line end", TabText(rows, TabLineEnd::CRLF, false), 2, 3},
        {"an empty line", "Name\tLevel\r\n\r\nb\t2\r\n", 2, 3},
        {"one cell", "x", 1, 1},
    };
    for (const Case &c : cases) {
        KTabFile tab;
        ASSERT_TRUE(Load(tab, c.text)) << c.what;
        EXPECT_EQ(tab.GetWidth(), c.width) << c.what;
        EXPECT_EQ(tab.GetHeight(), c.height) << c.what;
        // The case with an empty line is left out of the cell checks, but the empty line still has
        // to count as a row, hence its height of 3.
        if (c.height == 3 && c.text.find("\r\n\r\n") == std::string::npos) {
            EXPECT_EQ(Cell(tab, 3, 1), "b") << c.what;
            EXPECT_EQ(Cell(tab, 3, 2), "2") << c.what;
        }
    }
}

TEST(TabFile, SurplusCellsAreDroppedAndShortLinesPadded) {
    KTabFile tab;
    // The header sets width 2, so X is dropped and the lone c gets an empty second cell. CR LF and
    // LF may be mixed; each closes one row, which gives 5 rows.
    ASSERT_TRUE(Load(tab, "Name\tLevel\r\na\t1\tX\r\nb\t2\r\nc\r\n\"q\"\t 3 \t\t\n"));
    EXPECT_EQ(tab.GetWidth(), 2);
    EXPECT_EQ(tab.GetHeight(), 5);
    EXPECT_EQ(Cell(tab, 2, 1), "a");
    EXPECT_EQ(Cell(tab, 2, 2), "1");
    EXPECT_EQ(Cell(tab, 3, 1), "b");
    EXPECT_EQ(Cell(tab, 3, 2), "2");
    EXPECT_EQ(Cell(tab, 4, 1), "c");
    EXPECT_EQ(Cell(tab, 4, 2), "<d>");
    EXPECT_EQ(Cell(tab, 5, 1), "\"q\""); // cells stay untrimmed and unquoted
    EXPECT_EQ(Cell(tab, 5, 2), " 3 ");
}

TEST(TabFile, ReadsByNumberNameAndLetters) {
    KTabFile tab;
    ASSERT_TRUE(Load(tab, TabText({{"Name", "Level", "Pair", "Rate"},
                                   {"Sword2", "5", "4|5", "1.5"},
                                   {"Sword", "", std::string(40, 'z'), "x"}})));
    // Names match by prefix and the first hit wins: Sword finds Sword2 in row 2 before the exact
    // name in row 3. Sword22 is longer than either cell and fails.
    EXPECT_EQ(tab.FindRow("Sword"), 2);
    EXPECT_EQ(tab.FindRow("Name"), 1);
    EXPECT_EQ(tab.FindRow("Sword22"), -1);
    EXPECT_EQ(tab.FindColumn("Lev"), 2);
    EXPECT_EQ(tab.FindColumn("Nope"), -1);

    char buf[32];
    // Of the 40 letters 31 are kept, and the last byte of the buffer holds the terminator. The cut
    // still counts as success.
    EXPECT_TRUE(tab.GetString(3, 3, "d", buf, 32));
    EXPECT_EQ(std::string(buf), std::string(31, 'z'));
    EXPECT_FALSE(tab.GetString(3, 2, "dflt", buf, 32));
    EXPECT_STREQ(buf, "dflt");
    EXPECT_FALSE(tab.GetString(9, 1, "out", buf, 32));
    EXPECT_STREQ(buf, "out");
    EXPECT_TRUE(tab.GetString("Sword2", "Level", "", buf, 32));
    EXPECT_STREQ(buf, "5");
    // The trailing 0 makes the column text count as letters, so B means column 2 and is not looked
    // up as a header name.
    EXPECT_TRUE(tab.GetString(2, "B", "", buf, 32, 0));
    EXPECT_STREQ(buf, "5");

    int n = 0;
    EXPECT_TRUE(tab.GetInteger(3, 2, 77, &n)); // by numbers: true even with the default
    EXPECT_EQ(n, 77);
    EXPECT_TRUE(tab.GetInteger(99, 99, 78, &n));
    EXPECT_EQ(n, 78);
    // By header name an empty cell returns false, unlike the call by two numbers above; the
    // default is written in both cases.
    EXPECT_FALSE(tab.GetInteger(3, "Level", 79, &n));
    EXPECT_EQ(n, 79);
    EXPECT_TRUE(tab.GetInteger("Sword2", "Level", 0, &n));
    EXPECT_EQ(n, 5);
    EXPECT_FALSE(tab.GetInteger("Missing", "Level", 80, &n));
    EXPECT_EQ(n, 80);

    float f = 0;
    EXPECT_TRUE(tab.GetFloat(2, "Rate", 0, &f));
    EXPECT_FLOAT_EQ(f, 1.5f);
    uint64_t dw = 0;
    // D is the fourth column, Rate, and its 1.5 is read as the whole number 1.
    EXPECT_TRUE(tab.GetDword(2, "D", 0, &dw, 0));
    EXPECT_EQ(dw, 1u);

    int v[3] = {0, 0, 99};
    // The return value is the count of numbers found: 4|5 gives 2 and leaves v[2] at 99. The empty
    // cell below gives 0 and leaves w as it was.
    EXPECT_EQ(tab.GetInt3(2, 3, v), 2);
    EXPECT_EQ(v[0], 4);
    EXPECT_EQ(v[1], 5);
    EXPECT_EQ(v[2], 99);
    int w[2] = {7, 7};
    EXPECT_EQ(tab.GetInt2s(3, "Level", w), 0);
    EXPECT_EQ(w[0], 7);

    EXPECT_TRUE(tab.GetValue(0, 0, buf, 32));
    EXPECT_STREQ(buf, "Name");
    EXPECT_FALSE(tab.GetValue(2, 1, buf, 32));
    EXPECT_STREQ(buf, "");
}

TEST(TabFile, ColumnLetters) {
    // Letters to number counts from 1: AA is 1 * 26 + 1 = 27 and az is 1 * 26 + 26 = 52.
    EXPECT_EQ(KTabFile::Str2Col("b"), 2);
    EXPECT_EQ(KTabFile::Str2Col("Z"), 26);
    EXPECT_EQ(KTabFile::Str2Col("AA"), 27);
    EXPECT_EQ(KTabFile::Str2Col("az"), 52);
    EXPECT_EQ(KTabFile::Str2Col("A1"), -1);
    char out[4];
    // Number to letters counts from 0, so 26 gives AA where Str2Col gives 27. 701 is the last
    // two-letter column; 702 and -1 give an empty string.
    struct {
        int col;
        const char *want;
    } cases[] = {{0, "A"}, {25, "Z"}, {26, "AA"}, {51, "AZ"}, {52, "BA"}, {701, "ZZ"}, {702, ""}, {-1, ""}};
    for (auto &c : cases) {
        KTabFile::Col2Str(c.col, out);
        EXPECT_STREQ(out, c.want) << c.col;
    }
}

TEST(TabFile, EmptyOrMissing) {
    testsupport::TempDir dir;
    eng::FileUtils::instance().setWritablePath(dir.path() + "/");
    m_SDcardDirPath = dir.path() + "/";
    g_SetPakFileMode(0);
    KTabFile tab;
    // A table is loaded first so that the failed load below shows that it also drops the old
    // content.
    ASSERT_TRUE(Load(tab, "a\tb\n"));
    EXPECT_FALSE(tab.Load("missing.txt"));
    EXPECT_EQ(tab.GetHeight(), 0);
    EXPECT_EQ(tab.GetWidth(), 0);
    ASSERT_TRUE(testsupport::WriteFile(dir.file("empty.txt"), ""));
    EXPECT_FALSE(tab.Load("empty.txt"));
    EXPECT_FALSE(Load(tab, ""));
    char buf[8];
    EXPECT_FALSE(tab.GetString(1, 1, "d", buf, 8));
    EXPECT_STREQ(buf, "d");

    ASSERT_TRUE(testsupport::WriteFile(dir.file("settings/t.txt"), "Id\tV\r\n1\t9\r\n"));
    ASSERT_TRUE(tab.Load("\\settings\\t.txt"));
    EXPECT_EQ(Cell(tab, 2, 2), "9");
    EXPECT_EQ(tab.Save("settings/t.txt"), 0);
    EXPECT_TRUE(tab.CreatFile("settings/n.txt"));
    EXPECT_TRUE(testsupport::FileExists(dir.file("settings/n.txt")));
    // Pak mode, file paths and the directory string are process-wide, so they are reset for the
    // tests that follow.
    g_SetPakFileMode(1);
    eng::FileUtils::instance().reset();
    m_SDcardDirPath.clear();
}

} // namespace
