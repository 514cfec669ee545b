/*
 * Draws the marks around an NPC's name: life bars, state icons, rank badges, the stall sign, the
 * chat bubble and the emote. The drawing methods take an NPC index and its overhead node, look a
 * child up by tag, make it when missing, place it from cached layout values and remove it when the
 * NPC's state no longer calls for it. The bar has to be drawn before the action icon, which reads
 * the background's width, and the name label has to be placed before the badges, stall, bubble and
 * emote, which read its position. Pictures that failed to load are remembered in one set shared by
 * all NPCs. Indices are used unchecked, so callers pass valid ones.
 */
#include "render/overhead_marks.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <set>
#include <string>
#include <string_view>

#include "base/code_page.h"
#include "base/get_ini_data.h"
#include "core/npc/npc.h"
#include "core/player/player.h"
#include "core/player/player_set.h"
#include "core/world/core_option.h"
#include "core/world/core_time.h"
#include "platform/engine/content_epoch.h"
#include "platform/engine/label.h"
#include "platform/engine/layer.h"
#include "platform/engine/rich_text.h"
#include "platform/engine/scale9_sprite.h"
#include "platform/engine/sprite.h"
#include "render/chat_rich_text.h"
#include "render/layout_values.h"
#include "render/overhead.h"
#include "render/sprite_animation.h"
#include "render/world_drawer.h"
#include "render/world_keys.h"

