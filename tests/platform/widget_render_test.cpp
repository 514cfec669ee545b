// Nine-slice, loading bar, rich text and image widgets on Mesa (frame = design = 256 x 256).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <iterator>

#include "platform/engine/button.h"
#include "platform/engine/file_utils.h"
#include "platform/engine/image_view.h"
#include "platform/engine/label.h"
#include "platform/engine/layer.h"
#include "platform/engine/layout.h"
#include "platform/engine/loading_bar.h"
#include "platform/engine/rich_text.h"
#include "platform/engine/scale9_sprite.h"
#include "platform/engine/sprite_frame.h"
#include "platform/engine/text.h"
#include "platform/engine/texture.h"
#include "platform/engine/texture_cache.h"
#include "support/asset_scene_test.h"
#include "support/engine_harness.h"
#include "support/files.h"
#include "support/picture_writers.h"

namespace {

using eng::Color3B;
using eng::Size;
using testsupport::Picture;
using testsupport::Pixel;

// Draws widgets from small pictures made in memory and compares the frame read back, or the sizes
// and children the widgets report, with computed values. A picture is encoded as PNG under the
// test assets, the name returned by the writer goes straight into a widget factory, and the widget
// joins the scene before the harness steps, because pixels are read only after a step. Picture
// rows count from the top and frame rows from the bottom, so expected cells are flipped when a
// probe is placed. Two of the tests take their expected pixels from a second widget instead of
// from fixed colours.
Picture Solid(int w, int h, Pixel c) {
    Picture p;
    p.width = w, p.height = h;
    // The cast on the first factor makes the whole product a size_t; each pixel takes four bytes
    // in the order r, g, b, a.
    p.rgba.resize(static_cast<size_t>(w) * h * 4);
    for (size_t i = 0; i < p.rgba.size(); i += 4)
        p.rgba[i] = c.r, p.rgba[i + 1] = c.g, p.rgba[i + 2] = c.b, p.rgba[i + 3] = c.a;
    return p;
}

// 30 x 30 in nine 10 x 10 cells of distinct colours; cell (col, row from the top).
Pixel Cell(int col, int row) {
    // Red tells the column and green the row, in steps of 80, so neighbouring cells differ
    // clearly: cell (2, 0) is {200, 40, 20}. Blue is high only in the centre, which is {120, 120,
    // 250}.
    return Pixel{static_cast<uint8_t>(40 + col * 80), static_cast<uint8_t>(40 + row * 80),
                 static_cast<uint8_t>(col == 1 && row == 1 ? 250 : 20), 255};
}

Picture NineCells() {
    Picture p = Solid(30, 30, Pixel{0, 0, 0, 255});
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 30; ++x) {
            // Integer division maps each pixel to its cell: pixel (25, 3) falls in cell (2, 0).
            Pixel c = Cell(x / 10, y / 10);
            unsigned char *d = &p.rgba[(static_cast<size_t>(y) * 30 + x) * 4];
            d[0] = c.r, d[1] = c.g, d[2] = c.b, d[3] = 255;
        }
    return p;
}

class WidgetRenderTest : public testsupport::AssetSceneTest {
public:
    // Returns the bare name, not the path, so that the call can stand as a factory's argument. A
    // failed write marks the test as failed but still returns, and the factory is then called with
    // that name.
    std::string Write(const std::string &name, const Picture &p) {
        EXPECT_TRUE(testsupport::WriteFile(assets.file(name), testsupport::EncodePng(p)));
        return name;
    }
    // Coordinates are those of the frame, with y counting up. The condition runs before the
    // message is built, so the reason is already filled in when it is streamed.
    void ExpectPixel(int x, int y, Pixel want, const std::string &name) {
        std::string why;
        EXPECT_TRUE(h.expectRect(x, y, 1, 1, want, 3, name, &why, false)) << why;
    }
};

