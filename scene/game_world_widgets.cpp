// The HUD's widgets with operations of their own: quick-item buttons, item-change routing, the
// capped-experience bar, the countdown and the timer gauges.

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>

#include "base/code_page.h"
#include "base/get_ini_data.h"
#include "base/sprintf.h"
#include "base/wall_clock.h"
#include "core/player/item.h"
#include "core/player/player.h"
#include "core/world/core_shell.h"
#include "core/world/core_shell_ids.h"
#include "core/world/core_time.h"
#include "core/world/ui_records.h"
#include "platform/engine/action.h"
#include "platform/engine/director.h"
#include "platform/engine/label.h"
#include "platform/engine/menu.h"
#include "platform/engine/progress_timer.h"
#include "platform/engine/rich_text.h"
#include "platform/engine/sprite.h"
#include "platform/engine/texture.h"
#include "platform/engine/texture_cache.h"
#include "render/layout_values.h"
#include "scene/game_world.h"
#include "scene/hud_values.h"
#include "ui/base/game_globals.h"
#include "ui/character/team2.h"
#include "ui/chat/emoji.h"
#include "ui/chat/static_guage.h"

namespace {

const eng::Color3B kYellow(255, 255, 0);
const char *const kUnknownItem = "\\spr\\item\\unknown.spr";

enum {
    IMMEDIA_BUTTONS = 3,
    // The highest index UpdateImmediaItem accepts; 0 is refused as well.
    ITEM_INDEX_MAX = 511,
    TASK_EXP_GAINED = 2031,
    TASK_EXP_CAP = 2030,
    // How many gauges of one position are shown at a time. The rest wait for a row.
    GAUGE_ROWS = 3,
    // Length of the fade at the end of a gauge's life.
    GAUGE_FADE_MS = 500,
    GAUGE_RISE = 36,
    GAUGE_PLAIN_FONT = 14,
    STACK_FONT = 16,
};

// Builds a layout section name: "Size" and 11279 give GameWorld.AutoLayout.Size.11279.0.
std::string Generated(const char *pKind, int n) {
    char s[64];
    t_snprintf(s, sizeof s, "GameWorld.AutoLayout.%s.%d.0", pKind, n);
    return s;
}

// Changes ASCII letters only, so bytes above 127 in a code-page path stay as they are. Null gives
// an empty string.
std::string Lower(const char *p) {
    std::string s = p ? p : "";
    for (char &c : s)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return s;
}

eng::Texture *FrameTexture(const std::string &path) {
    int w = 0, h = 0, frames = 0;
    return _getinidata.getinidata_one(path.c_str(), 0, &w, &h, &frames, nullptr, 0, 0);
}

// Gauges with exactly the same coordinates form one group, and rows are numbered within it.
bool SamePosition(const KStaticGuage *a, const KStaticGuage *b) {
    return a->m_nX == b->m_nX && a->m_nY == b->m_nY;
}

// Signed ms left: the core clock wraps every 2^32 ms.
int32_t GaugeLeft(const KStaticGuage *g, uint32_t uNow) {
    // The subtraction is done unsigned and then read as signed, so it holds across the wrap: an
    // end of 100 seen at 2^32 - 100 gives 200 ms left, and an end of 50 seen at 80 gives -30. It
    // needs differences below 2^31 ms.
    return static_cast<int32_t>(g->m_uEndTime - uNow);
}

} // namespace

// Sets the value on each descendant too, so a rich text made of several nodes fades as a whole.
void SetOpacityRecursive(eng::Node *pNode, uint8_t uOpacity) {
    if (!pNode)
        return;
    pNode->setOpacity(uOpacity);
    for (eng::Node *p : pNode->children())
        SetOpacityRecursive(p, uOpacity);
}