namespace {

eng::Vec2 Offset(const char *section) {
    return CachedLayoutPoint(section, "Offset");
}
float Number(const char *section, const char *key) {
    return CachedLayoutFloat(section, key);
}
eng::Size SizeOf(const char *section) {
    const eng::Vec2 p = CachedLayoutPoint(section, "Size");
    return eng::Size(p.x, p.y);
}
// Rounds toward zero, not down: 12.7 gives 12 and -12.7 gives -12, so a mark left of the node's
// origin moves slightly right.
float Trunc(float f) {
    return std::trunc(f);
}

// Keys for the cached layout lookups of boxes, anchors and expressions, not measures; changing a
// number selects another layout entry.
enum {
    LAYOUT_LIFE_LABEL_BOX = 7981,
    LAYOUT_LIFE_LABEL_ANCHOR = 7982,
    LAYOUT_TOP_TEN_BOX = 7629,
    LAYOUT_TOP_TEN_ANCHOR = 7630,
    LAYOUT_FORTUNE_ANCHOR = 7667,
    LAYOUT_TRANSLIFE_ANCHOR = 7701,
    LAYOUT_SHOP_TAG_X = 7766,
    LAYOUT_SHOP_LABEL_ANCHOR = 7771,
    LAYOUT_EMOTE_ANCHOR = 7847,
};
// Layout section names; they have to match the layout's sections letter for letter.
constexpr const char *kNormalLife = "Npc_NormalLife";
constexpr const char *kNormalLifeGold = "Npc_NormalLife_Gold";
constexpr const char *kNormalLifeLabel = "Npc_NormalLifeLabel";
constexpr const char *kNormalActionIcon = "Npc_NormalActionIcon";
constexpr const char *kPlayerLife = "Npc_PlayerLife";
constexpr const char *kActionIcon = "Npc_ActionIcon";
constexpr const char *kChatBubble = "Npc_ChatBubble";
constexpr const char *kChatText = "Npc_ChatText";
constexpr const char *kTopTenIcon = "Npc_TopTenIcon";
constexpr const char *kTopTenLabel = "Npc_TopTenLabel";
constexpr const char *kMantleIcon = "Npc_MantleIcon";
constexpr const char *kTranslifeIcon = "Npc_TranslifeIcon";
constexpr const char *kShopTag = "Npc_ShopTag";
constexpr const char *kShopLabel = "Npc_ShopLabel";
constexpr const char *kChatEmote = "Npc_ChatEmote";

// The patterns with a %d take exactly one int through FormatPath; %02d pads, so emote 3 becomes
// 03.spr and 12 stays 12.spr.
constexpr const char *kSeriesIcon = "\\spr\\ui3\\npc\\series%d.spr";
constexpr const char *kRideIcon = "\\Spr\\UI3\\Npc\\ActionIcon_RideHorse.spr";
constexpr const char *kSitIcon = "\\Spr\\UI3\\Npc\\ActionIcon_Sit.spr";
constexpr const char *kFortuneRank = "\\spr\\ui3\\fortunerank\\rank_%02d.spr";
constexpr const char *kTranslife = "\\spr\\ui3\\npc\\fill_flash_%d.spr";
constexpr const char *kEmote = "\\spr\\ui3\\emote\\%02d.spr";
constexpr const char *kChatBg = "ui/chatbg.png";
constexpr const char *kShopTagPicture = "ui/shoptag.png";
constexpr const char *kTopServer1 = "ui/topserver1.png";
constexpr const char *kTopServer2 = "ui/topserver2.png";
constexpr const char *kTopServer3 = "ui/topserver3.png";

const eng::Color4B kBarBack(128, 128, 128, 255);
const eng::Color3B kBarGreen(0, 255, 0);
const eng::Color3B kBarYellow(255, 255, 0);
const eng::Color3B kBarRed(255, 0, 0);
const eng::Color3B kBarBlue(0, 165, 255);
const eng::Color3B kBarOrange(255, 150, 0);
const eng::Color3B kBarPurple(178, 74, 255);
const eng::Color3B kYellow(255, 255, 0);
const eng::Color3B kWhite(255, 255, 255);

// Sections of the bubble per NPC kind: monsters, players, dialog NPCs.
struct KBubbleRow {
    // The two Expr keys give the x of the text inside the bubble and of the bubble on the node;
    // the rest are anchor keys.
    int nTextExpr, nBubbleExpr, nAnchorFirst, nAnchorSecond, nTextAnchor;
};
// The order is fixed by the nRow argument of DrawOverheadBubble, which indexes this table directly
// after clamping to 0..2.
constexpr KBubbleRow kBubbleRows[] = {
    {8049, 8054, 8028, 8030, 8040},
    {7816, 7821, 7795, 7797, 7807},
    {7896, 7901, 7875, 7877, 7887},
};

// A path of the pattern and number, or false when it does not fit.
bool FormatPath(char (&szPath)[G1_MARK_PATH_SIZE], const char *pPattern, int n) {
    // snprintf returns the length the whole text needs, without the terminator. A buffer of 8
    // holds 7 characters, so a result of 8 already means a cut path and is refused, as is a
    // negative error result.
    const int len = std::snprintf(szPath, sizeof(szPath), pPattern, n);
    return len > 0 && len < static_cast<int>(sizeof(szPath));
}

// Clamped to 0..100 so that the fill never gets a negative width or outgrows its background: -5
// becomes 0 and 130 becomes 100. The value stays whole, which the colour thresholds rely on.
float LifePercent(const KNpc &npc) {
    int p = npc.GetLifePercent();
    if (p < 0)
        p = 0;
    if (p > 100)
        p = 100;
    return static_cast<float>(p);
}

// The two bar layers, made when missing; the background is sized only when made.
void Bars(eng::Node *pNode, const eng::Size &back, eng::ColorLayer **ppBack, eng::ColorLayer **ppFill) {
    // A child of another type under the tag casts to null; it is then removed so that the tag
    // never names two children. Either result may be null when creation fails, and callers test
    // both.
    auto *b = dynamic_cast<eng::ColorLayer *>(pNode->childByTag(OVERHEAD_TAG_LIFE_BACK));
    if (!b) {
        pNode->removeChildByTag(OVERHEAD_TAG_LIFE_BACK);
        b = eng::ColorLayer::create(kBarBack, back.width, back.height);
        if (b)
            pNode->addChild(b, G1_OVERHEAD_Z, OVERHEAD_TAG_LIFE_BACK);
    }
    auto *f = dynamic_cast<eng::ColorLayer *>(pNode->childByTag(OVERHEAD_TAG_LIFE_FILL));
    if (!f) {
        pNode->removeChildByTag(OVERHEAD_TAG_LIFE_FILL);
        // Starts with no size; the caller sets colour, position and size on every draw.
        f = eng::ColorLayer::create(eng::Color4B(0, 255, 0, 255), 0, 0);
        if (f)
            pNode->addChild(f, G1_OVERHEAD_Z, OVERHEAD_TAG_LIFE_FILL);
    }
    *ppBack = b;
    *ppFill = f;
}

// Icon and picture paths that failed to load: a crowd of monsters of a series without an icon file
// would otherwise look the file up (and log its absence) every frame. Forgotten when the
// content changes, so that an icon the updater brings shows.
struct KMissingIcons {
    // The transparent comparer is what lets find take a string_view without building a
    // std::string.
    std::set<std::string, std::less<>> paths; // looked up by the caller's text, no copy made
    uint64_t uEpoch = 0;
};

KMissingIcons &MissingIconsState() {
    static KMissingIcons s;
    return s;
}

std::set<std::string, std::less<>> &MissingIcons() {
    KMissingIcons &m = MissingIconsState();
    // The epoch is compared on each access, so the set empties itself at the first lookup after a
    // content change and nobody has to announce the change here.
    const uint64_t uNow = eng::contentEpoch();
    if (uNow != m.uEpoch) {
        m.paths.clear();
        m.uEpoch = uNow;
    }
    return m.paths;
}

// The empty test spares the lookup in the usual case where nothing is missing. The set must come
// from MissingIcons, or stale entries would still count.
bool KnownMissing(const std::set<std::string, std::less<>> &missing, const char *pPath) {
    return !missing.empty() && missing.find(std::string_view(pPath)) != missing.end();
}

// Child 11 from frame 0 of the sprite, made when missing (an existing one keeps its texture).
eng::Node *Icon(eng::Node *pNode, const char *pPath) {
    if (eng::Node *c = pNode->childByTag(OVERHEAD_TAG_ACTION))
        return c;
    std::set<std::string, std::less<>> &missing = MissingIcons();
    if (KnownMissing(missing, pPath))
        return nullptr;
    int w = 0, h = 0, frames = 0;
    // Only a texture that fails to load is recorded as missing; a failed sprite creation below is
    // tried again on the next call.
    eng::Texture *pTex = _getinidata.getinidata_one(pPath, 0, &w, &h, &frames, nullptr, 0, 0);
    if (!pTex) {
        missing.insert(pPath);
        return nullptr;
    }
    eng::Sprite *s = eng::Sprite::createWithTexture(pTex);
    if (s)
        pNode->addChild(s, G1_OVERHEAD_Z, OVERHEAD_TAG_ACTION);
    return s;
}

// The animation child of the path, remade when its path changed.
eng::Node *Animation(eng::Node *pNode, int nTag, const char *pPath, int nAnchor) {
    // The path is kept as the node's name and serves as its key: the same path returns the running
    // animation untouched, so it does not restart every frame.
    eng::Node *c = pNode->childByTag(nTag);
    if (c && c->name() == pPath)
        return c;
    // The old child goes before the new one is tried, so a failed creation leaves the tag empty
    // instead of showing the previous picture.
    if (c)
        pNode->removeChild(c);
    eng::Node *a = g_SpriteAnimationFactory().Create(pPath, 0, 0);
    if (!a)
        return nullptr;
    a->setName(pPath);
    a->setAnchorPoint(CachedLayoutAnchor(nAnchor));
    pNode->addChild(a, G1_OVERHEAD_Z, nTag);
    return a;
}

// Blue for a duel or feud comes before the PK mode colours. During a duel the player's own bar and
// that of the NPC whose m_dwID equals m_dwExerciseID turn blue; a third player keeps the colour of
// his mode.
eng::Color3B PlayerBarColour(int nIndex, const KNpc &npc) {
    const int nOwn = g_PlayerNpcIndex();
    const bool bOwn = nIndex == nOwn;
    const KPlayerPK *pk = Player ? &Player[CLIENT_PLAYER_INDEX].m_cPK : nullptr;
    // Without a player record or a valid own NPC the duel and feud test is skipped and only the
    // mode decides.
    if (pk && G1ValidNpcIndex(nOwn)) {
        const bool bDuel = pk->m_nExerciseState != 0;
        const bool bFeud = pk->m_nEnmityState == PLAYER_ENMITY_FIGHTING;
        if (bOwn && (bDuel || bFeud))
            return kBarBlue;
        if (!bOwn && ((bDuel && npc.m_dwID == pk->m_dwExerciseID) || (bFeud && npc.m_dwID == pk->m_dwEnmityID)))
            return kBarBlue;
    }
    // The own mode is read from the player's PK record, that of others from the state held on
    // their NPC.
    const int mode = bOwn && pk ? pk->GetNormalPKState() : npc.m_PKState;
    switch (mode) {
    case PK_MODE_ORANGE:
        return kBarOrange;
    case PK_MODE_RED:
        return kBarRed;
    case PK_MODE_PURPLE:
        return kBarPurple;
    default:
        return kBarGreen;
    }
}

} // namespace