TEST_F(WidgetRenderTest, NineSliceKeepsCornersAndStretchesEdgesAndCentre) {
    auto *s = eng::Scale9Sprite::create(Write("nine.png", NineCells()), Size(90, 60));
    ASSERT_NE(s, nullptr);
    // With the anchor at the lower left, the position is the box's corner, and a point in the box
    // becomes a frame point by adding 20 and 30.
    s->setAnchorPoint(eng::Vec2(0, 0));
    s->setPosition(20, 30);
    scene->addChild(s);
    h.step();
    // Frame rows count from the bottom; picture rows from the top.
    struct Probe {
        int x, y; // in the box, y up
        // Counted from the top, unlike y: in the box of height 60, y = 57 pairs with row 0 and y =
        // 2 with row 2.
        int col, row;
    } probes[] = {
        {2, 57, 0, 0},  {87, 57, 2, 0}, {2, 2, 0, 2},   {87, 2, 2, 2},  // corners
        {45, 57, 1, 0}, {45, 2, 1, 2},  {2, 30, 0, 1},  {87, 30, 2, 1}, // edges
        {30, 20, 1, 1}, {59, 39, 1, 1}, {45, 30, 1, 1},                 // centre
    };
    for (const Probe &p : probes)
        ExpectPixel(20 + p.x, 30 + p.y, Cell(p.col, p.row), "nine_slice");
    // Box column 91 lies just past the width of 90, so the black background must show there.
    ExpectPixel(20 + 91, 30 + 30, Pixel{0, 0, 0, 255}, "nine_slice");

    // Smaller than two caps: the caps shrink in proportion and nothing is left for the centre.
    s->setContentSize(Size(10, 10));
    s->setPosition(150, 150);
    s->setColor(Color3B(255, 255, 255));
    h.step();
    // Two caps of 10 pixels share a side of 10, so each shrinks to 5. Frame point (151, 151) is
    // box point (1, 1), in the bottom left cap, which is cell (0, 2); (158, 158) is box point (8,
    // 8), in the top right cap.
    ExpectPixel(151, 151, Cell(0, 2), "nine_small");
    ExpectPixel(158, 158, Cell(2, 0), "nine_small");
}

