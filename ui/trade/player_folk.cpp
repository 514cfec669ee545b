/*
 * Runs a hand of rock-paper-scissors inside a wager trade. Building loads the backdrop first, then
 * hangs the labels, the partner's picture and the pick buttons on it. A button tap is checked
 * against the trade state in the core, stored as the own pick and passed to the owner's callback.
 * The partner's pick arrives through setDestFolk, which compares it with the stored own pick.
 * Widgets that could not be made stay null, so the code that updates them tests for null.
 */
#include "ui/trade/player_folk.h"

#include "core/world/core_shell.h"
#include "core/world/core_shell_ids.h"
#include "platform/engine/label.h"
#include "platform/engine/menu.h"
#include "platform/engine/menu_item.h"
#include "platform/engine/sprite.h"
#include "platform/engine/texture_cache.h"
#include "ui/base/game_globals.h"
#include "ui/base/layout.h"
#include "ui/base/panel_frame.h"

namespace {

const char *const kFile = kPanelsLayoutFile;

// Selectors sent along with CORE_DATA_TRADE_STATE; onSelect reads a nonzero answer as yes.
enum { TRADE_OWN_LOCK = 1, TRADE_OWN_DECISION = 2 };

// Indexed by pick, so the order must stay stone, cloth, scissors, as in FOLK_PICK and kPictures.
const char *const kOwnTexts[KuiPlayerFolk::PICKS] = {"Bạn chọn Búa", "Bạn chọn Bao", "Bạn chọn Kéo"};
const char *const kPartnerTexts[KuiPlayerFolk::PICKS] = {"Đối thủ chọn Búa", "Đối thủ chọn Bao", "Đối thủ chọn Kéo"};

bool ValidPick(int n) {
    return n >= FOLK_STONE && n <= FOLK_SCISSORS;
}

} // namespace

KuiPlayerFolk *KuiPlayerFolk::create(eng::Ref *pOwner, DialogCallback pCallback) {
    KuiPlayerFolk *p = eng::createObject<KuiPlayerFolk>();
    if (!p)
        return nullptr;
    p->addDialogData();
    p->m_pOwner = pOwner;
    p->m_pCallback = pCallback;
    p->m_bOpen = true;
    return p;
}

bool KuiPlayerFolk::init() {
    m_pBackground = KuiFramePanel(this, TOUCH_PRIORITY, kBackground, KuiMissingPicture::REFUSE);
    if (!m_pBackground)
        return false;
    ApplyLayoutToNode(m_pBackground, kFile, "PlayerFolk.Root");
    return true;
}

void KuiPlayerFolk::addDialogData() {
    if (!g_pCoreShell)
        return;
    // A row pairs a member's address with its look, so one loop builds all three labels. A label
    // that cannot be created is skipped and its member stays null.
    struct {
        eng::Label **pp;
        eng::Color3B colour;
        const char *pAnchor;
        const char *pSection;
    } const labels[] = {
        {&m_pInfo, {255, 0, 0}, "KuiPlayerTrade.AutoLayout.Anchor.1102.0", "PlayerFolk.InfoText"},
        {&m_pResult, {0, 255, 0}, "KuiPlayerTrade.AutoLayout.Anchor.1108.0", "PlayerFolk.ResultText"},
        {&m_pPartner, {255, 255, 0}, "KuiPlayerTrade.AutoLayout.Anchor.1114.0", "PlayerFolk.OtherText"},
    };
    for (const auto &l : labels) {
        eng::Label *p = eng::Label::create("", kFont, FONT_SIZE);
        if (!p)
            continue;
        p->setColor(l.colour);
        p->setAnchorPoint(KuiLayout::Point(kFile, l.pAnchor, "AnchorPoint"));
        ApplyLayoutInParent(p, m_pBackground, kFile, l.pSection);
        m_pBackground->addChild(p);
        *l.pp = p;
    }
    // Stone is only the starting texture: the picture stays hidden until setDestFolk gets a valid
    // pick and swaps in the right one.
    m_pPartnerPicture = eng::Sprite::create(kPictures[FOLK_STONE]);
    if (m_pPartnerPicture) {
        m_pPartnerPicture->setAnchorPoint(
            KuiLayout::Point(kFile, "KuiPlayerTrade.AutoLayout.Anchor.1119.0", "AnchorPoint"));
        ApplyLayoutInParent(m_pPartnerPicture, m_pBackground, kFile, "PlayerFolk.OtherChoice");
        m_pPartnerPicture->setVisible(false);
        m_pBackground->addChild(m_pPartnerPicture);
    }
    eng::Menu *pMenu = eng::Menu::create();
    if (!pMenu)
        return;
    static const char *const kSections[PICKS] = {"PlayerFolk.StoneButton", "PlayerFolk.ClothButton",
                                                 "PlayerFolk.ForfexButton"};
    for (int i = 0; i < PICKS; ++i) {
        eng::MenuItemSprite *b =
            eng::MenuItemSprite::create(eng::Sprite::create(kPictures[i]), eng::Sprite::create(kPictures[i]), nullptr,
                                        [this](eng::Ref *s) { onSelect(s); });
        if (!b)
            continue;
        // The tag is the pick itself; onSelect reads it back, so button order and FOLK_PICK values
        // must agree.
        b->setTag(i);
        ApplyLayoutInParent(b, m_pBackground, kFile, kSections[i]);
        pMenu->addChild(b);
        m_pButtons[i] = b;
    }
    ApplyLayoutInParent(pMenu, m_pBackground, kFile, "PlayerFolk.Menu");
    m_pBackground->addChild(pMenu);
}