// Gives other code the colour the overhead bar uses, so the two cannot drift apart. The index has
// to be valid, since the NPC is taken from the array without a check.
G1Rgb G1PlayerBarColour(int nNpcIndex) {
    const eng::Color3B c = PlayerBarColour(nNpcIndex, Npc[nNpcIndex]);
    return G1Rgb{c.r, c.g, c.b};
}

// Going through MissingIcons also brings the stored epoch up to date before the set is cleared.
void G1OverheadMarksReset() {
    MissingIcons().clear();
}

// Gold monsters take their bar size from a section of their own, while anchor and offset come from
// the normal section for both. The value plate is the height on the node that the bar, percent
// label and icon are measured from.
void KWorldDrawer::DrawOverheadMonsterBar(int nIndex, eng::Node *pNode, float plate) {
    const KNpc &npc = Npc[nIndex];
    const float p = LifePercent(npc);
    const bool bGold = npc.m_RankId == NPC_RANK_GOLD;
    const eng::Size s = SizeOf(bGold ? kNormalLifeGold : kNormalLife);
    eng::ColorLayer *pBack = nullptr, *pFill = nullptr;
    Bars(pNode, s, &pBack, &pFill);
    const eng::Vec2 o = Offset(kNormalLife);
    // The anchor is applied by hand as a share of the size: a width of 60 with AnchorX 0.5 and no
    // offset puts the left edge at -30, which centres the bar on the node.
    const eng::Vec2 at(-s.width * Number(kNormalLife, "AnchorX") + o.x,
                       plate - s.height * Number(kNormalLife, "AnchorY") + o.y);
    if (pBack)
        pBack->setPosition(at);
    if (pFill) {
        // Whole percents make the bands 50..100 green, 25..49 yellow and 0..24 red. At 40 percent
        // a bar 50 wide is yellow and filled to 20.
        pFill->setColor(p > 49 ? kBarGreen : p >= 25 ? kBarYellow : kBarRed);
        pFill->setPosition(at);
        // p / (100 / width), without a division by a zero width.
        pFill->changeWidthAndHeight(s.width > 0 ? p * s.width / 100.0f : 0.0f, s.height);
    }
    if (bGold) {
        // The percent label uses the same tag as the top-ten badge of DrawOverheadBadges, so one
        // node can carry only one of them. The cast tells a label from a badge sprite, which is
        // removed first.
        auto *l = dynamic_cast<eng::Label *>(pNode->childByTag(OVERHEAD_TAG_TOP_TEN));
        if (!l) {
            pNode->removeChildByTag(OVERHEAD_TAG_TOP_TEN);
            l = eng::Label::create("", G1_LIFE_LABEL_FONT, G1_LIFE_LABEL_FONT_SIZE,
                                   CachedLayoutBoxSize(LAYOUT_LIFE_LABEL_BOX), eng::TextHAlignment::Center,
                                   eng::TextVAlignment::Center);
            if (l) {
                l->setAnchorPoint(CachedLayoutAnchor(LAYOUT_LIFE_LABEL_ANCHOR));
                l->setColor(kBarRed);
                pNode->addChild(l, G1_OVERHEAD_Z, OVERHEAD_TAG_TOP_TEN);
            }
        }
        if (l) {
            char sz[16];
            // The doubled percent sign prints one; with p at most 100 the longest text is "100%",
            // well within the buffer.
            std::snprintf(sz, sizeof(sz), "%d%%", static_cast<int>(p));
            SetLabelTextIfChanged(l, sz);
            const eng::Vec2 lo = Offset(kNormalLifeLabel);
            l->setPosition(at.x + s.width + l->contentSize().width * Number(kNormalLifeLabel, "WidthFactor") + lo.x,
                           plate + lo.y);
        }
    } else {
        // Clears the percent when the node now shows a monster that is not gold.
        pNode->removeChildByTag(OVERHEAD_TAG_TOP_TEN);
    }
    char szPath[G1_MARK_PATH_SIZE];
    // The series number picks the icon file. A path that does not fit or a file that is missing
    // just leaves the bar without an icon.
    if (FormatPath(szPath, kSeriesIcon, npc.m_Series)) {
        if (eng::Node *icon = Icon(pNode, szPath)) {
            const eng::Vec2 io = Offset(kNormalActionIcon);
            icon->setPosition((pBack ? pBack->contentSize().width : 0) + io.x, plate + io.y);
        }
    }
}

