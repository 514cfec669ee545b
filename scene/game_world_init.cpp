// The construction of the main scene: every node of the world layers and the HUD, placed from the
// main scene's layout file.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>

#include "base/code_page.h"
#include "base/file_path.h"
#include "base/get_ini_data.h"
#include "base/ini_file.h"
#include "base/spr_texture_cache.h"
#include "base/sprintf.h"
#include "base/wall_clock.h"
#include "core/world/core_init.h"
#include "core/world/core_option.h"
#include "core/world/scene_place.h"
#include "net/account_messages.h"
#include "net/client_globals.h"
#include "platform/engine/action.h"
#include "platform/engine/animation.h"
#include "platform/engine/audio_engine.h"
#include "platform/engine/button.h"
#include "platform/engine/edit_box.h"
#include "platform/engine/label.h"
#include "platform/engine/menu.h"
#include "platform/engine/menu_item.h"
#include "platform/engine/progress_timer.h"
#include "platform/engine/sprite.h"
#include "platform/engine/texture_cache.h"
#include "platform/engine/widget_layer.h"
#include "render/effect_layer.h"
#include "render/layout_values.h"
#include "render/map_node_root.h"
#include "scene/game_world.h"
#include "scene/joystick.h"
#include "scene/my_menu.h"
#include "scene/source_time.h"
#include "ui/base/game_globals.h"
#include "ui/base/layout.h"
#include "ui/base/ui_base.h"
#include "ui/character/team2.h"
#include "ui/chat/chat_list.h"
#include "ui/chat/news_message.h"
#include "ui/chat/player_fun.h"

namespace {

// Every layout lookup in this source reads this one file, so a section name alone identifies an
// entry in the helpers and builders below.
const char *const F = GameWorld::kLayoutFile;

const eng::Color3B kGreen(0, 255, 0);
const eng::Color3B kYellow(255, 255, 0);
const eng::Color3B kWhite(255, 255, 255);

using Member = void (GameWorld::*)(eng::Ref *);

// Names a numbered section of the layout file: kind "Anchor" with 367 gives
// "GameWorld.AutoLayout.Anchor.367.0". The bare numbers passed to Anchor, Box, H0, W0, Container
// and Anchored are therefore keys into the file, not coordinates or sizes, and changing one means
// changing the section it points to.
std::string GeneratedSection(const char *pKind, int n) {
    char s[64];
    t_snprintf(s, sizeof s, "GameWorld.AutoLayout.%s.%d.0", pKind, n);
    return s;
}
eng::Vec2 Anchor(int n) {
    return KuiLayout::Point(F, GeneratedSection("Anchor", n).c_str(), "AnchorPoint");
}
// The layout stores a size as a point, so x is the width and y the height.
eng::Size Box(int n) {
    const eng::Vec2 p = KuiLayout::Point(F, GeneratedSection("Size", n).c_str(), "Size");
    return eng::Size(p.x, p.y);
}
// Reads only a height. It serves boxes whose width is known at run time, such as a label as wide
// as a bar or as the mini map.
float H0(int n) {
    return static_cast<float>(KuiLayout::Float(F, GeneratedSection("Size", n).c_str(), "H0"));
}
// The width counterpart of H0. The mini map background uses both as amounts added to the map's own
// size.
float W0(int n) {
    return static_cast<float>(KuiLayout::Float(F, GeneratedSection("Size", n).c_str(), "W0"));
}
float Num(const char *pSection, const char *pKey) {
    return static_cast<float>(KuiLayout::Float(F, pSection, pKey));
}

void Place(eng::Node *pNode, const char *pSection) {
    ApplyLayoutWithContentAlign(pNode, F, pSection);
}

// The TCVN3 bytes of an interface text, made once, shown as UTF-8.
std::string Shown(const char *pUtf8) {
    // The text goes to TCVN3 bytes and back, so fixed titles pass through the same tcvn2utf8 step
    // as the server name in BuildStatusLabels. Callers with fixed titles mostly keep the result in
    // a static string to convert it a single time; BuildTools converts on each call.
    return tcvn2utf8(g_Utf8ToTcvn(pUtf8), 1);
}

// Text is always centred vertically; only the horizontal alignment is the caller's choice. Null
// comes back when the engine makes no label, and callers can hand that straight to Anchored and
// AddTo, which both accept it.
eng::Label *MakeLabel(const std::string &text, float fSize, const eng::Size &box, eng::TextHAlignment h,
                      const eng::Color3B &color) {
    eng::Label *p = eng::Label::create(text, GameWorld::kFontName, fSize, box, h, eng::TextVAlignment::Center);
    if (p)
        p->setColor(color);
    return p;
}
const eng::TextHAlignment C = eng::TextHAlignment::Center;
const eng::TextHAlignment L = eng::TextHAlignment::Left;
const eng::TextHAlignment R = eng::TextHAlignment::Right;

// A picture through the texture cache; without a texture there, the sprite is made from the path.
eng::Sprite *PictureSprite(const char *pPath) {
    // A null or empty path yields no sprite, so callers need to test only the result.
    if (!pPath || !*pPath)
        return nullptr;
    if (eng::Texture *t = eng::TextureCache::instance().addImage(pPath))
        return eng::Sprite::createWithTexture(t);
    return eng::Sprite::create(pPath);
}

// Only the bytes A to Z change. Backslashes, digits and the bytes above 0x7F in the GBK paths of
// BuildChat pass through: as signed chars they are below 'A', as unsigned ones above 'Z'. The
// result is used both to load a file and to compute its id, so both see the same spelling.
std::string LowerAscii(const char *pPath) {
    std::string s = pPath;
    for (char &c : s)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return s;
}

// One frame of a ".spr" as its own texture.
eng::Sprite *SprFrameSprite(const char *pPath, int nFrame) {
    const std::string path = LowerAscii(pPath);
    int w = 0, h = 0, frames = 0;
    // The size and the frame count are received because the call reports them through pointers;
    // only the texture is used. A frame without a texture becomes a null sprite.
    eng::Texture *t = _getinidata.getinidata_one(path.c_str(), nFrame, &w, &h, &frames, nullptr, 0, 0);
    return t ? eng::Sprite::createWithTexture(t) : nullptr;
}

// Every frame of a ".spr" into the texture cache; frames 0 and 1 when all of them loaded.
bool SprAllFrames(const char *pPath, eng::Texture **ppFrame0, eng::Texture **ppFrame1) {
    const std::string path = LowerAscii(pPath);
    int w = 0, h = 0, frames = 0;
    // A file with a single frame counts as a failure, because the callers need one picture for the
    // normal state and another for the pressed one.
    if (!_getinidata.getinidata_new(path.c_str(), 0, &w, &h, &frames) || frames < 2)
        return false;
    // Cached frames are looked up under "<id>-<frame>", so a file with id 4021 has its first two
    // frames at "4021-0" and "4021-1". The id must come from the lower-cased path that was given
    // to the loader, or the keys would not match.
    const uint32_t uId = g_FileName2Id(path.c_str());
    iSprTextureCache *pCache = g_GetSprTextureCache();
    for (int i = 0; i < frames; ++i) {
        char key[KGetIniData::KEY_SIZE];
        t_snprintf(key, sizeof key, "%u-%d", uId, i);
        eng::Texture *t = pCache->Find(key);
        // One missing frame fails the whole call, even a late one. The two output pointers may
        // already be filled by then, so a caller may use them only after a true result.
        if (!t)
            return false;
        if (i == 0)
            *ppFrame0 = t;
        if (i == 1)
            *ppFrame1 = t;
    }
    return true;
}

// Builds a two-state button from frames 0 and 1, with no picture for the disabled state. If either
// frame is missing there is no button at all, so callers check for null before scaling or placing
// it.
eng::MenuItemSprite *SprButton(const char *pPath, eng::MenuItem::Callback cb) {
    eng::Sprite *pNormal = SprFrameSprite(pPath, 0);
    eng::Sprite *pSelected = SprFrameSprite(pPath, 1);
    if (!pNormal || !pSelected)
        return nullptr;
    return eng::MenuItemSprite::create(pNormal, pSelected, nullptr, std::move(cb));
}

// Midpoint (0, 0) holds the left edge and change rate (1, 0) lets only the width follow the
// percentage, so the bar fills from left to right at full height. It starts at 1 on the 0 to 100
// scale, which leaves a sliver until a real value is set.
eng::ProgressTimer *MakeBar(const char *pPicture) {
    eng::Sprite *s = PictureSprite(pPicture);
    eng::ProgressTimer *p = s ? eng::ProgressTimer::create(s) : nullptr;
    if (!p)
        return nullptr;
    p->setType(eng::ProgressTimer::Type::Bar);
    p->setMidpoint(eng::Vec2(0, 0));
    p->setBarChangeRate(eng::Vec2(1, 0));
    p->setPercentage(1);
    return p;
}

// One cycle lasts 1.5 seconds: half a second down to opacity 88 of 255, about a third, then a full
// second back to 255. It repeats for as long as the node runs its actions.
void Blink(eng::Node *p) {
    if (p)
        p->runAction(eng::RepeatForever::create(
            eng::Sequence::create({eng::FadeTo::create(0.5f, 88), eng::FadeTo::create(1.0f, 255)})));
}

// Does nothing if parent or child is null, which is what lets the builders carry on after a
// picture or label could not be made. The default tag of -1 means untagged; 0 is a real tag and is
// set.
void AddTo(eng::Node *pParent, eng::Node *pChild, int z, int tag = -1) {
    if (pParent && pChild) {
        if (tag >= 0)
            pParent->addChild(pChild, z, tag);
        else
            pParent->addChild(pChild, z);
    }
}

// An empty node that other nodes hang from. Container(367, "Parent_ObjAbove") takes its anchor
// from the numbered section 367 and its placement from "Parent_ObjAbove".
eng::Node *Container(int nAnchor, const char *pSection) {
    eng::Node *p = eng::Node::create();
    p->setAnchorPoint(Anchor(nAnchor));
    Place(p, pSection);
    return p;
}

// Wraps a create call and returns the same pointer with its own type, so the result can be
// assigned to a member or passed to AddTo in one expression. Null passes through untouched.
template <class T> T *Anchored(T *p, int nAnchor, const char *pSection) {
    if (p) {
        p->setAnchorPoint(Anchor(nAnchor));
        Place(p, pSection);
    }
    return p;
}

} // namespace

