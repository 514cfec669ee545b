/*
 * Exercises the reader that turns a plist's top-level dictionary into a map of strings. Text goes
 * through a small wrapper straight to the parser, or through a file found by the file utilities.
 * The cases cover which values are kept, which are skipped, and that a failed read leaves the
 * output empty.
 */
#include <gtest/gtest.h>

#include <string>

#include "platform/engine/file_utils.h"
#include "platform/engine/plist.h"
#include "support/files.h"

namespace {

bool Parse(const std::string &text, eng::PlistStringDict &out) {
    return eng::parsePlistStringDict(text.data(), text.size(), out);
}

TEST(Plist, ReadsKeyStringPairs) {
    const std::string text =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<!DOCTYPE plist PUBLIC \"-//X//DTD PLIST 1.0//EN\" \"http://example.invalid/plist.dtd\">\n"
        "<plist version=\"1.0\">\n<dict>\n"
        "  <!-- a comment -->\n"
        "  <key>name</key>\n  <string>Trường</string>\n"
        "  <key>amp</key><string>a &amp; b &lt;c&gt; &#65;&#x42; &quot;&apos;</string>\n"
        "  <key>count</key><integer>3</integer>\n"
        "  <key>nested</key><dict><key>x</key><string>inner</string><key>t</key><true/></dict>\n"
        "  <key>list</key><array><string>1</string><array/></array>\n"
        "  <key>flag</key><false/>\n"
        "  <key>empty</key><string/>\n"
        "  <key>blank</key><string></string>\n"
        "  <key>cdata</key><string><![CDATA[<raw> & text]]></string>\n"
        "</dict>\n</plist>\n";
    eng::PlistStringDict d;
    ASSERT_TRUE(Parse(text, d));
    EXPECT_EQ(d["name"], "Trường");
    // &#65; is decimal and &#x42; hexadecimal, giving "A" and "B".
    EXPECT_EQ(d["amp"], "a & b <c> AB \"'");
    // Values that are not strings are skipped together with their key. Strings inside a nested
    // dict must not leak into the outer one either, hence the check on "x".
    EXPECT_EQ(d.count("count"), 0u);
    EXPECT_EQ(d.count("nested"), 0u);
    EXPECT_EQ(d.count("x"), 0u);
    EXPECT_EQ(d.count("list"), 0u);
    EXPECT_EQ(d.count("flag"), 0u);
    // An empty string is kept as an entry. The count is read before operator[], which would insert
    // the key itself.
    EXPECT_EQ(d.count("empty"), 1u);
    EXPECT_EQ(d["empty"], "");
    EXPECT_EQ(d["blank"], "");
    EXPECT_EQ(d["cdata"], "<raw> & text");

    // The map still holds the entries from above, so this also shows that a successful parse
    // replaces old content.
    ASSERT_TRUE(Parse("<dict/>", d));
    EXPECT_TRUE(d.empty());
}

TEST(Plist, RejectsMalformedText) {
    const char *bad[] = {
        "",
        "<plist><array></array></plist>",
        "<dict><key>a</key><string>b</string>",
        "<dict><key>a</key><string>b</dict>",
        "<dict><key>a</key></dict>",
        "<dict><string>b</string></dict>",
        "<dict><key>a</key><string>&bogus;</string></dict>",
        "<dict><key>a</key><string>&#0;</string></dict>",
        "<dict><key>a</key><string>&#xD800;</string></dict>",
        "<dict><key>a</key><integer>1</dict>",
        "<dict><key>a</key><string><![CDATA[x</string></dict>",
        "<!-- never closed",
        "<dict",
    };
    for (const char *b : bad) {
        // The stale entry proves that failure clears the map.
        eng::PlistStringDict d{{"stale", "x"}};
        EXPECT_FALSE(Parse(b, d)) << b;
        EXPECT_TRUE(d.empty()) << b;
    }
    // A thousand open arrays with no end: the parser must return false without exhausting the
    // stack.
    std::string deep = "<dict><key>a</key>";
    for (int i = 0; i < 1000; ++i)
        deep += "<array>";
    eng::PlistStringDict d;
    EXPECT_FALSE(Parse(deep, d));
    // A null pointer is refused even when the length is not zero.
    EXPECT_FALSE(eng::parsePlistStringDict(nullptr, 3, d));
}

TEST(Plist, LoadsThroughTheFileUtilities) {
    testsupport::TempDir dir;
    auto &fu = eng::FileUtils::instance();
    fu.reset();
    // The bare file name below is resolved against this directory. The closing reset keeps the
    // singleton from pointing at it once the temporary directory is gone.
    fu.setWritablePath(dir.path() + "/");
    ASSERT_TRUE(
        testsupport::WriteFile(dir.file("conf.plist"), "<plist><dict><key>k</key><string>v</string></dict></plist>"));
    eng::PlistStringDict d;
    EXPECT_TRUE(eng::loadPlistStringDict("conf.plist", d));
    EXPECT_EQ(d["k"], "v");
    // The map holds "k" from the load before, so a missing file must empty it too.
    EXPECT_FALSE(eng::loadPlistStringDict("missing.plist", d));
    EXPECT_TRUE(d.empty());
    fu.reset();
}

} // namespace
