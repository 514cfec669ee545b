#pragma once

#include "base/list.h"
#include "core/world/client_callback.h"
#include "core/world/ui_records.h"

// One queued system message of the main scene: who sent it and the core's message record.
// Removing it from its list deletes it.
class KSystemMessageNode : public KNode {
public:
    KUiPlayerItem m_Sender{};
    KSystemMessage m_Message{};
};