// A trimmed frame, plain or rotated in an atlas, is sliced as its untrimmed upright picture: the
// same pixels as the whole picture stretched alike (odd stretch factors keep the nearest texel
// away from texel edges).
TEST_F(WidgetRenderTest, NineSliceOfATrimmedOrRotatedFrameShowsTheWholePicture) {
    // The whole picture is P by P; the kept part is TW by TH, starting at column L and row T. The
    // margins are 2 left, 1 right, 1 top and 3 bottom, so a mirrored or swapped offset would move
    // the picture. AX and AY place the turned part in the atlas.
    const int P = 12, L = 2, T = 1, TW = 9, TH = 8, AX = 2, AY = 3;
    Picture whole = testsupport::MakeTrimmablePicture(P, P, L, T, TW, TH);
    Picture trimmed = testsupport::CropPicture(whole, L, T, TW, TH);
    auto upload = [](const Picture &p) {
        eng::Texture *t = eng::Texture::createWithRGBA(p.rgba.data(), p.rgba.size(), p.width, p.height);
        // Nearest sampling copies texel colours without blending, which lets the comparison below
        // demand equal pixels.
        t->setFilter(eng::Texture::Filter::Nearest);
        return t;
    };
    // The rotated picture at (AX, AY) of a larger atlas.
    Picture turned = testsupport::RotateClockwise(trimmed);
    // Turned, the part is 8 wide and 9 high, so it ends at column 10 and row 12 and fits in 14 x
    // 14. The rest stays transparent, so texels sampled from outside the frame would not match the
    // picture.
    Picture atlas = Solid(14, 14, Pixel{0, 0, 0, 0});
    for (int y = 0; y < turned.height; ++y)
        for (int x = 0; x < turned.width; ++x)
            for (int k = 0; k < 4; ++k)
                atlas.rgba[(static_cast<size_t>(y + AY) * 14 + x + AX) * 4 + k] =
                    turned.rgba[(static_cast<size_t>(y) * turned.width + x) * 4 + k];
    // Runs from the centre of the whole picture to the centre of the kept part, with y up: (2 +
    // 4.5 - 6, 6 - (1 + 4)) = (0.5, 1).
    const eng::Vec2 off(L + TW / 2.0f - P / 2.0f, P / 2.0f - (T + TH / 2.0f));
    // Both frames give the rectangle's size upright, 9 x 8, though the turned part covers 8 x 9 in
    // the atlas; the flag carries the rotation. Offset and untrimmed size are the same for both.
    eng::SpriteFrame *frames[2] = {
        eng::SpriteFrame::create(upload(trimmed), eng::Rect(0, 0, TW, TH), false, off, Size(P, P)),
        eng::SpriteFrame::create(upload(atlas), eng::Rect(AX, AY, TW, TH), true, off, Size(P, P))};
    // With caps a third of the picture, 4 pixels, the 4 middle columns stretch to 20 and the 4
    // middle rows to 12, which gives the odd factors 5 and 3.
    const Size box(28, 20);
    auto *ref = eng::Scale9Sprite::createWithTexture(upload(whole));
    ref->setContentSize(box);
    ref->setAnchorPoint(eng::Vec2(0, 0));
    ref->setPosition(10, 10);
    scene->addChild(ref);
    eng::Scale9Sprite *nine[2];
    for (int i = 0; i < 2; ++i) {
        nine[i] = eng::Scale9Sprite::create("");
        nine[i]->setSpriteFrame(frames[i]);
        // The untrimmed 12 x 12 must be reported, not the 9 x 8 that the texture holds, since
        // slicing starts from this size.
        EXPECT_EQ(nine[i]->originalSize(), Size(P, P));
        nine[i]->setContentSize(box);
        nine[i]->setAnchorPoint(eng::Vec2(0, 0));
        // Boxes at x = 10, 50 and 90 are 28 wide and do not overlap, so one step draws all three
        // and each is read from the same frame.
        nine[i]->setPosition(50.0f + 40 * i, 10);
        scene->addChild(nine[i]);
    }
    h.step();
    std::vector<Pixel> want = h.readPixels(10, 10, 28, 20);
    int lit = 0;
    for (const Pixel &p : want)
        lit += p.r || p.g || p.b;
    // Two black boxes would also be equal, so more than half of the 560 reference pixels must have
    // a colour before the comparison means anything.
    ASSERT_GT(lit, 28 * 20 / 2) << "the picture shows";
    for (int i = 0; i < 2; ++i) {
        std::vector<Pixel> got = h.readPixels(50 + 40 * i, 10, 28, 20);
        int diff = 0;
        for (size_t k = 0; k < got.size(); ++k)
            diff += got[k].r != want[k].r || got[k].g != want[k].g || got[k].b != want[k].b;
        EXPECT_EQ(diff, 0) << (i ? "rotated" : "trimmed");
        if (diff)
            h.writeFramePng(testsupport::TestOutputDir() + "/nine_frame.png");
    }
}

TEST_F(WidgetRenderTest, NineSliceWithoutPictureOrSizeDrawsNothing) {
    // An empty name is accepted and gives a sprite without a picture, whereas the name of a
    // missing file below gives null.
    auto *none = eng::Scale9Sprite::create("");
    ASSERT_NE(none, nullptr);
    none->setContentSize(Size(50, 50));
    scene->addChild(none);
    auto *zero = eng::Scale9Sprite::create(Write("nine.png", NineCells()), Size(0, 0));
    scene->addChild(zero);
    EXPECT_EQ(eng::Scale9Sprite::create("missing.png"), nullptr);
    h.step();
    std::string why;
    // The whole frame must still be black, which covers both the sprite without a picture and the
    // one without a size.
    EXPECT_TRUE(h.expectRect(0, 0, 256, 256, Pixel{0, 0, 0, 255}, 0, "nine_none", &why, false)) << why;
}

