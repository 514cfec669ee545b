/*
 * Shows a campaign window: one centred picture with a text label on it for each campaign entry.
 * Opening it asks the core shell for the entries, and init builds the picture from the path held
 * in m_CampaignInfo, so that text must be filled in before init runs. The update method then reads
 * m_mapCampainChild on each call and reuses labels by tag, so entries may arrive or change at any
 * time while the window is open. A touch closes it.
 */
#include "ui/base/campaign_panel.h"

#include <cstring>

#include "base/code_page.h"
#include "base/get_ini_data.h"
#include "core/world/core_globals.h"
#include "core/world/core_shell.h"
#include "core/world/core_shell_ids.h"
#include "platform/engine/label.h"
#include "platform/engine/sprite.h"
#include "ui/base/game_globals.h"
#include "ui/base/layout.h"
#include "ui/base/panel_colours.h"

namespace {
const char *const kBoldFont = "fonts/SanFranciscoText-BoldG2.otf";
using namespace KuiColour;
} // namespace

KuiCampaign *KuiCampaign::create(eng::Ref *pTarget, KuiCallbackN pCallback) {
    KuiCampaign *p = Open<KuiCampaign>(pTarget, pCallback, false, [&](KuiCampaign *q) { q->addDialogData(); });
    if (g_pCoreShell)
        g_pCoreShell->OperationRequest(CORE_OP_PLAY_SOUND, 0, 0);
    return p;
}

bool KuiCampaign::init() {
    if (!eng::Layer::init())
        return false;
    char szPath[PATH_MAX_LEN + 1];
    size_t n = 0;
    const char *pSrc = m_CampaignInfo.szText;
    // Stops at PATH_MAX_LEN, at the end of the source array or at its terminator, whichever comes
    // first, which leaves room for the closing zero. Only A to Z are lowered; other bytes pass
    // unchanged. An empty path makes init fail.
    for (; n < PATH_MAX_LEN && n < sizeof(m_CampaignInfo.szText) && pSrc[n]; ++n) {
        char c = pSrc[n];
        szPath[n] = (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
    }
    szPath[n] = '\0';
    if (!n)
        return false;
    int nW = 0, nH = 0, nFrames = 0;
    eng::Texture *pTexture = _getinidata.getinidata_one(szPath, 0, &nW, &nH, &nFrames, nullptr, 0, 0);
    if (!pTexture)
        return false;
    m_pPicture = eng::Sprite::createWithTexture(pTexture);
    if (!m_pPicture)
        return false;
    const eng::Size size = m_pPicture->contentSize();
    int nCx = KuiLayout::ToInt((visibleSize.width - size.width) * 0.5);
    int nCy = KuiLayout::ToInt((visibleSize.height - size.height) * 0.5);
    // A picture larger than the visible area gives a negative margin, which is raised to 0 before
    // the campaign's own offset is applied.
    if (nCx < 0)
        nCx = 0;
    if (nCy < 0)
        nCy = 0;
    m_pPicture->setAnchorPoint(KuiLayout::Point(kLayoutFile, "KuiCampaign.AutoLayout.Anchor.62.0", "AnchorPoint"));
    m_pPicture->setPosition(
        eng::Vec2(static_cast<float>(nCx + m_CampaignInfo.nX), static_cast<float>(nCy - m_CampaignInfo.nY)));
    addChild(m_pPicture);

    m_pLoading = eng::Label::create("Dang tai du lieu TOP Tong Kim...", kBoldFont, 18);
    if (m_pLoading) {
        m_pLoading->setPosition(eng::Vec2(size.width / 2, size.height / 2));
        m_pLoading->setColor(kYellow);
        m_pPicture->addChild(m_pLoading, LOADING_Z, LOADING_TAG);
    }
    TakeTouches(TOUCH_PRIORITY);
    return true;
}

void KuiCampaign::addDialogData() {
    if (g_pCoreShell)
        g_pCoreShell->OperationRequest(CORE_OP_QUERY_CAMPAIGN, 0, 0);
}

void KuiCampaign::update(float) {
    if (!m_bOpen || !g_pCoreShell || !m_pPicture)
        return;
    // The loading text shows only while no entries are present, and returns if the map empties
    // again.
    if (m_pLoading)
        m_pLoading->setVisible(m_mapCampainChild.empty());
    const float fHeight = m_pPicture->contentSize().height;
    int nRank = 0;
    for (const auto &entry : m_mapCampainChild) {
        const KCampaignInfo &info = entry.second;
        // An entry's place in map order is its label's tag, so a label made on one update is found
        // again on the next.
        eng::Label *pLabel = static_cast<eng::Label *>(m_pPicture->childByTag(nRank));
        if (!pLabel) {
            pLabel = eng::Label::create("", kBoldFont, 14);
            if (!pLabel) {
                // The rank still advances, so later entries keep their tags, and creation is tried
                // again on the next update.
                ++nRank;
                continue;
            }
            pLabel->setAnchorPoint(KuiLayout::Point(kLayoutFile, "KuiCampaign.AutoLayout.Anchor.122.0", "AnchorPoint"));
            // nY counts down from the picture's top: with height 400 and nY 50, the label sits at
            // 400 - 50 - 14 = 336.
            pLabel->setPosition(eng::Vec2(static_cast<float>(info.nX), fHeight - info.nY - 14));
            m_pPicture->addChild(pLabel, 0, nRank);
        }
        pLabel->setVisible(true);
        // The length is bounded by the array, so text that fills it without a terminator is not
        // overrun.
        size_t nLen = strnlen(info.szText, sizeof(info.szText));
        // A leading '$' marks a yellow line and is not displayed: "$Top" passes on the 3 bytes
        // "Top".
        if (nLen > 0 && info.szText[0] == '$') {
            pLabel->setString(tcvn2utf8(info.szText + 1, nLen - 1, 1));
            pLabel->setColor(kYellow);
        } else {
            pLabel->setString(tcvn2utf8(info.szText, nLen, 1));
            pLabel->setColor(kWhite);
        }
        ++nRank;
    }
    const int nChildren = static_cast<int>(m_pPicture->childCount());
    // Hides labels left from a longer list. With five labels plus the loading text and now three
    // entries, tags 3 to 5 are tried, hiding labels 3 and 4; a tag with no child is skipped.
    for (int nTag = nRank; nTag < nChildren; ++nTag)
        if (eng::Node *pChild = m_pPicture->childByTag(nTag))
            pChild->setVisible(false);
}

bool KuiCampaign::ccTouchBegan(eng::Touch *, eng::TouchEvent *) {
    // The touch position is ignored, so a touch on the picture closes the window too.
    closePopLayer(nullptr);
    return true;
}

void KuiCampaign::closePopLayer(eng::Node *pSender) {
    CloseModal(pSender);
}