// Unlike the monster bar, the height here takes no AnchorY, only the offset from plate.
void KWorldDrawer::DrawOverheadPlayerBar(int nIndex, eng::Node *pNode, float plate) {
    const KNpc &npc = Npc[nIndex];
    const float p = LifePercent(npc);
    const float w = Number(kPlayerLife, "Width"), h = Number(kPlayerLife, "Height");
    eng::ColorLayer *pBack = nullptr, *pFill = nullptr;
    Bars(pNode, eng::Size(w, h), &pBack, &pFill);
    const eng::Vec2 o = Offset(kPlayerLife);
    const eng::Vec2 at(-w * Number(kPlayerLife, "AnchorX") + o.x, plate + o.y);
    if (pBack)
        pBack->setPosition(at);
    if (pFill) {
        pFill->setColor(PlayerBarColour(nIndex, npc));
        pFill->setPosition(at);
        // The fill width comes from the divisor and not from Width, so the layout has to keep the
        // two in step: with a divisor of 2 a full bar is 50 wide and covers the background only if
        // Width is 50 too. A divisor of zero or less gives an empty fill.
        const float div = Number(kPlayerLife, "PercentDivisor");
        pFill->changeWidthAndHeight(div > 0 ? p / div : 0.0f, h);
    }
}

void KWorldDrawer::DrawOverheadActionIcon(int nIndex, eng::Node *pNode, float plate) {
    KNpc &npc = Npc[nIndex];
    // Any one of the three conditions is enough to go on; when none holds, the method returns
    // before it touches the icon child.
    if (!(npc.m_ShownDisguise >= 0 || npc.m_CurrentCamp == NPC_CAMP_DISGUISED ||
          npc.m_DataRes.IsTotalRes(npc.m_DataRes.m_ArmorRow)))
        return;
    const char *pPath = nullptr;
    // Riding wins over sitting. A rider with a negative horse type gets no ride icon, but can
    // still get the sitting one.
    if (npc.m_RideHorse != 0 && npc.m_HorseType >= 0)
        pPath = kRideIcon;
    else if (npc.m_Doing == NPC_DOING_SIT)
        pPath = kSitIcon;
    eng::Node *icon = pPath ? Icon(pNode, pPath) : nullptr;
    // Covers both an NPC in neither state and an icon that did not load.
    if (!icon) {
        pNode->removeChildByTag(OVERHEAD_TAG_ACTION);
        return;
    }
    const eng::Node *pBack = pNode->childByTag(OVERHEAD_TAG_LIFE_BACK);
    const eng::Vec2 io = Offset(kActionIcon);
    icon->setPosition((pBack ? pBack->contentSize().width : 0) + io.x, plate + io.y);
}

