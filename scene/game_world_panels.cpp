// The main scene's panel bookkeeping: closing what a map change must not keep.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>

#include "base/code_page.h"
#include "base/sprintf.h"
#include "core/world/sub_world.h"
#include "core/world/core_shell.h"
#include "core/world/core_shell_ids.h"
#include "platform/engine/edit_box.h"
#include "platform/engine/layer.h"
#include "scene/game_world.h"
#include "scene/system_message_node.h"
#include "core/world/core_globals.h"
#include "ui/base/campaign_panel.h"
#include "ui/base/dialog_callback.h"
#include "ui/base/game_globals.h"
#include "ui/base/get_string.h"
#include "ui/base/options_panel.h"
#include "ui/character/npc_dialog.h"
#include "ui/base/progress_bar.h"
#include "ui/base/sel_color.h"
#include "ui/base/sprite_viewer.h"
#include "ui/character/team2.h"
#include "ui/items/exchange_item.h"

namespace {

// What closing a panel of the close-all also does: an operation before, an unlock after.
struct KCloseStep {
    int nTag;
    int nOperation; // 0 none
    // Must agree with the panel's opener: true where opening takes a touch lock, as CreatDialog
    // does, and false where it takes none, as with the rank panel. A wrong value would leave the
    // scene locked or lift the lock of another panel.
    bool bUnlock;
};

// Operation 0 is not one that the close-all sends.
constexpr KCloseStep kFirstSteps[] = {
    {GW_TAG_ROLE_STATE, 0, false},
    {GW_TAG_ITEM, 0, false},
    {GW_TAG_DESC, 0, false},
    {GW_TAG_DESC_COMPARE, 0, false},
    {GW_TAG_SKILL, 0, false},
    {GW_TAG_TEAM, 0, false},
    {GW_TAG_STORE_BOX, 0, true},
    {GW_TAG_NPC_SHOP, CORE_OP_CLEAR_TEXT_ITEMS, true},
    {GW_TAG_GET_STRING, 0, true},
    {GW_TAG_NPC_DIALOG, 0, true},
    {GW_TAG_DIALOG2, 0, true},
    {GW_TAG_WORLD_MAP, 0, false},
    {GW_TAG_PARADE_ITEM, 0, false},
    {GW_TAG_MAX_MAP, 0, false},
};

// These run after the task panel has been hidden. A panel that needs an operation when its own
// callback closes it needs the same one here, since the close-all removes it without that
// callback; the market is an example.
constexpr KCloseStep kLaterSteps[] = {
    {GW_TAG_TONG_INFO, 0, false},
    {GW_TAG_TONG_SHEET, 0, false},
    {GW_TAG_PROGRESS_BAR, 0, false},
    {GW_TAG_PLAYER_SHOP, CORE_OP_CLEAR_STALL_VIEW, true},
    {GW_TAG_EXCHANGE_ITEM, 0, true},
    {GW_TAG_TREASURE_CHEST, CORE_OP_CLEAR_TEXT_ITEMS, false},
    {GW_TAG_OPTIONS, 0, true},
    {GW_TAG_PLAYER_TRADE, CORE_OP_TRADE_CANCEL, true},
    {GW_TAG_ENCHASE, CORE_OP_ENCHASE_STATE, true},
    {GW_TAG_RANK_INFO, 0, false},
    {GW_TAG_MARKET, CORE_OP_CLEAR_MARKET, true},
    {GW_TAG_CAMPAIGN, 0, false},
    {GW_TAG_SEL_COLOR, 0, false},
};

} // namespace

// For panels that stay in the tree between uses. True means that this call did the hiding, so a
// caller can pair exactly one unlock with it. Whoever shows such a panel again must also turn its
// touch back on, as closeShowPicCallback does.
bool GameWorld::HidePanelIfVisible(int nTag) {
    eng::Node *p = childByTag(nTag);
    if (!p || !p->isVisible())
        return false;
    if (eng::Layer *pLayer = dynamic_cast<eng::Layer *>(p))
        pLayer->setTouchEnabled(false);
    p->setVisible(false);
    return true;
}

// Removes the child and clears its flag, and true means that both happened. It neither lifts a
// touch lock nor tells the core: that is left to the caller, because it differs from panel to
// panel.
bool GameWorld::ClosePanel(int nTag) {
    if (!IsPanelOpen(nTag))
        return false;
    // A panel that went without calling back leaves its flag: nothing of it is left to close.
    if (!childByTag(nTag))
        return false;
    removeChildByTag(nTag, true);
    SetPanelOpen(nTag, false);
    return true;
}

