// The main scene's side of the task journal and the ladder panel: openers and forwarders.
#include "core/world/core_shell.h"
#include "core/world/core_shell_ids.h"
#include "scene/game_world.h"
#include "ui/base/game_globals.h"
#include "ui/social/rank_info.h"
#include "ui/social/task_info.h"

namespace {

// Looks at the tree and not at the open flag, so a hidden journal is found too and goes on taking
// updates.
KuiTaskInfo *TaskPanel(GameWorld *w) {
    return dynamic_cast<KuiTaskInfo *>(w->childByTag(GW_TAG_TASK_INFO));
}

} // namespace

// Works as a switch: a missing journal is made, a visible one is hidden and a hidden one is shown
// again.
void GameWorld::OpenTaskInfo() {
    KuiTaskInfo *p = TaskPanel(this);
    if (!p) {
        p = KuiTaskInfo::create(nullptr, nullptr);
        if (!p)
            return;
        AddPanel(p, GW_TAG_TASK_INFO);
        // Asked after the panel is in the tree, so that UpdateTaskIndex can find it even if the
        // answer comes during the request.
        if (g_pCoreShell)
            g_pCoreShell->OperationRequest(CORE_OP_QUERY_TASK_INDEX, 0, 0);
        return;
    }
    if (p->isVisible()) {
        // The argument goes with the visibility: false on hiding and true on showing.
        // HideTaskPanel keeps to the same pairing.
        p->_removeDelegate(false);
        p->setVisible(false);
        return;
    }
    // Shown again: the selected task's text is asked anew.
    p->_removeDelegate(true);
    p->_updateTaskInfo(true);
    p->setVisible(true);
}

void GameWorld::UpdateTaskIndex(KTaskIndex *pIndex) {
    // A null record skips the lookup as well, so AddMsgIndex is not called with null.
    if (KuiTaskInfo *p = pIndex ? TaskPanel(this) : nullptr)
        p->AddMsgIndex(pIndex);
}

void GameWorld::UpdateTaskInfo(KTaskInfo *pInfo) {
    if (KuiTaskInfo *p = pInfo ? TaskPanel(this) : nullptr)
        p->AddMsgInfo(pInfo);
}

void GameWorld::ReloadTaskPanel() {
    if (KuiTaskInfo *p = TaskPanel(this))
        p->ReloadCurTask();
}

void GameWorld::HideTaskPanel() {
    KuiTaskInfo *p = TaskPanel(this);
    if (!p) {
        // Reached if the tag is empty or held by a node of another type; the plain hiding copes
        // with both.
        HidePanelIfVisible(GW_TAG_TASK_INFO);
        return;
    }
    if (!p->isVisible())
        return;
    p->_removeDelegate(false);
    p->setVisible(false);
}

void GameWorld::ReloadTaskIndex() {
    if (KuiTaskInfo *p = TaskPanel(this))
        p->ReloadTaskIndex();
}

namespace {

KuiRankInfo *RankPanel(GameWorld *w) {
    if (!w->IsPanelOpen(GW_TAG_RANK_INFO))
        return nullptr;
    return dynamic_cast<KuiRankInfo *>(w->childByTag(GW_TAG_RANK_INFO));
}

} // namespace

// An open ladder panel goes first; the flag follows the new one.
static void DropRankPanel(GameWorld *w) {
    // Tests the child and not the flag, and clears the flag in either case. That covers a stale
    // flag too, which is why the ladder openers do not call DropStaleFlag.
    if (w->childByTag(GW_TAG_RANK_INFO))
        w->removeChildByTag(GW_TAG_RANK_INFO, true);
    w->SetPanelOpen(GW_TAG_RANK_INFO, false);
}

void GameWorld::OpenRankInfo() {
    DropRankPanel(this);
    if (KuiRankInfo *p = KuiRankInfo::create(this, KuiCallback(&GameWorld::closeRankInfoCallback)))
        AddPanel(p, GW_TAG_RANK_INFO);
}

void GameWorld::OpenRankInfoWithText(const char *pDescription) {
    DropRankPanel(this);
    if (KuiRankInfo *p = KuiRankInfo::create(pDescription, this, KuiCallback(&GameWorld::closeRankInfoCallback)))
        AddPanel(p, GW_TAG_RANK_INFO);
}

void GameWorld::NewIndexArrive(unsigned int uCount, KRankIndex *pIndex, bool bFromServer) {
    DropRankPanel(this);
    // An index starts from a fresh panel and opens the ladder if it was closed, whereas records
    // reach only a panel that is already open.
    KuiRankInfo *p = KuiRankInfo::create(nullptr, this, KuiCallback(&GameWorld::closeRankInfoCallback));
    if (!p)
        return;
    AddPanel(p, GW_TAG_RANK_INFO);
    // The count is limited before it becomes an int: 70000 is passed as 65535, and a huge unsigned
    // value cannot turn negative.
    p->NewIndexArrive(static_cast<int>(uCount > 0xFFFF ? 0xFFFF : uCount), pIndex, bFromServer);
}

void GameWorld::NewRankArrive(unsigned int uParam, KRankMessage *pRecords) {
    if (KuiRankInfo *p = RankPanel(this))
        p->NewRankArrive(uParam, pRecords);
}

void GameWorld::closeRankInfoCallback(eng::Node *) {
    SetPanelOpen(GW_TAG_RANK_INFO, false);
}
