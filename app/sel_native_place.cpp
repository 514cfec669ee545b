/*
 * Shows the list of native places beside a description and a picture, and carries the chosen place
 * on to role creation. init builds the panel and widgets, loads the list, then makes one row for
 * each valid place. m_nSelected is the index that links the list, the row colours and the confirm
 * button; a tap on a row changes it and refreshes the text and picture. Confirm stores the place's
 * id in a global and opens the creation scene, while cancel resets the ids, closes the connections
 * and returns to login.
 */
#include "app/sel_native_place.h"

#include <vector>

#include "base/code_page.h"
#include "base/get_ini_data.h"
#include "core/world/core_shell.h"
#include "core/world/core_shell_ids.h"
#include "net/account_messages.h"
#include "net/client_globals.h"
#include "net/game_client.h"
#include "platform/engine/label.h"
#include "platform/engine/menu.h"
#include "platform/engine/menu_item.h"
#include "platform/engine/sprite.h"
#include "platform/engine/texture.h"
#include "platform/host/log.h"
#include "ui/base/dialog_callback.h"
#include "ui/base/game_globals.h"
#include "ui/base/layout.h"
#include "ui/base/scene_table.h"
#include "ui/base/spr_frames.h"

namespace {

const char *const kFile = KuiSelNativePlace::kLayoutFile;
const char *const kPanels = kPanelsLayoutFile;
const char *const kLogTag = KNativePlaceList::kLogTag;
const char *const kFont = "fonts/SanFranciscoText-BoldG2.otf";
const char *const kBackgroundPicture = "loginbg_2-9.jpg";
const char *const kLeafSprite = "\\Spr\\Ui3\\登入界面\\界面小动画\\叶子飘过.spr";

const eng::Color3B kSelectedColour(255, 255, 0);
const eng::Color3B kPlainColour(0, 255, 0);

eng::Vec2 Anchor(const char *pSection) {
    return KuiLayout::Point(kFile, pSection, "AnchorPoint");
}

} // namespace

eng::Scene *KuiSelNativePlace::scene() {
    return g_SceneWithLayer([] { return create(); });
}

KuiSelNativePlace *KuiSelNativePlace::create() {
    return eng::createObject<KuiSelNativePlace>();
}

// Lays a node out inside the panel, or straight on the layer when the panel sprite could not be
// made, so the menu and the rows are still shown without it. m_pPanel must be settled before the
// first call.
void KuiSelNativePlace::placeInPanel(eng::Node *pNode, const char *pSection) {
    if (m_pPanel) {
        ApplyLayoutInParent(pNode, m_pPanel, kFile, pSection);
        m_pPanel->addChild(pNode, Z_CONTENT);
    } else {
        ApplyLayoutToNode(pNode, kFile, pSection);
        addChild(pNode, Z_CONTENT);
    }
}