// Builds the scene once, top to bottom. It reports failure in two cases: the base layer does not
// initialise, or BuildMiniMapMenu lacks something the ladder button needs. Other pictures that
// fail to load mostly leave a null member and a gap on the screen, and the building goes on.
bool GameWorld::init() {
    if (!eng::Layer::init())
        return false;
    g_pGameWorld = this;
    RegisterDescSkillBar(true);
    RegisterRoleStateDesc(true);
    // Music still playing from an earlier scene stops here. The nested test covers a missing audio
    // engine as well as silence.
    if (eng::AudioEngine *pAudio = eng::AudioEngine::instance())
        if (pAudio->isMusicPlaying())
            pAudio->stopMusic(true);
    setTouchEnabled(true);
    scheduleUpdate();

    m_nGameLoop = 0;
    g_cTimer.Passed(1);
    m_Reconnect.Init();
    m_nCrossMapId = m_nCrossMapX = m_nCrossMapY = -1;

    m_pTeam2 = KuiTeam2::create(this, nullptr);
    AddTo(this, m_pTeam2, HUD_Z, GW_TAG_TEAM2);

    m_pObjAboveLayer = Container(367, "Parent_ObjAbove");
    AddTo(this, m_pObjAboveLayer, 5);
    m_pImmediaMenu = eng::Menu::create();
    // The index serves as section suffix and as tag, so "Immedia_Item_2" is the item with tag 2.
    // All three share one callback, which can tell them apart by that tag. An item that fails
    // leaves its number unused and does not shift the others.
    for (int i = 0; i < 3; ++i) {
        char section[32];
        t_snprintf(section, sizeof section, "Immedia_Item_%d", i);
        eng::MenuItemImage *p = eng::MenuItemImage::create("spr/uigiaodien/imme.png", "spr/uigiaodien/imme_s.png",
                                                           [this](eng::Ref *s) { mainImmediaCallback(s); });
        if (!p)
            continue;
        Place(p, section);
        m_pImmediaMenu->addChild(p, 0, i);
    }
    Place(m_pImmediaMenu, "Immedia_Menu");
    AddTo(this, m_pImmediaMenu, HUD_Z);

    // The containers come first because later builders hang their nodes on them: BuildControlBar
    // converts a position into the gauge layer, BuildChat fills the chat layer, BuildRoleState the
    // role state layer, and the two mini map builders the mini map layer. BuildChat must also
    // precede BuildChannelPanel, which hands its panel to the chat list.
    BuildContainers();
    BuildControlBar();
    BuildTools();
    BuildStatusLabels();
    BuildShortTools();

    const eng::Vec2 centre = KuiLayout::Position(F, "Joystick");
    eng::Sprite *pKnob = eng::Sprite::create("yaoganx.png");
    // The knob's scale has a section of its own, "Joystick_Control", while the centre and radius
    // of the stick come from "Joystick".
    if (pKnob)
        pKnob->setScale(Num("Joystick_Control", "Scale"));
    m_pJoystick = Joystick::JoystickWithCenter(centre, CachedLayoutFloat("Joystick", "Radius"), pKnob,
                                               eng::Sprite::create("useskill_b.png"), 2);
    AddTo(this, m_pJoystick, HUD_Z);
    if (m_pJoystick)
        m_pJoystick->setCoreShell(g_pCoreShell);
    m_pSkillMenu = KuiMyMenu::menuWithItem(nullptr);
    AddTo(this, m_pSkillMenu, HUD_Z);

    BuildChat();
    BuildRoleState();
    BuildMiniMap();
    // The one builder whose result is checked. When it fails, the PK menu, the channel panel, the
    // tap effect and the map scale are not set up either.
    if (!BuildMiniMapMenu())
        return false;
    BuildPkMenu();
    BuildChannelPanel();
    BuildTapEffect();
    ApplyMapScaleSetting();
    // The role choice reads the game connection until it hands over, so the world's sync can end,
    // and the core's game-start notice go to no scene, before this one is built.
    if (m_bIsPlayerInGame.load() != 0)
        NotifyToStartGame();
    return true;
}

