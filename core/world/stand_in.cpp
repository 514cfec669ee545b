/*
 * Formats a call's text and hands it to the one registered observer, whose answer becomes the
 * result.
 */
#include "core/world/stand_in.h"

#include <cstdarg>

namespace {

iStandInObserver *s_pObserver = nullptr;

} // namespace

void g_SetStandInObserver(iStandInObserver *pObserver) {
    s_pObserver = pObserver;
}

iStandInObserver *g_GetStandInObserver() {
    return s_pObserver;
}

int g_StandInCall(int nDefault, const char *pFormat, ...) {
    // Without an observer the arguments are never formatted.
    if (!s_pObserver)
        return nDefault;
    char szCall[256];
    va_list ap;
    va_start(ap, pFormat);
    t_vsnprintf(szCall, sizeof(szCall), pFormat, ap);
    va_end(ap);
    return s_pObserver->OnStandInCall(szCall, nDefault);
}
