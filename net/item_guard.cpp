#include "net/item_guard.h"

namespace {
KItemOperationFlags s_Flags;
iItemOperationGuard *s_pGuard = nullptr;
} // namespace

KItemOperationFlags &g_ItemOperationFlags() {
    return s_Flags;
}

iItemOperationGuard &g_ItemOperationGuard() {
    return s_pGuard ? *s_pGuard : s_Flags;
}

void g_SetItemOperationGuard(iItemOperationGuard *pGuard) {
    s_pGuard = pGuard;
}
