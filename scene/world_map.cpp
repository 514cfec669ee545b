/*
 * Shows one of two map pictures in a clipped window and marks the player's current map on both.
 * create() runs init() for the root layer and touch settings, then addDialogData() for the window,
 * pictures, markers, city labels and buttons; a step that fails returns early and leaves its
 * members null, so later code tests those pointers. Markers and labels are children of the map
 * sprites and therefore move, scale and hide with them. Taps on the window reach ccTouchBegan(),
 * which zooms the guide, while button events reach oktouchEvent(), which closes the panel or swaps
 * the pictures. Positions and scales come from the layout file by section and key.
 */
#include "scene/world_map.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "base/code_page.h"
#include "base/get_ini_data.h"
#include "base/ini_file.h"
#include "base/sprintf.h"
#include "core/world/core_globals.h"
#include "core/world/core_shell.h"
#include "core/world/core_shell_ids.h"
#include "core/world/sub_world.h"
#include "platform/engine/action.h"
#include "platform/engine/animation.h"
#include "platform/engine/button.h"
#include "platform/engine/clipping_node.h"
#include "platform/engine/director.h"
#include "platform/engine/draw_node.h"
#include "platform/engine/label.h"
#include "platform/engine/menu.h"
#include "platform/engine/sprite.h"
#include "platform/engine/touch_dispatcher.h"
#include "platform/engine/widget_layer.h"
#include "scene/game_world.h"
#include "ui/base/game_globals.h"
#include "ui/base/layout.h"

namespace {

const char *const L = KuiWorldMap::kLayoutFile;
constexpr float kFrameSeconds = 0.1f;
// The pictures under "\Spr\Ui3\小地图\" in the archive's code page, lower-cased for the look-up.
const std::string kFolder = "\\spr\\ui3\\\xD0\xA1\xB5\xD8\xCD\xBC\\";
const std::string kGuidePicture = kFolder + "\xB4\xF2\xB9\xD6\xCF\xF2\xB5\xBC\xC9\xBD\xB6\xB4\xCD\xBC.spr";
// The literal is split before "2.spr" because a hex escape takes in every hex digit that follows:
// joined up, the last escape would read as \xBC2, which does not fit a char.
const std::string kWorldPicture = kFolder + "\xE1\xB0\xB7\xE5\xB4\xF3\xB5\xD8\xCD\xBC"
                                            "2.spr";
const std::string kArrowPicture = kFolder + "arrow.spr";
constexpr const char *kMapList = "\\Settings\\MapList.ini";

// dx and dy are offsets for this picture; AddMarkers() divides them by layout values, so a new
// picture needs its own pair.
struct KMapTypeIcon {
    const char *pType;
    const char *pPicture;
    int dx, dy;
};
// Matched by exact, case-sensitive text against the map list's type value.
const KMapTypeIcon kTypeIcons[] = {{"City", "city.spr", 25, 13},       {"Capital", "capital.spr", 30, 14},
                                   {"Cave", "cave.spr", 23, 15},       {"Battlefield", "battlefield.spr", 19, 17},
                                   {"Field", "field.spr", 16, 14},     {"Others", "others.spr", 23, 13},
                                   {"Country", "country.spr", 25, 13}, {"Tong", "tong.spr", 16, 17}};
// Taken when the type is empty or not in the table. It reuses the arrow picture, with the same 50
// and 64 that the guide map's arrow is offset by.
const KMapTypeIcon kOtherIcon = {"", "arrow.spr", 50, 64};
// Entry i places the label of m_CityWarInfo[i]. The sections are not in alphabetical order, so
// keep the sequence when editing; a missing entry would be a null section name.
const char *const kCitySections[CITY_WAR_COUNT] = {
    "KuiWorldMap.Generated.N", "KuiWorldMap.Generated.J", "KuiWorldMap.Generated.O", "KuiWorldMap.Generated.M",
    "KuiWorldMap.Generated.L", "KuiWorldMap.Generated.K", "KuiWorldMap.Generated.P"};

double Num(const char *pSection, const char *pKey) {
    return KuiLayout::Float(L, pSection, pKey);
}

float Div(double a, double b) {
    return static_cast<float>(KuiLayout::Div(a, b));
}

// pFrames may be null. When given, it is written even if no texture was found, so callers test the
// returned texture first.
eng::Texture *Frame(const std::string &path, int nFrame, int *pFrames) {
    int w = 0, h = 0, frames = 0;
    eng::Texture *t = _getinidata.getinidata_one(path.c_str(), nFrame, &w, &h, &frames, nullptr, 0, 0);
    if (pFrames)
        *pFrames = frames;
    return t;
}

// Frame 0 of the picture, looping over all its frames.
eng::Sprite *AnimatedSprite(const std::string &path) {
    int nFrames = 0;
    eng::Texture *t0 = Frame(path, 0, &nFrames);
    if (!t0)
        return nullptr;
    // From here on a failure costs just the animation: the caller still gets a still sprite of
    // frame 0. Null comes back when frame 0 or the sprite itself is unavailable.
    eng::Sprite *s = eng::Sprite::createWithTexture(t0);
    if (!s || nFrames <= 1)
        return s;
    eng::Animation *a = eng::Animation::create();
    if (!a)
        return s;
    // Frame 0 reuses the texture already loaded. A later frame that cannot be loaded is skipped,
    // which shortens the loop instead of ending it.
    for (int i = 0; i < nFrames; ++i)
        if (eng::Texture *t = i == 0 ? t0 : Frame(path, i, nullptr))
            a->addSpriteFrameWithTexture(t, eng::Rect(0, 0, t->contentSize().width, t->contentSize().height));
    a->setDelayPerUnit(kFrameSeconds);
    a->setLoops(-1);
    if (eng::Animate *pAnimate = eng::Animate::create(a))
        s->runAction(eng::RepeatForever::create(pAnimate));
    return s;
}

// The caller places the button, attaches the listener and adds it to a layer. The tag matters
// most, as oktouchEvent() tells the buttons apart by it.
eng::Button *MakeButton(const char *pUtf8, int nTag) {
    eng::Button *b = eng::Button::create("ui/textbg_1.png", "ui/textbg_2.png");
    if (!b)
        return nullptr;
    b->setTouchEnabled(true);
    b->setTitleText(tcvn2utf8(g_Utf8ToTcvn(pUtf8), 1));
    b->setTitleFontSize(14);
    b->setTag(nTag);
    return b;
}

std::string Shown(const char *pUtf8) {
    return tcvn2utf8(g_Utf8ToTcvn(pUtf8), 1);
}

} // namespace

