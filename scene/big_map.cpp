/*
 * Shows the current map in a clipped window that can be dragged, with markers for the player, team
 * members, the walking route and flags. create runs init and then addDialogData, which builds the
 * window and the map sprite; drawing and touches do nothing without those two. In each frame draw
 * places the map picture and the markers from the scene focus plus the pan that the touch handlers
 * keep. Markers live in a table of slots indexed by id, and a slot's sprite is touched only where
 * the new request differs from what the slot remembers. A tap on the map or a typed coordinate
 * pair ends in WalkTo, which sets the path finder.
 */
#include "scene/big_map.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "base/code_page.h"
#include "base/file_path.h"
#include "base/get_ini_data.h"
#include "base/sprintf.h"
#include "core/npc/npc.h"
#include "core/player/team.h"
#include "core/world/auto_play.h"
#include "core/world/core_globals.h"
#include "core/world/core_shell.h"
#include "core/world/core_shell_ids.h"
#include "core/world/map_obstacle.h"
#include "core/world/scene_place_if.h"
#include "platform/engine/button.h"
#include "platform/engine/clipping_node.h"
#include "platform/engine/draw_node.h"
#include "platform/engine/edit_box.h"
#include "platform/engine/label.h"
#include "platform/engine/sprite.h"
#include "platform/engine/texture_cache.h"
#include "platform/engine/touch_dispatcher.h"
#include "platform/engine/widget_layer.h"
#include "platform/host/app_event.h"
#include "scene/game_world.h"
#include "ui/base/game_globals.h"
#include "ui/base/layout.h"

namespace {

const char *const L = KuiMaxMap::kLayoutFile;
constexpr uint32_t kYellowArgb = 0xFFFFFF00u;
constexpr uint32_t kGreenArgb = 0xFF00FF00u;
constexpr int kLabelTag = 1;
constexpr const char *kLabelFont = GameWorld::kFontName;
// "\spr\ui3\小地图\地图小旗帜.spr" in the archive's code page.
constexpr const char kRouteEndPicture[] =
    "\\spr\\ui3\\\xD0\xA1\xB5\xD8\xCD\xBC\\\xB5\xD8\xCD\xBC\xD0\xA1\xC6\xEC\xD6\xC4.spr";

double Num(const char *pSection, const char *pKey) {
    return KuiLayout::Float(L, pSection, pKey);
}

// A map point's place in the window, from the focus and the pan.
void PlaceOf(int px, int py, int fx, int fy, const eng::Vec2 &P, int cw, int ch, int &x, int &y) {
    // One window pixel covers 16 map units across and 32 down, and window y runs up while map y
    // runs down. With a 400 by 300 window, no pan and a point 1600 units right of and 3200 below
    // the focus, x is 200 + 100 - 1 = 299 and y is 150 - (100 - 1) = 51.
    x = static_cast<int>(cw / 2 + (px - fx) / 16 - 1 + P.x);
    y = static_cast<int>(ch / 2 + P.y - ((py - fy) / 32 - 1));
}

// The marker merely borrows pText, so the string has to live until drawImage has copied it into
// the slot.
KuiMaxMap::KMarker Square(int x, int y, int n, uint32_t c, const char *pText = nullptr) {
    return KuiMaxMap::KMarker{x, y, x + n, y + n, c, pText};
}

eng::Color3B Rgb(uint32_t argb) {
    // The casts keep the low eight bits of each shift and drop the alpha byte: 0xFFFFFF00 becomes
    // (255, 255, 0).
    return eng::Color3B(static_cast<uint8_t>(argb >> 16), static_cast<uint8_t>(argb >> 8), static_cast<uint8_t>(argb));
}

// Only the bytes A to Z change. Bytes from 0x80 up, as in kRouteEndPicture, pass through whatever
// the locale.
std::string LowerAscii(std::string s) {
    for (char &c : s)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return s;
}

// The map's first cell: 16 columns and 32 rows per region.
void OriginCell(int &ox, int &oy) {
    int l = 0, t = 0, r = 0, b = 0;
    g_MapObstacleMgr.GetExtent(l, t, r, b);
    // A left region of 10 gives column 160. A cell is 32 map units each way, so ox * 32 equals the
    // 512 units per region across, and oy * 32 the 1024 down, that draw uses for the picture's
    // corner.
    ox = l * 16;
    oy = t * 32;
}

void Focus(int &fx, int &fy) {
    int nId = 0;
    // The focus stays at (0, 0) when there is no scene place to ask.
    fx = fy = 0;
    if (g_pScenePlace)
        g_pScenePlace->GetSceneFocus(nId, fx, fy);
}

eng::Button *MakeButton(const char *pUtf8, int nTag) {
    eng::Button *b = eng::Button::create("ui/textbg_1.png", "ui/textbg_2.png");
    if (!b)
        return nullptr;
    b->setTouchEnabled(true);
    b->setTitleText(tcvn2utf8(g_Utf8ToTcvn(pUtf8), 1));
    b->setTitleFontSize(14);
    // oktouchEvent tells the buttons apart by this tag.
    b->setTag(nTag);
    b->setName(std::to_string(nTag));
    return b;
}

// A saturated integer, then the rest of the text.
bool ReadInt(const char *&p, long long &v) {
    // Works on a copy of p, so a failed read leaves the caller's pointer and value untouched.
    // Reading "-12/7" gives -12 and leaves p at the slash.
    const char *s = p;
    bool neg = false;
    if (*s == '-' || *s == '+')
        neg = *s++ == '-';
    if (*s < '0' || *s > '9')
        return false;
    long long n = 0;
    for (; *s >= '0' && *s <= '9'; ++s)
        n = std::min<long long>(n * 10 + (*s - '0'), INT_MAX);
    v = neg ? -n : n;
    p = s;
    return true;
}

} // namespace