// Lays the marks out from right to left, starting at the left end of the name: top-ten badge,
// fortune mark, then translife mark. The running edge x0 moves left as marks are placed, so an
// absent mark leaves no gap.
void KWorldDrawer::DrawOverheadBadges(int nIndex, eng::Node *pNode, G1NpcNameLabel *pName) {
    const KNpc &npc = Npc[nIndex];
    const eng::Vec2 name = pName ? pName->position() : eng::Vec2();
    // Estimates half the name's width as 3 units per byte instead of measuring it: 10 bytes at x 0
    // give an edge of -30. Letters that take several bytes count once for each byte.
    float x0 = name.x - 3.0f * static_cast<float>(pName ? pName->string().size() : 0);

    const int rank = npc.m_TopTenRank;
    if (rank >= 1 && rank <= TOP_TEN_RANK_LAST) {
        eng::Node *badge = pNode->childByTag(OVERHEAD_TAG_TOP_TEN);
        if (!badge) {
            const char *pic = rank <= TOP_TEN_RANK_FIRST    ? kTopServer1
                              : rank <= TOP_TEN_RANK_SECOND ? kTopServer2
                                                            : kTopServer3;
            badge = eng::Sprite::create(pic);
            if (badge) {
                badge->setName(pic);
                pNode->addChild(badge, G1_OVERHEAD_Z, OVERHEAD_TAG_TOP_TEN);
                char sz[16];
                std::snprintf(sz, sizeof(sz), "%d", rank);
                // The number is a child of the badge, placed as a share of the badge's size, so it
                // moves and disappears with it.
                if (eng::Label *l = eng::Label::create(sz, G1_OVERHEAD_FONT, G1_TOP_TEN_FONT_SIZE,
                                                       CachedLayoutBoxSize(LAYOUT_TOP_TEN_BOX),
                                                       eng::TextHAlignment::Center, eng::TextVAlignment::Center)) {
                    l->setAnchorPoint(CachedLayoutAnchor(LAYOUT_TOP_TEN_ANCHOR));
                    l->setColor(kYellow);
                    const eng::Vec2 a = CachedLayoutPoint(kTopTenLabel, "ContentAlign");
                    const eng::Size bs = badge->contentSize();
                    l->setPosition(bs.width * a.x, bs.height * a.y);
                    badge->addChild(l);
                }
            }
        }
        if (badge) {
            const float bw = badge->contentSize().width;
            // With x0 at -30, a badge 20 wide, WidthFactor 0.5 and GapBefore 2, x is -42; a
            // GapAfter of 3 then leaves x0 at -45 for the next mark. The layout offset shifts only
            // the badge, not the edge.
            const float x = Trunc(x0 - (bw * Number(kTopTenIcon, "WidthFactor") + Number(kTopTenIcon, "GapBefore")));
            const eng::Vec2 o = Offset(kTopTenIcon);
            badge->setPosition(x + o.x, name.y + o.y);
            x0 = x - Number(kTopTenIcon, "GapAfter");
        }
    } else {
        pNode->removeChildByTag(OVERHEAD_TAG_TOP_TEN);
    }

    // The option hides the fortune and translife marks only; the top-ten badge above is drawn
    // regardless.
    const bool bHide = GetCoreOption(CORE_OPTION_HIDE_TITLES) != 0;
    char szPath[G1_MARK_PATH_SIZE];
    eng::Node *fortune = nullptr;
    // A hidden title, a zero rank, a path that does not fit and a failed animation all leave the
    // pointer null, and the branch below then removes the old child.
    if (!bHide && npc.m_FortuneRank != 0 && FormatPath(szPath, kFortuneRank, npc.m_FortuneRank))
        fortune = Animation(pNode, OVERHEAD_TAG_FORTUNE, szPath, LAYOUT_FORTUNE_ANCHOR);
    if (fortune) {
        const eng::Size s = fortune->contentSize();
        // The edge moves by the full width before the mark is placed, so the translife mark starts
        // left of it.
        x0 -= s.width;
        const eng::Vec2 o = Offset(kMantleIcon);
        fortune->setPosition(x0 + o.x, name.y - s.height * Number(kMantleIcon, "HeightFactor") + o.y);
    } else {
        pNode->removeChildByTag(OVERHEAD_TAG_FORTUNE);
    }
    eng::Node *rebirth = nullptr;
    // Last in the row, so x0 is read but no longer moved.
    if (!bHide && npc.m_TransLife != 0 && FormatPath(szPath, kTranslife, npc.m_TransLife))
        rebirth = Animation(pNode, OVERHEAD_TAG_TRANSLIFE, szPath, LAYOUT_TRANSLIFE_ANCHOR);
    if (rebirth) {
        const eng::Size s = rebirth->contentSize();
        const eng::Vec2 o = Offset(kTranslifeIcon);
        rebirth->setPosition(Trunc(x0 - s.width) + o.x,
                             name.y - s.height * Number(kTranslifeIcon, "HeightFactor") + o.y);
    } else {
        pNode->removeChildByTag(OVERHEAD_TAG_TRANSLIFE);
    }
}

