// Labels on FreeType: layout, font resolution and pixels on Mesa (frame = design = 256 x 256).
#include <gtest/gtest.h>

#include <string>

#include "platform/engine/file_utils.h"
#include "platform/engine/font.h"
#include "platform/engine/image.h"
#include "platform/engine/label.h"
#include "platform/engine/layer.h"
#include "platform/engine/utf8.h"
#include "support/asset_scene_test.h"
#include "support/engine_harness.h"
#include "support/files.h"
#include "support/log_capture.h"

namespace {

using eng::Label;
using eng::Size;
using testsupport::Pixel;

// These double as the paths expected from the fallback, so the tests need the DejaVu fonts
// installed here.
constexpr const char *kDejaVu = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
constexpr const char *kDejaVuBold = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";

class LabelTest : public testsupport::AssetSceneTest {
public:
    // Anchors the label at its lower left corner, so x and y are where its content rectangle
    // starts and pixel positions can be compared directly. Returns the label so that creation and
    // placement fit in one line.
    Label *Add(Label *l, float x, float y) {
        l->setAnchorPoint(eng::Vec2(0, 0));
        l->setPosition(x, y);
        scene->addChild(l);
        return l;
    }
    // Ink box of pixels brighter than the threshold in any channel, frame coordinates (y up).
    struct Ink {
        // The limits start inverted so that the first ink pixel sets all four. A frame without ink
        // keeps them that way, which is why tests check count before using the box.
        int minX = 1 << 30, minY = 1 << 30, maxX = -1, maxY = -1, count = 0;
    };
    Ink FindInk(int threshold = 60) {
        Ink ink;
        std::vector<Pixel> px = h.readPixels(0, 0, 256, 256);
        for (int y = 0; y < 256; ++y)
            for (int x = 0; x < 256; ++x) {
                // Rows are read from the bottom up, so y here matches the scene's y axis.
                const Pixel &p = px[static_cast<size_t>(y) * 256 + x];
                if (p.r > threshold || p.g > threshold || p.b > threshold) {
                    ink.minX = std::min(ink.minX, x), ink.maxX = std::max(ink.maxX, x);
                    ink.minY = std::min(ink.minY, y), ink.maxY = std::max(ink.maxY, y);
                    ++ink.count;
                }
            }
        return ink;
    }
};

TEST(Utf8Test, InvalidSequencesBecomeReplacementCharacters) {
    // A malformed sequence gives one U+FFFD for the whole sequence, not one per byte: the three
    // bytes ED A0 80, which would be the surrogate U+D800, become a single replacement. Decoding
    // then resumes with the next character, as the 'b' after the overlong pair shows.
    struct Case {
        std::string bytes;
        std::vector<uint32_t> want;
    } cases[] = {
        {"a\xC3", {'a', 0xFFFD}}, // truncated
        {"\xC0\xAF"
         "b",
         {0xFFFD, 'b'}}, // overlong
        {"\x80"
         "c",
         {0xFFFD, 'c'}},            // lone continuation
        {"\xED\xA0\x80", {0xFFFD}}, // surrogate
        {"\xE1\xBA\xA1", {0x1EA1}}, // ạ
        {"\xF0\x9F\x98\x80", {0x1F600}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(eng::utf8Decode(c.bytes), c.want) << c.bytes;
    // The limit counts characters, not bytes: two characters of this text take three bytes, and
    // the two-byte letter is not cut in half.
    EXPECT_EQ(eng::utf8Prefix("T\xC3\xA0i", 2), "T\xC3\xA0");
}

TEST_F(LabelTest, VietnameseTextHasEveryGlyph) {
    // The counter belongs to the shared library object, so misses from earlier tests must be
    // cleared first.
    eng::FontLibrary::instance().resetMissingGlyphs();
    for (const char *text : {"Nhạc nền(50)", "Đang hoán binh... 3 giây", "Nhập nội dung"}) {
        Label *l = Label::create(text, "DejaVuSans.ttf", 16);
        ASSERT_NE(l, nullptr);
        EXPECT_GT(l->contentSize().width, 0) << text;
        EXPECT_GT(l->contentSize().height, 0) << text;
        EXPECT_EQ(l->texture()->contentSize().width, l->contentSize().width);
    }
    EXPECT_EQ(eng::FontLibrary::instance().missingGlyphs(), 0u);
}

TEST_F(LabelTest, WrapsAtSpacesAndBreaksLongWords) {
    Label *one = Label::create("Nhập", ".Arial", 16);
    Label *two = Label::create("Nhập nội", ".Arial", 16);
    // The box is made from the measured width of one word plus 8, so the test does not depend on
    // the font's exact metrics.
    float wordW = one->contentSize().width;
    Label *wrapped = Label::create("Nhập nội", ".Arial", 16, Size(wordW + 8, 0));
    // Guards the premise: if both words fitted in the box, the wrapping check below would mean
    // nothing.
    EXPECT_LT(wordW + 8, two->contentSize().width);
    EXPECT_EQ(wrapped->lineCount(), 2);
    // With a box width given, the label is as wide as the box, not as wide as its longest line.
    EXPECT_EQ(wrapped->contentSize().width, wordW + 8);
    // There is no space to wrap at, so the word itself has to be split to fit 30 units.
    Label *longWord = Label::create("Nhậpnộidung", ".Arial", 16, Size(30, 0));
    EXPECT_GE(longWord->lineCount(), 3);
    EXPECT_EQ(Label::create("a\nb", ".Arial", 16)->lineCount(), 2);
    // A given box height cuts the lines beyond it.
    Label *cut = Label::create("a b c d", ".Arial", 16, Size(10, 20));
    // Four letters in a box 10 wide need several lines, but a height of 20 holds one at size 16.
    // The height stays that of the box, not of the text.
    EXPECT_EQ(cut->lineCount(), 1);
    EXPECT_EQ(cut->contentSize().height, 20);
}

// Nothing to draw means no texture, so code that uses texture() must allow for null. The size
// still follows the box if one is given, and is zero otherwise.
TEST_F(LabelTest, EmptyTextHasNoTexture) {
    Label *l = Label::create("", ".Arial", 16);
    EXPECT_EQ(l->texture(), nullptr);
    EXPECT_EQ(l->contentSize(), Size(0, 0));
    Label *boxed = Label::create("", ".Arial", 16, Size(40, 20));
    EXPECT_EQ(boxed->contentSize(), Size(40, 20));
    // A font size of 0 must not produce a label without height.
    Label *zero = Label::create("x", ".Arial", 0);
    EXPECT_GT(zero->contentSize().height, 0);
}

TEST_F(LabelTest, FontNamesResolveThroughAssetsOrFallback) {
    // Real font data is stored under the asset's name, so that the lookup succeeds through the
    // assets and not through a fallback.
    std::vector<unsigned char> bold = testsupport::ReadFile(kDejaVuBold);
    ASSERT_FALSE(bold.empty());
    ASSERT_TRUE(testsupport::WriteFile(assets.file("fonts/SanFranciscoText-BoldG2.otf"), bold));
    ASSERT_TRUE(testsupport::WriteFile(assets.file("fonts/Broken.ttf"), std::string("not a font")));
    testsupport::LogCapture log;
    eng::FontLibrary &lib = eng::FontLibrary::instance();
    // The expected path shows which step answered. A name is tried as given and then inside
    // fonts/; if neither can be used, a name containing "Bold" gets the bold system font and the
    // others get the regular one. A file that exists but cannot be parsed is treated like a
    // missing one.
    struct Case {
        const char *name;
        std::string path;
    } cases[] = {
        {"fonts/SanFranciscoText-BoldG2.otf", "fonts/SanFranciscoText-BoldG2.otf"},
        {"SanFranciscoText-BoldG2.otf", "fonts/SanFranciscoText-BoldG2.otf"},
        {"fonts/OtherBold.otf", kDejaVuBold},
        {"SanFranciscoText-RegularG2.ttf", kDejaVu},
        {".Arial", kDejaVu},
        {"Arial", kDejaVu},
        {"sans-serif", kDejaVu},
        {"Broken.ttf", kDejaVu},
    };
    for (const Case &c : cases) {
        eng::FontFace *f = lib.face(c.name);
        ASSERT_NE(f, nullptr) << c.name;
        EXPECT_EQ(f->path(), c.path) << c.name;
    }
    // A refused file falls back with one log line per name, however often it is asked for.
    Label::create("x", "Broken.ttf", 12);
    Label::create("x", "Broken.ttf", 14);
    // The name was asked for three times: once through the table above and once for each label, at
    // two sizes.
    EXPECT_EQ(log.count("fonts/Broken.ttf"), 1u);
}

TEST_F(LabelTest, WhiteLetterInkStaysInsideItsContentRectangle) {
    Label *l = Add(Label::create("H", ".Arial", 32), 40, 60);
    h.step();
    Ink ink = FindInk();
    Size cs = l->contentSize();
    ASSERT_GT(ink.count, 0);
    EXPECT_GE(ink.minX, 40);
    // The upper limits are strict because a pixel index names the pixel's lower edge: a label 24
    // wide at 40 covers pixels 40 to 63.
    EXPECT_LT(ink.maxX, 40 + cs.width);
    EXPECT_GE(ink.minY, 60);
    EXPECT_LT(ink.maxY, 60 + cs.height);
    // Some ink in each horizontal third.
    std::vector<Pixel> px = h.readPixels(40, 60, static_cast<int>(cs.width), static_cast<int>(cs.height));
    int w = static_cast<int>(cs.width), hh = static_cast<int>(cs.height);
    // An H has a stem at each side and a bar between them, so a glyph that is cut off or squeezed
    // to one side leaves a third empty. With a width of 24, x = 10 falls in third 10 * 3 / 24 = 1.
    int thirds[3] = {0, 0, 0};
    for (int y = 0; y < hh; ++y)
        for (int x = 0; x < w; ++x)
            if (px[static_cast<size_t>(y) * w + x].r > 128)
                ++thirds[std::min(2, x * 3 / w)];
    for (int t : thirds)
        EXPECT_GT(t, 0);
}

TEST_F(LabelTest, NodeColourTintsTheInk) {
    Label *l = Add(Label::create("H", ".Arial", 32), 40, 60);
    l->setColor(eng::Color3B(255, 0, 0));
    h.step();
    std::vector<Pixel> px = h.readPixels(0, 0, 256, 256);
    int red = 0;
    // The ink is white multiplied by the node's colour over black, so even the soft edge pixels
    // may hold nothing but red.
    for (const Pixel &p : px) {
        EXPECT_EQ(p.g, 0);
        EXPECT_EQ(p.b, 0);
        red += p.r > 200;
    }
    EXPECT_GT(red, 0);
}

TEST_F(LabelTest, CentreAlignmentCentresTheInkInTheBox) {
    Add(Label::create("Hi", ".Arial", 20, Size(200, 0), eng::TextHAlignment::Center), 20, 100);
    h.step();
    Ink ink = FindInk(100);
    ASSERT_GT(ink.count, 0);
    // maxX is the last ink pixel, so 1 is added to get the right edge: ink in pixels 110 to 129 is
    // centred on (110 + 129 + 1) / 2 = 120, which is also the middle of a 200 wide box at 20. The
    // tolerance covers uneven space beside the letters and rounding.
    float centre = (ink.minX + ink.maxX + 1) / 2.0f;
    EXPECT_NEAR(centre, 20 + 100, 1.5);
}

TEST_F(LabelTest, ShadowAppearsRightAndBelow) {
    Label *plain = Add(Label::create("H", ".Arial", 32), 40, 60);
    h.step();
    // The ink box of the plain letter is the reference for the shadowed one.
    Ink a = FindInk(100);
    // The first label has to go, or its ink would be in the second frame too.
    plain->removeFromParent();
    Label *shadowed = Label::create("H", ".Arial", 32);
    shadowed->setFillColor(eng::Color3B(0, 0, 0));
    // Two units right and two down (y points up), fully opaque and without blur, so the shadow's
    // edges are as sharp as the letter's.
    shadowed->enableShadow(Size(2, -2), 1.0f, 0);
    // The texture grows by the offset on the right and below; its top left stays on the glyph.
    Add(shadowed, 40, 60 - 2);
    // A black fill over a black background: only the shadow would show if it were white; use the
    // shadow's own alpha through a white background instead.
    h.director().setClearColor(eng::Color4B(255, 255, 255, 255));
    h.step();
    std::vector<Pixel> px = h.readPixels(0, 0, 256, 256);
    int minX = 1 << 30, maxY = -1, minY = 1 << 30, maxX = -1;
    for (int y = 0; y < 256; ++y)
        for (int x = 0; x < 256; ++x)
            if (px[static_cast<size_t>(y) * 256 + x].r < 128)
                minX = std::min(minX, x), maxX = std::max(maxX, x), minY = std::min(minY, y), maxY = std::max(maxY, y);
    // The letter sets the left and top edges and the shadow the other two: right moves by +2 and
    // bottom by -2. A shadow thrown the wrong way would move the wrong pair.
    EXPECT_EQ(minX, a.minX);
    EXPECT_EQ(maxY, a.maxY);
    EXPECT_EQ(maxX, a.maxX + 2);
    EXPECT_EQ(minY, a.minY - 2);
}

TEST_F(LabelTest, StrokeSurroundsTheFillAndMarksTakeNoAdvance) {
    Label *plain = Label::create("H", ".Arial", 32);
    Label *stroked = Label::create("H", ".Arial", 32);
    stroked->enableStroke(eng::Color3B(0, 0, 255), 2);
    // A stroke of width 2 adds 2 on the left and 2 on the right, so the content grows by 4.
    EXPECT_EQ(stroked->contentSize().width, plain->contentSize().width + 4);
    Add(stroked, 40, 60);
    h.step();
    Ink ink = FindInk(100);
    std::vector<Pixel> px = h.readPixels(0, 0, 256, 256);
    int blue = 0, white = 0;
    // Counts stroke pixels as high blue with low red, and fill pixels as high in both, so a stroke
    // painted over the whole fill would leave white at 0.
    for (const Pixel &p : px)
        blue += p.b > 200 && p.r<60, white += p.r> 200 && p.b > 200;
    EXPECT_GT(blue, 0);
    EXPECT_GT(white, 0);
    EXPECT_GT(ink.count, 0);
    // "a" followed by a combining grave is as wide as "a" alone.
    Label *a = Label::create("a", ".Arial", 20);
    Label *marked = Label::create("a\xCC\x80", ".Arial", 20);
    // The mark is drawn over the letter before it and must not move the pen, or accented text
    // would be spaced too widely.
    EXPECT_EQ(marked->contentSize().width, a->contentSize().width);
    // A mark with nothing before it hangs left of the texture: clipped, not written outside.
    Label *lone = Label::create("\xCC\x80" "a", ".Arial", 20);
    EXPECT_EQ(lone->contentSize().width, a->contentSize().width);
    EXPECT_FALSE(stroked->hasShadow());
    EXPECT_FALSE(Label::create("x", ".Arial", 20)->hasStroke());
}

TEST_F(LabelTest, StrokeAndShadowSettingsReadBack) {
    // Every value differs from the others, so a getter that returns the wrong field is caught.
    Label *l = Label::create("x", ".Arial", 20);
    l->enableStroke(eng::Color3B(1, 2, 3), 2.5f);
    l->enableShadow(Size(3, -4), 0.75f, 1.5f);
    EXPECT_EQ(l->strokeColor().r, 1);
    EXPECT_EQ(l->strokeColor().g, 2);
    EXPECT_EQ(l->strokeColor().b, 3);
    EXPECT_FLOAT_EQ(l->strokeWidth(), 2.5f);
    EXPECT_FLOAT_EQ(l->shadowOffset().width, 3);
    EXPECT_FLOAT_EQ(l->shadowOffset().height, -4);
    EXPECT_FLOAT_EQ(l->shadowOpacity(), 0.75f);
    EXPECT_FLOAT_EQ(l->shadowBlur(), 1.5f);
}

TEST_F(LabelTest, InvalidUtf8DrawsReplacementAndTextureStaysUnderTheCap) {
    eng::FontLibrary::instance().resetMissingGlyphs();
    Label *l = Add(Label::create("a\xC3", ".Arial", 20), 10, 10);
    h.step();
    // The label keeps the malformed bytes as they were given; the replacement appears on decoding.
    // The font has a glyph for it, so it does not count as missing.
    EXPECT_EQ(eng::utf8Decode(l->string()).back(), eng::kReplacementChar);
    EXPECT_EQ(eng::FontLibrary::instance().missingGlyphs(), 0u);
    EXPECT_GT(FindInk().count, 0);
    // A thousand lines at size 20 would need a texture many thousands of pixels high. The lines
    // that do not fit are dropped, and lineCount() reports those that were kept.
    std::string huge;
    for (int i = 0; i < 1000; ++i)
        huge += "dòng\n";
    Label *big = Label::create(huge, ".Arial", 20);
    ASSERT_NE(big->texture(), nullptr);
    EXPECT_LE(big->texture()->pixelsHigh(), eng::maxTextureSize());
    EXPECT_LT(big->lineCount(), 1000);
}

TEST_F(LabelTest, TextureAndRectangleCanBeSharedFromACache) {
    Label *a = Label::create("Nhạc nền", ".Arial", 16);
    Label *b = Label::create("", ".Arial", 16);
    // Stores the text without rendering it, so that an existing texture can be supplied by the
    // next two calls. The content size then comes from the texture rectangle.
    b->setStringOnly("Nhạc nền");
    b->setTexture(a->texture());
    b->setTextureRect(a->textureRect());
    EXPECT_EQ(b->string(), "Nhạc nền");
    EXPECT_EQ(b->texture(), a->texture());
    EXPECT_EQ(b->contentSize(), a->contentSize());
    // Sharing relies on this shortcut: rendering again would replace the shared texture with a
    // private one.
    b->setString("Nhạc nền"); // unchanged: no new rendering
    EXPECT_EQ(b->texture(), a->texture());
}

TEST_F(LabelTest, VerticalAndRightAlignmentInABox) {
    Add(Label::create("H", ".Arial", 20, Size(100, 100), eng::TextHAlignment::Right, eng::TextVAlignment::Bottom), 20,
        20);
    h.step();
    Ink ink = FindInk(100);
    ASSERT_GT(ink.count, 0);
    // The box spans 20 to 120 on both axes. Ink must end within 6 of its right side and start
    // within 10 of its bottom; the small gaps leave room for the space around the glyph.
    EXPECT_GT(ink.maxX, 20 + 100 - 6);
    EXPECT_LT(ink.minY, 20 + 10);
}

// Uses its own harness because the frame has to be larger than the design, here 512 over 256, a
// scale of 2. Text is drawn at the frame's resolution so that it stays sharp, while sizes are
// still reported in design units.
TEST(LabelScaleTest, RasterisedAtFramePixels) {
    testsupport::EngineHarness h{512, 512, 256, 256};
    ASSERT_TRUE(h.ok());
    Label *l = Label::create("H", ".Arial", 32);
    ASSERT_NE(l->texture(), nullptr);
    // Twice the design height in pixels, give or take one for rounding to whole pixels.
    EXPECT_NEAR(l->texture()->pixelsHigh(), 2 * l->contentSize().height, 1);
    EXPECT_EQ(l->texture()->contentSize(), l->contentSize());
    const eng::SpriteQuad &q = l->quad();
    // The quad reaches the texture's far corner, so the texture has no padding that would have to
    // be left out.
    EXPECT_FLOAT_EQ(q.br.u, 1);
    EXPECT_FLOAT_EQ(q.br.v, 1);
}

} // namespace