// The dialog is returned even when addDialogData finds no picture; it then has no window or map.
// The caller must add or retain it, as autorelease gives up the reference from new. m_bCreated is
// set last, and draw waits for it.
KuiMaxMap *KuiMaxMap::create(eng::Ref *pTarget, KuiCallbackN pCallback) {
    KuiMaxMap *p = new KuiMaxMap();
    if (!p->init()) {
        delete p;
        return nullptr;
    }
    p->autorelease();
    p->addDialogData();
    p->m_pTarget = pTarget;
    p->m_pCallback = pCallback;
    p->m_bCreated = true;
    if (g_pCoreShell)
        g_pCoreShell->OperationRequest(CORE_OP_PLAY_SOUND, 0, 0);
    return p;
}

bool KuiMaxMap::init() {
    if (!eng::Layer::init())
        return false;
    m_pRoot = eng::ColorLayer::create(eng::Color4B(255, 255, 255, 0));
    if (!m_pRoot)
        return false;
    m_pRoot->setPosition(static_cast<float>(Num("KuiMaxMap.Generated.A", "A")),
                         static_cast<float>(Num("KuiMaxMap.Generated.A", "B")));
    addChild(m_pRoot);
    m_RootSize = m_pRoot->contentSize();
    m_RootPos = m_pRoot->position();
    setTouchMode(eng::TouchMode::OneByOne);
    setTouchPriority(-128);
    setTouchEnabled(true);
    scheduleUpdate();
    m_Pan = eng::Vec2();
    // One slot for each id from OWN_MARKER to the last flag, plus one at the end for ROUTE_LABEL.
    // With ids 10 to 149, say, that is 140 + 1. A null sprite marks a slot that has not been drawn
    // yet.
    m_Markers.assign(FLAG_FIRST + FLAGS_MAX - OWN_MARKER + 1,
                     KMarkerNode{nullptr, nullptr, std::string(), -1, 0, false, 0, 0, 0, 0, false});
    return true;
}

