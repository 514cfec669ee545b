#pragma once

// Runs server messages of the world family through the payload walk into the real handlers,
// on the small NPC test world; automatic-play calls are recorded.

#include <string>
#include <vector>

#include "core/npc/npc.h"
#include "core/npc/npc_set.h"
#include "core/world/auto_play.h"
#include "net/client_globals.h"
#include "net/payload_walk.h"
#include "net/protocol_process.h"
#include "support/npc_world.h"
#include "support/world_msg_writer.h"

namespace nettest {

class AutoPlayRecorder : public KAutoPlayMarks {
public:
    AutoPlayRecorder() { g_SetAutoPlay(this); }
    ~AutoPlayRecorder() { g_SetAutoPlay(nullptr); }
    void NoteAutoReturnPositionSync(int m, int x, int y) override {
        calls.push_back("NoteAutoReturnPositionSync " + std::to_string(m) + " " + std::to_string(x) + " " +
                        std::to_string(y));
    }
    void CompleteAutoInventorySnapshot() override { calls.push_back("CompleteAutoInventorySnapshot"); }
    std::vector<std::string> calls;
};

class ProcessSink : public iNetMsgSink {
public:
    bool OnNetMsg(const unsigned char *pMsg, size_t) override {
        g_ProtocolProcess.ProcessNetMsg(pMsg);
        return true;
    }
};

// Walks the concatenated messages as one payload; the walk result.
inline KWalkResult Play(const std::vector<testsupport::Bytes> &msgs) {
    testsupport::Bytes all;
    for (const auto &m : msgs)
        all.insert(all.end(), m.begin(), m.end());
    ProcessSink sink;
    return g_WalkNetPayload(all.data(), all.size(), sink, nullptr);
}
inline KWalkResult Play(const testsupport::Bytes &m) {
    return Play(std::vector<testsupport::Bytes>{m});
}

// The test world: centre region (5, 7) of map 5, regions 512 x 1024 map units.
class WorldMsgWorld : public testsupport::NpcWorld {
public:
    enum { CX = 5 * 512 + 100, CY = 7 * 1024 + 200 };
    WorldMsgWorld() {
        m_bIsPlayerInGame = 0;
        SetFrame(1000);
    }
    ~WorldMsgWorld() { m_bIsPlayerInGame = 0; }
    // A monster added through a full sync; its local index.
    int SyncMonster(uint32_t id, int x = CX, int y = CY) {
        testsupport::SyncNpcFields f;
        f.id = id;
        f.x = x;
        f.y = y;
        Play(testsupport::SyncNpcMsg(f));
        return NpcSet.SearchID(id);
    }
    AutoPlayRecorder autoplay;
};

} // namespace nettest