// Creates the layers and fixes their stacking by z: the map at 0, the big map at 1, objects at 2,
// then npcs, missiles, npc states and the joystick layer at 3, overhead, damage and special
// missile layers at 6, the gauge at 9. HUD layers take HUD_Z. A new world layer has to be fitted
// into this scale. Most layers also carry a tag by which they can be found.
void GameWorld::BuildContainers() {
    m_pChatLayer = Container(400, "Parent_Chat");
    AddTo(this, m_pChatLayer, HUD_Z, GW_TAG_CHAT);
    m_pRoleStateLayer = Container(407, "Parent_RoleState");
    AddTo(this, m_pRoleStateLayer, HUD_Z, GW_TAG_ROLE_STATE_BAR);
    m_pSkillStateLayer = Container(413, "Parent_SkillState");
    AddTo(this, m_pSkillStateLayer, HUD_Z, GW_TAG_SKILL_STATE_BAR);
    m_pMiniMapLayer = Container(423, "Parent_MiniMap");
    AddTo(this, m_pMiniMapLayer, HUD_Z, GW_TAG_MINIMAP);
    m_pControlLayer = Container(429, "Parent_Control");
    AddTo(this, m_pControlLayer, HUD_Z, GW_TAG_CONTROL);
    m_pBigMapLayer = Container(435, "Parent_BigMap");
    AddTo(this, m_pBigMapLayer, 1, GW_TAG_BIGMAP_LAYER);
    m_pMapLayer = Container(441, "Parent_Map");
    AddTo(this, m_pMapLayer, 0, GW_TAG_MAP_LAYER);
    // The effect layers are classes of their own, so they go through Anchored and not Container.
    // It keeps their type for the member and passes on a null, which AddTo then skips.
    m_pMissileSpecialLayer = Anchored(G1EffectLayer::create("missile_special"), 447, "Parent_Missle_Special");
    AddTo(this, m_pMissileSpecialLayer, 6, GW_TAG_MISSILE_SPECIAL_LAYER);
    m_pJoyLayer = Container(453, "Parent_Joy");
    AddTo(this, m_pJoyLayer, 3);
    m_pMissileLayer = Anchored(G1EffectLayer::create("missile"), 459, "Parent_Missle");
    AddTo(this, m_pMissileLayer, 3, GW_TAG_MISSILE_LAYER);
    m_pNpcLayer = Container(465, "Parent_Npc");
    AddTo(this, m_pNpcLayer, 3, GW_TAG_NPC_LAYER);
    m_pNpcOverheadLayer = Anchored(G1NpcOverheadLayer::create(), 471, "Parent_NpcOther");
    AddTo(this, m_pNpcOverheadLayer, 6, GW_TAG_NPC_OVERHEAD_LAYER);
    m_pDamageLayer = Anchored(G1EffectLayer::create("damage"), 477, "Parent_NpcBlood");
    AddTo(this, m_pDamageLayer, 6, GW_TAG_DAMAGE_LAYER);
    m_pNpcStateLayer = Anchored(G1EffectLayer::create("state"), 483, "Parent_NpcState");
    AddTo(this, m_pNpcStateLayer, 3, GW_TAG_NPC_STATE_LAYER);
    m_pObjectLayer = Container(489, "Parent_Object");
    AddTo(this, m_pObjectLayer, 2, GW_TAG_OBJECT_LAYER);
    m_pStaticGuageLayer = Container(495, "Parent_StaticGuage");
    AddTo(this, m_pStaticGuageLayer, 9);
    // Half the screen width is only the fallback. BuildControlBar replaces it with the position of
    // the task button once that button exists.
    m_fGaugeX = visibleSize.width / 2;
    m_pMapNodeRoot = MapNodeRoot::sharedInstance();
    if (m_pMapNodeRoot) {
        // Kept for the process: a previous scene's root leaves it first.
        if (m_pMapNodeRoot->parent())
            m_pMapNodeRoot->removeFromParent(false);
        addChild(m_pMapNodeRoot, MapNodeRoot::kZOrder, MapNodeRoot::kTag);
    }

    // The attack-range ring and the two direction markers.
    m_pAttackRange = SprFrameSprite("\\spr\\Ui4\\qvellipse.spr", 0);
    if (m_pAttackRange) {
        // Hidden from the start, like the two direction sprites below, so that showing one later
        // needs no loading. Their z of 1, 2 and 3 inside the joystick layer puts the ring under
        // the centre mark and the direction marker on top.
        m_pAttackRange->setVisible(false);
        Place(m_pAttackRange, "Attack_Radius");
        AddTo(m_pJoyLayer, m_pAttackRange, 1);
    }
    m_pDirCentre = eng::Sprite::create("dir/c.png");
    if (m_pDirCentre) {
        // Unlike the ring, the two direction sprites have no layout section and get no position
        // here.
        m_pDirCentre->setVisible(false);
        AddTo(m_pJoyLayer, m_pDirCentre, 2);
    }
    m_pDirMarker = eng::Sprite::create("dir/0.png");
    if (m_pDirMarker) {
        m_pDirMarker->setVisible(false);
        AddTo(m_pJoyLayer, m_pDirMarker, 3);
    }
}

void GameWorld::BuildControlBar() {
    struct ButtonRow {
        const char *pPicture;
        const char *pSection;
        const char *pTitle; // UTF-8 of the TCVN3 title; null: none
    };
    // The row index does several jobs: it is the button's tag, the index into s_Titles and
    // m_pControlButtons, and the value compared with GW_CONTROL_TASK. The rows must therefore stay
    // in the order of the GW_CONTROL constants, and inserting one means adding a title entry at
    // the same place.
    static const ButtonRow s_Rows[GW_CONTROL_COUNT] = {
        {"nhanvat", "Control_Btn_Role", "Nhân vật"}, {"hanhtrang", "Control_Btn_ItemBox", "Hành trang"},
        {"banbe", "Control_Btn_Friend", "Bạn bè"},   {"vocong", "Control_Btn_Skill", "Võ công"},
        {"camnang", "Control_Btn_Task", "Cẩm nang"}, {"todoi", "Control_Btn_Team", "Tổ đội"},
        {"banghoi", "Control_Btn_Tong", "Bang hội"}, {"caidat", "Control_Btn_Option", "Cài đặt"},
        {"baovat", "Control_Btn_Market", nullptr},
    };
    // Converted on the first call and then kept. The last entry is an empty string because the
    // market row has a null title, which must not be passed to Shown.
    static const std::string s_Titles[GW_CONTROL_COUNT] = {
        Shown(s_Rows[0].pTitle), Shown(s_Rows[1].pTitle), Shown(s_Rows[2].pTitle),
        Shown(s_Rows[3].pTitle), Shown(s_Rows[4].pTitle), Shown(s_Rows[5].pTitle),
        Shown(s_Rows[6].pTitle), Shown(s_Rows[7].pTitle), std::string(),
    };
    m_pControlBar = eng::WidgetLayer::create();
    // Without the bar no button is made, and m_fGaugeX keeps the half-screen value from
    // BuildContainers.
    if (!m_pControlBar)
        return;
    Place(m_pControlBar, "Control_Layer");
    AddTo(this, m_pControlBar, HUD_Z);
    for (int tag = 0; tag < GW_CONTROL_COUNT; ++tag) {
        const ButtonRow &row = s_Rows[tag];
        // One base name yields the three state pictures: "nhanvat" becomes nhanvat.png,
        // nhanvat_s.png for pressed and nhanvat_d.png for disabled.
        const std::string base = std::string("spr/uigiaodien/") + row.pPicture;
        eng::Button *b = eng::Button::create(base + ".png", base + "_s.png", base + "_d.png");
        if (!b)
            continue;
        b->setTouchEnabled(true);
        b->setTag(tag);
        b->setName(row.pSection);
        Place(b, row.pSection);
        // Only rows with a title get text. The offset of -30 lowers it from its default place on
        // the button.
        if (row.pTitle) {
            b->setTitleText(s_Titles[tag]);
            b->setTitleFontSize(10);
            b->setTitleOffset(0, -30);
        }
        // One handler serves the whole bar; the tag set above tells it which button was touched.
        b->addTouchEventListener([this](eng::Ref *s, eng::TouchEventType t) { controlTouchEvent(s, t); });
        m_pControlBar->addWidget(b);
        m_pControlButtons[tag] = b;
        // Aligns the gauge horizontally with the task button. The button's position is in the
        // bar's space, so it goes to world space and from there into the gauge layer's; only x is
        // kept. This needs the button placed and the bar already added to the scene, otherwise the
        // conversion would use a position that is not the final one.
        if (tag == GW_CONTROL_TASK && m_pStaticGuageLayer)
            m_fGaugeX = m_pStaticGuageLayer->convertToNodeSpace(m_pControlBar->convertToWorldSpace(b->position())).x;
    }
}