void KuiMaxMap::addDialogData() {
    GameWorld *pScene = dynamic_cast<GameWorld *>(g_pGameWorld);
    if (!pScene)
        return;
    const std::string &path = pScene->m_MapDraw.miniMap.maxMapPicPath;
    char key[32];
    // The texture is looked up by the id of the picture's path and frame 0. Without it nothing
    // below is built, which is why draw and ccTouchBegan test m_pWindow and m_pMap.
    t_snprintf(key, sizeof key, "%u-%d", g_FileName2Id(path.c_str()), 0);
    eng::Texture *t = path.empty() ? nullptr : eng::TextureCache::instance().textureForKey(key);
    if (!t)
        return;
    m_PictureSize = t->contentSize();

    const eng::Vec2 winSize(static_cast<float>(Num("KuiMaxMap.Generated.C", "W")),
                            static_cast<float>(Num("KuiMaxMap.Generated.C", "H")));
    if (eng::ColorLayer *bg = eng::ColorLayer::create(eng::Color4B(0, 0, 0, 255), winSize.x, winSize.y)) {
        const char *B = "KuiMaxMap.Generated.B";
        bg->setPosition(static_cast<float>(KuiLayout::Div(m_RootSize.width, Num(B, "A")) -
                                           KuiLayout::Div(bg->contentSize().width, Num(B, "B"))),
                        static_cast<float>(KuiLayout::Div(m_RootSize.height, Num(B, "C")) -
                                           KuiLayout::Div(bg->contentSize().height, Num(B, "D"))));
        m_pRoot->addChild(bg);
    }
    // The filled rectangle is the clipping mask: map and marker parts beyond the window size are
    // cut off, so markers may be placed outside it without harm.
    eng::DrawNode *stencil = eng::DrawNode::create();
    if (stencil)
        stencil->drawRect(eng::Vec2(), winSize, eng::Color4F(1, 1, 1, 1), 0, eng::Color4F(1, 1, 1, 1));
    m_pWindow = eng::ClippingNode::create(stencil);
    if (!m_pWindow)
        return;
    m_pWindow->setContentSize(eng::Size(winSize.x, winSize.y));
    // With a zero anchor, the window's node space starts at its bottom left corner, the origin
    // that PlaceOf and the touch handlers count from.
    m_pWindow->setAnchorPoint(eng::Vec2());
    m_pWindow->setPosition(static_cast<float>(KuiLayout::Div(m_RootSize.width, Num("KuiMaxMap.Generated.C", "A"))),
                           static_cast<float>(KuiLayout::Div(m_RootSize.height, Num("KuiMaxMap.Generated.C", "B"))));
    m_pRoot->addChild(m_pWindow, 0, WINDOW_TAG);

    m_pControls = eng::WidgetLayer::create();
    if (m_pControls) {
        m_pControls->setTouchPriority(-129);
        m_pRoot->addChild(m_pControls, 1);
        // Control places are offsets from the window's own position, so this can run only after
        // the window exists, and the controls follow if its layout moves.
        auto at = [this](eng::Node *n, const char *pSection) {
            n->setPosition(m_pWindow->position().x + static_cast<float>(Num(pSection, "A")),
                           m_pWindow->position().y + static_cast<float>(Num(pSection, "B")));
        };
        if (eng::Button *close = MakeButton("Đóng", BUTTON_CLOSE)) {
            close->addTouchEventListener([this](eng::Ref *s, eng::TouchEventType e) { oktouchEvent(s, e); });
            at(close, "KuiMaxMap.Generated.D");
            m_pControls->addWidget(close);
        }
        m_pEdit = eng::EditBox::create(eng::Size(70, 24), "ui/editbg.png");
        if (m_pEdit) {
            m_pEdit->setPlaceHolder("X/Y");
            m_pEdit->setFontSize(24);
            m_pEdit->setFontColor(eng::Color3B(255, 255, 0));
            m_pEdit->setMaxLength(12);
            m_pEdit->setInputMode(eng::EditBoxInputMode::Any);
            m_pEdit->setReturnType(eng::kEditBoxReturnDone);
            at(m_pEdit, "KuiMaxMap.Generated.E");
            m_pRoot->addChild(m_pEdit, 1);
        }
        if (eng::Button *find = MakeButton("Tìm tọa độ", BUTTON_FIND)) {
            find->addTouchEventListener([this](eng::Ref *s, eng::TouchEventType e) { oktouchEvent(s, e); });
            at(find, "KuiMaxMap.Generated.F");
            m_pControls->addWidget(find);
        }
    }
    m_pMap = eng::Sprite::createWithTexture(t);
    if (m_pMap) {
        // The sprite's position has to be its bottom left corner, because draw and ccTouchEnded
        // both calculate with it as such.
        m_pMap->setAnchorPoint(eng::Vec2());
        m_pWindow->addChild(m_pMap, 0, MAP_SPRITE_TAG);
    }
}

void KuiMaxMap::closePopLayer(eng::Ref *pSender) {
    // The callback or the removal may drop the last outside reference; this one keeps the object
    // alive to the end of the method. pSender may be null, and the callback then receives a null
    // node.
    retain();
    if (m_pTarget && m_pCallback)
        (m_pTarget->*m_pCallback)(dynamic_cast<eng::Node *>(pSender));
    removeFromParent(true);
    release();
}

void KuiMaxMap::registerWithTouchDispatcher() {
    eng::TouchDispatcher::instance().addTargetedDelegate(this, touchPriority(), true);
}