TEST_F(WidgetRenderTest, LoadingBarDrawsItsPercentOfColumns) {
    auto *bar = eng::LoadingBar::create(Write("bar.png", Solid(100, 10, Pixel{0, 200, 0, 255})), 40);
    bar->setAnchorPoint(eng::Vec2(0, 0));
    bar->setPosition(10, 10);
    scene->addChild(bar);
    h.step();
    std::string why;
    // 40 percent of 100 columns is 40, so columns 10 to 49 are green and the 60 columns from 50
    // on, where the rest of the picture would lie, stay black.
    EXPECT_TRUE(h.expectRect(10, 10, 40, 10, Pixel{0, 200, 0, 255}, 2, "bar", &why, false)) << why;
    EXPECT_TRUE(h.expectRect(50, 10, 60, 10, Pixel{0, 0, 0, 255}, 2, "bar", &why, false)) << why;
    // Values above 100 are cut to 100. Only the stored value is checked here, as no step follows.
    bar->setPercent(150);
    EXPECT_EQ(bar->percent(), 100);
}

TEST_F(WidgetRenderTest, ImageViewLayoutAndText) {
    auto *view = eng::ImageView::create(Write("red.png", Solid(20, 10, Pixel{200, 0, 0, 255})));
    EXPECT_EQ(view->contentSize(), Size(20, 10));
    view->setAnchorPoint(eng::Vec2(0, 0));
    view->setPosition(100, 100);
    auto *layout = eng::Layout::create();
    layout->setContentSize(Size(60, 60));
    layout->setBackGroundImageScale9Enabled(true);
    layout->setBackGroundImage(Write("nine.png", NineCells()));
    layout->setTag(7);
    layout->setStringTag("panel");
    layout->setName("root");
    auto *text = eng::Text::create("Nhập", ".Arial", 14);
    text->setTag(3);
    text->setName("caption");
    layout->addChild(text);
    // Both lookups run before the layout joins the scene, so finding a child by tag or name needs
    // no scene and no drawn frame.
    EXPECT_EQ(layout->widgetByTag(3), text);
    EXPECT_EQ(layout->widgetByName("caption"), text);
    EXPECT_GT(text->contentSize().width, 0);
    scene->addChild(layout);
    scene->addChild(view);
    h.step();
    ExpectPixel(110, 105, Pixel{200, 0, 0, 255}, "image_view");
    // The layout is left at its default position, the frame's lower left corner. Its top row of
    // cells covers y = 50 to 59, so (2, 58) shows the top left cell.
    ExpectPixel(2, 58, Cell(0, 0), "layout_bg");
    EXPECT_EQ(layout->tag(), 7);
    EXPECT_EQ(layout->stringTag(), "panel");
}

TEST_F(WidgetRenderTest, NamedFramesServeWidgetPictures) {
    eng::Texture *atlas = eng::TextureCache::instance().addImage(Write("atlas.png", NineCells()));
    ASSERT_NE(atlas, nullptr);
    // Without nearest sampling, neighbouring atlas cells could blend into the border of the
    // stretched frame, which is probed one pixel from the button's corner.
    atlas->setFilter(eng::Texture::Filter::Nearest);
    // The centre cell of the atlas: rectangles count from the top left.
    eng::SpriteFrameCache::instance().addSpriteFrame(eng::SpriteFrame::create(atlas, eng::Rect(10, 10, 10, 10)),
                                                     "centre.png");
    // The resource type makes the name refer to the frame cache: no file called centre.png is
    // written in this test.
    auto *view = eng::ImageView::create("centre.png", eng::TextureResType::Plist);
    EXPECT_EQ(view->contentSize(), Size(10, 10));
    view->setAnchorPoint(eng::Vec2(0, 0));
    view->setPosition(100, 100);
    scene->addChild(view);
    auto *button = eng::Button::create("centre.png", "", "", eng::TextureResType::Plist);
    EXPECT_EQ(button->contentSize(), Size(10, 10));
    button->setScale9Enabled(true);
    button->setContentSize(Size(40, 20));
    button->setAnchorPoint(eng::Vec2(0, 0));
    button->setPosition(150, 150);
    scene->addChild(button);
    h.step();
    ExpectPixel(105, 105, Cell(1, 1), "frame_view");
    ExpectPixel(170, 160, Cell(1, 1), "frame_button");
    ExpectPixel(151, 151, Cell(1, 1), "frame_button");
}