bool KuiSelNativePlace::init() {
    if (!eng::Layer::init())
        return false;
    m_nSelected = 0;
    setTouchMode(eng::TouchMode::AllAtOnce);
    setTouchEnabled(true);
    scheduleUpdate();

    // These defaults stand in when the panel sprite doesn't load; the row positions and the touch
    // rectangles both depend on this size.
    m_panelSize = eng::Size(DEFAULT_PANEL_WIDTH, DEFAULT_PANEL_HEIGHT);
    const std::string panelPath = g_SprPakPath(kPanelSprite);
    int nWidth = 0, nHeight = 0, nFrames = 0;
    if (eng::Texture *pTexture = _getinidata.getinidata_new(panelPath.c_str(), 0, &nWidth, &nHeight, &nFrames)) {
        m_pPanel = eng::Sprite::createWithTexture(pTexture);
        if (m_pPanel) {
            ApplyLayoutToNode(m_pPanel, kFile, "Panel");
            addChild(m_pPanel, Z_PANEL);
            // Taken only once the sprite exists, so m_panelSize is the real texture size exactly
            // when there is a panel.
            m_panelSize = pTexture->contentSize();
        }
    }

    m_pDesc = eng::Label::create("", kFont, 14, eng::Size(550, 120), eng::TextHAlignment::Left);
    if (m_pDesc) {
        m_pDesc->setAnchorPoint(Anchor("KuiSelNativePlace.AutoLayout.Anchor.107.0"));
        ApplyLayoutToNode(m_pDesc, kFile, "Description");
        m_pDesc->setColor(kPlainColour);
        addChild(m_pDesc, Z_PANEL);
    }

    eng::MenuItemSprite *pConfirm = g_CreateSprMenuItem(kConfirmSprite, 0, 1, 2);
    if (pConfirm) {
        pConfirm->setCallback([this](eng::Ref *s) { mainEnterCallback(s); });
        m_pConfirm = pConfirm;
    }
    eng::MenuItemSprite *pCancel = g_CreateSprMenuItem(kCancelSprite, 0, 1, 2);
    if (pCancel) {
        pCancel->setCallback([this](eng::Ref *s) { mExit(s); });
        m_pCancel = pCancel;
    }

    if (eng::Sprite *pBackground = eng::Sprite::create(kBackgroundPicture)) {
        ApplyLayoutToNode(pBackground, kFile, "Background");
        ApplyLayoutScaleToScreen(pBackground, kFile, "Background");
        addChild(pBackground, Z_BACKGROUND);
    }
    if (eng::Sprite *pLeaf = g_CreateLoopingSprSprite(kLeafSprite, FRAME_SECONDS)) {
        ApplyLayoutToNode(pLeaf, kFile, "Leaf_Effect");
        addChild(pLeaf, Z_LEAF);
    }

    if (pConfirm && pCancel) {
        if (eng::Menu *pMenu = eng::Menu::create({pConfirm, pCancel})) {
            pMenu->alignItemsHorizontallyWithPadding(
                static_cast<float>(KuiLayout::Float(kFile, "Menu", "HorizontalPadding")));
            // The menu is aligned first and then placed, as one node holding both buttons.
            placeInPanel(pMenu, "Menu");
        }
    } else {
        // Without the pair there is no menu; a lone item is never shown.
        m_pConfirm = m_pCancel = nullptr;
    }

    m_pRows = eng::Node::create();
    if (m_pRows) {
        m_pRows->setAnchorPoint(Anchor("KuiSelNativePlace.AutoLayout.Anchor.230.0"));
        placeInPanel(m_pRows, "Place_List");
    }

    // The order matters: buildRows needs the list and its selected index, and also m_pRows,
    // m_pDesc and the panel made above.
    LoadList(nPlaceId);
    buildRows();
    if (g_pCoreShell)
        g_pCoreShell->OperationRequest(CORE_OP_PLAY_SOUND, 0, 1);
    return true;
}

// nPreferredId is only a wish. The index is read back from the list after loading, so m_nSelected
// follows what the list settled on, even when the load reports failure.
bool KuiSelNativePlace::LoadList(int nPreferredId) {
    const bool bLoaded = m_List.Load(nPreferredId);
    m_nSelected = m_List.selected();
    return bLoaded;
}

eng::Node *KuiSelNativePlace::row(int nIndex) const {
    // Rows carry tag index + 1 and the label inside a row carries the plain index, so place 0 is
    // row tag 1 with label tag 0. buildRows must set the same tags.
    return m_pRows ? m_pRows->childByTag(nIndex + 1) : nullptr;
}

// Gives null when the row is missing or has no label, so callers check before recolouring.
eng::Label *KuiSelNativePlace::rowLabel(int nIndex) const {
    eng::Node *pRow = row(nIndex);
    return pRow ? dynamic_cast<eng::Label *>(pRow->childByTag(nIndex)) : nullptr;
}

