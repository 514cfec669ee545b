/*
 * Checks string lookup by key in property list files. The object answers from one file at a time,
 * and a null key, an unknown key or a file that does not exist gives a null pointer.
 */
#include <gtest/gtest.h>

#include <string>

#include "base/xml_stream.h"
#include "platform/engine/file_utils.h"
#include "support/files.h"

namespace {

TEST(XmlStream, LooksUpStringsOfADictionary) {
    testsupport::TempDir dir;
    auto &fu = eng::FileUtils::instance();
    fu.reset();
    fu.setWritablePath(dir.path() + "/");
    ASSERT_TRUE(
        testsupport::WriteFile(dir.file("a.plist"), "<plist><dict><key>k</key><string>v</string></dict></plist>"));
    ASSERT_TRUE(
        testsupport::WriteFile(dir.file("b.plist"), "<plist><dict><key>j</key><string>w</string></dict></plist>"));

    CXmlStream xml("a.plist");
    EXPECT_STREQ(xml.GetStringByKey("k"), "v");
    EXPECT_EQ(xml.GetStringByKey("nope"), nullptr);
    EXPECT_EQ(xml.GetStringByKey(nullptr), nullptr);

    // Loads b.plist in place of a.plist, which is why k is no longer found afterwards.
    EXPECT_STREQ(xml.GetStringByKeyFromFile("b.plist", "j"), "w");
    EXPECT_EQ(xml.GetStringByKey("k"), nullptr);
    EXPECT_EQ(xml.GetStringByKeyFromFile(nullptr, "j"), nullptr);
    EXPECT_EQ(xml.GetStringByKeyFromFile("missing.plist", "j"), nullptr);

    CXmlStream none("missing.plist");
    EXPECT_FALSE(none.IsLoaded());
    EXPECT_EQ(none.GetStringByKey("k"), nullptr);
    fu.reset();
}

} // namespace