bool KuiMaxMap::ccTouchBegan(eng::Touch *pTouch, eng::TouchEvent *) {
    // ccTouchMoved and ccTouchEnded use both pointers without a test and rely on this refusal.
    if (!m_pWindow || !m_pMap)
        return false;
    const eng::Vec2 p = m_pWindow->convertToNodeSpace(pTouch->location());
    const eng::Size &s = m_pWindow->contentSize();
    if (p.x < 0 || p.y < 0 || p.x > s.width || p.y > s.height)
        return false;
    m_LastPoint = p;
    // The pan before the drag is kept apart, because m_Pan is overwritten with the drag's own
    // offset on the first move.
    m_PanAtStart = m_Pan;
    m_DragStart = p;
    return true;
}

void KuiMaxMap::ccTouchMoved(eng::Touch *pTouch, eng::TouchEvent *) {
    const eng::Vec2 p = m_pWindow->convertToNodeSpace(pTouch->location());
    // Moves the picture by the step since the last event. This is just the immediate response, as
    // draw sets the position anew from the focus and pan.
    m_pMap->setPosition(m_pMap->position().x + p.x - m_LastPoint.x, m_pMap->position().y + p.y - m_LastPoint.y);
    m_LastPoint = p;
    // While dragging, m_Pan holds the offset of this drag alone. A drag from x 100 to 120 after an
    // earlier pan of 30 gives 20 here, while CurrentPan gives 50.
    m_Pan = eng::Vec2(p.x - m_DragStart.x, p.y - m_DragStart.y);
    m_bDragging = true;
}

void KuiMaxMap::ccTouchEnded(eng::Touch *pTouch, eng::TouchEvent *) {
    m_bDragging = false;
    const eng::Vec2 q = m_pWindow->convertToNodeSpace(pTouch->location());
    // Start and end alone are compared, so a finger that wanders off and comes back within
    // TAP_SLACK still counts as a tap.
    if (std::fabs(q.x - m_DragStart.x) < TAP_SLACK && std::fabs(q.y - m_DragStart.y) < TAP_SLACK) {
        const eng::Vec2 r = m_pWindow->convertToNodeSpace(pTouch->locationInView());
        const eng::Vec2 &m = m_pMap->position();
        const eng::Size &ms = m_pMap->contentSize();
        const eng::Size &cs = m_pWindow->contentSize();
        int ox = 0, oy = 0;
        OriginCell(ox, oy);
        // A picture pixel is one path-finder step: 16 map units across, 32 down. With ox 160, r.x
        // 250 and m.x -50 the result is 320 + 300 = 620. The y formula takes r.y as a distance
        // down from the window's top: with oy 160, r.y 40, window height 300, picture height 500
        // and m.y -100 it gives 160 + 40 + 100 = 300.
        WalkTo(static_cast<long long>(2 * ox + (r.x - m.x)),
               static_cast<long long>(oy + r.y - (cs.height - ms.height - m.y)), "path_finder__max_map_touch_map");
    }
    // Folds the finished drag into the total pan, so that m_Pan again means the whole offset once
    // m_bDragging is false. A tap adds its small movement too.
    m_Pan = eng::Vec2(q.x - m_DragStart.x + m_PanAtStart.x, q.y - m_DragStart.y + m_PanAtStart.y);
}

void KuiMaxMap::WalkTo(long long x, long long y, const char *pEvent) {
    // The range is checked before the casts to int. ReadInt caps at 2147483647, but the caller's
    // factor of 16 takes that to 34359738352, which is dropped here without a walk or a logged
    // event.
    if (x < INT_MIN || x > INT_MAX || y < INT_MIN || y > INT_MAX)
        return;
    if (g_pScenePlace)
        g_pScenePlace->SetPathFinder(static_cast<int>(x), static_cast<int>(y));
    ::logAppEvent(pEvent, 0, 0);
}

void KuiMaxMap::oktouchEvent(eng::Ref *pSender, eng::TouchEventType type) {
    auto *b = dynamic_cast<eng::Button *>(pSender);
    if (!b)
        return;
    if (type == eng::TouchEventType::Began) {
        b->setTitleColor(eng::Color3B(255, 255, 0));
        return;
    }
    // Any event other than Began restores the white title, so a cancelled press does not leave the
    // button yellow.
    b->setTitleColor(eng::Color3B(255, 255, 255));
    if (type != eng::TouchEventType::Ended)
        return;
    if (b->tag() == BUTTON_CLOSE) {
        // The dialog and its buttons may be destroyed by this call, so nothing may be used after
        // it but the return.
        closePopLayer(nullptr);
        return;
    }
    if (b->tag() != BUTTON_FIND || !m_pEdit)
        return;
    const std::string text = m_pEdit->text();
    const char *p = text.c_str();
    long long x = 0, y = 0;
    // Accepts a form such as 200/190 and ignores text after the second number. A space before the
    // slash, a missing number or a zero on either side is refused. The tests run left to right, so
    // p steps past the slash position only after the first number was read.
    if (!ReadInt(p, x) || *p++ != '/' || !ReadInt(p, y) || x == 0 || y == 0)
        return;
    // A displayed coordinate spans 16 path-finder steps each way: 200/190 becomes step (3200,
    // 3040), the point that DrawRoute labels (200, 190).
    WalkTo(x * 16, y * 16, "path_finder__max_map_inputxy");
}