void GameWorld::BuildTools() {
    struct ToolRow {
        const char *pSpr;
        const char *pSection;
        const char *pLabelSection;
        const char *pTitle;
        // The number of the "Size" section that holds the label's box, not a size itself.
        int nBox;
        Member pCallback;
    };
    // These values index s_Tools, items and labels, so the rows must follow this order. The order
    // in the menu is a separate matter, set by the add calls further down, where RUN comes before
    // SIT.
    enum { EXCHANGE, INTERACTIVE, SIT, RUN, TOOL_COUNT };
    static const ToolRow s_Tools[TOOL_COUNT] = {
        {"\\spr\\uigiaodien\\cho.spr", "Tools_Exchange", "Tools_Exchange_Label", "Chợ", 667,
         &GameWorld::mainExcCallback},
        {"\\spr\\uigiaodien\\giaotiep.spr", "Tools_Interactive", "Tools_Interactive_Label", "Giao tiếp", 692,
         &GameWorld::mainInteractiveCallback},
        {"\\spr\\uigiaodien\\ngoi.spr", "Tools_Sit", "Tools_Sit_Label", "Ngồi", 717, &GameWorld::mainSitCallback},
        {"\\spr\\uigiaodien\\dichay.spr", "Tools_Run", "Tools_Run_Label", "Đi/chạy", 742, &GameWorld::mainRunCallback},
    };
    eng::MenuItem *items[TOOL_COUNT] = {};
    eng::MenuItem *labels[TOOL_COUNT] = {};
    for (int i = 0; i < TOOL_COUNT; ++i) {
        const ToolRow &row = s_Tools[i];
        // The lambda stores its own copy of the member pointer, so each button keeps its row's
        // handler after the loop has moved on.
        const Member cb = row.pCallback;
        eng::Texture *f0 = nullptr, *f1 = nullptr;
        if (SprAllFrames(row.pSpr, &f0, &f1)) {
            // Frame 1 serves both the pressed and the disabled state. Each state gets its own
            // sprite because a node can have only one parent, while the texture behind them is
            // shared.
            eng::MenuItemSprite *p = eng::MenuItemSprite::create(
                eng::Sprite::createWithTexture(f0), eng::Sprite::createWithTexture(f1),
                eng::Sprite::createWithTexture(f1), [this, cb](eng::Ref *s) { (this->*cb)(s); });
            if (p) {
                p->setScale(Num(row.pSection, "Scale"));
                Place(p, row.pSection);
                items[i] = p;
            }
        }
        // The caption is made even when the icon failed; the check when the menu is filled decides
        // whether it is used. It gets no callback, so a tap on the text runs no handler, unlike
        // the captions in BuildMiniMapMenu.
        eng::Label *pText = MakeLabel(Shown(row.pTitle), 10, Box(row.nBox), C, kWhite);
        eng::MenuItemLabel *pLabel = pText ? eng::MenuItemLabel::create(pText) : nullptr;
        if (pLabel)
            Place(pLabel, row.pLabelSection);
        labels[i] = pLabel;
    }
    eng::MenuItemImage *pPk =
        eng::MenuItemImage::create("spr/uigiaodien/practise.png", "spr/uigiaodien/practise.png",
                                   "spr/uigiaodien/practise.png", [this](eng::Ref *s) { mainPkCallback(s); });
    if (pPk) {
        pPk->setScale(Num("Tools_PK", "Scale"));
        pPk->setName("pk");
        Place(pPk, "Tools_PK");
    }
    eng::Label *pPkText = MakeLabel("PK", 10, Box(755), C, kWhite);
    eng::MenuItemLabel *pPkLabel = pPkText ? eng::MenuItemLabel::create(pPkText) : nullptr;
    if (pPkLabel)
        Place(pPkLabel, "Tools_PK_Label");
    eng::Sprite *pHide1 = PictureSprite("spr/uigiaodien/hidecontrol_1.png");
    eng::Sprite *pHide2 = PictureSprite("spr/uigiaodien/hidecontrol_2.png");
    eng::MenuItemSprite *pToggle =
        pHide1 ? eng::MenuItemSprite::create(pHide1, pHide2, nullptr, [this](eng::Ref *s) { hideTeam2Callback(s); })
               : nullptr;
    if (pToggle) {
        // Starts in its selected look, with the second picture showing. The toggle in
        // BuildMiniMapMenu uses the same two pictures but starts in the normal look.
        pToggle->selected();
        pToggle->setScale(Num("Tools_HideTeam2", "Scale"));
        Place(pToggle, "Tools_HideTeam2");
    }

    m_pToolsMenu = eng::Menu::create();
    // Each item that exists takes the next z, and a null one uses up no number. With everything
    // loaded, the icons get 0 to 3, the PK button 4, the toggle 5, the captions 6 to 9 and the PK
    // caption 10. If the SIT icon is missing, its caption goes too and the PK button moves up to
    // 3.
    int z = 0;
    auto add = [this, &z](eng::Node *p) {
        if (p)
            m_pToolsMenu->addChild(p, z++);
    };
    add(items[EXCHANGE]);
    add(items[INTERACTIVE]);
    add(items[RUN]);
    add(items[SIT]);
    add(pPk);
    add(pToggle);
    // A caption goes in only if its icon was made, so no text stands alone for these four tools.
    for (int i : {EXCHANGE, INTERACTIVE, SIT, RUN})
        if (items[i])
            add(labels[i]);
    add(pPkLabel);
    Place(m_pToolsMenu, "Tools_Menu");
    AddTo(this, m_pToolsMenu, HUD_Z);
}

void GameWorld::BuildStatusLabels() {
    char szServer[sizeof(m_ClientChoices.szServerName)];
    // The server name field may fill its whole array without a closing zero. The length stops at
    // one byte less than the buffer, so the zero written after the copy always falls inside it.
    const size_t nNameLen = strnlen(m_ClientChoices.szServerName, sizeof(szServer) - 1);
    std::memcpy(szServer, m_ClientChoices.szServerName, nNameLen);
    szServer[nNameLen] = 0;
    char szDate[16] = {};
    const struct tm *pNow = GetSourceTime(static_cast<time_t>(g_WallClockSeconds()));
    // strftime returns 0 when the text does not fit and leaves the buffer's contents unspecified,
    // so the date is then made empty. The normal form, two digits, two digits and four digits with
    // slashes, takes 10 characters plus the zero.
    if (std::strftime(szDate, sizeof szDate, "%d/%m/%Y", pNow) == 0)
        szDate[0] = 0;
    // Room for the longest name, the three characters of the separator, the longest date and one
    // closing zero. Both sizeof values already include a zero, so the 4 extra bytes are enough and
    // nothing is cut.
    char szText[sizeof(szServer) + sizeof(szDate) + 4];
    t_snprintf(szText, sizeof szText, "%s - %s", szServer, szDate);

    // The joined line is converted as a whole. That works because the digits, slashes and dash are
    // plain ASCII, which TCVN3 and UTF-8 share; only the accented letters of the server name
    // change.
    m_pServerDateLabel = Anchored(MakeLabel(tcvn2utf8(szText, 1), 14, eng::Size(), L, kGreen), 775, "ServerName_Label");
    AddTo(this, m_pServerDateLabel, HUD_Z);
    // The clock, network and countdown labels are created empty. Only their place, alignment and
    // colour are settled here.
    m_pClockLabel = Anchored(MakeLabel("", 14, eng::Size(), L, kGreen), 781, "CurrentTime_Label");
    AddTo(this, m_pClockLabel, HUD_Z);
    m_pBattery = Anchored(PictureSprite("ui/battery_small.png"), 787, "Battery");
    if (m_pBattery) {
        m_pBattery->setScaleY(CachedLayoutFloat("Battery", "ScaleY"));
        // 26 by 13 is just a starting size; the box from the layout replaces it right away. As a
        // child of the battery picture, the level bar moves with it and shares its vertical scale.
        m_pBatteryLevel = eng::ColorLayer::create(eng::Color4B(255, 0, 0, 255), 26, 13);
        if (m_pBatteryLevel) {
            const eng::Size box = Box(792);
            m_pBatteryLevel->changeWidthAndHeight(box.width, box.height);
            Place(m_pBatteryLevel, "Battery_Level");
            m_pBattery->addChild(m_pBatteryLevel);
        }
        AddTo(this, m_pBattery, HUD_Z);
    }
    m_pNetLabel = Anchored(MakeLabel("", 14, eng::Size(), L, kGreen), 798, "NetState_Label");
    AddTo(this, m_pNetLabel, HUD_Z);

    const char *const newsSections[2] = {"News_Message_1", "News_Message_2"};
    const int newsAnchors[2] = {805, 810};
    const int newsTags[2] = {GW_TAG_NEWS_1, GW_TAG_NEWS_2};
    for (int i = 0; i < 2; ++i) {
        m_pNews[i] = Anchored(KuiNewsMessage::create(false, this, nullptr), newsAnchors[i], newsSections[i]);
        AddTo(this, m_pNews[i], HUD_Z, newsTags[i]);
    }
    m_pCountdownLabel = Anchored(MakeLabel("", 14, eng::Size(), L, kYellow), 816, "TimeGauge_Text");
    AddTo(this, m_pCountdownLabel, HUD_Z);
}

