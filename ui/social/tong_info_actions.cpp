// The guild panel's member actions, the notice change, the recruiting switch and the results.
#include "ui/social/tong_info.h"

#include "platform/engine/menu_item.h"

void KuiTongInfo::actionTouchEvent(eng::Ref *, eng::TouchEventType) {}

void KuiTongInfo::editBoxEditingDidEnd(eng::EditBox *) {}

void KuiTongInfo::OnRecruit() {
    if (eng::MenuItem *p = menuItem(MENU_RECRUIT)) {
        if (m_Info.nPanelFlag)
            p->selected();
        else
            p->unselected();
    }
}

void KuiTongInfo::ResponseResult(KUiGameObjectWithName *, int) {}
