// Edit boxes: taps, typed entries, limits, filters, password display and the delegate's calls.
#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "platform/engine/edit_box.h"
#include "platform/engine/layer.h"
#include "platform/engine/utf8.h"
#include "support/engine_harness.h"
#include "support/touches.h"

namespace {

using eng::EditBox;
using eng::Size;
using H = testsupport::EngineHarness;

// Writes the delegate calls down as words, so a test can compare their order and content as one
// string. The end call carries the box's tag, which shows that the right box was passed.
struct Recorder : eng::EditBoxDelegate {
    std::vector<std::string> calls;
    void editBoxEditingDidBegin(EditBox *) override { calls.push_back("begin"); }
    void editBoxEditingDidEnd(EditBox *b) override { calls.push_back("end:" + std::to_string(b->tag())); }
    void editBoxTextChanged(EditBox *, const std::string &t) override { calls.push_back("changed:" + t); }
    void editBoxReturn(EditBox *) override { calls.push_back("return"); }
    // Puts a space after each call, the last one too, so expected strings end in a space.
    std::string all() const {
        std::string s;
        for (const std::string &c : calls)
            s += c + " ";
        return s;
    }
};

class EditBoxTest : public ::testing::Test {
public:
    Recorder rec; // outlives the engine: the box still editing at the end tells it
    testsupport::EngineHarness h{256, 256, 256, 256};
    eng::Scene *scene = nullptr;
    EditBox *box = nullptr;
    void SetUp() override {
        ASSERT_TRUE(h.ok());
        scene = eng::Scene::create();
        box = EditBox::create(Size(120, 30));
        // With this anchor the box covers x 20 to 140 and y 100 to 130. A tap at (30, 110)
        // therefore hits it and one at (200, 20) misses.
        box->setAnchorPoint(eng::Vec2(0, 0));
        box->setPosition(20, 100);
        box->setDelegate(&rec);
        box->setTag(5);
        scene->addChild(box);
        h.director().runWithScene(scene);
        h.step();
    }
};

TEST_F(EditBoxTest, DelegateOrderOnReturnAndOnATouchOutside) {
    box->setPlaceHolder("Nhập nội dung");
    EXPECT_EQ(box->shownText(), "Nhập nội dung");
    // Starting to edit hides the placeholder at once, although the text is still empty.
    testsupport::Tap(30, 110);
    EXPECT_TRUE(box->isEditing());
    EXPECT_EQ(box->shownText(), "");
    H::typeText("ab");
    H::typeText("c");
    H::pressBackspace();
    H::pressReturn();
    EXPECT_FALSE(box->isEditing());
    // The return key ends editing first and reports the return after that. One typed entry makes
    // one change call, however many characters it holds.
    EXPECT_EQ(rec.all(), "begin changed:ab changed:abc changed:ab end:5 return ");
    rec.calls.clear();
    testsupport::Tap(30, 110);
    H::typeText("x");
    // A tap outside ends editing without a return call, and so does escape further down. Both keep
    // the text, so "x" was added to the earlier "ab".
    testsupport::Tap(200, 20);
    EXPECT_EQ(rec.all(), "begin changed:abx end:5 ");
    rec.calls.clear();
    testsupport::Tap(30, 110);
    H::pressEscape();
    EXPECT_EQ(rec.all(), "begin end:5 ");
    // Typing with no box editing goes nowhere.
    H::typeText("zzz");
    EXPECT_EQ(box->text(), "abx");
    box->setTouchEnabled(false);
    testsupport::Tap(30, 110);
    EXPECT_FALSE(box->isEditing());
}

TEST_F(EditBoxTest, OnlyOneBoxEditsAtATime) {
    EditBox *other = EditBox::create(Size(50, 30));
    other->setAnchorPoint(eng::Vec2(0, 0));
    other->setPosition(20, 10);
    scene->addChild(other);
    box->beginEditing();
    // The tap falls inside the other box, which covers x 20 to 70 and y 10 to 40. It must take the
    // keyboard from the first box even though that one was started by code.
    testsupport::Tap(30, 20);
    EXPECT_TRUE(other->isEditing());
    EXPECT_FALSE(box->isEditing());
    H::typeText("7");
    EXPECT_EQ(other->text(), "7");
    EXPECT_EQ(box->text(), "");
}

TEST_F(EditBoxTest, LimitsAndFilters) {
    // The limit counts characters, not bytes: the accented letters take several bytes each, yet 16
    // characters fit, the last being the space. Text set by code is cut in the same way as typed
    // text.
    box->setMaxLength(16);
    box->beginEditing();
    H::typeText("Tài khoản người chơi");
    EXPECT_EQ(box->text(), "Tài khoản người ");
    EXPECT_EQ(eng::utf8Length(box->text()), 16u);
    box->setText("Tài khoản người chơi nữa");
    EXPECT_EQ(box->text(), "Tài khoản người ");

    // A limit of 0 means no limit, so the digits typed next are accepted.
    box->setMaxLength(0);
    box->setText("");
    box->setInputMode(eng::EditBoxInputMode::Numeric);
    // The filter drops the letter and keeps the rest of the same entry, instead of refusing it
    // whole.
    H::typeText("12a3");
    EXPECT_EQ(box->text(), "123");

    box->setInputMode(eng::EditBoxInputMode::Any);
    box->setText("");
    box->setAllowEmoji(false);
    // The literal is split because a hex escape takes in all hex digits that follow, and 'b' and
    // 'c' are such digits. It holds one emoji of four bytes and one of three, and both must go.
    H::typeText("a\xF0\x9F\x98\x80"
                "b\xE2\x98\x80"
                "c");
    EXPECT_EQ(box->text(), "abc");

    box->setText("");
    box->setInputFlag(eng::kEditBoxFlagPassword);
    H::typeText("abcd");
    // Four characters show as four marks of three bytes each, while text() still returns what was
    // typed.
    EXPECT_EQ(box->shownText(), "\xE2\x97\x8F\xE2\x97\x8F\xE2\x97\x8F\xE2\x97\x8F");
    EXPECT_EQ(box->text(), "abcd");
    // Kept as given; nothing changes on Linux.
    box->setInputFlag(5);
    box->setReturnType(2);
    EXPECT_EQ(box->inputFlag(), 5);
    EXPECT_EQ(box->returnType(), 2);
    // Flag 5 replaced the password flag, so the characters are shown openly again.
    EXPECT_EQ(box->shownText(), "abcd");
}

// Parsing skips leading spaces, takes a sign and then digits, and stops at the first other
// character, so "1 2" gives 1. Text without digits gives 0, and values beyond the int range become
// INT_MAX or INT_MIN instead of wrapping.
TEST(EditBoxIntTest, LeadingIntegerClamped) {
    struct Case {
        const char *text;
        int want;
    } cases[] = {
        {"12abc", 12}, {"  -7", -7}, {"", 0},  {"99999999999", INT_MAX}, {"-99999999999", INT_MIN},
        {"abc", 0},    {"+42", 42},  {"-", 0}, {"2147483647", INT_MAX},  {"-2147483648", INT_MIN},
        {"00012", 12}, {"1 2", 1},
    };
    for (const Case &c : cases)
        EXPECT_EQ(EditBox::parseInt(c.text), c.want) << c.text;
}

TEST_F(EditBoxTest, IntegerWriteAndTagAsResultChannel) {
    box->setIntValue(-305);
    EXPECT_EQ(box->text(), "-305");
    EXPECT_EQ(box->intValue(), -305);
    // Reads the tag from inside the end call, as a delegate does when it uses the tag to learn
    // which box or purpose the result belongs to.
    struct TagReader : eng::EditBoxDelegate {
        int seen = 0;
        void editBoxEditingDidEnd(EditBox *b) override { seen = b->tag(); }
    } reader;
    box->setDelegate(&reader);
    box->setTag(77);
    box->beginEditing();
    H::pressReturn();
    EXPECT_EQ(reader.seen, 77);
    // The reader is a local and dies when this test returns, while the box lives on until the
    // fixture goes. Handing back the recorder keeps the box from holding a dangling delegate.
    box->setDelegate(&rec);
}

} // namespace