// The layout point is a fraction of the node's size: 0.5, 0.5 on a 40 by 40 button gives 20, 20.
eng::Vec2 ContentAlignOffset(const eng::Node *pNode, const char *pSection) {
    const eng::Vec2 a = CachedLayoutPoint(pSection, "ContentAlign");
    if (!pNode)
        return eng::Vec2();
    return eng::Vec2(pNode->contentSize().width * a.x, pNode->contentSize().height * a.y);
}

void GameWorld::UpdateImmediaItem(int nSlot, unsigned uKind, unsigned uItemIndex) {
    if (!m_pImmediaMenu || nSlot < 0 || nSlot >= IMMEDIA_BUTTONS)
        return;
    eng::Node *pButton = m_pImmediaMenu->childByTag(nSlot);
    if (!pButton)
        return;
    // Kind 0 empties the slot. Both children go, so the next item starts with a new icon and a new
    // count.
    if (uKind == 0) {
        pButton->removeChildByName("item", true);
        pButton->removeChildByName("stack", true);
        return;
    }
    // The range is checked before the index reaches the Item array. A bad index leaves the button
    // unchanged.
    if (uItemIndex < 1 || uItemIndex > ITEM_INDEX_MAX || !Item)
        return;
    eng::Texture *t = FrameTexture(Lower(Item[uItemIndex].m_szImageName));
    if (!t)
        t = FrameTexture(Lower(kUnknownItem));
    if (t) {
        if (auto *pItem = dynamic_cast<eng::Sprite *>(pButton->childByName("item"))) {
            pItem->setTexture(t);
            // The new picture may differ in size from the old one, so the shown area is set along
            // with it.
            pItem->setTextureRect(eng::Rect(0, 0, t->contentSize().width, t->contentSize().height));
        } else if ((pItem = eng::Sprite::createWithTexture(t))) {
            pItem->setPosition(ContentAlignOffset(pButton, "Immedia_Item_Icon"));
            pButton->addChild(pItem, 1, std::string("item"));
        }
    }
    const unsigned uCount =
        g_pCoreShell ? g_pCoreShell->GetGameData(CORE_DATA_SAME_DETAIL_COUNT, static_cast<uintptr_t>(nSlot),
                                                 static_cast<intptr_t>(uItemIndex))
                     : 0;
    char s[16];
    t_snprintf(s, sizeof s, "%d", static_cast<int>(uCount));
    // An existing label only gets its new text; size, place and colour were settled when it was
    // made.
    if (auto *pStack = dynamic_cast<eng::Label *>(pButton->childByName("stack"))) {
        pStack->setString(s);
        return;
    }
    const float fWidth = pButton->contentSize().width;
    eng::Label *pStack =
        eng::Label::create(s, kFontName, STACK_FONT,
                           eng::Size(fWidth, CachedLayoutFloat(Generated("Size", 11279).c_str(), "H0")),
                           eng::TextHAlignment::Center, eng::TextVAlignment::Center);
    if (!pStack)
        return;
    const eng::Vec2 off = CachedLayoutPoint("Immedia_Item_Stack", "Offset");
    pStack->setPosition(fWidth * CachedLayoutFloat("Immedia_Item_Stack", "ContentAlignX") + off.x,
                        CachedLayoutFloat(Generated("PositionExpr", 11280).c_str(), "N0") + off.y);
    pStack->setColor(kYellow);
    pButton->addChild(pStack, 2, std::string("stack"));
}

void GameWorld::UpdateItem(KUiObjAtContRegion *pRecord, int bPlaced) {
    if (!pRecord)
        return;
    switch (pRecord->nContainer) {
    // For the quick slots nX is the button number. A removal is passed on as kind 0, which clears
    // the button.
    case ITEM_UI_CONTAINER_QUICK:
        if (bPlaced)
            UpdateImmediaItem(pRecord->nX, static_cast<unsigned>(pRecord->nKind),
                              static_cast<unsigned>(pRecord->nIndex));
        else
            UpdateImmediaItem(pRecord->nX, 0, 0);
        break;
    case ITEM_UI_CONTAINER_EQUIP:
        UpdateRoleStateEquip(pRecord, bPlaced);
        break;
    default:
        UpdateItemWindows(pRecord, bPlaced);
        break;
    }
}