eng::Vec2 KuiMaxMap::CurrentPan() const {
    // The meaning of m_Pan depends on m_bDragging, so callers that want the total offset must come
    // through here.
    if (!m_bDragging)
        return m_Pan;
    return eng::Vec2(m_PanAtStart.x + m_LastPoint.x - m_DragStart.x, m_PanAtStart.y + m_LastPoint.y - m_DragStart.y);
}

KuiMaxMap::KMarkerNode *KuiMaxMap::MarkerSlot(int nId) {
    const int nRange = FLAG_FIRST + FLAGS_MAX - OWN_MARKER;
    // ROUTE_LABEL is tested first because it uses the extra last slot instead of a place by its
    // number. Other ids outside the table give null, and drawImage then ignores the request.
    if (nId == ROUTE_LABEL)
        return &m_Markers[nRange];
    if (nId < OWN_MARKER || nId >= FLAG_FIRST + FLAGS_MAX)
        return nullptr;
    return &m_Markers[nId - OWN_MARKER];
}

// A picture that could not be loaded is hidden but counts as settled, so the same failed path is
// not fetched again in each frame. Other hidden slots fail the test and get shown again. Plain
// squares carry no text, so theirs is not compared.
inline bool KuiMaxMap::Unchanged(const KMarkerNode &n, const KMarker &m, int nKind) {
    // Most markers stand still from frame to frame: nothing to do for those.
    return n.pSprite && n.nKind == nKind && n.uColor == m.uColor && n.nLeft == m.nLeft && n.nTop == m.nTop &&
           n.nRight == m.nRight && n.nBottom == m.nBottom && (n.bShown || n.bMissing) &&
           (nKind == KIND_SQUARE || std::strcmp(n.text.c_str(), m.pText ? m.pText : "") == 0);
}

inline void KuiMaxMap::Mark(const KMarker &m, int nKind, int nId) {
    // The range test protects the index; an id outside it goes on to drawImage, where MarkerSlot
    // decides.
    if (nId >= OWN_MARKER && nId < FLAG_FIRST + FLAGS_MAX && Unchanged(m_Markers[nId - OWN_MARKER], m, nKind))
        return;
    drawImage(m, nKind, nId, true);
}