void GameWorld::NotifyToCloseIfVisible() {
    // The list hands out KNode pointers and the entries are owned here once removed, so each is
    // deleted as the KSystemMessageNode it was queued as.
    while (KNode *p = m_SystemMessageList.RemoveHead())
        delete static_cast<KSystemMessageNode *>(p);
    // Unlocks only if the panel was visible until now; a hidden one holds no lock to give back.
    if (HidePanelIfVisible(GW_TAG_AUTO_PLAY))
        EnableTouch(true);
    HidePanelIfVisible(GW_TAG_CHAT_CENTRE);
    auto run = [this](const KCloseStep &s) {
        // Repeats the tests of ClosePanel because the operation must go out before the removal,
        // and neither it nor the unlock may happen for a panel that is not there.
        if (!IsPanelOpen(s.nTag) || !childByTag(s.nTag))
            return;
        if (s.nOperation && g_pCoreShell)
            g_pCoreShell->OperationRequest(static_cast<unsigned>(s.nOperation), 0, 0);
        ClosePanel(s.nTag);
        if (s.bUnlock)
            EnableTouch(true);
    };
    for (const KCloseStep &s : kFirstSteps)
        run(s);
    // The task panel is hidden and not removed, so OpenTaskInfo can show the same one again.
    HideTaskPanel();
    for (const KCloseStep &s : kLaterSteps)
        run(s);
}

// An opener that finds a flag without its panel starts from a closed state.
void GameWorld::DropStaleFlag(int nTag) {
    // Without this, an opener that returns early on a set flag, such as OpenOptions, would never
    // open its panel again once the flag had outlived it.
    if (IsPanelOpen(nTag) && !childByTag(nTag))
        SetPanelOpen(nTag, false);
}

// Keeps child and flag in step for the openers. It takes no touch lock: a modal opener calls
// EnableTouch(false) itself, after the panel exists and can be closed again.
void GameWorld::AddPanel(eng::Node *pPanel, int nTag) {
    addChild(pPanel, HUD_Z, nTag);
    SetPanelOpen(nTag, true);
}

iInventoryPanel *GameWorld::GetInventoryPanel() {
    return dynamic_cast<iInventoryPanel *>(childByTag(GW_TAG_ITEM));
}

void GameWorld::DrawPrimitives_Custom(int nFirst, int nIndex, KRUImage *pImages, int nKind, int nPart, int nOrder,
                                      int) {
    // A call is passed on only for nFirst 0 and an open colour panel; the others end here.
    if (nFirst != 0 || !IsPanelOpen(GW_TAG_SEL_COLOR))
        return;
    if (KuiSelColor *p = dynamic_cast<KuiSelColor *>(childByTag(GW_TAG_SEL_COLOR)))
        p->DrawPrimitives(nIndex, pImages, nKind, nPart, nOrder);
}

void GameWorld::OpenSelColor(int nValue) {
    DropStaleFlag(GW_TAG_SEL_COLOR);
    // An open panel is rebuilt and not kept, because nValue goes in at creation. No lock is
    // involved, so there is nothing to carry over.
    if (IsPanelOpen(GW_TAG_SEL_COLOR)) {
        removeChildByTag(GW_TAG_SEL_COLOR, true);
        SetPanelOpen(GW_TAG_SEL_COLOR, false);
    }
    KuiSelColor *p = KuiSelColor::create(nValue, this, KuiCallback(&GameWorld::closeSelColorCallback));
    if (p)
        AddPanel(p, GW_TAG_SEL_COLOR);
}

void GameWorld::closeSelColorCallback(eng::Node *) {
    SetPanelOpen(GW_TAG_SEL_COLOR, false);
}