void GameWorld::UpdateMaxGetExp() {
    if (!m_pChatLayer || !Player)
        return;
    auto *pBar = dynamic_cast<eng::ProgressTimer *>(m_pChatLayer->childByTag(GW_CHAT_MAX_EXP_BAR));
    if (!pBar)
        return;
    const KPlayer &player = Player[CLIENT_PLAYER_INDEX];
    const int nGained = player.m_cTask.GetSaveVal(TASK_EXP_GAINED);
    const int nCap = player.m_cTask.GetSaveVal(TASK_EXP_CAP);
    // A cap of 0 shows an empty bar.
    const float fCap = static_cast<float>(nCap) / 100.0f;
    // The cap was divided by 100 first, so the quotient is already a percentage: 250 gained of
    // 1000 gives 250 / 10 = 25. fabs keeps the bar from going negative.
    pBar->setPercentage(fCap != 0 ? std::fabs(static_cast<float>(nGained) / fCap) : 0.0f);
    if (!m_pMaxExpText)
        return;
    char s[32];
    t_snprintf(s, sizeof s, "%d/%d", nGained, nCap);
    m_pMaxExpText->setString(s);
    const eng::Vec2 off = CachedLayoutPoint("Chat_MaxExpLabel", "Offset");
    // Centred on the bar by adding half its width to its position, then shifted by the layout's
    // offset.
    m_pMaxExpText->setPosition(pBar->position().x + pBar->contentSize().width / 2 + off.x, pBar->position().y + off.y);
}

void GameWorld::UpdateImmediaText(const char *pText, int nSeconds) {
    if (!pText)
        return;
    const int64_t nNow = g_WallClockSeconds();
    // A positive time starts a countdown and zero clears it. A negative one leaves a running
    // countdown alone and changes only the text.
    if (nSeconds > 0) {
        const int64_t nEnd = nNow + nSeconds;
        m_nCountdownShown = static_cast<int>(nNow);
        // The end is worked out in 64 bits and limited to the largest int, so a long time cannot
        // wrap into the past and end the countdown at once.
        m_nCountdownEnd = nEnd > std::numeric_limits<int>::max() ? std::numeric_limits<int>::max()
                                                                 : static_cast<int>(nEnd);
    } else if (nSeconds == 0) {
        m_nCountdownShown = m_nCountdownEnd = 0;
        if (m_pCountdownLabel)
            m_pCountdownLabel->setString("");
    }
    if (m_pTeam2)
        m_pTeam2->UpdateTextGuage(pText);
}

void GameWorld::RefreshCountdown() {
    // Both values are clock seconds. Equal values mean that nothing runs, which is the state the
    // clearing in UpdateImmediaText sets.
    if (m_nCountdownShown >= m_nCountdownEnd)
        return;
    if (m_pCountdownLabel) {
        const int s = m_nCountdownEnd - m_nCountdownShown;
        char text[64];
        // With 3725 seconds left this gives 1 hour, 62 - 60 = 2 minutes and 5 seconds, shown as
        // 01:02:05.
        t_snprintf(text, sizeof text, "Thời gian: %02d:%02d:%02d", s / 3600, s / 60 - (s / 3600) * 60, s % 60);
        m_pCountdownLabel->setString(text);
    }
    // Moved on after drawing, so the label shows the time left as of the previous stamp. Once the
    // stamp reaches the end, the test at the top stops further work.
    m_nCountdownShown = static_cast<int>(g_WallClockSeconds());
}

