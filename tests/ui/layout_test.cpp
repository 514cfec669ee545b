/*
 * Checks how KuiLayout turns ini text into points, numbers and strings, and how the ApplyLayout
 * functions use them to place and scale nodes. The fixture writes one table of sections to t.ini,
 * and most tests read their values from there. A position is the sum of the section's offset and
 * its alignment shares of the visible area, the parent and the node's own size. Nodes placed with
 * a "SafeArea" word are also recorded in a shared list that keeps them alive, so several tests
 * follow that list and count destroyed nodes. Files are cached at the first read, which makes the
 * order of writing, reading and Reload matter.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>

#include "base/ini_file.h"
#include "platform/engine/layer.h"
#include "platform/engine/node.h"
#include "support/child.h"
#include "support/game_test.h"
#include "ui/base/layout.h"

namespace {

using testsupport::GameTest;
using testsupport::LayoutTable;

// A bare name, which resolves to ui/config/t.ini. Safe-area records keep it in this short form, as
// passed.
const char *const kFile = "t.ini";

// Counts its destruction, to see which records keep nodes alive.
int g_nDestroyed = 0;
struct CountedNode : eng::Node {
    ~CountedNode() override { ++g_nDestroyed; }
    static CountedNode *make(float w = 10, float h = 10) {
        auto *p = eng::createObject<CountedNode>();
        p->setContentSize(eng::Size(w, h));
        return p;
    }
};

const std::string kLongDigits = "1234567890123456789012345678901234567890123456789012345678901234567890"; // 70 digits

// Each section isolates one rule, and the tests refer to them by letter. B has a Position without
// a comma, so only its alignment counts; F holds text that is no number or pair; H holds the
// number forms.
LayoutTable AcceptanceLayout() {
    return {{kFile,
             {{"A", {{"Position", "10,20"}}},
              {"B", {{"Position", "10"}, {"ParentAlign", "0.5,0.5"}}},
              {"C", {{"Position", "-100,-40"}, {"ParentAlign", "1,1"}}},
              {"D", {{"Position", "5,5"}, {"ContentAlign", "-0.5,-0.5"}}},
              {"E", {{"Position", "7,8"}, {"SafeArea", "LeftBottom"}}},
              {"E2", {{"Position", "7,8"}, {"SafeArea", "Left Bottom"}}},
              {"F", {{"Position", "1;2"}, {"X", "abc"}, {"S", ""}, {"T", "hello"}}},
              {"G", {{"Position", "10,10"}, {"ParentContentAlign", "0.5,1"}, {"ContentAlign", "-0.5,0"}}},
              {"H",
               {{"Hex", "0x10"},
                {"Inf", "inf"},
                {"Nan", "nan"},
                {"Over", "1e999"},
                {"Blank", " 7"},
                {"Exp", "-3e2"},
                {"Long", kLongDigits},
                {"Frac", "2.5px"}}},
              {"Scale", {{"ScaleToScreen", "0.5,0"}}},
              {"Safe", {{"SafeArea", "Top"}}},
              {"Red", {{"Position", "640,360"}, {"ContentAlign", "-0.5,-0.5"}}}}}};
}

class LayoutTest : public GameTest {
public:
    void SetUp() override {
        GameTest::SetUp();
        // The counter is global, so it starts each test at 0 for the checks of exact totals.
        g_nDestroyed = 0;
        ASSERT_TRUE(WriteLayouts(AcceptanceLayout()));
    }
};

TEST_F(LayoutTest, PositionFromPositionAndVisibleArea) {
    // The expected values below rest on this size. B gives 0.5 * 1280 = 640 and 0.5 * 720 = 360; C
    // gives 1280 - 100 = 1180 and 720 - 40 = 680.
    ASSERT_EQ(h.director().visibleSize(), eng::Size(1280, 720));
    struct Case {
        const char *section;
        float x, y;
    } cases[] = {{"A", 10, 20}, {"B", 640, 360}, {"C", 1180, 680}, {"F", 0, 0}, {"Missing", 0, 0}, {nullptr, 0, 0}};
    for (const Case &c : cases) {
        eng::Vec2 p = KuiLayout::Position(kFile, c.section);
        EXPECT_EQ(p, eng::Vec2(c.x, c.y)) << (c.section ? c.section : "(none)");
    }
    EXPECT_EQ(KuiLayout::Position("absent.ini", "A"), eng::Vec2(0, 0));
    EXPECT_EQ(KuiLayout::Position(nullptr, "A"), eng::Vec2(0, 0));
}

TEST_F(LayoutTest, ContentAlignIgnoresAnchorAndScale) {
    eng::Node *n = eng::Node::create();
    n->setContentSize(eng::Size(100, 40));
    n->setAnchorPoint(eng::Vec2(1, 1));
    n->setScale(3);
    ApplyLayoutToNode(n, kFile, "D");
    // The shift is -0.5 of the plain content size: 5 - 50 = -45 and 5 - 20 = -15. Using the scale
    // of 3 would shift by 150 and 60 instead.
    EXPECT_EQ(n->position(), eng::Vec2(-45, -15));
    EXPECT_TRUE(KuiLayout::SafeAreaPositionBindings().empty());

    // With a null node the point keeps its value, and a null point is accepted without effect.
    eng::Vec2 p(1, 1);
    KuiLayout::ApplyContentAlign(nullptr, kFile, "D", &p);
    KuiLayout::ApplyContentAlign(n, kFile, "D", nullptr);
    EXPECT_EQ(p, eng::Vec2(1, 1));
}

TEST_F(LayoutTest, SafeAreaRecordsEachNodeOnce) {
    eng::Scene *scene = eng::Scene::create();
    h.director().runWithScene(scene);
    eng::Node *a = eng::Node::create();
    eng::Node *b = eng::Node::create();
    scene->addChild(a);
    scene->addChild(b);
    // Applying the same section again neither moves the node further nor adds a second record.
    for (int i = 0; i < 3; ++i) {
        ApplyLayoutToNode(a, kFile, "E");
        EXPECT_EQ(a->position(), eng::Vec2(7, 8));
    }
    ASSERT_EQ(KuiLayout::SafeAreaPositionBindings().size(), 1u);
    ApplyLayoutToNode(b, kFile, "E2");
    EXPECT_EQ(b->position(), eng::Vec2(7, 8));
    // A reference to the live list, so the later size checks through it see each new registration.
    const auto &records = KuiLayout::SafeAreaPositionBindings();
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0].node, a);
    EXPECT_EQ(records[0].file, kFile);
    EXPECT_EQ(records[0].section, "E");
    EXPECT_EQ(records[1].section, "E2");

    // A second registration replaces the names as passed, the resolved form not used.
    KuiLayout::RegisterSafeAreaPosition(a, "ui/config/t.ini", "Safe");
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0].file, "ui/config/t.ini");
    EXPECT_EQ(records[0].section, "Safe");
    // No record without a "SafeArea" word, a node or a file.
    KuiLayout::RegisterSafeAreaPosition(b, kFile, "A");
    KuiLayout::RegisterSafeAreaPosition(nullptr, kFile, "E");
    KuiLayout::RegisterSafeAreaPosition(b, "absent.ini", "E");
    EXPECT_EQ(records.size(), 2u);
    // Every inset is 0, so the words move nothing.
    EXPECT_EQ(KuiLayout::Position(kFile, "Safe"), eng::Vec2(0, 0));
    const auto &in = KuiLayout::MutableSafeAreaInsets();
    EXPECT_EQ(in.left + in.right + in.top + in.bottom, 0.0f);
}

TEST_F(LayoutTest, ValuesStringsAndDefaults) {
    EXPECT_EQ(KuiLayout::Float(kFile, "F", "X"), 0.0);
    EXPECT_EQ(KuiLayout::Float(kFile, "F", "Absent"), 0.0);
    EXPECT_EQ(KuiLayout::Point(kFile, "F", "Position"), eng::Vec2(0, 0));
    EXPECT_EQ(KuiLayout::Point(kFile, "A", "Position"), eng::Vec2(10, 20));

    char buf[32];
    std::strcpy(buf, "old");
    EXPECT_FALSE(KuiLayout::OptionalString(kFile, "F", "S", buf, sizeof buf));
    // An empty value counts as absent: the result is false, and the old text in the buffer is
    // cleared.
    EXPECT_STREQ(buf, "");
    std::strcpy(buf, "old");
    EXPECT_FALSE(KuiLayout::OptionalString(kFile, "F", "Absent", buf, sizeof buf));
    EXPECT_STREQ(buf, "");
    EXPECT_TRUE(KuiLayout::OptionalString(kFile, "F", "T", buf, sizeof buf));
    EXPECT_STREQ(buf, "hello");
    EXPECT_TRUE(KuiLayout::OptionalString(kFile, "F", "T", buf, 3));
    // A size of 3 leaves room for two characters and the terminator. A cut value still counts as
    // found.
    EXPECT_STREQ(buf, "he");
    // Refused at once: the buffer is left as it was.
    std::strcpy(buf, "old");
    EXPECT_FALSE(KuiLayout::OptionalString("", "F", "T", buf, sizeof buf));
    EXPECT_FALSE(KuiLayout::OptionalString(kFile, "F", "T", buf, 0));
    EXPECT_FALSE(KuiLayout::OptionalString(kFile, "F", "T", nullptr, 8));
    EXPECT_FALSE(KuiLayout::OptionalString("absent.ini", "F", "T", buf, sizeof buf));
    EXPECT_STREQ(buf, "old");
}

// Reading stops at the first character that does not belong to a decimal number, so "0x10" gives
// its leading 0 and "2.5px" gives 2.5. Words such as "inf" and "nan", and values too large for a
// double, give 0, so no caller gets a number that is not finite.
TEST_F(LayoutTest, NumbersAreLeadingDecimalsAndFinite) {
    struct Case {
        const char *key;
        double want;
    } cases[] = {{"Hex", 0}, {"Inf", 0}, {"Nan", 0}, {"Over", 0}, {"Blank", 7}, {"Exp", -300}, {"Frac", 2.5}};
    for (const Case &c : cases)
        EXPECT_EQ(KuiLayout::Float(kFile, "H", c.key), c.want) << c.key;
    double longValue = KuiLayout::Float(kFile, "H", "Long");
    // Only the first 63 of the 70 digits are read, which gives about 1.23e62 in place of 1.23e69.
    EXPECT_EQ(longValue, std::strtod(kLongDigits.substr(0, 63).c_str(), nullptr));
    EXPECT_TRUE(std::isfinite(longValue));
}

// Blanks may stand before either number but not before the comma, and text after the second number
// is ignored. "1e39,1" fails because 1e39 is beyond the range of a float, and "0x1,2" because the
// first number ends at the "x", where a comma is needed.
TEST(LayoutValues, PairForms) {
    struct Case {
        const char *text;
        bool present;
        float x, y;
    } cases[] = {{"0.5,0.5", true, 0.5f, 0.5f}, {" 1, -2", true, 1, -2}, {"3,4 rest", true, 3, 4}, {"1;2", false, 0, 0},
                 {"10", false, 0, 0},           {"1 ,2", false, 0, 0},   {"1,", false, 0, 0},      {",2", false, 0, 0},
                 {"a,b", false, 0, 0},          {"1e39,1", false, 0, 0}, {"0x1,2", false, 0, 0},   {"", false, 0, 0}};
    for (const Case &c : cases) {
        // Starts at a value no case expects, so a call that reports success without writing the
        // point is noticed.
        eng::Vec2 p(9, 9);
        EXPECT_EQ(KuiLayout::ParsePair(c.text, std::strlen(c.text), &p), c.present) << c.text;
        if (c.present) {
            EXPECT_EQ(p, eng::Vec2(c.x, c.y)) << c.text;
        }
    }
    // Only the length given is read: the second number lies past it.
    EXPECT_FALSE(KuiLayout::ParsePair("1,2", 2, nullptr));
    eng::Vec2 p;
    EXPECT_FALSE(KuiLayout::ParsePair("1,2", 2, &p));
    EXPECT_EQ(KuiLayout::ParseNumber("12345", 2), 12.0);
}

TEST_F(LayoutTest, InParentAndWithoutParent) {
    eng::Node *parent = eng::Node::create();
    parent->setContentSize(eng::Size(200, 100));
    eng::Node *n = eng::Node::create();
    n->setContentSize(eng::Size(40, 20));
    ApplyLayoutInParent(n, parent, kFile, "G");
    // x is 10 + 0.5 * 200 - 0.5 * 40 = 90, and y is 10 + 1 * 100 = 110.
    EXPECT_EQ(n->position(), eng::Vec2(90, 110));
    ApplyLayoutInParent(n, nullptr, kFile, "G");
    // Without a parent its share drops out, while the offset and the node's own share stay: 10 -
    // 20 = -10 and 10.
    EXPECT_EQ(n->position(), eng::Vec2(-10, 10));
    // The safe-area words still move the point, but nothing is recorded.
    ApplyLayoutInParent(n, parent, kFile, "E");
    EXPECT_EQ(n->position(), eng::Vec2(7, 8));
    EXPECT_TRUE(KuiLayout::SafeAreaPositionBindings().empty());
}

// A factor sets the scale so that the node covers that share of the screen, whatever its scale was
// before. A factor of 0 leaves that axis as it is, and so does a node of size 0, which would
// otherwise divide by zero.
TEST_F(LayoutTest, ScaleToScreenKeepsAxesWithoutFactor) {
    eng::Node *n = eng::Node::create();
    n->setContentSize(eng::Size(320, 100));
    n->setScale(2);
    ApplyLayoutScaleToScreen(n, kFile, "Scale");
    EXPECT_FLOAT_EQ(n->scaleX(), 2.0f); // 0.5 * 1280 / 320
    EXPECT_FLOAT_EQ(n->scaleY(), 2.0f);
    // Starting from 1 shows what the first pass could not: x is really set to 2, and y is left
    // alone.
    n->setScale(1);
    ApplyLayoutScaleToScreen(n, kFile, "Scale");
    EXPECT_FLOAT_EQ(n->scaleX(), 2.0f);
    EXPECT_FLOAT_EQ(n->scaleY(), 1.0f);
    eng::Node *empty = eng::Node::create();
    ApplyLayoutScaleToScreen(empty, kFile, "Scale");
    EXPECT_FLOAT_EQ(empty->scaleX(), 1.0f);
}

TEST_F(LayoutTest, PlacedLayerShowsAtItsPlace) {
    eng::Scene *scene = eng::Scene::create();
    h.director().runWithScene(scene);
    auto *red = eng::ColorLayer::create(eng::Color4B(255, 0, 0, 255), 200, 100);
    scene->addChild(red);
    ApplyLayoutToNode(red, kFile, "Red");
    // The layer is centred: 640 - 100 = 540 and 360 - 50 = 310.
    EXPECT_EQ(red->position(), eng::Vec2(540, 310));
    h.step();
    // 1280 x 720 on 256 x 144: the layer covers frame pixels 108..148 by 62..82 (bottom up).
    std::string why;
    // One pixel inside the layer on each side, so blending at the edges cannot upset the colour
    // check.
    EXPECT_TRUE(h.expectRect(109, 63, 38, 18, {255, 0, 0, 255}, 8, "layout_red_in", &why)) << why;
    EXPECT_TRUE(h.expectRect(100, 40, 4, 4, {0, 0, 0, 255}, 8, "layout_red_out", &why, false)) << why;
    EXPECT_NE(h.dumpTree(scene).find("pos=(540"), std::string::npos) << h.dumpTree(scene);
}

// A name with a slash or backslash is used as it stands, and any other gets "ui/config/" in front.
// The cache goes by the resolved name, so "t.ini" and "ui/config/t.ini" share one entry.
TEST_F(LayoutTest, FilesAreCachedByResolvedName) {
    EXPECT_EQ(KuiLayout::ResolveIniPath("t.ini"), "ui/config/t.ini");
    EXPECT_EQ(KuiLayout::ResolveIniPath("spr/uigiaodien/game_world.ini"), "spr/uigiaodien/game_world.ini");
    EXPECT_EQ(KuiLayout::ResolveIniPath("a\\b.ini"), "a\\b.ini");
    EXPECT_EQ(KuiLayout::ResolveIniPath(""), "ui/config/");
    EXPECT_EQ(KuiLayout::ResolveIniPath(nullptr), "ui/config/");
    EXPECT_EQ(KuiLayout::GetIni(""), nullptr);
    EXPECT_EQ(KuiLayout::GetIni(nullptr), nullptr);

    KIniFile *first = KuiLayout::GetIni(kFile);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(KuiLayout::Float(kFile, "H", "Blank"), 7.0);
    // With the file gone from disk, the reads below can be served from the cache alone.
    ASSERT_EQ(std::remove(dir.file("ui/config/t.ini").c_str()), 0);
    EXPECT_EQ(KuiLayout::GetIni("ui/config/t.ini"), first);
    EXPECT_EQ(KuiLayout::Point("ui/config/t.ini", "A", "Position"), eng::Vec2(10, 20));

    // Missing at the first read: written later, it still gives the defaults.
    EXPECT_EQ(KuiLayout::GetIni("late.ini"), nullptr);
    ASSERT_TRUE(WriteLayouts({{"late.ini", {{"A", {{"Position", "1,1"}}}}}}));
    EXPECT_EQ(KuiLayout::GetIni("late.ini"), nullptr);
    EXPECT_EQ(KuiLayout::Position("late.ini", "A"), eng::Vec2(0, 0));
}

// A section name of 42 characters is found, while one of 45 is not and gives the default 0,
// although the file holds a value of 5 for it.
TEST_F(LayoutTest, SectionNamesUpToTheIniLimit) {
    // The longest generated section: 59 bytes with the prefix.
    const char *longest = "GameDownloader.AutoLayout.PointExpr.1341.0";
    std::string tooLong = std::string(45, 'x');
    ASSERT_TRUE(WriteLayouts({{"names.ini", {{longest, {{"N0", "4"}}}, {tooLong, {{"N0", "5"}}}}}}));
    EXPECT_EQ(KuiLayout::Float("names.ini", longest, "N0"), 4.0);
    EXPECT_EQ(KuiLayout::Float("names.ini", tooLong.c_str(), "N0"), 0.0);
}

TEST_F(LayoutTest, SafeArithmetic) {
    ASSERT_TRUE(WriteLayouts({{"empty.ini", {}}}));
    double ww = 1280;
    // The missing value reads as 0, and dividing 1280 by it still ends as the integer 0.
    EXPECT_EQ(KuiLayout::ToInt(KuiLayout::Div(ww, KuiLayout::Float("empty.ini", "X", "N0"))), 0);
    // Values past the int range are clamped to its ends, where a plain cast would be undefined.
    // Fractions are cut toward zero, so -7.9 gives -7.
    EXPECT_EQ(KuiLayout::ToInt(3e10), INT_MAX);
    EXPECT_EQ(KuiLayout::ToInt(-3e10), INT_MIN);
    EXPECT_EQ(KuiLayout::ToInt(std::nan("")), 0);
    EXPECT_EQ(KuiLayout::ToInt(-7.9), -7);
    EXPECT_EQ(KuiLayout::ToInt(7.9), 7);
    EXPECT_EQ(KuiLayout::Div(9, 3), 3.0);
}

// Closed scenes' nodes go at the next registration; running ones stay.
TEST_F(LayoutTest, RecordsReleaseClosedScenes) {
    eng::Scene *a = eng::Scene::create();
    h.director().runWithScene(a);
    for (int i = 0; i < 3; ++i) {
        CountedNode *n = CountedNode::make();
        a->addChild(n);
        ApplyLayoutToNode(n, kFile, "E");
    }
    h.step();
    ASSERT_EQ(KuiLayout::SafeAreaPositionBindings().size(), 3u);

    eng::Scene *b = eng::Scene::create();
    h.director().replaceScene(b);
    h.step();
    EXPECT_EQ(h.director().runningScene(), b);
    // The old scene has been replaced, yet its three nodes live on, because the records still hold
    // them.
    EXPECT_EQ(g_nDestroyed, 0);

    CountedNode *kept = CountedNode::make();
    b->addChild(kept);
    // This registration clears out the records of the closed scene, which destroys their nodes,
    // and then leaves the new node as the only one listed.
    ApplyLayoutToNode(kept, kFile, "E");
    EXPECT_EQ(g_nDestroyed, 3);
    ASSERT_EQ(KuiLayout::SafeAreaPositionBindings().size(), 1u);
    EXPECT_EQ(KuiLayout::SafeAreaPositionBindings()[0].node, kept);

    // A node of the running scene survives any number of registrations and frames.
    h.step();
    CountedNode *other = CountedNode::make();
    b->addChild(other);
    ApplyLayoutToNode(other, kFile, "E2");
    h.step();
    EXPECT_EQ(g_nDestroyed, 3);
    EXPECT_EQ(KuiLayout::SafeAreaPositionBindings().size(), 2u);

    // A panel's records go at once; its children die with the panel.
    eng::Node *panel = eng::Node::create();
    b->addChild(panel);
    for (int i = 0; i < 2; ++i) {
        CountedNode *c = CountedNode::make();
        panel->addChild(c);
        ApplyLayoutToNode(c, kFile, "E");
    }
    h.step();
    ASSERT_EQ(KuiLayout::SafeAreaPositionBindings().size(), 4u);
    // Drops the records of the nodes below the panel without destroying them, since the panel
    // still holds its children. The count therefore moves from 3 to 5 only when the panel is
    // removed.
    KuiLayout::ReleaseSafeAreaRecords(panel);
    EXPECT_EQ(KuiLayout::SafeAreaPositionBindings().size(), 2u);
    EXPECT_EQ(g_nDestroyed, 3);
    panel->removeFromParent();
    EXPECT_EQ(g_nDestroyed, 5);
    EXPECT_EQ(KuiLayout::SafeAreaPositionBindings()[0].node, kept);
    EXPECT_EQ(KuiLayout::SafeAreaPositionBindings()[1].node, other);

    // The reload gives the rest back; the scene still holds them.
    KuiLayout::Reload();
    EXPECT_TRUE(KuiLayout::SafeAreaPositionBindings().empty());
    EXPECT_EQ(g_nDestroyed, 5);
}

} // namespace

namespace {

// Records left at exit are given back by the list's destructor, without a crash.
TEST(LayoutExit, RecordsLeftAtExitAreReleased) {
    testsupport::TempDir dir;
    auto r = testsupport::RunInChild([&dir](int) {
        testsupport::UseDataRoot(dir.path());
        testsupport::WriteLayoutFiles(dir.path(), {{"exit.ini", {{"E", {{"SafeArea", "Left"}}}}}});
        eng::Node *n = eng::Node::create();
        // Holds the node over the registration. After the release below, the record is what still
        // owns it when the process exits.
        n->retain();
        ApplyLayoutToNode(n, "exit.ini", "E");
        n->release();
        // std::exit runs the destructors of static objects, which _exit would skip, so the list is
        // torn down with one record left. Code 3 means exactly one record was there, and 4 any
        // other number.
        std::exit(KuiLayout::SafeAreaPositionBindings().size() == 1 ? 3 : 4);
    });
    EXPECT_TRUE(r.bExited);
    EXPECT_EQ(r.nExitCode, 3);
}

} // namespace