// Brings one slot into the requested state. The steps below compare the request with the slot's
// remembered kind, colour and text, so nKind may be updated only once those comparisons are done.
void KuiMaxMap::drawImage(const KMarker &m, int nKind, int nId, bool bShow) {
    if (!m_pWindow)
        return;
    KMarkerNode *pNode = MarkerSlot(nId);
    if (!pNode)
        return;
    if (!pNode->pSprite) {
        if (!bShow)
            return;
        eng::Sprite *s = eng::Sprite::create();
        if (!s)
            return;
        s->setAnchorPoint(KuiLayout::Point(L, "SpritePart.OriginAnchor", "AnchorPoint"));
        // The id is both z-order and tag, so a marker with a higher id is drawn over one with a
        // lower id.
        m_pWindow->addChild(s, nId, nId);
        *pNode = KMarkerNode{s, nullptr, std::string(), -1, 0, false, 0, 0, 0, 0, true};
    }
    KMarkerNode &node = *pNode;
    eng::Sprite *s = node.pSprite;
    // Hiding keeps the sprite for reuse. A label's remembered text is cleared together with its
    // string, so the next show sees a difference and sets it again.
    if (!bShow) {
        if (node.bShown) {
            s->setVisible(false);
            node.bShown = false;
        }
        if (node.pLabel && !node.text.empty()) {
            node.pLabel->setString("");
            node.text.clear();
        }
        return;
    }
    const char *pText = m.pText ? m.pText : "";
    if (Unchanged(node, m, nKind))
        return;
    node.nLeft = m.nLeft;
    node.nTop = m.nTop;
    node.nRight = m.nRight;
    node.nBottom = m.nBottom;
    if (!node.bShown) {
        s->setVisible(true);
        node.bShown = true;
    }
    s->setPosition(static_cast<float>(m.nLeft), static_cast<float>(m.nTop));
    const eng::Color3B colour = Rgb(m.uColor);
    // Must be worked out before uColor is overwritten. A change of kind counts as a new colour
    // because the picture branch paints the sprite white without recording it, so a slot turning
    // from picture to square would otherwise stay white.
    const bool bNewColour = node.uColor != m.uColor || node.nKind != nKind;
    node.uColor = m.uColor;
    if (nKind == KIND_SQUARE || nKind == KIND_NAMED_SQUARE) {
        const float w = static_cast<float>(m.nRight - m.nLeft), h = static_cast<float>(m.nBottom - m.nTop);
        // Squares are sprites without a texture, sized by their rectangle and coloured by the
        // tint. A square that only moved keeps its rectangle.
        if (node.nKind != nKind || s->textureRect().size.width != w || s->textureRect().size.height != h) {
            s->setTexture(nullptr);
            s->setTextureRect(eng::Rect(0, 0, w, h));
        }
        if (bNewColour)
            s->setColor(colour);
    } else if (nKind == KIND_LABEL) {
        // The empty rectangle leaves nothing of the sprite itself to see; it just carries the
        // label.
        if (node.nKind != nKind) {
            s->setTexture(nullptr);
            s->setTextureRect(eng::Rect());
        }
    } else if (nKind == KIND_PICTURE) {
        // For a picture the text is its path, so a marker that only moved does not fetch its
        // texture again.
        if (node.nKind != nKind || node.text != pText) {
            int w = 0, h = 0, frames = 0;
            eng::Texture *t = _getinidata.getinidata_one(LowerAscii(pText).c_str(), 0, &w, &h, &frames, nullptr, 0, 0);
            node.nKind = nKind;
            node.text = pText;
            node.bMissing = t == nullptr;
            if (t) {
                s->setTexture(t);
                s->setTextureRect(eng::Rect(0, 0, t->contentSize().width, t->contentSize().height));
                s->setColor(eng::Color3B(255, 255, 255));
            }
        }
        // A missing picture leaves its marker out.
        if (node.bMissing) {
            // This runs on every pass through the branch, not just after a fetch, because a
            // changed position has made the sprite visible again above.
            s->setVisible(false);
            node.bShown = false;
        }
        return;
    }
    if (nKind == KIND_NAMED_SQUARE || nKind == KIND_LABEL) {
        // As a child of the sprite, the label moves and hides with it. If it cannot be made, nKind
        // keeps its old value and the next call tries again.
        if (!node.pLabel) {
            node.pLabel = eng::Label::create("", kLabelFont, 12);
            if (!node.pLabel)
                return;
            s->addChild(node.pLabel, 0, kLabelTag);
        }
        // The label's offset depends on the kind alone, so it is read from the layout only when
        // the kind changes.
        if (node.nKind != nKind) {
            const char *pOff = nKind == KIND_LABEL ? "KuiMaxMap.Generated.K" : "KuiMaxMap.Generated.I";
            node.pLabel->setPosition(static_cast<float>(Num(pOff, "A")), static_cast<float>(Num(pOff, "B")));
        }
        if (bNewColour)
            node.pLabel->setColor(colour);
        if (node.text != pText) {
            node.text = pText;
            node.pLabel->setString(tcvn2utf8(pText, 1));
        }
    }
    node.nKind = nKind;
}

