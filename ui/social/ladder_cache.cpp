#include "ui/social/ladder_cache.h"

#include <cstring>

#include "base/ini_file.h"
#include "base/sprintf.h"
#include "ui/base/ui_base.h"

namespace {

constexpr char kDigits[] = "0123456789abcdef";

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

} // namespace

std::string KLadderCache::Path() {
    return std::string(g_UiBase.GetUserTempDataFolder()) + "\\" + kFileName;
}

std::string KLadderCache::Encode(const KRankMessage &r) {
    std::string out(RECORD_DIGITS, '0');
    const unsigned char *p = reinterpret_cast<const unsigned char *>(&r);
    for (size_t i = 0; i < sizeof r; ++i) {
        out[2 * i] = kDigits[p[i] >> 4];
        out[2 * i + 1] = kDigits[p[i] & 15];
    }
    return out;
}

bool KLadderCache::Decode(const char *pText, size_t nLen, KRankMessage &r) {
    std::memset(&r, 0, sizeof r);
    if (!pText || nLen != static_cast<size_t>(RECORD_DIGITS))
        return false;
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
}

bool KLadderCache::Store(int nLadderId, const KRankMessage *pRecords, int nCount) {
    const std::string path = Path();
    KIniFile ini;
    ini.Load(path.c_str(), 0); // a missing file starts empty; the save creates it
    Write(ini, nLadderId, pRecords, nCount);
    return ini.Save(path.c_str());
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
    if (!ini.Load(path.c_str(), 0))
        return false;
    return Read(ini, nLadderId, out);
}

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
        symbol('&');
        e.name = field(127);
        symbol('&');
        e.unit = field(15);
        symbol('&');
        out.push_back(std::move(e));
    }
    return out;
}
