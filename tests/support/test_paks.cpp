/*
 * Replaces the pak list's opener with one that writes a declared pak to disk when it is asked for,
 * opens it for real and wraps it in an archive that counts calls. One shared state object connects
 * the static methods with the opener and the wrappers. Install has to come first, since it also
 * drops the paks declared so far; then paks are declared, the list is opened and the counts are
 * read.
 */
#include "support/test_paks.h"

#include <atomic>
#include <map>
#include <memory>
#include <mutex>

#include "base/pak_archive.h"
#include "base/file_path.h"

namespace testsupport {

namespace {

// The mutex guards paks and opened; the counters are atomic, so the archives can count without
// taking it.
struct State {
    std::mutex mutex;
    std::map<std::string, PakWriter> paks;
    std::vector<std::pair<std::string, bool>> opened;
    std::atomic<int> finds{0};
    std::atomic<int> reads{0};
};

State &S() {
    static State s;
    return s;
}

// A real archive whose searches are counted.
class CountingArchive : public iPakArchive {
public:
    // Takes ownership of pReal, which is deleted together with the wrapper.
    explicit CountingArchive(iPakArchive *pReal) : m_pReal(pReal) {}

    bool FindElemFile(uint32_t uId, XPackElemFileRef &ref) override {
        ++S().finds;
        return m_pReal->FindElemFile(uId, ref);
    }
    int ElemFileRead(XPackElemFileRef &ref, void *pBuffer, int nLen) override {
        ++S().reads;
        return m_pReal->ElemFileRead(ref, pBuffer, nLen);
    }
    SPRHEAD *GetSprHeader(XPackElemFileRef &ref, SPROFFS *&pFrameTable) override {
        return m_pReal->GetSprHeader(ref, pFrameTable);
    }
    void *GetSprFrame(const SPRHEAD *pHeader, int nFrame, int &nLen) override {
        return m_pReal->GetSprFrame(pHeader, nFrame, nLen);
    }
    XPackIdentity GetIdentity() override { return m_pReal->GetIdentity(); }

private:
    std::unique_ptr<iPakArchive> m_pReal;
};

// The mutex is released while the archive is opened and taken again to record the outcome. A path
// that was not declared is tried as well, so a file already on disk can open. Declared paks are
// rewritten at each opening and so include elements added since the last one.
iPakArchive *Opener(const char *pPath, int nPak) {
    {
        std::lock_guard<std::mutex> lock(S().mutex);
        auto it = S().paks.find(pPath);
        if (it != S().paks.end())
            it->second.WriteTo(m_SDcardDirPath + pPath);
    }
    iPakArchive *real = g_OpenPakArchive(pPath, nPak);
    std::lock_guard<std::mutex> lock(S().mutex);
    S().opened.emplace_back(pPath, real != nullptr);
    // A failed open is passed on as nullptr and not wrapped, so the list can see the failure.
    return real ? new CountingArchive(real) : nullptr;
}

// The caller must hold the mutex. Nodes of a std::map do not move, so the returned reference
// survives later declarations and ends when Install clears the map.
PakWriter &Declare(const std::string &path) {
    auto it = S().paks.find(path);
    if (it == S().paks.end()) {
        // The filler keeps a pak without elements of its own openable.
        it = S().paks.emplace(path, PakWriter()).first;
        it->second.AddId(TestPaks::kFillerId, {'-'});
    }
    return it->second;
}

} // namespace

void TestPaks::Install() {
    std::lock_guard<std::mutex> lock(S().mutex);
    S().paks.clear();
    S().opened.clear();
    S().finds = 0;
    S().reads = 0;
    g_SetPakArchiveOpener(Opener);
}

void TestPaks::Uninstall() { g_SetPakArchiveOpener(nullptr); }

void TestPaks::AddPak(const std::string &path) {
    std::lock_guard<std::mutex> lock(S().mutex);
    Declare(path);
}

void TestPaks::AddElem(const std::string &path, uint32_t id, const std::vector<unsigned char> &data) {
    std::lock_guard<std::mutex> lock(S().mutex);
    Declare(path).AddId(id, data);
}

// Takes no lock here, because the overload it calls locks the same non-recursive mutex.
void TestPaks::AddElem(const std::string &path, uint32_t id, const std::string &data) {
    AddElem(path, id, std::vector<unsigned char>(data.begin(), data.end()));
}

PakWriter &TestPaks::Writer(const std::string &path) {
    std::lock_guard<std::mutex> lock(S().mutex);
    return Declare(path);
}

int TestPaks::FindCalls() { return S().finds.load(); }

int TestPaks::ReadCalls() { return S().reads.load(); }

// Refers to the live vector without locking, so read it while no pak is being opened; Install
// empties it.
const std::vector<std::pair<std::string, bool>> &TestPaks::Opened() { return S().opened; }

} // namespace testsupport