// Returns null only when init() fails; a panel whose content could not be built is still returned.
// pTarget is stored as a plain pointer without a retain, so it has to outlive the panel or at
// least its closing.
KuiWorldMap *KuiWorldMap::create(eng::Ref *pTarget, KuiCallbackN pCallback) {
    KuiWorldMap *p = new KuiWorldMap();
    if (!p->init()) {
        // A plain delete is right here because the object has not been handed to the autorelease
        // pool yet.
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

bool KuiWorldMap::init() {
    if (!eng::Layer::init())
        return false;
    m_pRoot = eng::ColorLayer::create(eng::Color4B(255, 255, 255, 0));
    if (!m_pRoot)
        return false;
    m_pRoot->setPosition(static_cast<float>(Num("KuiWorldMap.Generated.A", "A")),
                         static_cast<float>(Num("KuiWorldMap.Generated.A", "B")));
    addChild(m_pRoot);
    setTouchMode(eng::TouchMode::OneByOne);
    setTouchPriority(-128);
    setTouchEnabled(true);
    scheduleUpdate();
    return true;
}

// Builds the content from back to front. The guide picture is looked up before any node is made,
// so without it m_pWindow and m_pGuide stay null, which is what ccTouchBegan() checks.
void KuiWorldMap::addDialogData() {
    if (!g_pCoreShell)
        return;
    eng::Texture *tGuide = Frame(kGuidePicture, 0, nullptr);
    if (!tGuide)
        return;
    const eng::Size root = m_pRoot->contentSize();
    const eng::Size &vis = eng::Director::instance().visibleSize();
    if (eng::ColorLayer *bg = eng::ColorLayer::create(eng::Color4B(0, 0, 0, 0), root.width, root.height)) {
        const char *B = "KuiWorldMap.Generated.B";
        // The layer is as large as the root, so equal divisors A and B cancel to an x of 0, and
        // equal C and D do the same for y.
        bg->setPosition(Div(root.width, Num(B, "A")) - Div(bg->contentSize().width, Num(B, "B")),
                        Div(root.height, Num(B, "C")) - Div(bg->contentSize().height, Num(B, "D")));
        m_pRoot->addChild(bg);
    }
    // The stencil covers the root's area, so a guide map enlarged threefold is cut off at the
    // window's edge instead of spilling over the screen.
    eng::DrawNode *stencil = eng::DrawNode::create();
    if (stencil)
        stencil->drawRect(eng::Vec2(), eng::Vec2(root.width, root.height), eng::Color4F(1, 1, 1, 1), 0,
                          eng::Color4F(1, 1, 1, 1));
    m_pWindow = eng::ClippingNode::create(stencil);
    if (!m_pWindow)
        return;
    // ccTouchBegan() uses this size both as the tap bounds and to work out the centre for zooming,
    // so it must match the stencil.
    m_pWindow->setContentSize(root);
    m_pWindow->setAnchorPoint(eng::Vec2());
    m_pWindow->setPosition(Div(root.width, Num("KuiWorldMap.Generated.C", "A")),
                           Div(root.height, Num("KuiWorldMap.Generated.C", "B")));
    m_pRoot->addChild(m_pWindow, 0, WINDOW_TAG);

    m_pGuide = eng::Sprite::createWithTexture(tGuide);
    if (m_pGuide) {
        m_pGuide->setPosition(Div(vis.width, Num("KuiWorldMap.Generated.D", "A")),
                              Div(vis.height, Num("KuiWorldMap.Generated.D", "B")));
        m_pGuide->setScale(static_cast<float>(Num("KuiWorldMap.GeneratedScale.A", "A")));
        m_pWindow->addChild(m_pGuide);
        if (eng::Menu *menu = eng::Menu::create()) {
            menu->setPosition(static_cast<float>(Num("KuiWorldMap.Generated.F", "A")),
                              static_cast<float>(Num("KuiWorldMap.Generated.F", "B")));
            m_pGuide->addChild(menu);
        }
    }
    // The world picture is optional. Without it the icon and the city labels are left out and the
    // guide map still works.
    if (eng::Texture *tWorld = Frame(kWorldPicture, 0, nullptr)) {
        m_pWorld = eng::Sprite::createWithTexture(tWorld);
        if (m_pWorld) {
            m_pWorld->setPosition(Div(vis.width, Num("KuiWorldMap.Generated.E", "A")),
                                  Div(vis.height, Num("KuiWorldMap.Generated.E", "B")));
            m_pWorld->setScale(static_cast<float>(Num("KuiWorldMap.GeneratedScale.B", "A")));
            m_pWorld->setVisible(false);
            m_pWindow->addChild(m_pWorld);
        }
    }
    // Has to follow both sprites: the markers become their children and are placed from their
    // heights.
    AddMarkers();

    for (int i = 0; i < CITY_WAR_COUNT && m_pWorld; ++i) {
        const KCityWarInfo &c = m_CityWarInfo[i];
        // One zeroed byte more than the field, so a name that fills its field without a terminator
        // still ends properly when printed with %s.
        char occupier[sizeof c.szOccupier + 1] = {}, governor[sizeof c.szGovernor + 1] = {};
        std::memcpy(occupier, c.szOccupier, sizeof c.szOccupier);
        std::memcpy(governor, c.szGovernor, sizeof c.szGovernor);
        // The format is converted to TCVN once and kept, so that it shares the encoding of the
        // names put into it; the finished text is then turned into UTF-8 as a whole. A rate of 5
        // prints as "5%", since %% yields one percent sign.
        static const std::string s_Format =
            g_Utf8ToTcvn("Bang chiếm lĩnh: %s\nThái thú: %s\nThuế suất: %d%%, vật giá: %d%%");
        char text[256];
        t_snprintf(text, sizeof text, s_Format.c_str(), occupier, governor, c.nTaxRate, c.nPriceRate);
        if (eng::Label *label = eng::Label::create(tcvn2utf8(text, 1), GameWorld::kFontName, 12)) {
            label->setColor(eng::Color3B(0, 255, 0));
            label->setPosition(static_cast<float>(Num(kCitySections[i], "A")),
                               static_cast<float>(Num(kCitySections[i], "B")));
            // The tag identifies the city: index 2 gets 1002.
            m_pWorld->addChild(label, 0, CITY_LABEL_FIRST + i);
        }
    }

    if (eng::WidgetLayer *controls = eng::WidgetLayer::create()) {
        // One step ahead of the panel's own -128, so a tap on a button is offered to the button
        // before the panel can take it as a zoom.
        controls->setTouchPriority(-129);
        m_pRoot->addChild(controls, 1);
        const char *Q = "KuiWorldMap.Generated.Q", *R = "KuiWorldMap.Generated.R";
        if (eng::Button *close = MakeButton("Đóng", BUTTON_CLOSE)) {
            close->addTouchEventListener([this](eng::Ref *s, eng::TouchEventType e) { oktouchEvent(s, e); });
            close->setPosition(static_cast<float>(Num(Q, "A")),
                               Div(vis.height, Num(Q, "B")) - static_cast<float>(Num(Q, "C")));
            controls->addWidget(close);
        }
        m_pSwitch = MakeButton("Bản đồ VEDO", BUTTON_SWITCH);
        if (m_pSwitch) {
            m_pSwitch->addTouchEventListener([this](eng::Ref *s, eng::TouchEventType e) { oktouchEvent(s, e); });
            m_pSwitch->setPosition(static_cast<float>(Num(R, "A")),
                                   Div(vis.height, Num(R, "B")) + static_cast<float>(Num(R, "C")));
            controls->addWidget(m_pSwitch);
        }
    }
}

void KuiWorldMap::AddMarkers() {
    // Without a sub-world the id becomes 0, which the range check of 1 to 999 below turns away.
    const int m = SubWorld ? SubWorld[0].m_nMapID : 0;
    if (m < 1 || m > MAP_ID_LAST || !m_pGuide)
        return;
    KIniFile list;
    if (!list.Load(kMapList))
        return;
    // Map 53 reads the key "53_MapPos"; a value of "120,340" gives x 120 and y 340.
    char key[32], value[64] = {};
    t_snprintf(key, sizeof key, "%d_MapPos", m);
    list.GetString("List", key, "", value, sizeof value);
    int x = -1, y = -1;
    // Both numbers are required, so an absent or empty entry ends here, and an x of -1 counts as
    // no position. No marker is added in either case.
    if (std::sscanf(value, "%d,%d", &x, &y) != 2 || x == -1)
        return;
    char type[MAP_TYPE_MAX + 1] = {};
    t_snprintf(key, sizeof key, "%d_MapType", m);
    list.GetString("List", key, "", type, sizeof type);

    const char *H = "KuiWorldMap.Generated.H", *I = "KuiWorldMap.Generated.I";
    m_pArrow = AnimatedSprite(kArrowPicture);
    if (m_pArrow) {
        // The list counts y downwards from the picture's top while nodes count upwards from the
        // bottom, hence the subtraction: on a picture 600 high, y 200 becomes 400 before the
        // offset.
        m_pArrow->setPosition(static_cast<float>(x) + Div(50, Num(H, "A")),
                              m_pGuide->contentSize().height - static_cast<float>(y) - Div(64, Num(H, "B")));
        m_pGuide->addChild(m_pArrow, MARKER_Z);
    }
    if (!m_pWorld)
        return;
    // Starts at the fallback and is replaced on a match: "Cave" selects cave.spr with offsets 23
    // and 15.
    const KMapTypeIcon *pIcon = &kOtherIcon;
    for (const KMapTypeIcon &t : kTypeIcons)
        if (std::strcmp(t.pType, type) == 0)
            pIcon = &t;
    m_pIcon = AnimatedSprite(kFolder + pIcon->pPicture);
    if (m_pIcon) {
        // The same list coordinates serve both pictures; the offsets B and D in this section shift
        // them for the world map.
        m_pIcon->setPosition(static_cast<float>(x) + Div(pIcon->dx, Num(I, "A")) + static_cast<float>(Num(I, "B")),
                             m_pWorld->contentSize().height - static_cast<float>(y) - Div(pIcon->dy, Num(I, "C")) -
                                 static_cast<float>(Num(I, "D")));
        m_pWorld->addChild(m_pIcon, MARKER_Z);
    }
}

void KuiWorldMap::closePopLayer(eng::Ref *pSender) {
    // Held across the callback and the removal, either of which may drop the last other reference.
    // The release at the end can destroy the panel, so no member may be used after it.
    retain();
    if (m_pTarget && m_pCallback)
        (m_pTarget->*m_pCallback)(dynamic_cast<eng::Node *>(pSender));
    removeFromParent(true);
    release();
}

void KuiWorldMap::registerWithTouchDispatcher() {
    // The last argument makes a claimed touch stop here instead of passing on to what lies beneath
    // the panel.
    eng::TouchDispatcher::instance().addTargetedDelegate(this, touchPriority(), true);
}

bool KuiWorldMap::ccTouchBegan(eng::Touch *pTouch, eng::TouchEvent *) {
    if (!m_pWindow || !m_pGuide)
        return false;
    // Window coordinates make the bounds test and the zoom independent of where the panel sits on
    // screen.
    const eng::Vec2 p = m_pWindow->convertToNodeSpace(pTouch->location());
    const eng::Size &s = m_pWindow->contentSize();
    if (p.x < 0 || p.y < 0 || p.x > s.width || p.y > s.height)
        return false;
    // The world map does not zoom, but the tap is still claimed.
    if (m_bWorldShown)
        return true;
    const char *C = "KuiWorldMap.AutoLayout.PointExpr.480.0";
    const eng::Vec2 c(Div(s.width, Num(C, "N0")), Div(s.height, Num(C, "N1")));
    if (m_bZoomed) {
        // Zooming back reads its own scale section and the window point c, not the entries
        // addDialogData() used, so a layout change to the starting view has to be made in both
        // places.
        m_pGuide->setScale(static_cast<float>(Num("KuiWorldMap.GeneratedScale.C", "A")));
        m_pGuide->setPosition(c);
        m_bZoomed = false;
    } else {
        // Moves the guide so that the tapped point lands on c. With c and q at (400,240) and a tap
        // at (500,300), the guide goes to (100,60); the point, 100 and 60 away at scale 1, is then
        // 300 and 180 away, which is (400,240) again.
        const eng::Vec2 q = m_pGuide->position();
        m_pGuide->setPosition(c.x - kZoom * (p.x - q.x), c.y - kZoom * (p.y - q.y));
        m_pGuide->setScale(kZoom);
        m_bZoomed = true;
    }
    return true;
}

void KuiWorldMap::oktouchEvent(eng::Ref *pSender, eng::TouchEventType type) {
    auto *b = dynamic_cast<eng::Button *>(pSender);
    if (!b || !g_pCoreShell || !g_pGameWorld)
        return;
    if (type == eng::TouchEventType::Began) {
        b->setTitleColor(eng::Color3B(255, 255, 0));
        return;
    }
    // Any event other than Began restores white, so a cancelled press does not leave the title
    // yellow.
    b->setTitleColor(eng::Color3B(255, 255, 255));
    if (type != eng::TouchEventType::Ended)
        return;
    if (b->tag() == BUTTON_CLOSE) {
        // The panel may be gone after this call, so return at once. The callback receives a null
        // node.
        closePopLayer(nullptr);
        return;
    }
    if (b->tag() != BUTTON_SWITCH)
        return;
    // m_bZoomed is left alone, so the guide map comes back at the zoom it had.
    m_bWorldShown = !m_bWorldShown;
    if (m_pGuide)
        m_pGuide->setVisible(!m_bWorldShown);
    if (m_pWorld)
        m_pWorld->setVisible(m_bWorldShown);
    // The title names the map the next press leads to, not the one on show.
    b->setTitleText(Shown(m_bWorldShown ? "Sơn động" : "Bản đồ VEDO"));
}