void KuiSelNativePlace::buildRows() {
    if (!m_pRows)
        return;
    const double dGap = KuiLayout::Float(kPanels, "KuiSelNativePlace.Generated.C", "A");
    float fRowHeight = 0;
    bool bHeightKnown = false;
    for (int i = 0; i < m_List.validCount(); ++i) {
        // Rows that already exist are kept, so a repeated call adds only the missing ones.
        if (row(i))
            continue;
        // Dereferenced without a check, which relies on i staying below validCount().
        const KNativePlaceInfo &info = *m_List.at(i);
        eng::Sprite *pRow = eng::Sprite::create(kRowPicture);
        if (!pRow) {
            host::log(host::LogLevel::Info, kLogTag,
                      "[QV1_CREATE] native item bg missing file=ui/textbg_1.png index=%d", i);
            continue;
        }
        pRow->setAnchorPoint(Anchor("KuiSelNativePlace.AutoLayout.Anchor.245.0"));
        const eng::Size rowSize = pRow->contentSize();
        // The first row made sets the height for the spacing of them all, so the step stays even
        // if a later picture differs in size.
        if (!bHeightKnown) {
            fRowHeight = rowSize.height;
            bHeightKnown = true;
        }
        // Rows run downwards from the top of the panel. With a row height of 30 and a gap of 5,
        // row 2 sits 70 below row 0.
        pRow->setPosition(ROW_X, static_cast<float>(m_panelSize.height - ROW_TOP_GAP - (fRowHeight + dGap) * i));
        m_pRows->addChild(pRow, Z_ROW, i + 1);
        if (eng::Label *pLabel = eng::Label::create(tcvn2utf8(info.szName, 1), kFont, 14, rowSize,
                                                    eng::TextHAlignment::Center, eng::TextVAlignment::Center)) {
            pLabel->setAnchorPoint(Anchor("KuiSelNativePlace.AutoLayout.Anchor.252.0"));
            pLabel->setPosition(0, ROW_LABEL_Y);
            pLabel->setColor(i == m_nSelected ? kSelectedColour : kPlainColour);
            pRow->addChild(pLabel, Z_ROW_LABEL, i);
        }
        // From here on only the selected row matters: it fills the picture and the description
        // once, so the screen opens with its details already shown.
        if (i != m_nSelected)
            continue;
        // The picture is only ever shown inside the panel.
        eng::Texture *pTexture = _getinidata.getinidata_jpg(info.szImage);
        // The sprite is made at most once; later choices swap its texture in showSelected.
        if (pTexture && m_pPanel && !m_pPicture) {
            m_pPicture = eng::Sprite::createWithTexture(pTexture);
            if (m_pPicture) {
                m_pPicture->setAnchorPoint(Anchor("KuiSelNativePlace.AutoLayout.Anchor.261.0"));
                ApplyLayoutToNode(m_pPicture, kFile, "Place_Picture");
                m_pPanel->addChild(m_pPicture, Z_CONTENT, TAG_PICTURE);
            }
        }
        if (m_pDesc)
            m_pDesc->setString(tcvn2utf8(info.szDesc, 1));
    }
}

// Gives a row's touch area in the coordinates of the tap. The row's y is measured inside the
// panel, so the panel's y less half its height is added, which treats the panel's position as its
// middle. With the panel at y 320, a height of 400 and a row at 300, the area starts at 420 plus
// HIT_Y_OFFSET. Moving the rows or the panel's anchor means adjusting the HIT offsets too.
eng::Rect KuiSelNativePlace::getRect(const eng::Node *pRow) const {
    const eng::Vec2 panel = m_pPanel ? m_pPanel->position() : eng::Vec2();
    const eng::Size size = pRow ? pRow->contentSize() : eng::Size();
    const float fRowY = pRow ? pRow->position().y : 0;
    return eng::Rect(panel.x + HIT_X_OFFSET, fRowY + panel.y - m_panelSize.height / 2 + HIT_Y_OFFSET, size.width,
                     size.height);
}