void GameWorld::BuildShortTools() {
    m_pHorseButton = eng::MenuItemImage::create("spr/uigiaodien/horse.png", "spr/uigiaodien/horse_s.png",
                                                [this](eng::Ref *s) { mainHorseCallback(s); });
    Place(m_pHorseButton, "ShortTools_Horse");
    m_pAutoShortButton = eng::MenuItemImage::create("spr/uigiaodien/auto.png", "spr/uigiaodien/auto_s.png",
                                                    [this](eng::Ref *s) { autoShortKeyCallback(s); });
    Place(m_pAutoShortButton, "ShortTools_Auto");
    if (m_pAutoShortButton)
        m_pAutoShortButton->setName("ShortTools_Auto"); // as the road finds it
    m_pNoticeButton = eng::MenuItemImage::create("ui/tools/mess.png", "ui/tools/mess_s.png",
                                                 [this](eng::Ref *s) { noticeCallback(s); });
    if (m_pNoticeButton) {
        Place(m_pNoticeButton, "ShortTools_Notice_Hide");
        Blink(m_pNoticeButton);
        // The counter is a child of the button, so it moves with it. It is registered by the name
        // "noticenum" and not by a tag, so renaming it breaks a lookup by that name.
        eng::Label *pCount = Anchored(MakeLabel("", 14, Box(848), R, kYellow), 849, "ShortTools_Notice_Num");
        if (pCount)
            m_pNoticeButton->addChild(pCount, 0, std::string("noticenum"));
    }
    m_pCampaignButton = eng::MenuItemImage::create("ui/tools/campaign.png", "ui/tools/campaign_s.png",
                                                   [this](eng::Ref *s) { campaignCallback(s); });
    if (m_pCampaignButton) {
        Place(m_pCampaignButton, "ShortTools_Campaign_Hide");
        // The campaign button is both hidden and disabled, so whatever brings it up has to undo
        // both.
        m_pCampaignButton->setVisible(false);
        m_pCampaignButton->setEnabled(false);
    }
    m_pShortToolsMenu = eng::Menu::create();
    // The casts give the braced list a single element type. Buttons that could not be made are
    // skipped by AddTo.
    for (eng::Node *p : {static_cast<eng::Node *>(m_pHorseButton), static_cast<eng::Node *>(m_pAutoShortButton),
                         static_cast<eng::Node *>(m_pNoticeButton), static_cast<eng::Node *>(m_pCampaignButton)})
        AddTo(m_pShortToolsMenu, p, 0);
    Place(m_pShortToolsMenu, "ShortTools_Menu");
    AddTo(this, m_pShortToolsMenu, HUD_Z);
}

void GameWorld::BuildChat() {
    eng::Node *pChat = m_pChatLayer;
    const eng::Size chatSize = pChat->contentSize();
    // Builds one experience bar with its dark background and its text, and stores bar and text
    // through the two reference parameters. Background, bar and text lie at z 0, 1 and 2. Without
    // the bar there is no background, since that takes its size and position from it, but the text
    // is still made: its box is the whole chat layer, so it stays centred.
    auto bar = [&](eng::ProgressTimer *&pBar, eng::Label *&pText, int nBarAnchor, const char *pBarSection,
                   int nBgAnchor, const char *pBgSection, int nBgTag, int nBarTag, int nTextTag,
                   const eng::Color3B &textColor) {
        pBar = Anchored(MakeBar("spr/uigiaodien/stateexp.png"), nBarAnchor, pBarSection);
        if (pBar) {
            pBar->setScaleY(CachedLayoutFloat(pBarSection, "ScaleY"));
            AddTo(pChat, pBar, 1, nBarTag);
            // contentSize does not include the bar's scale, which is why the background gets its
            // own ScaleY from its section. The two values have to agree in the layout for the
            // edges to meet.
            eng::ColorLayer *pBg = eng::ColorLayer::create(eng::Color4B(0, 0, 0, 150), pBar->contentSize().width,
                                                           pBar->contentSize().height);
            if (pBg) {
                pBg->setAnchorPoint(Anchor(nBgAnchor));
                pBg->setPosition(pBar->position());
                pBg->setScaleY(CachedLayoutFloat(pBgSection, "ScaleY"));
                AddTo(pChat, pBg, 0, nBgTag);
            }
        }
        pText = MakeLabel("", 12, chatSize, C, textColor);
        AddTo(pChat, pText, 2, nTextTag);
    };
    bar(m_pExpBar, m_pExpText, 895, "Chat_ExpBar", 901, "Chat_ExpBg", GW_CHAT_EXP_BG, GW_CHAT_EXP_BAR, GW_CHAT_EXP_TEXT,
        kYellow);
    bar(m_pMaxExpBar, m_pMaxExpText, 916, "Chat_MaxExpBar", 922, "Chat_MaxExpBg", GW_CHAT_MAX_EXP_BG,
        GW_CHAT_MAX_EXP_BAR, GW_CHAT_MAX_EXP_TEXT, kGreen);

    m_pChatList = KuiChatList::create(this, KuiCallback(&GameWorld::closeChatListPad));
    AddTo(pChat, m_pChatList, HUD_Z, GW_CHAT_LIST);

    // The text above the chat is centred over the experience bar, so it borrows the bar's unscaled
    // width; without a bar the width is 0.
    const float fBarWidth = m_pExpBar ? m_pExpBar->contentSize().width : 0;
    m_pChatAboveText = MakeLabel("", 18, eng::Size(fBarWidth, H0(935)), C, eng::Color3B(255, 255, 150));
    if (m_pChatAboveText) {
        m_pChatAboveText->enableShadow(Box(938), 1, 1);
        Blink(m_pChatAboveText);
        Place(m_pChatAboveText, "Chat_AboveText");
        AddTo(pChat, m_pChatAboveText, 2);
    }

    m_pChatInputBg = PictureSprite("spr/uigiaodien/chatbar.png");
    if (m_pChatInputBg) {
        Place(m_pChatInputBg, "Chat_InputBg");
        m_pChatInputBg->setScaleX(CachedLayoutFloat("Chat_InputBg", "ScaleX"));
        AddTo(pChat, m_pChatInputBg, 1);
    }

    m_pChatInput = eng::EditBox::create(eng::Size(240, 24), "");
    if (m_pChatInput) {
        static const std::string s_PlaceHolder = Shown("Nhập nội dung");
        m_pChatInput->setPlaceHolder(s_PlaceHolder);
        m_pChatInput->setFontColor(kWhite);
        m_pChatInput->setFontSize(16);
        m_pChatInput->setMaxLength(80);
        m_pChatInput->setInputMode(eng::EditBoxInputMode::Any);
        m_pChatInput->setAllowEmoji(true);
        m_pChatInput->setTouchPriority(-128);
        // The position is read, corrected and set step by step here instead of through Place.
        // ApplyContentAlign is given the address of the point, so setPosition has to come after it
        // for any correction to count. The mini map background is handled the same way.
        eng::Vec2 at = KuiLayout::Position(F, "Chat_InputEdit");
        KuiLayout::ApplyContentAlign(m_pChatInput, F, "Chat_InputEdit", &at);
        m_pChatInput->setPosition(at);
        m_pChatInput->setName("Chat_InputEdit");
        AddTo(pChat, m_pChatInput, 2);
    }

    // GBK paths of the chat buttons ("\Spr\Ui3\<main interface>\<button name>.spr").
    static const char kChannelSpr[] = "\\Spr\\Ui3\\\xD6\xF7\xBD\xE7\xC3\xE6\\\xD6\xF7\xBD\xE7\xC3\xE6\xB0\xB4\xC5\xA5"
                                      "-\xCA\xC0\xBD\xE7\xC6\xB5\xB5\xC0\xD1\xA1\xD4\xF1.spr";
    static const char kSendSpr[] = "\\Spr\\Ui3\\\xD6\xF7\xBD\xE7\xC3\xE6\\\xD6\xF7\xBD\xE7\xC3\xE6\xB0\xB4\xC5\xA5"
                                   "-\xC1\xC4\xCC\xEC\xB7\xA2\xCB\xCD.spr";
    static const char kOptionSpr[] = "\\Spr\\Ui3\\\xD6\xF7\xBD\xE7\xC3\xE6\\\xD6\xF7\xBD\xE7\xC3\xE6\xB0\xB4\xC5\xA5"
                                     "\xA3\xAD\xCF\xB5\xCD\xB3\xD1\xA1\xCF\xEE.spr";
    // Only the channel button is kept in a member. The send and option buttons can be reached
    // through the menu by the names given to them below.
    m_pChannelButton = SprButton(kChannelSpr, [this](eng::Ref *s) { playerfunCallback(s); });
    eng::MenuItem *pSend = SprButton(kSendSpr, [this](eng::Ref *s) { onsendCallback(s); });
    eng::MenuItem *pOption = SprButton(kOptionSpr, [this](eng::Ref *s) { onchatOptionCallback(s); });
    m_pChatMenu = eng::Menu::create();
    const std::pair<eng::MenuItem *, const char *> buttons[] = {
        {m_pChannelButton, "Chat_Channel"}, {pSend, "Chat_Send"}, {pOption, "Chat_Option"}};
    for (const auto &b : buttons) {
        // A button whose picture is missing is left out, and the other two still work.
        if (!b.first)
            continue;
        b.first->setScale(Num(b.second, "Scale"));
        Place(b.first, b.second);
        b.first->setName(b.second); // named after their layout sections, as the road finds them
        m_pChatMenu->addChild(b.first);
    }
    // One step away from the input box's -128, so the buttons and the box never share a touch
    // priority.
    m_pChatMenu->setTouchPriority(-129);
    Place(m_pChatMenu, "Chat_Menu");
    AddTo(pChat, m_pChatMenu, 2);
}

