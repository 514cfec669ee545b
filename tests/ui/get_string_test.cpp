/*
 * Drives the text input dialog, plain and with a captcha, through its callbacks and checks what it
 * reports to its owner. The fixture packs small pictures, writes the layouts and uses two clocks:
 * the core's, moved with SetClock, and the engine's calendar, which one test replaces. Open
 * creates a dialog and puts it in the running scene; the dialog answers through Owner, which keeps
 * the edit box's tag, text and number for the checks.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/code_page.h"
#include "base/image_store.h"
#include "core/world/core_time.h"
#include "platform/engine/label.h"
#include "platform/engine/time_of_day.h"
#include "support/core_shell_fake.h"
#include "support/data_root.h"
#include "support/common_dialog_layouts.h"
#include "support/game_test.h"
#include "support/picture_writers.h"
#include "support/spr_writer.h"
#include "support/sprite_pak.h"
#include "ui/base/game_globals.h"
#include "ui/base/get_string.h"

namespace {

uint64_t g_nowMs = 0;
// Splits the milliseconds into whole seconds and microseconds: 5000001 becomes 5000 and 1000.
KTimeOfDay NowSource() {
    return {static_cast<int64_t>(g_nowMs / 1000), static_cast<int64_t>(g_nowMs % 1000) * 1000};
}

// Each callback appends one entry to all three lists, so equal indexes belong to one call; a
// sender that is not an edit box is logged as -1, empty and 0.
struct Owner : eng::Ref {
    std::vector<int> tags;
    std::vector<std::string> texts;
    std::vector<int> values;
    void onDone(eng::Node *p) {
        auto *e = dynamic_cast<eng::EditBox *>(p);
        tags.push_back(e ? e->tag() : -1);
        texts.push_back(e ? e->text() : "");
        values.push_back(e ? e->intValue() : 0);
    }
};

testsupport::SprWriter TwoFrames() {
    testsupport::SprWriter s;
    s.width = 60;
    s.height = 30;
    s.palette = {{200, 200, 200}, {0, 200, 0}};
    s.AddFrame(60, 30, 0, 0, std::vector<testsupport::SprPixel>(1800, {0, 255}));
    s.AddFrame(60, 30, 0, 0, std::vector<testsupport::SprPixel>(1800, {1, 255}));
    return s;
}

// Turns a picture path into its pak name: GBK bytes, A to Z lowered, the first character dropped.
// The path must not be empty, or substr throws.
std::string PakPath(const char *utf8) {
    std::string path = utf2gbk(utf8);
    for (char &c : path)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return path.substr(1);
}

class GetStringTest : public testsupport::GameTest {
public:
    testsupport::SpritePak pak;
    testsupport::FakeCoreShell shell;
    Owner owner;
    eng::Scene *scene = nullptr;
    // SetUp reads this, so a subclass must change it before calling the base SetUp.
    bool withBar = true;

    void SetUp() override {
        GameTest::SetUp();
        for (const char *p : {KuiGetString::kInputOk, KuiGetString::kInputCancel, KuiGetString::kCaptchaOk,
                              KuiGetString::kCaptchaClose})
            pak.AddWhole(PakPath(p), TwoFrames());
        if (withBar)
            pak.AddWhole(PakPath(KuiGetString::kInputBar), TwoFrames());
        // The data root points at the pak's folder while the pak is opened, then moves to the
        // test's own folder, where the layouts and the captcha picture are written.
        testsupport::UseDataRoot(pak.dir().path());
        ASSERT_TRUE(pak.Open());
        testsupport::UseDataRoot(dir.path());
        m_ImageStore.Init();
        ASSERT_TRUE(WriteLayouts(testsupport::CommonDialogLayouts()));
        testsupport::Picture box;
        box.width = 300;
        box.height = 200;
        box.rgba.assign(300 * 200 * 4, 80);
        ASSERT_TRUE(testsupport::WriteFile(dir.file(KuiGetString::kCaptchaBox), testsupport::EncodePng(box)));
        g_SetTimeOfDaySource(&NowSource);
        SetClock(5000000);
        g_pCoreShell = &shell;
        scene = eng::Scene::create();
        h.director().runWithScene(scene);
        h.step();
    }
    void TearDown() override {
        // The shell is a fixture member and the clock sources are global, so all are unhooked here
        // and do not leak into the next test.
        g_pCoreShell = nullptr;
        g_SetTimeOfDaySource(nullptr);
        eng::setTimeOfDaySource(nullptr);
        m_ImageStore.Init();
        GameTest::TearDown();
    }
    static void SetClock(uint64_t ms) {
        g_nowMs = ms;
        IR_UpdateTime();
    }
    KuiGetString *Open(const char *title, int minLen, int maxLen, int limit, bool hide = false) {
        KuiGetString *p = KuiGetString::create(title, "Nhập nội dung", "", minLen, maxLen, limit, hide, &owner,
                                               static_cast<DialogCallback>(&Owner::onDone));
        EXPECT_NE(p, nullptr);
        if (p)
            scene->addChild(p, 7, 22);
        h.step();
        return p;
    }
};

TEST_F(GetStringTest, ConfirmChecksTheByteLength) {
    struct Row {
        int minLen, maxLen;
        const char *text;
        bool closes;
    };
    // Length is counted in UTF-8 bytes: the accented letter takes three, so three of them make 9,
    // refused at a maximum of 8 and accepted at 9. An empty text passes when the minimum is 0.
    const std::vector<Row> table = {
        {1, 32, "", false}, {0, 16, "", true}, {1, 8, "ồồồ", false}, {1, 9, "ồồồ", true}, {1, 8, "abc", true}};
    for (const Row &row : table) {
        SCOPED_TRACE(row.text);
        owner.tags.clear();
        KuiGetString *p = Open("Gửi tiền", row.minLen, row.maxLen, 500);
        ASSERT_NE(p, nullptr);
        p->retain(); // closing removes it
        p->editBox()->setText(row.text);
        p->confirmCallBackFunc(nullptr);
        if (row.closes) {
            EXPECT_EQ(owner.tags, std::vector<int>{KuiGetString::TAG_CONFIRMED});
            EXPECT_EQ(p->parent(), nullptr);
        } else {
            EXPECT_TRUE(owner.tags.empty());
            EXPECT_EQ(p->parent(), scene);
            // A refused confirm leaves the dialog open without telling the owner; cancelling it
            // then shows that cancel needs no valid text.
            p->cancelCallBackFunc(nullptr);
            EXPECT_EQ(owner.tags, std::vector<int>{KuiGetString::TAG_CANCELLED});
        }
        p->release();
    }
    // The values are not cleared between rows, so index 1 is the second row.
    EXPECT_EQ(owner.values[1], 0); // the empty amount reads 0
}

TEST_F(GetStringTest, InputModesAndTheNumberLimit) {
    KuiGetString *text = Open("Nhập", 1, 32, KuiGetString::LIMIT_TEXT);
    EXPECT_EQ(text->editBox()->inputMode(), eng::EditBoxInputMode::Any);
    KuiGetString *hidden = Open("Nhập", 1, 32, KuiGetString::LIMIT_HIDDEN_TEXT, true);
    EXPECT_EQ(hidden->editBox()->inputMode(), eng::EditBoxInputMode::Any);
    EXPECT_EQ(hidden->editBox()->inputFlag(), eng::kEditBoxFlagPassword);
    KuiGetString *number = Open("Tăng kỹ năng", 1, 8, 500);
    EXPECT_EQ(number->editBox()->inputMode(), eng::EditBoxInputMode::Numeric);
    number->editBox()->setText("12345");
    // 12345 is above the limit of 500 and is cut down to it when editing ends; 42 below stays.
    number->editBoxEditingDidEnd(number->editBox());
    EXPECT_EQ(number->editBox()->intValue(), 500);
    // Typed keys end the editing on return.
    number->editBox()->setText("");
    number->editBox()->beginEditing();
    testsupport::EngineHarness::typeText("12345");
    testsupport::EngineHarness::pressReturn();
    h.step();
    EXPECT_FALSE(number->editBox()->isEditing());
    EXPECT_EQ(number->editBox()->intValue(), 500);
    number->editBox()->setText("42");
    number->editBoxEditingDidEnd(number->editBox());
    EXPECT_EQ(number->editBox()->intValue(), 42);
}

TEST_F(GetStringTest, CaptchaCountsDownAndExpires) {
    // The second start is 4096 ms short of 2^32, so its 30 seconds run across the point where a
    // 32-bit millisecond count wraps to 0.
    for (uint64_t t : {uint64_t{5000000}, uint64_t{0xFFFFF000u}}) {
        SCOPED_TRACE(t);
        owner.tags.clear();
        SetClock(t);
        KuiGetString *p = Open("//CAPTCHA//=AB12", 1, 8, 30);
        ASSERT_NE(p, nullptr);
        ASSERT_TRUE(p->isTimed());
        EXPECT_EQ(p->timeLabel()->string(), "Thời gian còn lại 30 giây");
        // One millisecond leaves 29.999 s, shown rounded down as 29.
        SetClock(t + 1);
        h.step();
        EXPECT_EQ(p->timeLabel()->string(), "Thời gian còn lại 29 giây");
        EXPECT_FALSE(p->isExpired());
        p->editBox()->setText("AB12");
        SetClock(t + 30000);
        h.step();
        EXPECT_EQ(p->timeLabel()->string(), "Đã vượt quá thời gian");
        EXPECT_TRUE(p->isExpired());
        EXPECT_EQ(p->parent(), scene); // it does not close by itself
        // The text still has an accepted length, yet a confirm after the time limit counts as
        // cancelled.
        p->confirmCallBackFunc(nullptr);
        EXPECT_EQ(owner.tags, std::vector<int>{KuiGetString::TAG_CANCELLED});
    }
}

int64_t g_calendarMs = 0;
int64_t CalendarSource() { return g_calendarMs; }

TEST_F(GetStringTest, NoisePictureFollowsTheCalendarSecond) {
    eng::setTimeOfDaySource(&CalendarSource);
    // The fraction of the second is dropped: 3999 ms still picks the picture of second 3, 4000 ms
    // the next one.
    const std::vector<std::pair<int64_t, const char *>> table = {{3000, "ui/captcha/layer1.png"},
                                                                 {3999, "ui/captcha/layer1.png"},
                                                                 {4000, "ui/captcha/layer2.png"},
                                                                 {5500, "ui/captcha/layer3.png"}};
    for (auto &row : table) {
        g_calendarMs = row.first;
        KuiGetString *p = Open("//CAPTCHA//=AB12", 1, 8, 30);
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(p->noisePicture(), row.second) << row.first;
    }
}

class GetStringWithoutBar : public GetStringTest {
public:
    void SetUp() override {
        withBar = false;
        GetStringTest::SetUp();
    }
};

TEST_F(GetStringWithoutBar, CreateReturnsNull) {
    // A dialog whose bar picture is not in the pak is refused as a whole instead of coming up
    // without it.
    EXPECT_EQ(KuiGetString::create("Nhập", "", "", 1, 8, 500, false, nullptr, nullptr), nullptr);
}

} // namespace
