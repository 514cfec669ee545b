#pragma once

// For fuzz targets that run server messages through handlers which answer the server: a game
// client verified once by a loopback game server, whose sends are only counted.

#include <vector>

#include "net/game_client.h"
#include "support/loopback_server.h"

namespace nettest {

// Null when the loopback connection failed.
inline CGameClient *ConnectCountingClient(long &nSends) {
    namespace step = testsupport::step;
    static testsupport::LoopbackServer *s_pServer =
        new testsupport::LoopbackServer(testsupport::LoopbackServer::Role::Game,
                                        {step::Hello44(0x11223344u, 0xCAFEF00Du), step::Pause(3600000)}, 1, 3600000);
    auto *client = new CGameClient(2, 2, 1048576, 131072, 1);
    if (!client->ConnectTo("127.0.0.1", s_pServer->port())) {
        delete client;
        return nullptr;
    }
    long *pSends = &nSends;
    client->SetSendFunction([pSends](int, const void *, size_t n, int) {
        ++*pSends;
        return static_cast<ssize_t>(n);
    });
    return client;
}

// For LLVMFuzzerInitialize of a target whose world persists between inputs by design: an input's
// allocation count never balances, so the per-input leak scan is turned off (leaks at exit are
// still reported).
inline int TurnOffPerInputLeakScan(int *pArgc, char ***pArgv) {
    static std::vector<char *> s_Args;
    s_Args.assign(*pArgv, *pArgv + *pArgc);
    static char s_NoLeaks[] = "-detect_leaks=0";
    s_Args.push_back(s_NoLeaks);
    s_Args.push_back(nullptr);
    *pArgc = static_cast<int>(s_Args.size()) - 1;
    *pArgv = s_Args.data();
    return 0;
}

} // namespace nettest
