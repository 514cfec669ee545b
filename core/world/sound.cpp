/*
 * Turns sound names into files the audio engine can open, and plays or preloads them. A name is
 * normalised, matched against its prefix folder and looked up in the paks; a hit is extracted into
 * the cache folder, a miss may fall back to a loose file, and the resulting path is remembered.
 * The throttle states and preload totals belong to the main thread, while s_Paths is shared with
 * the preload worker under s_PathsMutex. A reset therefore stops a running worker before it clears
 * anything.
 */
#include "core/world/sound.h"

#include <cstring>
#include <memory>
#include <mutex>
#include <set>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "base/pak_list.h"
#include "base/sprintf.h"
#include "core/world/core_time.h"
#include "core/world/sound_preload.h"
#include "platform/engine/file_utils.h"

eng::AudioEngine *g_pSound = nullptr;

namespace {

constexpr char kEffectPrefix[] = "sound\\";
constexpr char kMusicPrefix[] = "music\\";
constexpr char kCacheFolder[] = "audio-cache-v2/";
constexpr int kPreloadMaxCount = 32;
constexpr int64_t kPreloadMaxSize = 262144;
constexpr int64_t kPreloadBudget = 2097152;

// Main thread only. Each effect name as given keeps its throttle stamp and count, its table
// length and, once resolved, its remembered path, so that a repeated play is one search.
struct KEffectState {
    // The map key is a view into this string, so it must not change while the entry exists.
    std::string sName;
    // Milliseconds; -1 for a name outside the length table, which is then not throttled.
    int nLength;
    // Start of the current throttle window; repeats inside the window do not move it.
    uint32_t uStamp;
    int nCount;
    std::string sPath;
};
// The states sit behind pointers so that a rehash moves neither the viewed names nor the addresses
// held in s_EffectSlots.
std::unordered_map<std::string_view, std::unique_ptr<KEffectState>> s_Effects;
// Callers mostly pass the same texts again: a slot per text address skips the hashing when
// the text there still reads the same.
struct KEffectSlot {
    const char *pText;
    KEffectState *pState;
};
KEffectSlot s_EffectSlots[64];

KEffectState *FindEffect(const char *pName) {
    KEffectSlot &slot = s_EffectSlots[(reinterpret_cast<uintptr_t>(pName) >> 3) & 63];
    // An empty slot holds a null pText, which the non-null pName cannot equal, so pState is not
    // touched then. The text is compared too because a buffer at the same address may hold another
    // name by now.
    if (slot.pText == pName && std::strcmp(slot.pState->sName.c_str(), pName) == 0)
        return slot.pState;
    auto it = s_Effects.find(std::string_view(pName));
    if (it == s_Effects.end())
        return nullptr;
    slot = {pName, it->second.get()};
    return slot.pState;
}
std::set<std::string> s_Preloaded;
int s_nPreloadCount = 0;
int64_t s_nPreloadBytes = 0;

// Both threads; the lock is held for a look-up or an insert only.
std::mutex s_PathsMutex;
// Keyed by prefix plus the name as given; holds successful results only.
std::unordered_map<std::string, std::string> s_Paths;

bool BeginsWith(const std::string &s, const char *p) {
    size_t n = std::strlen(p);
    return s.size() >= n && s.compare(0, n, p) == 0;
}

// An empty prefix matches nothing here, so an engine folder reported as empty strips nothing.
bool BeginsWith(const std::string &s, const std::string &p) {
    return !p.empty() && s.size() >= p.size() && s.compare(0, p.size(), p) == 0;
}

char LowerAscii(char c) {
    return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c;
}

bool HasParentOrDrive(const std::string &s) {
    return s.find("..") != std::string::npos || s.find(':') != std::string::npos;
}

// The name without the engine folders and leading slashes, in its own case (sCopy) and in
// the comparison form (lower case, "/"); "assets/" and then "data/" are dropped from both.
// The engine's package-assets folder is dropped first, and with bWritable its writable folder.
void NormaliseSoundName(const char *pName, bool bWritable, std::string &sCopy, std::string &sCmp) {
    const eng::FileUtils &fu = eng::FileUtils::instance();
    sCopy = pName;
    if (BeginsWith(sCopy, fu.assetsPath()))
        sCopy.erase(0, fu.assetsPath().size());
    else if (bWritable && BeginsWith(sCopy, fu.writablePath()))
        sCopy.erase(0, fu.writablePath().size());
    size_t nLead = sCopy.find_first_not_of("/\\");
    sCopy.erase(0, nLead == std::string::npos ? sCopy.size() : nLead);
    // Both strings keep equal lengths, so one erase count fits both. "/Assets/Data\Sound\Hit.wav"
    // ends as "Sound\Hit.wav" and "sound/hit.wav".
    sCmp.resize(sCopy.size());
    for (size_t i = 0; i < sCopy.size(); ++i)
        sCmp[i] = sCopy[i] == '\\' ? '/' : LowerAscii(sCopy[i]);
    if (BeginsWith(sCmp, "assets/")) {
        sCopy.erase(0, 7);
        sCmp.erase(0, 7);
    }
    if (BeginsWith(sCmp, "data/")) {
        sCopy.erase(0, 5);
        sCmp.erase(0, 5);
    }
}

bool PrefixMatches(const std::string &sCmp, const char *pPrefix) {
    if (!pPrefix)
        return false;
    std::string pc, pf;
    NormaliseSoundName(pPrefix, false, pc, pf);
    return BeginsWith(sCmp, pf);
}

// The relative name under which a loose sound may be looked for: inside the prefix's
// folder, without "..", ":" or anything absolute. Empty otherwise.
std::string CheckedDiskName(const char *pName, const char *pPrefix) {
    std::string copy, cmp;
    NormaliseSoundName(pName, true, copy, cmp);
    if (!PrefixMatches(cmp, pPrefix) || HasParentOrDrive(cmp) || copy.empty() || copy[0] == '/' || copy[0] == '\\')
        return std::string();
    for (char &c : copy)
        if (c == '\\')
            c = '/';
    return copy;
}

// "" when there is no writable folder or the cache folder cannot be made.
std::string CacheFolder() {
    const eng::FileUtils &fu = eng::FileUtils::instance();
    std::string folder = fu.writablePath();
    if (folder.empty())
        return folder;
    if (folder.back() != '/' && folder.back() != '\\')
        folder += '/';
    folder += kCacheFolder;
    if (!fu.isDirectoryExist(folder) && !fu.createDirectory(folder))
        return std::string();
    return folder;
}

// From the last dot of the last path component, lower case, at most 8 characters.
std::string CacheExtension(const std::string &sPakPath) {
    size_t nSlash = sPakPath.find_last_of("\\/");
    size_t nStart = nSlash == std::string::npos ? 0 : nSlash + 1;
    size_t nDot = sPakPath.rfind('.');
    // A dot in a folder name does not count: "sound\a.b\hit" gives no extension. The limit of 8
    // includes the dot.
    if (nDot == std::string::npos || nDot < nStart || sPakPath.size() - nDot > 8)
        return std::string();
    std::string ext = sPakPath.substr(nDot);
    for (char &c : ext)
        c = LowerAscii(c);
    return ext;
}

// Feeds the value as four bytes, lowest first, so the hash does not depend on the machine's byte
// order.
uint32_t HashLe32(uint32_t h, uint32_t v) {
    unsigned char b[4] = {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)};
    return g_SoundHash(h, b, 4);
}