// Takes the gauge's nodes out of the scene but keeps the gauge. The pointers are cleared, so a
// second call finds nothing to remove.
void GameWorld::RemoveGuageNodes(KStaticGuage *g) {
    if (g->m_pLabel) {
        g->m_pLabel->removeFromParent(true);
        g->m_pLabel = nullptr;
    }
    if (g->m_pRichText) {
        g->m_pRichText->removeFromParent(true);
        g->m_pRichText = nullptr;
    }
}

// Has three modes. A new gauge gets a row from its predecessor, a replacing one deletes the others
// of its place, and a removal renumbers those that remain. In the last case pGauge is only
// skipped; the caller unlinks and deletes it afterwards.
void GameWorld::ReSortStaticGuageList(KStaticGuage *pGauge, bool bRemoving) {
    if (!pGauge)
        return;
    bool bReplace = false;
    if (!bRemoving && pGauge->m_nRow == KStaticGuage::ROW_REPLACE) {
        // Set before the walk below, so the gauge does not count as waiting there and keeps its
        // end time.
        pGauge->m_nRow = 0;
        bReplace = true;
    }
    if (!bRemoving && !bReplace) {
        // Rows of one place run 0, 1, ... in list order and the rest wait, so a new gauge (at the
        // tail) follows the last gauge of its place: a burst at one place costs one step each.
        pGauge->m_nRow = 0;
        for (KNode *p = pGauge->GetPrev(); p; p = p->GetPrev()) {
            const auto *g = static_cast<const KStaticGuage *>(p);
            if (!SamePosition(g, pGauge))
                continue;
            // A predecessor in row 0 gives row 1 and one in row 1 gives row 2. After row 2, or
            // after a waiting gauge, the new one waits, which keeps the order of arrival.
            const bool bRow = g->m_nRow != KStaticGuage::ROW_WAITING && g->m_nRow + 1 < GAUGE_ROWS;
            pGauge->m_nRow = static_cast<int8_t>(bRow ? g->m_nRow + 1 : KStaticGuage::ROW_WAITING);
            break;
        }
        return;
    }
    int nShown = 0, nNextRow = 0;
    KNode *p = m_StaticGuageList.GetHead();
    while (p) {
        // Fetched first, because the replace mode may delete p before the step is over.
        KNode *pNext = p->GetNext();
        auto *g = static_cast<KStaticGuage *>(p);
        if ((bRemoving && g == pGauge) || !SamePosition(g, pGauge)) {
            p = pNext;
            continue;
        }
        if (bReplace && g != pGauge) {
            RemoveGuageNodes(g);
            g->Remove();
            delete g;
        } else {
            if (nShown < GAUGE_ROWS) {
                // A gauge that gets its row only now starts its full duration now. Gauges already
                // shown keep their end time and merely move up.
                if (g->m_nRow == KStaticGuage::ROW_WAITING)
                    g->m_uEndTime = IR_GetCurrentTime() + static_cast<uint32_t>(g->m_nDuration);
                g->m_nRow = static_cast<int8_t>(nNextRow++);
            } else {
                g->m_nRow = KStaticGuage::ROW_WAITING;
            }
            ++nShown;
        }
        p = pNext;
    }
}

