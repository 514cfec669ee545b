/*
 * Keeps ladder results in an ini file of the user's temporary folder and parses the ladder
 * description a server sends. Store loads the file, lets Write replace one section and drop the
 * oldest ladders, then copies what still has keys into a fresh ini and saves that. Load goes the
 * other way through Read, with Encode and Decode turning records into hex and back. The file is
 * the only state: each Store or Load reads it again and nothing stays in memory between calls. The
 * description parser shares nothing with the cache.
 */
#include "ui/social/ladder_cache.h"

#include <algorithm>
#include <climits>
#include <cstring>

#include "base/ini_file.h"
#include "base/pak_file.h"
#include "base/sprintf.h"
#include "ui/base/ui_base.h"

namespace {

constexpr char kDigits[] = "0123456789abcdef";
constexpr const char *kStampKey = "Stamp";

int HexValue(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

void Section(int nId, char (&out)[16]) {
    t_snprintf(out, sizeof out, "%d", nId);
}

// The cache file, unless it is missing or longer than the cache ever writes.
bool LoadBounded(KIniFile &ini, const std::string &path) {
    KPakFile file;
    if (!file.Open(path.c_str()) || file.Size() > static_cast<uint32_t>(KLadderCache::MAX_FILE_BYTES))
        return false;
    file.Close();
    return ini.Load(path.c_str(), 0);
}

} // namespace

std::string KLadderCache::Path() {
    return std::string(g_UiBase.GetUserTempDataFolder()) + "\\" + kFileName;
}

std::string KLadderCache::Encode(const KRankMessage &r) {
    std::string out(RECORD_DIGITS, '0');
    const unsigned char *p = reinterpret_cast<const unsigned char *>(&r);
    for (size_t i = 0; i < sizeof r; ++i) {
        // High half first: the byte 0xA7 becomes "a7".
        out[2 * i] = kDigits[p[i] >> 4];
        out[2 * i + 1] = kDigits[p[i] & 15];
    }
    return out;
}

bool KLadderCache::Decode(const char *pText, size_t nLen, KRankMessage &r) {
    std::memset(&r, 0, sizeof r);
    if (!pText || nLen != static_cast<size_t>(RECORD_DIGITS))
        return false;
    // Decoding goes into a local buffer, so a bad digit halfway leaves the record all zero instead
    // of half filled. The digits 'a' and '7' give 10 << 4 | 7 = 167.
    unsigned char bytes[sizeof(KRankMessage)];
    for (size_t i = 0; i < sizeof bytes; ++i) {
        const int hi = HexValue(pText[2 * i]), lo = HexValue(pText[2 * i + 1]);
        if (hi < 0 || lo < 0)
            return false;
        bytes[i] = static_cast<unsigned char>(hi << 4 | lo);
    }
    std::memcpy(&r, bytes, sizeof r);
    r.szMsg[sizeof r.szMsg - 1] = 0;
    return true;
}

void KLadderCache::Write(KIniFile &ini, int nLadderId, const KRankMessage *pRecords, int nCount) {
    char section[16];
    Section(nLadderId, section);
    // A result replaces what the ladder held: the file never grows past one result per ladder.
    ini.EraseSection(section);
    if (!pRecords || nCount < 0)
        nCount = 0;
    ini.WriteInteger(section, "Count", nCount);
    char key[16];
    for (int i = 0; i < nCount; ++i) {
        t_snprintf(key, sizeof key, "%d", i + 1);
        ini.WriteString(section, key, Encode(pRecords[i]).c_str());
    }
    // Each stored result takes the next stamp; past MAX_LADDERS the lowest stamps go (an erased
    // section keeps its header but no keys, and no longer counts).
    struct Kept {
        std::string name;
        int nStamp;
    };
    std::vector<Kept> kept;
    int nNewest = 0;
    char self[20];
    t_snprintf(self, sizeof self, "[%s]", section);
    char name[KIniFile::SECTION_LINE_MAX + 1] = "";
    char key0[8];
    while (ini.GetNextSection(name, name, sizeof name)) {
        if (!ini.GetNextKey(name, "", key0, sizeof key0))
            continue;
        int nStamp = 0;
        // A section without a stamp counts as 0 and is among the first to go. The section being
        // written was erased above and has no stamp yet, so nNewest comes from the others.
        ini.GetInteger(name, kStampKey, 0, &nStamp);
        nNewest = std::max(nNewest, nStamp);
        if (std::strcmp(name, self) != 0)
            kept.push_back({name, nStamp});
    }
    // At INT_MAX the stamp stays put instead of overflowing; equal stamps then keep their file
    // order in the stable sort.
    ini.WriteInteger(section, kStampKey, nNewest < INT_MAX ? nNewest + 1 : nNewest);
    std::stable_sort(kept.begin(), kept.end(), [](const Kept &x, const Kept &y) { return x.nStamp < y.nStamp; });
    // The ladder just written is not in kept, hence the + 1. With 64 others the total is 65 and
    // only i = 0 passes (0 + 64 < 65), so one section goes and 63 others stay beside the new one.
    for (size_t i = 0; i + MAX_LADDERS < kept.size() + 1; ++i)
        ini.EraseSection(kept[i].name.c_str());
}

bool KLadderCache::Store(int nLadderId, const KRankMessage *pRecords, int nCount) {
    const std::string path = Path();
    KIniFile ini;
    LoadBounded(ini, path); // a missing or oversized file starts empty; the save replaces it
    Write(ini, nLadderId, pRecords, nCount);
    // saved without the headers of erased ladders, so that ladders coming and going never grow it
    KIniFile kept;
    char name[KIniFile::SECTION_LINE_MAX + 1] = "";
    char key[KIniFile::SECTION_LINE_MAX + 1];
    std::vector<char> value(RECORD_DIGITS + 2);
    while (ini.GetNextSection(name, name, sizeof name)) {
        // An empty key starts the walk at the section's first key; the last key of the previous
        // section must not carry over.
        key[0] = 0;
        while (ini.GetNextKey(name, key, key, sizeof key)) {
            ini.GetString(name, key, "", value.data(), static_cast<int>(value.size()));
            kept.WriteString(name, key, value.data());
        }
    }
    return kept.Save(path.c_str());
}

bool KLadderCache::Read(const KIniFile &ini, int nLadderId, std::vector<KRankMessage> &out) {
    out.clear();
    char section[16];
    Section(nLadderId, section);
    if (!ini.IsSectionExist(section))
        return false;
    int nCount = 0;
    ini.GetInteger(section, "Count", 0, &nCount);
    if (nCount < 1 || nCount > MAX_RECORDS)
        return false;
    std::vector<char> text(RECORD_DIGITS + 2);
    char key[16];
    for (int i = 0; i < nCount; ++i) {
        t_snprintf(key, sizeof key, "%d", i + 1);
        // A record that is missing or does not decode is still added, as zeros, so out holds
        // nCount entries and the others keep their places; KuiRankInfo::AddRank skips the nameless
        // ones.
        KRankMessage r;
        // A value longer than a record is cut one past its length, so it fails the length check.
        if (ini.GetString(section, key, "", text.data(), static_cast<int>(text.size())))
            Decode(text.data(), std::strlen(text.data()), r);
        else
            std::memset(&r, 0, sizeof r);
        out.push_back(r);
    }
    return true;
}

bool KLadderCache::Load(int nLadderId, std::vector<KRankMessage> &out) {
    out.clear();
    const std::string path = Path();
    KIniFile ini;
    if (!LoadBounded(ini, path))
        return false;
    return Read(ini, nLadderId, out);
}

// The lambdas share the cursor i and only move it forward. In "1 #5&Foo&pts&" the count 1, '#', id
// 5, '&', name Foo, '&', unit pts and the last '&' are taken in turn.
std::vector<KLadderDescEntry> g_ParseLadderDescription(const char *pText, size_t nLen) {
    std::vector<KLadderDescEntry> out;
    if (!pText)
        return out;
    size_t i = 0;
    auto skipBlanks = [&] {
        while (i < nLen && (pText[i] == ' ' || pText[i] == '\t' || pText[i] == '\r' || pText[i] == '\n'))
            ++i;
    };
    auto number = [&](long long &v) {
        skipBlanks();
        bool neg = false;
        if (i < nLen && (pText[i] == '-' || pText[i] == '+'))
            neg = pText[i++] == '-';
        if (i >= nLen || pText[i] < '0' || pText[i] > '9')
            return false;
        v = 0;
        while (i < nLen && pText[i] >= '0' && pText[i] <= '9') {
            // Past 2^40 further digits are read but no longer added, so v stays below 2^44 and
            // cannot overflow.
            if (v < (1ll << 40))
                v = v * 10 + (pText[i] - '0');
            ++i;
        }
        if (neg)
            v = -v;
        return true;
    };
    auto symbol = [&](char c) {
        skipBlanks();
        if (i < nLen && pText[i] == c) {
            ++i;
            return true;
        }
        return false;
    };
    auto field = [&](size_t nMax) {
        const size_t start = i;
        while (i < nLen && pText[i] != '#' && pText[i] != '&' && pText[i] != 0)
            ++i;
        std::string s(pText + start, i - start);
        if (s.size() > nMax)
            s.resize(nMax);
        return s;
    };
    long long n = 0;
    if (!number(n) || n < 1)
        return out;
    for (long long k = 0; k < n && i < nLen; ++k) {
        if (!symbol('#'))
            break;
        long long id = 0;
        if (!number(id))
            break;
        KLadderDescEntry e;
        e.nId = static_cast<int>(static_cast<uint64_t>(id) & 0xFFFF);
        // The result is ignored for '&', which makes it optional: in "#5&Foo#6" the name stops at
        // '#', the unit stays empty and the next entry starts at #6.
        symbol('&');
        e.name = field(127);
        symbol('&');
        e.unit = field(15);
        symbol('&');
        out.push_back(std::move(e));
    }
    return out;
}