void GameWorld::BuildRoleState() {
    m_pRoleFrame = PictureSprite("spr/uigiaodien/rolestate.png");
    // Labels and bars are children of the frame, so without its picture none of them is created
    // and the members are not assigned here.
    if (m_pRoleFrame) {
        m_pRoleFrame->setAnchorPoint(Anchor(1025));
        eng::Sprite *pFrame = m_pRoleFrame;
        m_pLevelText = Anchored(MakeLabel("", 14, Box(1027), C, kYellow), 1029, "Role_LevelLabel");
        AddTo(pFrame, m_pLevelText, 2, GW_ROLE_LEVEL_TEXT);
        m_pStatText = Anchored(MakeLabel("", 14, Box(1037), C, kYellow), 1039, "Role_StatLabel");
        AddTo(pFrame, m_pStatText, 2, GW_ROLE_STAT_TEXT);
        // Each row holds the address of the member it fills, so one loop can create all three
        // bars. The member is written even when the bar is null.
        struct BarRow {
            eng::ProgressTimer **ppBar;
            const char *pPicture;
            int nAnchor;
            const char *pSection;
            int nTag;
        };
        const BarRow bars[] = {
            {&m_pLifeBar, "spr/uigiaodien/statelife.png", 1054, "Role_LifeBar", GW_ROLE_LIFE_BAR},
            {&m_pManaBar, "spr/uigiaodien/statemana.png", 1069, "Role_ManaBar", GW_ROLE_MANA_BAR},
            {&m_pStaminaBar, "spr/uigiaodien/statestamina.png", 1084, "Role_StaminaBar", GW_ROLE_STAMINA_BAR},
        };
        for (const BarRow &row : bars) {
            eng::ProgressTimer *p = Anchored(MakeBar(row.pPicture), row.nAnchor, row.pSection);
            if (p) {
                p->setScaleX(CachedLayoutFloat(row.pSection, "ScaleX"));
                p->setScaleY(CachedLayoutFloat(row.pSection, "ScaleY"));
            }
            *row.ppBar = p;
            AddTo(pFrame, p, 1, row.nTag);
        }
        struct TextRow {
            eng::Label **ppLabel;
            // A copy of the bar pointer taken when the texts table is built. The table must
            // therefore come after the loop that creates the bars, or it would hold their earlier
            // values.
            eng::ProgressTimer *pBar;
            // Despite the name, the number of a "Size" section from which H0 reads the height.
            int nHeight;
            const char *pSection;
        };
        // contentSize ignores scaling, so the label width is worked out as content width times
        // this factor: a bar 100 wide at scale 1.5 gives a text box of 150, and the text is
        // centred over the visible bar. The life bar's factor is applied to all three texts.
        const float fScaleX = CachedLayoutFloat("Role_LifeBar", "ScaleX");
        const TextRow texts[] = {{&m_pLifeText, m_pLifeBar, 1094, "Role_LifeLabel"},
                                 {&m_pManaText, m_pManaBar, 1103, "Role_ManaLabel"},
                                 {&m_pStaminaText, m_pStaminaBar, 1112, "Role_StaminaLabel"}};
        for (const TextRow &row : texts) {
            const float w = row.pBar ? row.pBar->contentSize().width * fScaleX : 0;
            eng::Label *p = MakeLabel("", 14, eng::Size(w, H0(row.nHeight)), C, kWhite);
            if (p) {
                p->setScale(Num(row.pSection, "Scale"));
                Place(p, row.pSection);
            }
            *row.ppLabel = p;
            AddTo(pFrame, p, 2);
        }
        AddTo(m_pRoleStateLayer, m_pRoleFrame, 0, GW_ROLE_FRAME);
    }
    // The second placement of this layer: BuildContainers already used "Parent_RoleState", and
    // "RoleState_Root" is applied after it, with the frame in place.
    Place(m_pRoleStateLayer, "RoleState_Root");
}