void KuiPlayerFolk::onSelect(eng::Ref *pSender) {
    eng::Node *pNode = dynamic_cast<eng::Node *>(pSender);
    if (!pNode || !g_pCoreShell)
        return;
    const bool bLocked = g_pCoreShell->GetGameData(CORE_DATA_TRADE_STATE, TRADE_OWN_LOCK, 0) != 0;
    const bool bDecided = g_pCoreShell->GetGameData(CORE_DATA_TRADE_STATE, TRADE_OWN_DECISION, 0) != 0;
    const int nPick = pNode->tag();
    if (!bLocked || bDecided || !ValidPick(nPick))
        return;
    // Stored before the callback runs, so the owner can already read it through ownPick. For pick
    // 2, button 2 turns red and buttons 0 and 1 go back to white. A later tap replaces the pick
    // until the own decision is made.
    m_nOwnPick = nPick;
    for (int i = 0; i < PICKS; ++i)
        if (m_pButtons[i])
            m_pButtons[i]->setColor(i == nPick ? eng::Color3B(255, 0, 0) : eng::Color3B(255, 255, 255));
    if (m_pInfo)
        m_pInfo->setString(kOwnTexts[nPick]);
    if (m_pOwner && m_pCallback)
        (m_pOwner->*m_pCallback)(pNode);
}

// Expects two valid picks: for unequal values, whatever is not among the winning pairs counts as a
// loss. Outcome(0, 2), stone against scissors, gives 1; Outcome(2, 0) gives -1.
int KuiPlayerFolk::Outcome(int nOwn, int nPartner) {
    if (nOwn == nPartner)
        return 0;
    // Stone beats scissors, scissors beat cloth, cloth beats stone.
    const bool bWins = (nOwn == FOLK_STONE && nPartner == FOLK_SCISSORS) ||
                       (nOwn == FOLK_SCISSORS && nPartner == FOLK_CLOTH) ||
                       (nOwn == FOLK_CLOTH && nPartner == FOLK_STONE);
    return bWins ? 1 : -1;
}

void KuiPlayerFolk::setDestFolk(int nPick) {
    if (ValidPick(nPick)) {
        if (m_pPartner)
            m_pPartner->setString(kPartnerTexts[nPick]);
        if (m_pPartnerPicture) {
            if (eng::Texture *t = eng::TextureCache::instance().addImage(kPictures[nPick]))
                m_pPartnerPicture->setTexture(t);
            m_pPartnerPicture->setVisible(true);
        }
        // Without an own pick there is nothing to compare, and the result label keeps its text.
        // Own cloth (1) against stone (0) gives 1, the winning text.
        if (m_pResult && ValidPick(m_nOwnPick)) {
            const int n = Outcome(m_nOwnPick, nPick);
            m_pResult->setString(n == 0 ? "Ván này hòa" : n > 0 ? "Ván này thắng" : "Ván này thua");
        }
        return;
    }
    // The waiting look does not forget the own pick: the info label still names it if there is
    // one.
    if (m_pInfo)
        m_pInfo->setString(ValidPick(m_nOwnPick) ? kOwnTexts[m_nOwnPick] : "Bạn chưa chọn");
    if (m_pPartnerPicture)
        m_pPartnerPicture->setVisible(false);
    if (m_pPartner)
        m_pPartner->setString("Đối thủ chưa chọn");
    if (m_pResult)
        m_pResult->setString("Đang đợi");
}