void KuiMaxMap::draw() {
    eng::Layer::draw();
    if (!m_bCreated || !m_pWindow || !m_pMap)
        return;
    GameWorld *pScene = dynamic_cast<GameWorld *>(g_pGameWorld);
    if (!pScene)
        return;
    int fx = 0, fy = 0, ox = 0, oy = 0;
    Focus(fx, fy);
    OriginCell(ox, oy);
    const eng::Vec2 P = CurrentPan();
    const int cw = static_cast<int>(m_pWindow->contentSize().width);
    const int ch = static_cast<int>(m_pWindow->contentSize().height);
    const auto &rc = pScene->m_MapDraw.miniMap.maxMapRc;

    // A region is 512 / 16 = 32 pixels wide. With cw 400, a left region of 10 (5120 units) and fx
    // 8320, the focus lies 200 pixels into the picture, so mx is 200 - 200 = 0 before pan and
    // layout offset.
    float mx = static_cast<float>(cw / 2 - (fx - rc.left * 512) / 16) + P.x;
    // Rows count down from the picture's top, while the sprite is placed by its bottom, hence the
    // height. With ch 300, height 500 and a focus 200 pixels below the top, my is 150 - 500 + 200
    // = -150: the top is at 350 and the focus at 150, the middle.
    float my = static_cast<float>(ch / 2) - m_PictureSize.height + static_cast<float>((fy - rc.top * 1024) / 32) + P.y;
    if (!m_bDragging) {
        mx += static_cast<float>(Num("KuiMaxMap.Generated.M", "A"));
        my += static_cast<float>(Num("KuiMaxMap.Generated.M", "B"));
    }
    m_pMap->setPosition(mx, my);

    auto at = [&](int px, int py, int &x, int &y) { PlaceOf(px, py, fx, fy, P, cw, ch, x, y); };
    // The focus sits at the window's centre, so this marker needs no conversion. PlaceOf would put
    // it one pixel further left and up.
    drawImage(Square(static_cast<int>(cw / 2 + P.x), static_cast<int>(ch / 2 + P.y), 5, kYellowArgb), KIND_SQUARE,
              OWN_MARKER, true);

    const int nOwn = g_PlayerNpcIndex();
    const KTeam &team = g_Team[0];
    const bool bInTeam = team.m_nCaptain >= 0;
    for (int i = 0; i < TEAM_MARKERS; ++i) {
        const KTeamMember &m = team.m_sMember[i];
        // The name field may be full without a terminator; the extra zeroed byte ends the copy.
        char szName[sizeof m.Name + 1] = {};
        std::memcpy(szName, m.Name, sizeof m.Name);
        // The player's own entry is left out because the yellow marker already stands for it.
        // Without a player index the Npc table is not read and each entry counts as another
        // member.
        const bool bOther = !nOwn || std::strncmp(szName, Npc[nOwn].m_Name, sizeof m.Name) != 0;
        // A position of (0, 0) counts as unknown. The slot is hidden, not skipped, so a member who
        // leaves does not keep an old marker, and the ids stay tied to the places in the team
        // table.
        if (!bInTeam || !szName[0] || !bOther || (m.nValue1 == 0 && m.nValue2 == 0)) {
            drawImage(KMarker{0, 0, 0, 0, 0, nullptr}, KIND_NAMED_SQUARE, TEAM_MARKER_FIRST + i, false);
            continue;
        }
        int x = 0, y = 0;
        at(m.nValue1, m.nValue2, x, y);
        drawImage(Square(x, y, 5, kGreenArgb, szName), KIND_NAMED_SQUARE, TEAM_MARKER_FIRST + i, true);
    }

    // Holds what the places of route and flags depend on besides their own data. If neither this
    // nor the data changed, both are skipped for the frame; team members can move under a fixed
    // view and are always checked.
    const KMarkerView view{fx, fy, ox, oy, cw, ch, P.x, P.y};
    const bool bSameView = m_bViewKept && view == m_LastView;
    m_LastView = view;
    m_bViewKept = true;
    const std::vector<std::pair<int, int>> &route = g_pAutoPlay->GetWalkingPos();
    if (!bSameView || route != m_LastRoute) {
        DrawRoute(route, fx, fy, P, cw, ch);
        // A copy is kept because the walking list is seen by reference and may change in place.
        m_LastRoute = route;
    }
    // Compares whole records byte by byte, so a difference in unused bytes also counts; that costs
    // no more than a redraw.
    auto same = [](const KFlagMap &a, const KFlagMap &b) { return std::memcmp(&a, &b, sizeof a) == 0; };
    // The sizes are compared first because std::equal reads as many entries from m_LastFlags as
    // m_mapFlagMap has.
    if (!bSameView || m_mapFlagMap.size() != m_LastFlags.size() ||
        !std::equal(m_mapFlagMap.begin(), m_mapFlagMap.end(), m_LastFlags.begin(), same)) {
        DrawFlags(fx, fy, ox, oy, P, cw, ch);
        m_LastFlags.assign(m_mapFlagMap.begin(), m_mapFlagMap.end());
    }
}

