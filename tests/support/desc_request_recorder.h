#pragma once

// A stand-in for the main scene's description opener, for tests that watch what the panels ask
// to describe: it keeps the last request and the number of requests, then hands each request on
// to the scene it took the place of. Made after the scene, it lives shorter than it. Header-only:
// it needs the game layer, which testsupport does not link.

#include "ui/base/desc_opener.h"
#include "ui/items/item_records.h"

struct KItemDescRequest {
    int nKind = 0;
    KUiItemdObject record{};
    int nCode = 0;
    int nCount = 0;
};

namespace testsupport {

class DescRequestRecorder final : public iDescOpener {
public:
    DescRequestRecorder() : m_pScene(KDescOpenerLink::Get()) { Current() = this; }
    ~DescRequestRecorder() {
        if (Current() == this)
            Current() = nullptr;
    }
    DescRequestRecorder(const DescRequestRecorder &) = delete;
    DescRequestRecorder &operator=(const DescRequestRecorder &) = delete;

    void OpenDesc(int nKind, KUiItemdObject *pRecord, int nContainer) override {
        last.nKind = nKind;
        last.record = pRecord ? *pRecord : KUiItemdObject{};
        last.nCode = nContainer;
        ++last.nCount;
        if (m_pScene)
            m_pScene->OpenDesc(nKind, pRecord, nContainer);
    }

    // The recorder alive, or null.
    static DescRequestRecorder *&Current() {
        static DescRequestRecorder *s_p = nullptr;
        return s_p;
    }

    KItemDescRequest last;

private:
    iDescOpener *m_pScene;
    KDescOpenerLink::Hold m_Hold{this};
};

} // namespace testsupport

// The last request the live recorder saw (an empty one without a recorder).
inline KItemDescRequest &g_LastItemDescRequest() {
    static KItemDescRequest s_none;
    testsupport::DescRequestRecorder *p = testsupport::DescRequestRecorder::Current();
    return p ? p->last : (s_none = KItemDescRequest{});
}