std::string CachePath(const std::string &sFolder, const std::string &sPakPath, const XPackElemFileRef &ref) {
    uint32_t h = g_SoundHash(SOUND_HASH_BASIS, sPakPath.data(), sPakPath.size());
    h = HashLe32(h, ref.uId);
    h = HashLe32(h, uint32_t(ref.nPackIndex));
    h = HashLe32(h, uint32_t(ref.nElemIndex));
    h = HashLe32(h, uint32_t(ref.nSize));
    // The pack's identity bytes go into the hash so that a pack with another identity in the same
    // position normally leads to another cache file.
    XPackIdentity id = g_pPakList->GetPakIdentity(ref.nPackIndex);
    h = g_SoundHash(h, id.bytes, sizeof(id.bytes));
    char name[64];
    t_snprintf(name, sizeof(name), "%08x_%d_%d_%d", h, ref.nPackIndex, ref.nElemIndex, ref.nSize);
    return sFolder + name + CacheExtension(sPakPath);
}

void Remember(const std::string &sKey, const std::string &sPath) {
    std::lock_guard<std::mutex> lock(s_PathsMutex);
    s_Paths.emplace(sKey, sPath);
}

std::string ExtractToCache(const std::string &sPakPath, XPackElemFileRef ref) {
    std::string folder = CacheFolder();
    if (folder.empty())
        return std::string();
    const eng::FileUtils &fu = eng::FileUtils::instance();
    std::string path = CachePath(folder, sPakPath, ref);
    // A file of the element's exact size counts as extracted; a shorter or longer one is written
    // again. ref.nSize is above zero here, as ResolveSoundPakPath refuses empty elements.
    if (fu.fileSize(path) == ref.nSize)
        return path;
    std::vector<unsigned char> bytes(size_t(ref.nSize));
    ref.nOffset = 0;
    if (g_pPakList->ElemFileRead(ref, bytes.data(), ref.nSize) != ref.nSize)
        return std::string();
    // The other thread may have extracted it meanwhile.
    if (fu.fileSize(path) == ref.nSize)
        return path;
    return fu.writeFileAtomic(path, bytes.data(), bytes.size()) ? path : std::string();
}

