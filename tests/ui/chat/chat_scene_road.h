#pragma once

// The main scene for the chat roads against the loopback game server: the protocol table, the chat
// channel table in the pak, the scene built.

#include "net/protocol_size.h"
#include "scene/game_world.h"
#include "support/chat_channel_writer.h"
#include "support/scene_harness.h"

namespace chattest {

// Null when the harness or the scene could not be made.
inline GameWorld *BuildChatScene(testsupport::SceneHarness &h) {
    g_InitProtocol();
    if (!h.ok())
        return nullptr;
    h.pak.AddFile(testsupport::ChatChannelWriter::GbkPath(), testsupport::ChatChannelWriter().Bytes());
    if (!h.Build())
        return nullptr;
    return testsupport::SceneHarness::game();
}

} // namespace chattest
