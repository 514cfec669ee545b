/*
 * Both factories pass target and callback to one shared maker and leave the script parameter
 * unread; a kind of 3 gives the text "create 3".
 */
#include "ui/base/npc_dialog.h"

#include <string>

bool KuiDialog::s_bRefuseCreate = false;
bool KuiDialog2::s_bRefuseCreate = false;

KuiDialog *KuiDialog::create(KUiQuestionAndAnswer *, eng::Ref *pTarget, KuiCallbackN pCallback) {
    return KuiMakeRecordingPanel<KuiDialog>(pTarget, pCallback, "create");
}

KuiDialog2 *KuiDialog2::create(KUiInformationParam *, int nKind, eng::Ref *pTarget, KuiCallbackN pCallback) {
    return KuiMakeRecordingPanel<KuiDialog2>(pTarget, pCallback, "create " + std::to_string(nKind));
}