// The size is compared with what is left of the budget: with 2000000 bytes used, 97152 still fit.
bool FitsPreloadBudget(int64_t nSize) {
    return nSize >= 1 && nSize <= kPreloadMaxSize && s_nPreloadCount < kPreloadMaxCount &&
           nSize <= kPreloadBudget - s_nPreloadBytes;
}

} // namespace

// Can be fed in pieces: hashing A and passing the result on with B equals hashing A and B joined.
// Zero bytes return nHash unchanged.
uint32_t g_SoundHash(uint32_t nHash, const void *pData, size_t nLen) {
    const auto *p = static_cast<const unsigned char *>(pData);
    for (size_t i = 0; i < nLen; ++i)
        nHash = (nHash ^ p[i]) * 16777619u;
    return nHash;
}

// ref is reset at once, but sPakPath is written only on success. The name keeps its case and gets
// backslashes for the pak look-up; an element without bytes counts as not found.
bool ResolveSoundPakPath(const char *pName, const char *pPrefix, std::string &sPakPath, XPackElemFileRef &ref) {
    ref = XPackElemFileRef();
    if (!pName || !pName[0] || !g_pPakList || g_pPakList->GetPakCount() <= 0)
        return false;
    std::string copy, cmp;
    NormaliseSoundName(pName, false, copy, cmp);
    if (!PrefixMatches(cmp, pPrefix))
        return false;
    for (char &c : copy)
        if (c == '/')
            c = '\\';
    if (HasParentOrDrive(copy))
        return false;
    if (!g_pPakList->pGetFilePath(copy.c_str(), ref) || ref.nSize <= 0)
        return false;
    sPakPath = copy;
    return true;
}

std::string ResolveCachedSoundPath(const char *pName, const char *pPrefix, bool bAllowDisk) {
    if (!pName || !pName[0] || !pPrefix)
        return std::string();
    // The key is built in a reused buffer: effects resolve every frame.
    thread_local std::string key;
    key.assign(pPrefix).append(pName);
    {
        // Released before the extraction, so slow file work does not block the other thread. Both
        // may then miss the same key, which ExtractToCache and Remember allow for.
        std::lock_guard<std::mutex> lock(s_PathsMutex);
        auto it = s_Paths.find(key);
        if (it != s_Paths.end())
            return it->second;
    }
    std::string pakPath;
    XPackElemFileRef ref;
    std::string path;
    // A sound found in a pak does not fall back to disk when its extraction fails.
    if (ResolveSoundPakPath(pName, pPrefix, pakPath, ref)) {
        path = ExtractToCache(pakPath, ref);
    } else if (bAllowDisk) {
        std::string rel = CheckedDiskName(pName, pPrefix);
        if (!rel.empty()) {
            const eng::FileUtils &fu = eng::FileUtils::instance();
            path = fu.fullPath(rel);
            if (!fu.isFileExist(path))
                path.clear();
        }
    }
    // Failures are not stored, so the next call tries again.
    if (!path.empty())
        Remember(key, path);
    return path;
}