void GameWorld::OpenStringBox(const char *pText, int nValue) {
    // Converted once, on the first call. The string has to outlive the c_str() passed to create,
    // and a static does so.
    static const std::string s_Hint = g_Utf8ToTcvn("Nhập nội dung");
    DropStaleFlag(GW_TAG_GET_STRING);
    // Remembered before the flag is cleared: a replaced box has already locked the touch, and the
    // new one takes over that lock instead of adding a second.
    const bool bWasOpen = IsPanelOpen(GW_TAG_GET_STRING);
    if (bWasOpen) {
        removeChildByTag(GW_TAG_GET_STRING, true);
        SetPanelOpen(GW_TAG_GET_STRING, false);
    }
    KuiGetString *p = KuiGetString::create(pText ? pText : "", s_Hint.c_str(), "", 1, TEXT_REPLY_MAX, nValue,
                                           nValue == STRING_BOX_HIDDEN, this,
                                           static_cast<DialogCallback>(&GameWorld::closeGetStringPadCallback));
    if (!p)
        return;
    AddPanel(p, GW_TAG_GET_STRING);
    if (!bWasOpen)
        EnableTouch(false);
}

void GameWorld::closeGetStringPadCallback(eng::Node *pNode) {
    eng::EditBox *pEdit = dynamic_cast<eng::EditBox *>(pNode);
    // A reply is sent only when the node is an edit box with a tag other than 0. Anything else,
    // null included, just closes the box.
    if (pEdit && pEdit->tag() != 0 && g_pCoreShell) {
        // Typed text is data: it goes out as it is, cut to the reply's room.
        char szReply[TEXT_REPLY_MAX + 1] = {};
        const std::string text = utf2tcvn(pEdit->text(), 1);
        // The array is zero-filled and one byte longer than the longest reply, so a cut text still
        // ends in a zero. The limit counts bytes after the conversion to TCVN, not characters.
        std::memcpy(szReply, text.data(), std::min(text.size(), sizeof(szReply) - 1));
        // The core gets the address of a local array, so it has to take the text during this call.
        g_pCoreShell->OperationRequest(CORE_OP_TEXT_REPLY, reinterpret_cast<uintptr_t>(szReply), 0);
    }
    SetPanelOpen(GW_TAG_GET_STRING, false);
    EnableTouch(true);
}

void GameWorld::OpenProgressBar(const char *pText, int nDuration) {
    // A weapon swap in the exchange panel shows the timed action itself.
    if (nDuration > 0 && IsPanelOpen(GW_TAG_EXCHANGE_ITEM)) {
        auto *pExchange = dynamic_cast<KuiExchangeItem *>(childByTag(GW_TAG_EXCHANGE_ITEM));
        // If the exchange panel is not in its swap mode, or does not start the effect, control
        // goes on to the ordinary bar, so the action is still shown.
        if (pExchange && pExchange->IsWeaponSwapMode() &&
            pExchange->startHoanBinhEffect(tcvn2utf8(pText ? pText : "", 1), nDuration))
            return;
    }
    DropStaleFlag(GW_TAG_PROGRESS_BAR);
    if (IsPanelOpen(GW_TAG_PROGRESS_BAR)) {
        removeChildByTag(GW_TAG_PROGRESS_BAR, true);
        SetPanelOpen(GW_TAG_PROGRESS_BAR, false);
    }
    KuiProgressBar *p = KuiProgressBar::create(pText ? pText : "", nDuration, this,
                                               static_cast<DialogCallback>(&GameWorld::closeProgressBarCallback));
    if (p)
        AddPanel(p, GW_TAG_PROGRESS_BAR);
}

void GameWorld::closeProgressBarCallback(eng::Node *) {
    SetPanelOpen(GW_TAG_PROGRESS_BAR, false);
}

// Gives back the old dialog's lock together with the dialog. The two creators can therefore lock
// without asking whether one was open: a replacement unlocks once and locks once.
void GameWorld::CloseDialogForNew(int nTag) {
    DropStaleFlag(nTag);
    if (!IsPanelOpen(nTag))
        return;
    removeChildByTag(nTag, true);
    SetPanelOpen(nTag, false);
    EnableTouch(true);
}

void GameWorld::CreatDialog(KUiQuestionAndAnswer *pQuestion) {
    CloseDialogForNew(GW_TAG_NPC_DIALOG);
    // Null comes after the closing on purpose of the order: it closes the open dialog and shows no
    // new one.
    if (!pQuestion)
        return;
    KuiDialog *p = KuiDialog::create(pQuestion, this, KuiCallback(&GameWorld::closeDialogCallback));
    if (!p)
        return;
    AddPanel(p, GW_TAG_NPC_DIALOG);
    EnableTouch(false);
}

