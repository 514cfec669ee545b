#pragma once

#include "ui/base/scene_link.h"

// The reconnect count-down's acceptance: the main scene starts the automatic reconnect at once.
class iReconnectAnswer {
public:
    virtual void NotifyToReconnect() = 0;

protected:
    ~iReconnectAnswer() = default;
};
using KReconnectAnswerLink = KSceneLink<iReconnectAnswer>;