void GameWorld::BuildMiniMap() {
    m_MapDraw.miniMap.nWidth = MINIMAP_WIDTH;
    m_MapDraw.miniMap.nHeight = MINIMAP_HEIGHT;
    eng::Node *pMini = m_pMiniMapLayer;
    // The background is larger than the map by the W0 and H0 of section 1135, which forms a margin
    // and room for the text lines.
    eng::ColorLayer *pBg =
        eng::ColorLayer::create(eng::Color4B(0, 0, 0, 150), MINIMAP_WIDTH + W0(1135), MINIMAP_HEIGHT + H0(1135));
    if (pBg) {
        pBg->setAnchorPoint(Anchor(1134));
        eng::Vec2 at = KuiLayout::Position(F, "MiniMap_Bg");
        KuiLayout::ApplyContentAlign(pBg, F, "MiniMap_Bg", &at);
        pBg->setPosition(at);
        AddTo(pMini, pBg, 0, GW_MINIMAP_BG);
    }
    m_pMiniMapImage = eng::Sprite::create();
    if (m_pMiniMapImage) {
        // A sprite without a texture has no size of its own. The rectangle gives it the mini
        // map's, and it is set before the placement.
        m_pMiniMapImage->setTextureRect(eng::Rect(0, 0, MINIMAP_WIDTH, MINIMAP_HEIGHT));
        // Without a texture it would paint a white box: shown once the map's picture is on it.
        m_pMiniMapImage->setVisible(false);
        m_pMiniMapImage->setAnchorPoint(Anchor(1143));
        Place(m_pMiniMapImage, "MiniMap_Image");
        AddTo(pMini, m_pMiniMapImage, 0, GW_MINIMAP_IMAGE);
        // Read back only after Place, since the position comes from the layout. The cast drops any
        // fraction; y starts at a fixed 0.
        m_nMiniMapPaintX = static_cast<int>(m_pMiniMapImage->position().x);
        m_nMiniMapPaintY = 0;
    }
    // Name, point and city war text use z 1000, 1002 and 1004. BuildMiniMapMenu adds its menu to
    // the same layer at 1001, between the first two.
    m_pMiniMapName = MakeLabel("", 14, eng::Size(MINIMAP_WIDTH, H0(1154)), L, kGreen);
    Place(m_pMiniMapName, "MiniMap_Name");
    AddTo(pMini, m_pMiniMapName, 1000, GW_MINIMAP_NAME);
    m_pMiniMapPoint = MakeLabel("", 14, eng::Size(MINIMAP_WIDTH, H0(1159)), L, kWhite);
    Place(m_pMiniMapPoint, "MiniMap_Point");
    AddTo(pMini, m_pMiniMapPoint, 1002, GW_MINIMAP_POINT);
    m_pCityWarText = MakeLabel("", 11, Box(1164), R, kGreen);
    Place(m_pCityWarText, "MiniMap_CityWar");
    AddTo(pMini, m_pCityWarText, 1004, GW_MINIMAP_CITY_WAR);
    // Packs the size into one number, with the width in the low 16 bits and the height above them:
    // 200 by 100 gives 200 + 100 * 65536 = 6553800. The width must stay below 65536 or it would
    // spill into the height.
    g_ScenePlace.SetMapParam(MINIMAP_SHOWN_ELEMENTS, MINIMAP_WIDTH + MINIMAP_HEIGHT * 65536u);
}

// Builds the buttons around the mini map. The ladder button is the strict part: its pictures and
// text are named in the layout file, and if one is absent the function ends early with the result
// of Missing, before the menu itself exists.
bool GameWorld::BuildMiniMapMenu() {
    eng::Sprite *pHide1 = PictureSprite("spr/uigiaodien/hidecontrol_1.png");
    eng::Sprite *pHide2 = PictureSprite("spr/uigiaodien/hidecontrol_2.png");
    eng::MenuItemSprite *pToggle =
        pHide1 ? eng::MenuItemSprite::create(pHide1, pHide2, nullptr, [this](eng::Ref *s) { hidecontrolCallback(s); })
               : nullptr;
    if (pToggle) {
        pToggle->setScale(Num("MiniMap_HideControl", "Scale"));
        Place(pToggle, "MiniMap_HideControl");
    }

    char szImage1[LADDER_IMAGE_SIZE] = {}, szImage2[LADDER_IMAGE_SIZE] = {}, szText[LADDER_TEXT_SIZE] = {};
    if (!KuiLayout::OptionalString(F, "MiniMap_Ladder", "Image_1", szImage1, sizeof szImage1))
        return Missing("MiniMap_Ladder Image_1");
    if (!KuiLayout::OptionalString(F, "MiniMap_Ladder", "Image_2", szImage2, sizeof szImage2))
        return Missing("MiniMap_Ladder Image_2");
    if (!KuiLayout::OptionalString(F, "MiniMap_Ladder_Label", "Text", szText, sizeof szText))
        return Missing("MiniMap_Ladder_Label Text");
    // A path that is present but gives no sprite is reported with "(picture)", so the message
    // separates a gap in the layout from an image that cannot be loaded.
    eng::Sprite *pLadder1 = PictureSprite(szImage1);
    if (!pLadder1)
        return Missing("MiniMap_Ladder Image_1 (picture)");
    eng::Sprite *pLadder2 = PictureSprite(szImage2);
    if (!pLadder2)
        return Missing("MiniMap_Ladder Image_2 (picture)");

    eng::MenuItemSprite *pLadder =
        eng::MenuItemSprite::create(pLadder1, pLadder2, nullptr, [this](eng::Ref *s) { ladderCallBackFunc(s); });
    if (pLadder) {
        pLadder->setScale(Num("MiniMap_Ladder", "Scale"));
        Place(pLadder, "MiniMap_Ladder");
    }
    // The caption is used exactly as the layout holds it, without the Shown conversion that the
    // fixed titles get. The font size is turned into a whole number first.
    eng::Label *pLadderText =
        MakeLabel(szText, static_cast<float>(KuiLayout::ToInt(KuiLayout::Float(F, "MiniMap_Ladder_Label", "FontSize"))),
                  Box(1202), C, kWhite);
    // The caption has the same callback as the icon, so a tap on either opens the same thing. The
    // world and auto captions work this way too.
    eng::MenuItemLabel *pLadderLabel =
        pLadderText ? eng::MenuItemLabel::create(pLadderText, [this](eng::Ref *s) { ladderCallBackFunc(s); }) : nullptr;
    Place(pLadderLabel, "MiniMap_Ladder_Label");

    // An item without a picture, used as a touch area over the mini map. With no sprite to take a
    // size from, it can be hit only because the content size is set by hand.
    eng::MenuItem *pHit = eng::MenuItem::create([this](eng::Ref *s) { maxmapCallBackFunc(s); });
    if (pHit) {
        pHit->setAnchorPoint(Anchor(1225));
        pHit->setContentSize(eng::Size(MINIMAP_WIDTH, MINIMAP_HEIGHT));
        Place(pHit, "MiniMap_MaxMap_Hit");
    }

    eng::MenuItemSprite *pWorld =
        SprButton("\\spr\\uigiaodien\\minimap_sondong.spr", [this](eng::Ref *s) { worldmapCallback(s); });
    if (pWorld) {
        pWorld->setScale(Num("MiniMap_World", "Scale"));
        Place(pWorld, "MiniMap_World");
    }
    static const std::string s_WorldTitle = Shown("Sơn động");
    eng::Label *pWorldText = MakeLabel(s_WorldTitle, 10, Box(1256), C, kWhite);
    eng::MenuItemLabel *pWorldLabel =
        pWorldText ? eng::MenuItemLabel::create(pWorldText, [this](eng::Ref *s) { worldmapCallback(s); }) : nullptr;
    Place(pWorldLabel, "MiniMap_World_Label");

    eng::MenuItemSprite *pAuto =
        SprButton("\\spr\\uigiaodien\\minimap_auto.spr", [this](eng::Ref *s) { autoCallback(s); });
    if (pAuto) {
        pAuto->setScale(Num("MiniMap_Auto", "Scale"));
        Place(pAuto, "MiniMap_Auto");
        pAuto->setName("MiniMap_Auto");
    }
    m_pAutoButton = pAuto;
    eng::Label *pAutoText = MakeLabel("Auto", 10, Box(1282), C, kWhite);
    eng::MenuItemLabel *pAutoLabel =
        pAutoText ? eng::MenuItemLabel::create(pAutoText, [this](eng::Ref *s) { autoCallback(s); }) : nullptr;
    Place(pAutoLabel, "MiniMap_Auto_Label");

    m_pSelNpcButton = eng::MenuItemImage::create("spr/uigiaodien/selnpc.png", "spr/uigiaodien/selnpc.png",
                                                 [this](eng::Ref *s) { actionlistCallback(s); });
    if (m_pSelNpcButton) {
        // The whole panel of the selected npc starts hidden. Portrait, life bar and texts are
        // children of this button, so showing or hiding it covers them all.
        m_pSelNpcButton->setVisible(false);
        Place(m_pSelNpcButton, "MiniMap_SelectNpc_Hide");
        eng::Node *pSel = m_pSelNpcButton;
        eng::Sprite *pPortrait = Anchored(PictureSprite("ui/0-0.png"), 1296, "MiniMap_SelectNpc_Info");
        if (pPortrait)
            pPortrait->setScale(Num("MiniMap_SelectNpc_Info", "Scale"));
        AddTo(pSel, pPortrait, 2, GW_SELNPC_PORTRAIT);
        eng::ProgressTimer *pLife = Anchored(MakeBar("spr/uigiaodien/selnpc_life.png"), 1306, "MiniMap_SelectNpc_Life");
        AddTo(pSel, pLife, 2, GW_SELNPC_LIFE_BAR);
        // The life text is as wide as the bar and centred, so it sits over the bar's middle;
        // without a bar the width is 0.
        const float fLifeWidth = pLife ? pLife->contentSize().width : 0;
        AddTo(
            pSel,
            Anchored(MakeLabel("", 11, eng::Size(fLifeWidth, H0(1310)), C, kWhite), 1311, "MiniMap_SelectNpc_LifeText"),
            2, GW_SELNPC_LIFE_TEXT);
        AddTo(pSel, Anchored(MakeLabel("", 11, Box(1315), C, kGreen), 1317, "MiniMap_SelectNpc_Name"), 2,
              GW_SELNPC_NAME);
        AddTo(pSel, Anchored(MakeLabel("", 11, Box(1321), C, kYellow), 1323, "MiniMap_SelectNpc_Level"), 2,
              GW_SELNPC_LEVEL);
    }

    m_pMiniMapMenu = eng::Menu::create();
    // The items have different pointer types, so the list names eng::Node * as its element type
    // and each one converts to it. Items that are null are skipped.
    for (eng::Node *p : std::initializer_list<eng::Node *>{pToggle, pLadder, pHit, pAuto, pWorld, m_pSelNpcButton,
                                                           pLadderLabel, pWorldLabel, pAutoLabel})
        AddTo(m_pMiniMapMenu, p, 0);
    m_pMiniMapMenu->setAnchorPoint(eng::Vec2(0, 0));
    Place(m_pMiniMapMenu, "MiniMap_Menu");
    AddTo(m_pMiniMapLayer, m_pMiniMapMenu, 1001, GW_MINIMAP_MENU);
    return true;
}