TEST_F(WidgetRenderTest, RichTextFlowsInRows) {
    auto *rt = eng::RichText::create();
    // Switches off sizing to the content, so the width of 100 set next is the limit at which the
    // text wraps.
    rt->ignoreContentAdaptWithSize(false);
    rt->setContentSize(Size(100, 80));
    const char *longer = "Đang hoán binh nhập";
    float oneLine = eng::Label::create(longer, ".Arial", 14)->contentSize().width;
    // These two limits are preconditions for the row count. Wider than 100, the text needs a
    // second row; below 180, there is slack for breaking at a word and still filling only two
    // rows.
    ASSERT_GT(oneLine, 100);
    ASSERT_LT(oneLine, 180);
    rt->pushBackElement(eng::RichElementText::create(1, Color3B(), 255, longer, ".Arial", 14));
    EXPECT_EQ(rt->rowCount(), 2);
    EXPECT_LE(rt->renderedSize().width, 100);
    EXPECT_EQ(rt->renderedSize().height, 2 * eng::Label::create("x", ".Arial", 14)->contentSize().height);

    auto *mixed = eng::RichText::create();
    mixed->ignoreContentAdaptWithSize(false);
    mixed->setContentSize(Size(100, 80));
    mixed->pushBackElement(eng::RichElementText::create(1, Color3B(), 255, "Nhập", ".Arial", 14));
    mixed->pushBackElement(
        eng::RichElementImage::create(2, Color3B(), 255, Write("pic.png", Solid(20, 30, Pixel{1, 2, 3, 255}))));
    eng::Node *custom = eng::Node::create();
    custom->setContentSize(Size(50, 10));
    mixed->pushBackElement(eng::RichElementCustomNode::create(3, Color3B(), 255, custom));
    // A picture that cannot be loaded still takes an element index but adds nothing to the
    // expected width or height below.
    mixed->pushBackElement(eng::RichElementImage::create(4, Color3B(), 255, "missing.png"));
    mixed->formatText();
    float textH = eng::Label::create("Nhập", ".Arial", 14)->contentSize().height;
    float textW = eng::Label::create("Nhập", ".Arial", 14)->contentSize().width;
    // Text and picture share row 1 (height 30); the custom node does not fit and starts row 2.
    ASSERT_LT(textW + 20 + 50, 100 + 50);
    int rows = mixed->rowCount();
    // Text width depends on the font, so both layouts are allowed for. A text 25 wide gives 95 and
    // one row; a text 40 wide gives 110, and the custom node moves to a second row that adds its
    // height of 10.
    float want = textW + 20 + 50 <= 100 ? std::max(30.0f, textH) : std::max(30.0f, textH) + 10;
    EXPECT_EQ(rows, textW + 20 + 50 <= 100 ? 1 : 2);
    EXPECT_FLOAT_EQ(mixed->renderedSize().height, want);
    EXPECT_EQ(mixed->contentSize(), Size(100, 80));
    // Elements are found by position from 0, not by tag: position 1 holds the element tagged 2. A
    // position past the end gives null.
    auto *second = dynamic_cast<eng::RichElementImage *>(mixed->elementAt(1));
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->tag(), 2);
    auto *first = dynamic_cast<eng::RichElementText *>(mixed->elementAt(0));
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->text(), "Nhập");
    EXPECT_EQ(mixed->elementAt(9), nullptr);
    EXPECT_EQ(custom->parent(), mixed);
    // The custom node sits on the bottom of its row, at the row's left.
    mixed->removeElement(0);
    // Takes the position that the removal freed, so position 0 now answers with tag 5.
    mixed->insertElement(eng::RichElementText::create(5, Color3B(), 255, "x", ".Arial", 14), 0);
    EXPECT_EQ(mixed->elementAt(0)->tag(), 5);
}