// Refreshes the description and picture for an index without touching m_nSelected or the row
// colours, which the touch handler sets. An index outside the list changes nothing.
void KuiSelNativePlace::showSelected(int nIndex) {
    const KNativePlaceInfo *pInfo = m_List.at(nIndex);
    if (!pInfo)
        return;
    if (m_pDesc)
        m_pDesc->setString(tcvn2utf8(pInfo->szDesc, 1));
    // A picture that does not load leaves the one shown.
    eng::Texture *pTexture = _getinidata.getinidata_jpg(pInfo->szImage);
    // Only an existing sprite is updated. If buildRows made none, a new choice changes just the
    // description.
    if (pTexture && m_pPicture) {
        m_pPicture->setTexture(pTexture);
        // The rectangle is set again from the new texture, since pictures may differ in size and
        // the old one could crop or overrun it.
        m_pPicture->setTextureRect(eng::Rect(0, 0, pTexture->contentSize().width, pTexture->contentSize().height));
    }
}

void KuiSelNativePlace::ccTouchesBegan(eng::TouchSet *pTouches, eng::TouchEvent *) {
    // One touch of the set is used; further fingers in the same event are ignored.
    eng::Touch *pTouch = pTouches ? pTouches->anyObject() : nullptr;
    if (!pTouch)
        return;
    const eng::Vec2 at = pTouch->location();
    // The loop doesn't stop at the row that was hit, because the rows after it must also go back
    // to the plain colour.
    for (int i = 0; i < m_List.validCount(); ++i) {
        eng::Node *pRow = row(i);
        if (!pRow)
            continue;
        eng::Label *pLabel = rowLabel(i);
        if (getRect(pRow).contains(at)) {
            m_nSelected = i;
            if (pLabel)
                pLabel->setColor(kSelectedColour);
            showSelected(i);
        } else if (pLabel) {
            pLabel->setColor(kPlainColour);
        }
    }
}

// A lapsed account connection is only logged here and doesn't block the choice. What does block it
// is an index with no place behind it, as with an empty list; the scene then stays open.
void KuiSelNativePlace::mainEnterCallback(eng::Ref *) {
    if (!g_pAcclient)
        host::logText(host::LogLevel::Info, kLogTag,
                      "[QV1_CREATE] native continue without gateway; new player will reconnect");
    const KNativePlaceInfo *pInfo = m_List.at(m_nSelected);
    if (!pInfo) {
        host::log(host::LogLevel::Info, kLogTag, "[QV1_CREATE] native select blocked list=%p selected=%d valid=%d",
                  m_List.places().empty() ? nullptr : static_cast<const void *>(m_List.places().data()),
                  m_nSelected, m_List.validCount());
        return;
    }
    // Written before the scene changes, because g_OpenScene is given only a scene name and the id
    // has to travel in the global.
    nNativePlaceId = pInfo->nId;
    host::log(host::LogLevel::Info, kLogTag, "[QV1_CREATE] native selected id=%d index=%d", nNativePlaceId,
              m_nSelected);
    g_OpenScene(SceneNames::kCreate);
}

// Leaves for login with both place ids back at the default, so the next visit doesn't start from
// this choice. The account client is cleaned up but the object stays, while the game client is
// cleaned up and deleted.
void KuiSelNativePlace::mExit(eng::Ref *) {
    nPlaceId = NATIVE_PLACE_DEFAULT;
    nNativePlaceId = NATIVE_PLACE_DEFAULT;
    if (g_pAcclient) {
        m_bIsClientConnecting = 0;
        m_bIsPlayerInGame = 0;
        g_pAcclient->Cleanup(0);
    }
    if (CGameClient *pGame = g_pClient) {
        // Cleared again here because either client can exist without the other.
        m_bIsPlayerInGame = 0;
        m_bIsGameSevConnecting = 0;
        pGame->Cleanup(0);
        // The global is cleared before the delete, so nothing can reach the freed client through
        // it.
        g_pClient = nullptr;
        delete pGame;
    }
    g_OpenScene(SceneNames::kLogin);
}
