// The main scene's side of the task journal: the task button's toggle and the forwarders.
#include "core/world/core_shell.h"
#include "core/world/core_shell_ids.h"
#include "scene/game_world.h"
#include "ui/base/game_globals.h"
#include "ui/social/task_info.h"

namespace {

KuiTaskInfo *TaskPanel(GameWorld *w) {
    return dynamic_cast<KuiTaskInfo *>(w->childByTag(GW_TAG_TASK_INFO));
}

} // namespace

void GameWorld::OpenTaskInfo() {
    KuiTaskInfo *p = TaskPanel(this);
    if (!p) {
        p = KuiTaskInfo::create(nullptr, nullptr);
        if (!p)
            return;
        AddPanel(p, GW_TAG_TASK_INFO);
        if (g_pCoreShell)
            g_pCoreShell->OperationRequest(CORE_OP_QUERY_TASK_INDEX, 0, 0);
        return;
    }
    if (p->isVisible()) {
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

void GameWorld::ReloadTaskIndex() {
    if (KuiTaskInfo *p = TaskPanel(this))
        p->ReloadTaskIndex();
}