// Drops the expired gauges, then builds missing nodes and updates place and opacity for those that
// have a row.
void GameWorld::RefreshStaticGuages() {
    const uint32_t uNow = IR_GetCurrentTime();
    const eng::Size &visible = eng::Director::instance().visibleSize();
    const float fLineGap = CachedLayoutFloat("StaticGauge_Message", "LineGap");
    KNode *p = m_StaticGuageList.GetHead();
    while (p) {
        KNode *pNext = p->GetNext();
        auto *g = static_cast<KStaticGuage *>(p);
        const int32_t nLeft = GaugeLeft(g, uNow);
        if (nLeft < 0) {
            // Called while g is still linked and alive, since its position picks the group to
            // renumber. This mode deletes nothing, so pNext stays valid.
            ReSortStaticGuageList(g, true);
            RemoveGuageNodes(g);
            g->Remove();
            delete g;
            p = pNext;
            continue;
        }
        // Comes after the expiry, so the list still empties while there is no layer to draw on.
        if (g->m_nRow == KStaticGuage::ROW_WAITING || !m_pStaticGuageLayer) {
            p = pNext;
            continue;
        }
        // Measured down from the top, with the gauge's own font size as line height: nY 100, row
        // 2, size 16 and a gap of 4 give 100 + 2 * 20 = 140.
        const float fRowY = static_cast<float>(g->m_nY) + static_cast<float>(g->m_nRow) * (g->m_byFontSize + fLineGap);
        const eng::Color3B colour(g->m_byRed, g->m_byGreen, g->m_byBlue);
        // strnlen stops at the end of the field, so a text that fills it without a closing zero is
        // not read past its end.
        const std::string text = tcvn2utf8(g->m_szText, strnlen(g->m_szText, sizeof g->m_szText), 1);
        if (g->m_bRich) {
            eng::RichText *pRich = g->m_pRichText;
            if (!pRich) {
                pRich = eng::RichText::create();
                if (!pRich) {
                    // The gauge stays in the list without a node, so the next refresh tries again.
                    p = pNext;
                    continue;
                }
                Emoji::genRichElement(true, pRich, text, nullptr, colour, kFontName, g->m_byFontSize);
                pRich->setAnchorPoint(eng::Vec2(0.5f, 1.0f));
                m_pStaticGuageLayer->addChild(pRich);
                g->m_pRichText = pRich;
                // A moving text is placed once and then left to its action, which raises it over
                // the time left: 2500 ms becomes 2.5 seconds. Setting the position on each refresh
                // would undo the movement.
                if (g->m_bMoving) {
                    pRich->setPosition(m_fGaugeX + g->m_nX, visible.height - fRowY);
                    if (nLeft > 0)
                        pRich->runAction(eng::EaseSineOut::create(
                            eng::MoveBy::create(static_cast<float>(nLeft) / 1000.0f, eng::Vec2(0, GAUGE_RISE))));
                }
            }
            // A text that does not move is placed on each refresh, so it follows when its row
            // changes.
            if (!g->m_bMoving)
                pRich->setPosition(visible.width / 2 + g->m_nX, visible.height - fRowY);
            // Full until the last 500 ms, then falling in a straight line: 250 ms left gives 250 *
            // 255 / 500 = 127.
            const uint8_t uOpacity = nLeft <= 0 ? 0
                                     : nLeft >= GAUGE_FADE_MS
                                         ? 255
                                         : static_cast<uint8_t>(nLeft * 255 / GAUGE_FADE_MS);
            SetOpacityRecursive(pRich, uOpacity);
        } else {
            eng::Label *pLabel = g->m_pLabel;
            if (!pLabel) {
                // The label's box is as large as the visible area with the text centred in it, so
                // the position below shifts the whole box, and a negative y moves it down.
                pLabel = eng::Label::create("", kFontName, GAUGE_PLAIN_FONT, visible, eng::TextHAlignment::Center,
                                            eng::TextVAlignment::Center);
                if (!pLabel) {
                    p = pNext;
                    continue;
                }
                pLabel->setAnchorPoint(CachedLayoutPoint(Generated("Anchor", 3956).c_str(), "AnchorPoint"));
                m_pStaticGuageLayer->addChild(pLabel);
                g->m_pLabel = pLabel;
            }
            // Text, size and colour are set on each refresh, unlike those of a rich text, whose
            // elements are built once.
            pLabel->setString(text);
            pLabel->setFontSize(g->m_byFontSize);
            pLabel->setColor(colour);
            pLabel->setPosition(g->m_nX, -fRowY);
            pLabel->setOpacity(nLeft >= 1 && nLeft < GAUGE_FADE_MS ? static_cast<uint8_t>(nLeft * 255 / GAUGE_FADE_MS)
                                                                   : 255);
        }
        p = pNext;
    }
}