// A rich text whose elements are set again for another text (a chat row reused for a newer line)
// shows what a rich text made for that text shows: the same pieces in the tree, none of the old
// text's left, the same pixels, whether the new text wraps into more rows or fewer.
TEST_F(WidgetRenderTest, RichTextSetAgainShowsWhatANewOneShows) {
    // The pictures differ in colour and in size, so a picture left over from the earlier content
    // would show in the pixels.
    const std::string red = Write("red.png", Solid(12, 12, Pixel{250, 0, 0, 255}));
    const std::string blue = Write("blue.png", Solid(16, 10, Pixel{0, 0, 250, 255}));
    struct Content {
        // Borrowed pointers: the picture names point into the two strings above, which must
        // outlive the table.
        const char *picture, *prefix, *text;
    };
    // One row; then the prefix and a text wrapping into three rows; then one row again, shorter.
    const Content kContents[] = {{red.c_str(), "Lan: ", "Nhập"},
                                 {blue.c_str(), "Tuấn: ", "Đang hoán binh nhập thành đô hôm nay"},
                                 {red.c_str(), "Bảo: ", "x"}};
    // Writes to fixed positions 0 to 2, so a second call replaces the elements instead of adding
    // more; the layout is then redone.
    auto set = [](eng::RichText *rt, const Content &c) {
        rt->setImageElement(0, 0, Color3B(255, 255, 255), 255, c.picture);
        rt->setTextElement(1, 1, Color3B(255, 255, 0), 255, c.prefix, ".Arial", 14);
        rt->setTextElement(2, 2, Color3B(0, 255, 0), 255, c.text, ".Arial", 14);
        rt->formatText();
    };
    auto place = [&](eng::RichText *rt) {
        rt->ignoreContentAdaptWithSize(false);
        rt->setContentSize(Size(120, 80));
        rt->setAnchorPoint(eng::Vec2(0, 0));
        rt->setPosition(20, 100);
        scene->addChild(rt);
    };
    auto kids = [](eng::RichText *rt) {
        std::vector<std::string> out;
        for (eng::Node *n : rt->children())
            if (auto *l = dynamic_cast<eng::Label *>(n))
                out.push_back(l->string());
            else
                out.push_back("picture");
        // Sorted so that only the pieces count, not the order in which the children were added.
        std::sort(out.begin(), out.end());
        return out;
    };
    auto *kept = eng::RichText::create();
    // The loop takes this node out of the scene and puts it back. Its own reference keeps it alive
    // while it has no parent, and the release at the end balances it.
    kept->retain();
    place(kept);
    set(kept, kContents[0]);
    // Starts at 1 because content 0 is already set: round 1 grows from one row to three, and round
    // 2 shrinks back to one.
    for (size_t k = 1; k < std::size(kContents); ++k) {
        set(kept, kContents[k]);
        h.step();
        const std::vector<Pixel> shown = h.readPixels(20, 100, 120, 80);
        const std::vector<std::string> pieces = kids(kept);
        const int nRows = kept->rowCount();
        // Both texts are placed at the same spot, so this one must leave before the new one is
        // drawn, or the second reading would show both.
        kept->removeFromParent();
        auto *fresh = eng::RichText::create();
        place(fresh);
        set(fresh, kContents[k]);
        h.step();
        const std::vector<Pixel> want = h.readPixels(20, 100, 120, 80);
        EXPECT_EQ(pieces, kids(fresh)) << k;
        EXPECT_EQ(nRows, fresh->rowCount()) << k;
        // Still three after several settings, so nothing was appended.
        EXPECT_EQ(kept->elementCount(), 3);
        size_t nDiffer = 0;
        for (size_t i = 0; i < want.size(); ++i)
            nDiffer += std::memcmp(&want[i], &shown[i], sizeof(Pixel)) != 0;
        EXPECT_EQ(nDiffer, 0u) << k;
        fresh->removeFromParent();
        // Back in the scene for the next round, with its elements still holding this round's
        // content.
        place(kept);
    }
    EXPECT_GT(kept->rowCount(), 0);
    // Fewer elements than before: the ones past the count go with their pieces.
    kept->truncateElements(1);
    kept->formatText();
    // Only position 0, the picture, remains; the labels of both texts must be gone from the
    // children.
    EXPECT_EQ(kids(kept), std::vector<std::string>{"picture"});
    kept->release();
}

} // namespace