void KWorldDrawer::DrawOverheadStall(int nIndex, eng::Node *pNode, G1NpcNameLabel *pName) {
    const KNpc &npc = Npc[nIndex];
    // The length is bounded because the name need not end with a terminator when it fills the
    // field. An empty name means no stall, and sign and label go together.
    const size_t n = strnlen(npc.m_StallName, G1_STALL_NAME_MAX);
    if (n == 0) {
        pNode->removeChildByTag(OVERHEAD_TAG_STALL);
        pNode->removeChildByTag(OVERHEAD_TAG_STALL_NAME);
        return;
    }
    const eng::Vec2 name = pName ? pName->position() : eng::Vec2();
    eng::Node *sign = pNode->childByTag(OVERHEAD_TAG_STALL);
    if (!sign) {
        sign = eng::Sprite::create(kShopTagPicture);
        if (sign)
            pNode->addChild(sign, G1_OVERHEAD_Z, OVERHEAD_TAG_STALL);
    }
    eng::Vec2 at;
    // Only the height follows the name; x comes from the layout. The label below reuses this
    // point, and without a sign it is placed at the default point.
    if (sign) {
        const eng::Vec2 o = Offset(kShopTag);
        at = eng::Vec2(CachedLayoutExpr(LAYOUT_SHOP_TAG_X) + o.x,
                       name.y + sign->contentSize().height * Number(kShopTag, "HeightFactor") + o.y);
        sign->setPosition(at);
    }
    // The name is TCVN3 from the server; the label keeps the raw bytes for the compare.
    const std::string_view raw(npc.m_StallName, n);
    // The cast has to be to G1NpcNameLabel, since the compare below needs its raw text.
    auto *l = dynamic_cast<G1NpcNameLabel *>(pNode->childByTag(OVERHEAD_TAG_STALL_NAME));
    if (!l) {
        pNode->removeChildByTag(OVERHEAD_TAG_STALL_NAME);
        // Read from the file each time the label is made, not from the cache.
        eng::Size box;
        // Without a reader the label is made with a default box.
        if (iLayoutReader *r = g_GetLayoutReader()) {
            const eng::Vec2 p = r->Point(G1_GAME_WORLD_LAYOUT, kShopLabel, "Size");
            box = eng::Size(p.x, p.y);
        }
        auto *made = new G1NpcNameLabel();
        // autorelease is called only after the text was set up; a label whose setup failed was
        // never handed over, so it is deleted directly in the else branch.
        if (made && made->initWithText("", G1_OVERHEAD_FONT, G1_STALL_FONT_SIZE, box, eng::TextHAlignment::Center,
                                       eng::TextVAlignment::Center)) {
            made->autorelease();
            made->setAnchorPoint(CachedLayoutAnchor(LAYOUT_SHOP_LABEL_ANCHOR));
            made->setColor(kYellow);
            pNode->addChild(made, G1_OVERHEAD_Z, OVERHEAD_TAG_STALL_NAME);
            l = made;
        } else {
            delete made;
        }
    }
    if (l) {
        // Comparing raw bytes skips the conversion and the text layout on frames without a change.
        // A new label holds an empty raw text and the name is not empty here, so its first pass
        // always sets the string.
        if (l->rawText() != raw) {
            l->setRawText(raw.data(), raw.size());
            l->setString(tcvn2utf8(raw.data(), raw.size(), 1));
        }
        l->setPosition(at);
    }
}

