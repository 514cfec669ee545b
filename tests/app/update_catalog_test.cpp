/*
 * Checks how catalog text becomes download entries, and how those entries become the numbered
 * package list that the pak reader opens. Parse feeds text to the parser with a fixed base address
 * and version, and the tests compare names, addresses, sizes and hashes in the result. The last
 * test carries the data the whole way: catalog text, entries, list text, a file on disk, then the
 * paths the reader asks for. It swaps global state for that and has to put it back before it ends.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/update_catalog.h"
#include "base/file_path.h"
#include "base/pak_archive.h"
#include "base/pak_list.h"
#include "platform/engine/file_utils.h"
#include "support/files.h"
#include "platform/host/settings.h"
#include "support/log_capture.h"

namespace {

std::vector<std::string> g_asked;
// Returning null keeps real archives out of the test. The paths gather in g_asked, which has to be
// cleared before a run.
iPakArchive *RecordingOpener(const char *path, int) {
    g_asked.push_back(path);
    return nullptr;
}

const std::string kBase = "https://127.0.0.1:4443/cdn/zr1/";
const std::string kHash(64, 'a');

std::vector<DownloadLinkItem> Parse(const std::string &text) {
    std::vector<DownloadLinkItem> out;
    catalog::ParseCatalog(text.data(), text.size(), kBase, 1234, out);
    return out;
}

TEST(UpdateCatalog, NamesAndAddresses) {
    EXPECT_EQ(catalog::NormalizePackageName("Com.Pelto.Tarnelish!?"), "com.pelto.tarnelish");
    EXPECT_EQ(catalog::NormalizePackageName(std::string(200, 'a')).size(), 160u);
    EXPECT_EQ(catalog::ResolveCatalogName("com.pelto.tarnelish"), "com.zr1.derazuverudivuvuzo194");
    EXPECT_EQ(catalog::ResolveCatalogName("com.other.app"), "");
    EXPECT_EQ(catalog::JoinUrl("https://h/a", "b"), "https://h/a/b");
    EXPECT_EQ(catalog::JoinUrl("https://h/a/", "b"), "https://h/a/b");
    // The old query is cut from its first question mark, so k=1?z goes as a whole before ver=5 is
    // added.
    EXPECT_EQ(catalog::AppendVersionQuery("https://h/a?k=1?z", 5), "https://h/a?ver=5");
    EXPECT_TRUE(catalog::HasPackageExtension("X.PAK"));
    EXPECT_TRUE(catalog::HasPackageExtension("a.zip"));
    EXPECT_FALSE(catalog::HasPackageExtension("a.bin"));

    // A host counts when it is https and not empty; its port stays and the closing slash goes. The
    // other settings give an empty string.
    struct HostCase {
        const char *setting;
        const char *host;
    } hosts[] = {{"", ""}, {"http://h", ""}, {"https://", ""}, {"https://h:1/", "https://h:1"}};
    for (const HostCase &h : hosts) {
        host::setSetting(catalog::kSettingContentHost, h.setting);
        EXPECT_EQ(catalog::ContentHost(), h.host) << h.setting;
    }
    host::clearSetting(catalog::kSettingContentHost);
}

TEST(UpdateCatalog, ParsesBothForms) {
    auto v = Parse("data_01.pak, data/, 1048576, 7\r\n"
                   "https://h2/x/a.bin?k=1,data/,a.bin,10,1,v2\r\r\n"
                   "https://h2/b.pak,data/,b.pak\n"
                   "X.PAK,data/,5,3\n"
                   "[List]\ncdn_list=https://x\nurl_list=a\ndownload_url=b\nlatest_version=9\ndownload_url,data/,a.pak,1\n"
                   "\n  \t\n"
                   "c.pak,data/sub/,nan,1\n"
                   "d.pak,data/,-5,1\n"
                   "e.pak,data/,2e12,1\n"
                   "f.pak,data/,xyz,1,sha256=" + kHash + "\n"
                   "https://h2/g.bin,data/,g.bin,1,0,1,sha256=" + std::string(64, 'B') + "\n");
    // Nine lines name a file; the section header, the key lines and the blank ones give no entry.
    // A bad size gives -1 and does not cost the line its entry.
    ASSERT_EQ(v.size(), 9u);
    EXPECT_EQ(v[0].fileName, "data_01.pak");
    EXPECT_EQ(v[0].folder, "data/");
    EXPECT_EQ(v[0].size, 1048576);
    EXPECT_EQ(v[0].version, "7");
    EXPECT_EQ(v[0].url, kBase + "data_01.pak?ver=1234");
    EXPECT_EQ(v[1].url, "https://h2/x/a.bin?k=1");
    EXPECT_TRUE(v[1].flag);
    EXPECT_EQ(v[1].version, "v2");
    EXPECT_EQ(v[1].size, 10);
    EXPECT_EQ(v[2].url, kBase + "b.pak?ver=1234");
    EXPECT_EQ(v[2].size, -1);
    EXPECT_EQ(v[3].url, kBase + "X.PAK?ver=1234");
    EXPECT_EQ(v[4].folder, "data/sub/");
    for (int i : {4, 5, 6, 7})
        EXPECT_EQ(v[static_cast<size_t>(i)].size, -1) << i;
    EXPECT_EQ(v[7].sha256, kHash);
    EXPECT_FALSE(v[8].flag);
    EXPECT_EQ(v[8].sha256, std::string(64, 'b'));
    EXPECT_TRUE(v[0].sha256.empty());
}

TEST(UpdateCatalog, SkipsUnsafeEntriesWithALogLine) {
    const std::string bad[] = {
        "../x.pak,data/,1,1", "a.pak,../,1,1", "a.pak,UserData/,1,1", "a.pak,/etc/,1,1", "a.pak,data/./,1,1",
        "a.pak,data/../,1,1", "a.pak,data,1,1", "a.pak,data//,1,1", "http://h2/c.bin,data/,c.bin,1,0,1",
        "https://h2/c.bin,data/,..,1", "a.pak,data/,10,1,sha256=ab", 
        "https://h/n,data/," + std::string(128, 'n') + ",1",
    };
    for (const std::string &line : bad) {
        // Made anew for each line, so the count of one below belongs to this entry alone.
        testsupport::LogCapture log;
        EXPECT_TRUE(Parse(line).empty()) << line;
        EXPECT_EQ(log.count("catalog entry skipped"), 1u) << line;
    }
    EXPECT_TRUE(catalog::IsSafeFileName(std::string(127, 'n')));
    EXPECT_TRUE(catalog::IsSafeFolder("data/a-b_c.d/"));
}

TEST(UpdateCatalog, PackageListKeepsLowerCasePaksInOrder) {
    std::string text;
    for (int i = 0; i < 60; ++i)
        text += "p" + std::to_string(i) + ".pak,data/,1,1\n";
    text += "X.PAK,data/,5,3\nz.zip,data/,5,3\n";
    auto v = Parse(text);
    ASSERT_EQ(v.size(), 62u);
    int count = 0;
    std::string list = catalog::PackageListText(v, &count);
    EXPECT_EQ(count, 60);
    // The 44 characters are 20 for the comment line, 11 for the section, 9 for Path and 4 for
    // 0=p0, line ends included.
    EXPECT_EQ(list.compare(0, 44, "; virivarizava.viz\r\n[Package]\r\nPath=//\r\n0=p0"), 0);
    EXPECT_NE(list.find("\r\n59=p59.pak\r\n"), std::string::npos);
    EXPECT_EQ(list.find("X.PAK"), std::string::npos);
    EXPECT_EQ(list.find("z.zip"), std::string::npos);

    // the pak reader takes the numbers 0..49 of it
    testsupport::TempDir dir;
    ASSERT_TRUE(testsupport::WriteFile(dir.file(catalog::kPackageListFile), list));
    eng::FileUtils::instance().setWritablePath(dir.path() + "/");
    m_SDcardDirPath = dir.path() + "/";
    PakArchiveOpener before = g_GetPakArchiveOpener();
    g_SetPakArchiveOpener(RecordingOpener);
    g_asked.clear();
    g_pcPakList.Open("data\\package.ini");
    g_pcPakList.Close();
    // Restored before the assertions below: a failed ASSERT returns at once and would leave the
    // recorder and the paths in place for later tests.
    g_SetPakArchiveOpener(before);
    m_SDcardDirPath.clear();
    eng::FileUtils::instance().reset();
    ASSERT_EQ(g_asked.size(), 50u);
    EXPECT_EQ(g_asked.front(), "data/p0.pak");
    EXPECT_EQ(g_asked.back(), "data/p49.pak");
}

} // namespace