unsigned g_PlayEffect(const char *pName, bool bLoop, bool bAllowRepeat) {
    if (!pName || !pName[0])
        return 0;
    uint32_t uNow = IR_GetWallClockMs();
    KEffectState *pEffect = FindEffect(pName);
    if (!pEffect) {
        auto state = std::make_unique<KEffectState>();
        state->sName = pName;
        state->nLength = g_GetSoundLength(pName);
        state->uStamp = uNow;
        state->nCount = 1;
        pEffect = state.get();
        s_Effects.emplace(std::string_view(pEffect->sName), std::move(state));
    } else {
        // Unsigned subtraction survives the clock's wrap: stamp 0xFFFFFFF0 and now 0x10 give 32
        // ms.
        if (pEffect->nLength >= 0 && uNow - pEffect->uStamp < uint32_t(pEffect->nLength)) {
            // With a length of 1000 and repeats allowed, plays asked at 0, 100, 200 and 300 ms
            // pass as counts 1 to 4, the one at 400 makes 5 and is held back, and 1000 opens a new
            // window.
            if (!bAllowRepeat || ++pEffect->nCount >= 5)
                return 0;
        } else {
            pEffect->uStamp = uNow;
            pEffect->nCount = 1;
        }
    }
    // Tested after the bookkeeping, so the throttle advances even without an audio engine.
    if (!g_pSound)
        return 0;
    // A remembered path is never forgotten, so the effect may keep its own copy.
    if (pEffect->sPath.empty())
        pEffect->sPath = ResolveCachedSoundPath(pName, kEffectPrefix);
    return pEffect->sPath.empty() ? 0 : g_pSound->playEffect(pEffect->sPath.c_str(), bLoop);
}

int g_PlayBackgroundMusic(const char *pName, bool bLoop) {
    if (!g_pSound)
        return 0;
    std::string path = ResolveCachedSoundPath(pName, kMusicPrefix);
    if (path.empty())
        return 0;
    g_pSound->playMusic(path.c_str(), bLoop);
    return 1;
}

void g_PreloadEffect(const char *pName) {
    if (!pName || !pName[0] || !g_pSound)
        return;
    std::string norm = pName;
    for (char &c : norm)
        c = c == '\\' ? '/' : LowerAscii(c);
    size_t nLead = norm.find_first_not_of('/');
    norm.erase(0, nLead == std::string::npos ? norm.size() : nLead);
    if (BeginsWith(norm, "assets/"))
        norm.erase(0, 7);
    if (BeginsWith(norm, "data/"))
        norm.erase(0, 5);
    // The key folds case, slashes and leading folders, so "/Data/Sound\Hit.wav" and
    // "sound/hit.wav" are preloaded once, both as "pak:sound/hit.wav". Requests that do not fit
    // the budget are not recorded and may be tried again.
    std::string key = BeginsWith(norm, "sound/") && !HasParentOrDrive(norm) ? "pak:" + norm : std::string(pName);
    if (s_Preloaded.count(key))
        return;

    std::string pakPath;
    XPackElemFileRef ref;
    if (!ResolveSoundPakPath(pName, kEffectPrefix, pakPath, ref)) {
        std::string rel = CheckedDiskName(pName, kEffectPrefix);
        if (rel.empty())
            return;
        const eng::FileUtils &fu = eng::FileUtils::instance();
        std::string full = fu.fullPath(rel);
        int64_t nSize = fu.fileSize(full);
        if (!FitsPreloadBudget(nSize))
            return;
        ++s_nPreloadCount;
        s_nPreloadBytes += nSize;
        s_Preloaded.insert(key);
        g_pSound->preloadEffect(full.c_str());
        return;
    }
    // The budget comes first so that an unsuitable sound does not start the thread.
    if (!FitsPreloadBudget(ref.nSize) || !g_StartSoundPreload())
        return;
    // The name goes on as given, because the worker remembers its path under prefix plus name and
    // g_PlayEffect finds it with that same spelling. Only an accepted name is charged to the
    // budget.
    if (g_QueueSoundPreload(pName)) {
        ++s_nPreloadCount;
        s_nPreloadBytes += ref.nSize;
        s_Preloaded.insert(key);
    }
}

void g_ResetSoundState() {
    // A running worker could still add to s_Paths after the clear below.
    if (g_IsSoundPreloadRunning())
        g_StopSoundPreload();
    s_Effects.clear();
    // The slots point into the states just destroyed and would dangle.
    for (KEffectSlot &slot : s_EffectSlots)
        slot = KEffectSlot{nullptr, nullptr};
    s_Preloaded.clear();
    s_nPreloadCount = 0;
    s_nPreloadBytes = 0;
    std::lock_guard<std::mutex> lock(s_PathsMutex);
    s_Paths.clear();
}

void g_GetSoundPreloadBudget(int &nCount, int64_t &nBytes) {
    nCount = s_nPreloadCount;
    nBytes = s_nPreloadBytes;
}

bool g_IsSoundPreloaded(const std::string &sKey) {
    return s_Preloaded.count(sKey) != 0;
}