void KuiMaxMap::DrawRoute(const std::vector<std::pair<int, int>> &route, int fx, int fy, eng::Vec2 P, int cw,
                          int ch) {
    auto at = [&](int px, int py, int &x, int &y) { PlaceOf(px, py, fx, fy, P, cw, ch, x, y); };
    const int nCount = static_cast<int>(route.size());
    // A shorter route would leave old dots behind, so a change in length hides the dots and the
    // end flag first. At equal length the loop below overwrites the same ids, and Mark skips dots
    // that did not move.
    if (nCount != m_nRouteCount) {
        for (int id = ROUTE_FIRST; id <= ROUTE_END; ++id)
            drawImage(KMarker{0, 0, 0, 0, 0, nullptr}, KIND_SQUARE, id, false);
        m_nRouteCount = nCount;
    }
    bool bLabel = false;
    for (int n = 0; n < nCount; ++n) {
        int x = 0, y = 0;
        at(route[n].first, route[n].second, x, y);
        // The end flag and its label keep their own ids however long the route.
        if (n < ROUTE_DOTS)
            Mark(Square(x, y, 3, kGreenArgb), KIND_SQUARE, ROUTE_FIRST + n);
        // Only the last point goes on to the flag and its coordinates.
        if (n != nCount - 1)
            continue;
        drawImage(KMarker{x, y, x, y, 0xFFFFFFFFu, kRouteEndPicture}, KIND_PICTURE, ROUTE_END, true);
        // The label is clamped into the window below, so without this test it would stick to the
        // edge while the route's end is out of view.
        if (x >= 0 && x <= cw && y >= 0 && y <= ch) {
            char text[48];
            // Gives the coordinates in the form the edit box takes: map point (51200, 97280) reads
            // (200, 190).
            t_snprintf(text, sizeof text, "(%u, %u)", static_cast<unsigned>(route[n].first) / 256,
                       static_cast<unsigned>(route[n].second) / 512);
            const int len = static_cast<int>(std::strlen(text));
            // Counts 8 pixels per character and keeps half the text plus a margin inside each
            // side. For ten characters and cw 400 the limits are 44 and 356; an end at x 300 asks
            // for 360 and gets 356. In a window too narrow for both limits, lo wins.
            const int lo = 4 * (len + 1), hi = cw - 4 * (len + 1);
            const int lx = std::max(lo, std::min(x + 4 * len + 20, hi));
            // The label stands 10 pixels above the end but at least 8 below the top edge: with ch
            // 300 and y 285 it goes to 292 instead of 295. A window lower than 16 pixels uses 8.
            const int ly = y + 10 > ch - 8 ? (ch < 16 ? 8 : ch - 8) : y + 10;
            drawImage(KMarker{lx, ly, lx, ly, kYellowArgb, text}, KIND_LABEL, ROUTE_LABEL, true);
            bLabel = true;
        }
    }
    if (!bLabel)
        drawImage(KMarker{0, 0, 0, 0, 0, nullptr}, KIND_LABEL, ROUTE_LABEL, false);
    if (nCount == 0)
        drawImage(KMarker{0, 0, 0, 0, 0, nullptr}, KIND_PICTURE, ROUTE_END, false);
}

void KuiMaxMap::DrawFlags(int fx, int fy, int ox, int oy, eng::Vec2 P, int cw, int ch) {
    int id = FLAG_FIRST;
    for (const KFlagMap &f : m_mapFlagMap) {
        if (id >= FLAG_FIRST + FLAGS_MAX)
            break;
        // Skipped types use up no id, so FLAGS_MAX limits the flags drawn, not the entries read.
        if (f.nType != FLAG_MAP_TEXT && f.nType != FLAG_MAP_PICTURE)
            continue;
        int x = 0, y = 0;
        // Flag cells are 16 units wide and 32 high, counted from the map's first cell, and 8 is
        // added to each axis. With ox and oy 160, flag (100, 60) is at 1600 + 5120 + 8 = 6728 and
        // 1920 + 5120 + 8 = 7048.
        PlaceOf(f.nX * 16 + ox * 32 + 8, f.nY * 32 + oy * 32 + 8, fx, fy, P, cw, ch, x, y);
        const int nKind = f.nType == FLAG_MAP_TEXT ? KIND_LABEL : KIND_PICTURE;
        // The server's text may fill its field without a terminator.
        const char *pText = f.szContent;
        // The buffer is declared outside the if so that pText still points to live memory when
        // Mark copies the text.
        char text[sizeof f.szContent + 1];
        if (!std::memchr(f.szContent, 0, sizeof f.szContent)) {
            std::memcpy(text, f.szContent, sizeof f.szContent);
            text[sizeof f.szContent] = 0;
            pText = text;
        }
        Mark(KMarker{x, y, x, y, kYellowArgb, pText}, nKind, id++);
    }
}
