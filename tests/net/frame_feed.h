#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "net/game_client.h"
#include "support/loopback_server.h"

namespace nettest {

// Feeds received bytes into two unconnected connections with the same keys: one piece by
// piece, draining after each piece, the other all at once. The payloads must agree.
class FrameFeed {
public:
    static constexpr size_t kMaxInput = 60000;

    FrameFeed()
        : m_game{Make(1), Make(1)}, m_account{Make(0), Make(0)}, m_pool(new CIOBuffer::Allocator(kStaging, 1)) {}

    // scheme: 0 game after a 44-byte hello, 1 account after a 44-byte hello, 2 after a 34-byte one.
    bool Check(unsigned scheme, uint32_t seedA, uint32_t seedB, const std::vector<testsupport::Bytes> &pieces,
               std::string *why) {
        scheme %= 3;
        CGameClient **pair = scheme == 1 ? m_account : m_game;
        testsupport::Bytes hello = scheme == 2 ? testsupport::MakeHello34(seedA, seedB)
                                               : testsupport::MakeHello44(seedA, seedB);
        testsupport::Bytes whole;
        for (const auto &p : pieces)
            whole.insert(whole.end(), p.begin(), p.end());
        if (whole.size() > kMaxInput)
            whole.resize(kMaxInput);
        for (int i = 0; i < 2; ++i) {
            pair[i]->setBufferEmpty();
            if (!pair[i]->ApplyServerHello(hello.data(), hello.size()))
                return Fail(why, "hello refused");
        }
        Result a, b;
        size_t fed = 0;
        for (const auto &p : pieces) {
            if (a.shut || fed + p.size() > kMaxInput)
                break;
            Feed(*pair[0], p);
            fed += p.size();
            DrainUntilEmpty(*pair[0], a);
        }
        DrainAll(*pair[0], a, fed);
        Feed(*pair[1], testsupport::Bytes(whole.begin(), whole.begin() + static_cast<ptrdiff_t>(fed)));
        DrainAll(*pair[1], b, fed);
        if (a.tooLong || b.tooLong)
            return Fail(why, "payload above 65,533 bytes");
        if (a.shut != b.shut)
            return Fail(why, "one side shut, the other did not");
        if (a.payloads != b.payloads)
            return Fail(why, "payload sequences differ");
        return true;
    }

    ~FrameFeed() {
        for (CGameClient *c : {m_game[0], m_game[1], m_account[0], m_account[1]})
            delete c;
    }

private:
    static constexpr size_t kStaging = 65536;
    struct Result {
        std::vector<testsupport::Bytes> payloads;
        bool shut = false;
        bool tooLong = false;
    };

    static CGameClient *Make(int game) { return new CGameClient(1, 1, kStaging, 4096, game); }
    static bool Fail(std::string *why, const char *text) {
        if (why)
            *why = text;
        return false;
    }

    void Feed(CGameClient &c, const testsupport::Bytes &bytes) {
        CIOBuffer *b = m_pool->Allocate();
        b->AddData(bytes.data(), bytes.size());
        c.ReadCompleted(b);
        b->Release();
    }
    // One drain call; false when it gave nothing (length 0) or shut.
    static bool DrainOnce(CGameClient &c, Result &r) {
        unsigned int n = 0;
        const unsigned char *p = c.GetPackFromServer(n);
        if (!p) {
            r.shut = true;
            return false;
        }
        if (n == 0)
            return false;
        if (n > 65533)
            r.tooLong = true;
        r.payloads.emplace_back(p, p + n);
        return true;
    }
    static void DrainUntilEmpty(CGameClient &c, Result &r) {
        while (!r.shut && DrainOnce(c, r)) {
        }
    }
    // Every call consumes a frame or finds none, so this many calls empty what was fed.
    static void DrainAll(CGameClient &c, Result &r, size_t fed) {
        for (size_t i = 0; i < fed / 2 + 2 && !r.shut; ++i)
            DrainOnce(c, r);
    }

    CGameClient *m_game[2];
    CGameClient *m_account[2];
    std::unique_ptr<CIOBuffer::Allocator> m_pool;
};

} // namespace nettest
