#pragma once

#include "base/sprintf.h"

// Services of subsystems that are not linked in yet answer through here. Each stand-in
// names its call (with its arguments) to the registered observer, which may steer the
// result; with no observer every call gives its default. The bodies that call this go
// away when the real services arrive.
class iStandInObserver {
public:
    // pCall: "Class::Method" followed by the arguments, space-separated.
    virtual int OnStandInCall(const char *pCall, int nDefault) = 0;

protected:
    ~iStandInObserver() = default;
};

void g_SetStandInObserver(iStandInObserver *pObserver);
iStandInObserver *g_GetStandInObserver();

int g_StandInCall(int nDefault, const char *pFormat, ...) K_PRINTF_FORMAT(2, 3);