void GameWorld::BuildPkMenu() {
    struct PkRow {
        const char *pTitle;
        const char *pSection;
    };
    // The row index becomes the button's tag, by which pktouchEvent can tell the modes apart, so
    // the rows must follow the order of the GW_PK constants. s_Titles has to keep the same order.
    static const PkRow s_Rows[GW_PK_COUNT] = {{"Luyện công", "PK_State_Practise"},
                                              {"Chiến đấu", "PK_State_Fight"},
                                              {"Đồ sát", "PK_State_Murder"},
                                              {"Bang chiến", "PK_State_Tong"}};
    static const std::string s_Titles[GW_PK_COUNT] = {Shown(s_Rows[0].pTitle), Shown(s_Rows[1].pTitle),
                                                      Shown(s_Rows[2].pTitle), Shown(s_Rows[3].pTitle)};
    m_pPkMenu = eng::WidgetLayer::create();
    if (!m_pPkMenu)
        return;
    // The menu is built in full but stays hidden. The layer itself gets no layout section; only
    // its buttons are placed.
    m_pPkMenu->setVisible(false);
    AddTo(this, m_pPkMenu, HUD_Z);
    for (int tag = 0; tag < GW_PK_COUNT; ++tag) {
        eng::Button *b = eng::Button::create("ui/textbg_1.png", "ui/textbg_2.png");
        if (!b)
            continue;
        b->setTouchEnabled(true);
        b->setTag(tag);
        b->setTitleText(s_Titles[tag]);
        b->setTitleFontSize(16);
        b->setTitleColor(eng::Color3B(125, 255, 216));
        b->addTouchEventListener([this](eng::Ref *s, eng::TouchEventType t) { pktouchEvent(s, t); });
        Place(b, s_Rows[tag].pSection);
        m_pPkMenu->addWidget(b);
    }
}

void GameWorld::BuildChannelPanel() {
    m_pPlayerFun = KuiPlayerFun::create(this, KuiCallback(&GameWorld::closePlayerFunPadCallback), nullptr);
    // The panel is created once and stays in the scene hidden, so opening it later needs no
    // building.
    if (m_pPlayerFun) {
        m_pPlayerFun->QueryAllChannel();
        addChild(m_pPlayerFun, HUD_Z, GW_TAG_PLAYER_FUN);
        m_pPlayerFun->_removeDelegate(false);
        m_pPlayerFun->setVisible(false);
    }
    SetChatCurChannel("CH_NEARBY");
    // Relies on BuildChat having created the list. The list is handed the panel pointer even when
    // the panel could not be made, in which case it is null.
    if (m_pChatList)
        m_pChatList->SetPlayerFun(m_pPlayerFun);
}

void GameWorld::BuildTapEffect() {
    // The sprite has no picture of its own yet; the frames loaded below belong to the animation,
    // which is kept apart from it.
    m_pTapEffect = eng::Sprite::create();
    if (m_pTapEffect) {
        m_pTapEffect->setOpacity(TAP_EFFECT_OPACITY);
        m_pTapEffect->setVisible(false);
        addChild(m_pTapEffect, HUD_Z);
    }
    m_pTapAnimation = eng::Animation::create();
    if (!m_pTapAnimation)
        return;
    for (int i = 0; i < TAP_EFFECT_FRAMES; ++i) {
        char path[32];
        t_snprintf(path, sizeof path, "touch/c%d.png", i);
        m_pTapAnimation->addSpriteFrameWithFile(path);
    }
    // Each frame shows for 0.05 seconds and the run is played once, so ten frames would take half
    // a second.
    m_pTapAnimation->setDelayPerUnit(0.05f);
    m_pTapAnimation->setLoops(1);
    m_pTapAnimation->setRestoreOriginalFrame(true);
    // The animation is not a child of any node, so nothing in the scene tree keeps it alive. This
    // extra reference does, beyond the end of init, and it has to be matched by one release.
    m_pTapAnimation->retain();
}

void GameWorld::ApplyMapScaleSetting() {
    // Scale 1 is set first, so both early returns below leave the map at a defined scale.
    setMapScale(1);
    // The settings object opens a missing file as an empty one: only an existing file counts here.
    if (!g_FileExists(KUiBase::kCommonFile))
        return;
    KIniFile *pIni = g_UiBase.GetCommSettingFile();
    if (!pIni)
        return;
    char szKey[16];
    // The settings file stores options under their number, so the key is the value of
    // CORE_OPTION_ZOOM written in decimal. If the entry is absent, v ends up as
    // MAP_SCALE_SETTING_DEFAULT.
    t_snprintf(szKey, sizeof szKey, "%d", static_cast<int>(CORE_OPTION_ZOOM));
    int v = MAP_SCALE_SETTING_DEFAULT;
    pIni->GetInteger("Options", szKey, MAP_SCALE_SETTING_DEFAULT, &v);
    // The core receives the stored value unchanged; only the scale computed next is limited.
    SetCoreOption(CORE_OPTION_ZOOM, v);
    // Turns the setting into a scale: steps counted up from the minimum, then held within the
    // limits. With a step of 0.01, a minimum of 0.5 and a maximum of 2, a setting of 50 gives 1.0,
    // 300 gives 3.5 and is cut to 2, and -10 gives 0.4 and is raised to 0.5.
    const double dScale = std::clamp(v * static_cast<double>(kMapScaleStep) + kMapScaleMin,
                                     static_cast<double>(kMapScaleMin), static_cast<double>(kMapScaleMax));
    setMapScale(static_cast<float>(dScale));
    // Closes what GetCommSettingFile opened. The returns above happen before there is a file to
    // close, so this is the only place that needs it.
    g_UiBase.CloseCommSettingFile(false);
}