// Rebuilds the text only when it changes, but sizes and places the bubble on every call, since its
// height follows the text and its position the name.
void KWorldDrawer::DrawOverheadBubble(int nIndex, eng::Node *pNode, G1NpcNameLabel *pName, int nRow) {
    const KNpc &npc = Npc[nIndex];
    int len = npc.m_ChatLength;
    // The length is capped before it bounds the read of m_ChatText. Zero or less removes the
    // bubble, and its text child with it.
    if (len > G1_CHAT_TEXT_MAX)
        len = G1_CHAT_TEXT_MAX;
    if (len <= 0) {
        pNode->removeChildByTag(OVERHEAD_TAG_BUBBLE);
        return;
    }
    // Rows out of range are clamped to the nearest end: -1 uses the monsters' row and 5 the dialog
    // NPCs' row.
    const KBubbleRow &row = kBubbleRows[nRow < 0 ? 0 : nRow > 2 ? 2 : nRow];
    auto *bubble = dynamic_cast<eng::Scale9Sprite *>(pNode->childByTag(OVERHEAD_TAG_BUBBLE));
    if (!bubble) {
        pNode->removeChildByTag(OVERHEAD_TAG_BUBBLE);
        // A missing background is looked up once, not once a speaker and frame.
        std::set<std::string, std::less<>> &missing = MissingIcons();
        if (KnownMissing(missing, kChatBg))
            return;
        bubble = eng::Scale9Sprite::create(kChatBg);
        if (!bubble) {
            missing.insert(kChatBg);
            return;
        }
        bubble->setAnchorPoint(CachedLayoutAnchor(row.nAnchorFirst));
        pNode->addChild(bubble, G1_OVERHEAD_Z, OVERHEAD_TAG_BUBBLE);
        bubble->setAnchorPoint(CachedLayoutAnchor(row.nAnchorSecond));
    }
    const float nameY = pName ? pName->position().y : 0.0f;
    // The height has to be read before the resize below, because the growth is measured against
    // it.
    const float old = Trunc(bubble->contentSize().height);
    float base = nameY + old * Number(kChatBubble, "HeightFactor");
    auto *text = dynamic_cast<eng::RichText *>(bubble->childByTag(OVERHEAD_TAG_BUBBLE_TEXT));
    const eng::Size box = SizeOf(kChatText);
    if (!text) {
        bubble->removeChildByTag(OVERHEAD_TAG_BUBBLE_TEXT);
        text = eng::RichText::create();
        if (!text)
            return;
        // Off: the box stays as given.
        text->ignoreContentAdaptWithSize(false);
        text->setContentSize(box);
        text->setAnchorPoint(CachedLayoutAnchor(row.nTextAnchor));
        bubble->addChild(text, 1, OVERHEAD_TAG_BUBBLE_TEXT);
    }
    // Stops at a terminator if one comes before the given length, so stray bytes after it are
    // neither compared nor shown.
    const std::string_view raw(npc.m_ChatText, strnlen(npc.m_ChatText, static_cast<size_t>(len)));
    if (text->stringKey() != raw) {
        // Removing from the end keeps the remaining indices valid. Without this loop the new
        // message would be appended to the old one.
        while (text->elementCount() > 0)
            text->removeElement(text->elementCount() - 1);
        g_ChatRichTextBuilder().Append(text, tcvn2utf8(raw.data(), raw.size(), 1), kWhite, G1_OVERHEAD_FONT,
                                       G1_CHAT_FONT_SIZE);
        // The key holds the raw bytes, not the converted text, to match the compare above; without
        // it the elements would be rebuilt on every frame.
        text->setStringKey(std::string(raw));
        text->setContentSize(box);
    }
    const float th = text->renderedSize().height;
    const eng::Vec2 to = Offset(kChatText);
    text->setPosition(CachedLayoutExpr(row.nTextExpr) + to.x, th + to.y);
    // The width is fixed by the layout and the height follows the text: 30 of rendered text with a
    // PaddingY of 16 gives 46.
    bubble->setContentSize(eng::Size(Number(kChatBubble, "Width"), th + Number(kChatBubble, "PaddingY")));
    const float now = bubble->contentSize().height;
    // Adds the growth at once so the bubble does not sit too low for a frame. With a HeightFactor
    // of 1, a name at y 10 and a height going from 40 to 56, base is 50 + 16 = 66, the same as the
    // next call gets from 56.
    if (now > old)
        base += now - old;
    const eng::Vec2 bo = Offset(kChatBubble);
    bubble->setPosition(CachedLayoutExpr(row.nBubbleExpr) + bo.x, base + bo.y);
}

// The emote needs no event to end it: the first draw at or after m_ChatMarkEnd finds the time up
// and removes the child. A path that does not fit or an animation that cannot be made ends the
// same way.
void KWorldDrawer::DrawOverheadEmote(int nIndex, eng::Node *pNode, G1NpcNameLabel *pName) {
    const KNpc &npc = Npc[nIndex];
    char szPath[G1_MARK_PATH_SIZE];
    eng::Node *emote = nullptr;
    if (IR_GetCurrentTime() < npc.m_ChatMarkEnd && FormatPath(szPath, kEmote, npc.m_ChatMark))
        emote = Animation(pNode, OVERHEAD_TAG_EMOTE, szPath, LAYOUT_EMOTE_ANCHOR);
    if (!emote) {
        pNode->removeChildByTag(OVERHEAD_TAG_EMOTE);
        return;
    }
    const eng::Vec2 name = pName ? pName->position() : eng::Vec2();
    const eng::Vec2 o = Offset(kChatEmote);
    // The share of the width is taken off the name's x: an emote 40 wide with a WidthFactor of 0.5
    // starts 20 to the left, before the offset.
    emote->setPosition(name.x - emote->contentSize().width * Number(kChatEmote, "WidthFactor") + o.x, name.y + o.y);
}
