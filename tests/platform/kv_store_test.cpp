/*
 * Checks a store of string pairs that is kept in kvstore.txt, one line per pair with a tab between
 * key and value. Most tests set values, flush, and then open a second instance on the same folder
 * so that the answers must come from the file; others write the file by hand to see how damage is
 * handled. Tests that install a log sink capture locals in it and must remove it before they
 * return.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include "platform/engine/file_utils.h"
#include "platform/engine/kv_store.h"
#include "platform/host/log.h"
#include "support/files.h"

namespace {

using testsupport::ReadText;
using testsupport::TempDir;
using testsupport::WriteFile;

TEST(KeyValueStore, ValuesSurviveANewInstance) {
    TempDir dir;
    {
        eng::KeyValueStore s(dir.path());
        s.setString("pak_01.pak", "v12");
        EXPECT_EQ(s.getString("pak_01.pak"), "v12");
        EXPECT_EQ(s.getString("pak_02.pak"), "");
        ASSERT_TRUE(s.flush());
    }
    eng::KeyValueStore again(dir.path());
    EXPECT_EQ(again.getString("pak_01.pak"), "v12");
    EXPECT_EQ(ReadText(dir.file("kvstore.txt")), "pak_01.pak\tv12\n");
}

TEST(KeyValueStore, KeysAndValuesAreBytes) {
    TempDir dir;
    // Tab, newline and backslash have a meaning in the file, so each must be escaped in keys and
    // values alike. The pair with a literal backslash and n fails if the backslash itself is not
    // escaped. An empty value reads back the same as a missing key.
    const std::pair<std::string, std::string> entries[] = {
        {"a=b", "1"},
        {"x\ty", "tab in key"},
        {"line", "one\ntwo\r\n"},
        {"back\\slash", "\\n is not a newline"},
        {"tệp_ổn.pak", "giá trị"},
        {"", "empty key"},
        {"empty value", ""},
    };
    {
        eng::KeyValueStore s(dir.path());
        for (const auto &e : entries)
            s.setString(e.first, e.second);
        ASSERT_TRUE(s.flush());
    }
    eng::KeyValueStore again(dir.path());
    for (const auto &e : entries)
        EXPECT_EQ(again.getString(e.first), e.second) << e.first;
}

TEST(KeyValueStore, ALeftoverTemporaryLeavesTheOldValues) {
    // Loading must ignore the temporary file: its shortened "v1" would otherwise replace the
    // complete "v12".
    TempDir dir;
    {
        eng::KeyValueStore s(dir.path());
        s.setString("pak_01.pak", "v12");
        ASSERT_TRUE(s.flush());
    }
    // a save cut before its rename
    ASSERT_TRUE(WriteFile(dir.file("kvstore.txt.tmp"), std::string("pak_01.pak\tv1")));
    eng::KeyValueStore again(dir.path());
    EXPECT_EQ(again.getString("pak_01.pak"), "v12");
}

TEST(KeyValueStore, BadFilesKeepWhatCanBeRead) {
    struct Case {
        const char *name;
        std::string file;
        const char *key;
        const char *want;
    };
    // Damage costs the line it is on and no more. Lines are split before escapes are resolved, so
    // a backslash at the end of a line does not swallow the newline and the pair after it.
    const Case cases[] = {
        {"line without a tab", "good\t1\nno tab here\nother\t2\n", "other", "2"},
        {"bad escape", "good\t1\nbad\t\\q\nother\t2\n", "good", "1"},
        {"bad escape skipped", "good\t1\nbad\t\\q\nother\t2\n", "bad", ""},
        {"trailing backslash", "bad\tx\\\nother\t2", "other", "2"},
        {"no final newline", "only\tone", "only", "one"},
        {"blank lines", "\n\nk\tv\n\n", "k", "v"},
    };
    std::vector<std::string> logged;
    host::setLogSink([&](host::LogLevel, const std::string &, const std::string &t) { logged.push_back(t); });
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        ASSERT_TRUE(WriteFile(dir.file("kvstore.txt"), c.file));
        eng::KeyValueStore s(dir.path());
        EXPECT_EQ(s.getString(c.key), c.want);
    }
    host::setLogSink(nullptr);
}

TEST(KeyValueStore, AnOversizedFileIsNotReadAndAMissingOneIsEmpty) {
    TempDir dir;
    // One byte above the limit, with a valid pair in the first four bytes. An empty answer for "k"
    // therefore shows that not even the start of the file was used.
    std::string big(eng::KeyValueStore::kMaxFileBytes + 1, 'a');
    big.replace(0, 4, "k\tv\n");
    ASSERT_TRUE(WriteFile(dir.file("kvstore.txt"), big));
    int lines = 0;
    host::setLogSink([&](host::LogLevel, const std::string &, const std::string &) { ++lines; });
    eng::KeyValueStore s(dir.path());
    EXPECT_EQ(s.getString("k"), "");
    host::setLogSink(nullptr);
    EXPECT_EQ(lines, 1);

    TempDir empty;
    eng::KeyValueStore none(empty.path());
    EXPECT_EQ(none.getString("k"), "");
    // A store that found no file is still usable, and its first flush creates the file.
    none.setString("k", "v");
    EXPECT_TRUE(none.flush());
}

TEST(KeyValueStore, TheProcessStoreLivesInTheWritableFolder) {
    TempDir dir;
    // The folder is set before the shared store is dropped and made again, so that the new one
    // opens there.
    eng::FileUtils::instance().setWritablePath(dir.path());
    eng::KeyValueStore::resetInstance();
    eng::KeyValueStore::instance().setString("pak_03.pak", "v3");
    ASSERT_TRUE(eng::KeyValueStore::instance().flush());
    EXPECT_EQ(ReadText(dir.file("kvstore.txt")), "pak_03.pak\tv3\n");
    // Drops the values held in memory, so the next answer has to be loaded from disk.
    eng::KeyValueStore::resetInstance();
    EXPECT_EQ(eng::KeyValueStore::instance().getString("pak_03.pak"), "v3");
    eng::KeyValueStore::resetInstance();
    eng::FileUtils::instance().reset();
}

} // namespace
