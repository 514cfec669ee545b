// The main scene's side of the guild panels: openers, close callbacks and forwarders.
#include "base/code_page.h"
#include "scene/game_world.h"
#include "ui/base/layout.h"
#include "ui/social/tong_info.h"
#include "ui/social/tong_sheet.h"

namespace {

// Gives the panel only while its open flag is set, so data that arrives after the close is dropped
// by the forwarders below even if the node is still a child.
KuiTongInfo *TongPanel(GameWorld *w) {
    if (!w->IsPanelOpen(GW_TAG_TONG_INFO))
        return nullptr;
    return dynamic_cast<KuiTongInfo *>(w->childByTag(GW_TAG_TONG_INFO));
}

} // namespace

// Returns true only when a new panel was added; an open panel and a failed creation both give
// false.
bool GameWorld::OpenTongInfo() {
    // Has to come before the test, since a leftover open flag would make the method give up with
    // no panel on screen.
    DropStaleFlag(GW_TAG_TONG_INFO);
    if (IsPanelOpen(GW_TAG_TONG_INFO))
        return false;
    KuiTongInfo *p = KuiTongInfo::create(this, KuiCallback(&GameWorld::closeTongPadCallback));
    if (!p)
        return false;
    AddPanel(p, GW_TAG_TONG_INFO);
    return true;
}

// Clears the flag that TongPanel tests, which stops the forwarding to this panel.
void GameWorld::closeTongPadCallback(eng::Node *) {
    SetPanelOpen(GW_TAG_TONG_INFO, false);
}

void GameWorld::TongInfoArrive(KUiPlayerRelationWithOther *pRelation, KTongInfo *pInfo) {
    if (KuiTongInfo *p = TongPanel(this))
        p->TongInfoArrive(pRelation, pInfo);
}

void GameWorld::NewDataArrive(KUiGameObjectWithName *pPage, KTongMemberItem *pRecords) {
    if (KuiTongInfo *p = TongPanel(this))
        p->NewDataArrive(pPage, pRecords);
}

void GameWorld::ResponseResult(KUiGameObjectWithName *pResult, int nSuccess) {
    if (KuiTongInfo *p = TongPanel(this))
        p->ResponseResult(pResult, nSuccess);
}

void GameWorld::OpenTongCreateSheet() {
    // Converted a single time, on the first call, and kept for later ones.
    static const std::string s_Title = g_Utf8ToTcvn("Lập Bang hội");
    DropStaleFlag(GW_TAG_TONG_SHEET);
    // An open sheet is replaced, not kept as in OpenTongInfo. The old node goes first, so the tag
    // names one child, and the flag is cleared here so that a failed creation below does not leave
    // it set.
    if (IsPanelOpen(GW_TAG_TONG_SHEET)) {
        removeChildByTag(GW_TAG_TONG_SHEET, true);
        SetPanelOpen(GW_TAG_TONG_SHEET, false);
    }
    KuiTongSheet *p = KuiTongSheet::create(KuiTongSheet::MODE_CREATE, s_Title.c_str(), "", 0, 0, this,
                                           KuiCallback(&GameWorld::closeTongSheetCallback));
    if (!p)
        return;
    ApplyLayoutToNode(p, kLayoutFile, "TongSheet_Layer");
    AddPanel(p, GW_TAG_TONG_SHEET);
}

void GameWorld::closeTongSheetCallback(eng::Node *) {
    SetPanelOpen(GW_TAG_TONG_SHEET, false);
}