// Runs the same steps as CreatDialog under a tag of its own, so both dialogs can be open together,
// each with its own lock.
void GameWorld::CreatDialog2(KUiInformationParam *pParam, int nKind) {
    CloseDialogForNew(GW_TAG_DIALOG2);
    if (!pParam)
        return;
    KuiDialog2 *p = KuiDialog2::create(pParam, nKind, this, KuiCallback(&GameWorld::closeDialog2Callback));
    if (!p)
        return;
    AddPanel(p, GW_TAG_DIALOG2);
    EnableTouch(false);
}

void GameWorld::closeDialogCallback(eng::Node *) {
    SetPanelOpen(GW_TAG_NPC_DIALOG, false);
    EnableTouch(true);
}

void GameWorld::closeDialog2Callback(eng::Node *) {
    SetPanelOpen(GW_TAG_DIALOG2, false);
    EnableTouch(true);
}

void GameWorld::UpdateTaskTrack(const char *pText) {
    // Null is stopped here because UpdateTask also takes a null, which ReloadAllTask passes to ask
    // for a reload without a new text.
    if (!pText)
        return;
    if (KuiTeam2 *p = dynamic_cast<KuiTeam2 *>(childByTag(GW_TAG_TEAM2)))
        p->UpdateTask(pText);
}

void GameWorld::ReloadAllTask() {
    if (KuiTeam2 *p = dynamic_cast<KuiTeam2 *>(childByTag(GW_TAG_TEAM2)))
        p->UpdateTask(nullptr);
    ReloadTaskPanel();
}

void GameWorld::OpenOptions() {
    DropStaleFlag(GW_TAG_OPTIONS);
    // An open panel is left as it is. Going on would add a second lock that the single close
    // callback could not balance.
    if (IsPanelOpen(GW_TAG_OPTIONS))
        return;
    KuiOptions *p = KuiOptions::create(this, static_cast<DialogCallback>(&GameWorld::closeOptionsPadCallback));
    if (!p)
        return;
    AddPanel(p, GW_TAG_OPTIONS);
    EnableTouch(false);
}

void GameWorld::closeOptionsPadCallback(eng::Node *) {
    SetPanelOpen(GW_TAG_OPTIONS, false);
    EnableTouch(true);
}

void GameWorld::campaignCallback(eng::Ref *) {
    // Does nothing under a modal panel or off a battle map. Before the world exists the map id
    // counts as -1.
    if (m_nModalCount > 0 || !IsBattleMap(SubWorld ? SubWorld[0].m_nMapID : -1))
        return;
    DropStaleFlag(GW_TAG_CAMPAIGN);
    // The same button closes an open panel. ClosePanel gives false when none was there, and only
    // then is one opened.
    if (ClosePanel(GW_TAG_CAMPAIGN))
        return;
    // The default picture and position are filled in only while the text is empty, so values that
    // are already set survive each opening.
    if (!m_CampaignInfo.szText[0]) {
        t_snprintf(m_CampaignInfo.szText, sizeof m_CampaignInfo.szText, "%s", kCampaignPicture);
        m_CampaignInfo.nX = 0;
        m_CampaignInfo.nY = 0;
    }
    KuiCampaign *p = KuiCampaign::create(this, KuiCallback(&GameWorld::closeCampaignCallback));
    if (p)
        AddPanel(p, GW_TAG_CAMPAIGN);
}

void GameWorld::closeCampaignCallback(eng::Node *) {
    SetPanelOpen(GW_TAG_CAMPAIGN, false);
}

// Viewers get neither a tag nor a flag, so several can be open at once and the close-all steps do
// not reach them.
void GameWorld::showPicView(const char *pPath) {
    if (!pPath)
        return;
    // Each viewer goes above the last one: the z-order ties break by arrival.
    KuiShowPic *p = KuiShowPic::create(pPath, this, KuiCallback(&GameWorld::closeShowPicCallback));
    if (p)
        addChild(p, SHOW_PIC_Z);
}

void GameWorld::closeShowPicCallback(eng::Node *) {
    eng::Node *pTask = childByTag(GW_TAG_TASK_INFO);
    // Closing a viewer brings back a hidden task panel, undoing both halves of HidePanelIfVisible:
    // touch and visibility. A panel that is absent or already visible is left alone.
    if (!pTask || pTask->isVisible())
        return;
    if (eng::Layer *pLayer = dynamic_cast<eng::Layer *>(pTask))
        pLayer->setTouchEnabled(true);
    pTask->setVisible(true);
}
