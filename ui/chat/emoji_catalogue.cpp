/*
 * Loads the emoji catalogue from its ini file and answers lookups between short codes, code points
 * and entries. A load seeds the code map from the fixed table, reads the face sections in number
 * order, gives each entry the code point of its short code, then copies the result with pixels
 * into a list for the host. The list and both maps are used without a lock and belong to the main
 * thread; only the host's list is guarded by a mutex. Unloading empties all of them, and the next
 * getEmojList reads the file again.
 */
#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <unordered_map>
#include <vector>

#include "base/code_page.h"
#include "base/get_ini_data.h"
#include "base/ini_file.h"
#include "platform/engine/utf8.h"
#include "platform/host/log.h"
#include "ui/chat/emoji.h"

namespace {

// Two codes may share a code point: ":\" and ":-" both give 0x1F614. Going back from the code
// point then finds whichever entry was loaded last.
struct KShortCode {
    const char *code;
    uint32_t codePoint;
};

// Short codes as the chat wire carries them, in the order they are searched.
const KShortCode kShortCodes[] = {
    {":)", 0x1F642},     {":D", 0x1F600},      {":o", 0x1F62E},      {":(", 0x1F61F},    {":L", 0x1F62D},
    {":B", 0x1F60F},     {":@", 0x1F621},      {":0", 0x1F60D},      {":$", 0x1F623},    {"@@", 0x1F616},
    {":H", 0x1F613},     {"^^", 0x1F60B},      {":P", 0x1F61C},      {":M", 0x1F615},    {":S", 0x1F610},
    {":T", 0x1F612},     {":Z", 0x1F61E},      {":F", 0x1F62B},      {":<", 0x1F633},    {":\\", 0x1F614},
    {":E", 0x1F606},     {":!", 0x1F910},      {":I", 0x1F632},      {"^m^", 0x1F602},   {"^0^", 0x2763},
    {"^o^", 0x1F644},    {":U", 0x1F911},      {":-", 0x1F614},      {":K", 0x1F60E},    {":W", 0x1F44B},
    {"(bl)", 0x1F34D},   {"(bz)", 0x1F354},    {"(hz)", 0x1F21A},    {"(kl)", 0x1F480},  {"(pg)", 0x1F34F},
    {"(tl)", 0x1F981},   {"(sl)", 0x270C},     {"(xg)", 0x1F349},    {"(xj)", 0x1F34C},  {"(db)", 0x1F344},
    {"(yt)", 0x1F352},   {"(yl)", 0x1F31C},    {"(zt)", 0x1F437},    {"(xy)", 0x1F327},  {"(wh)", 0x2754},
    {"(sd)", 0x1F329},   {"(gt)", 0x2757},     {"(qt)", 0x1F4A5},    {"(dm)", 0x1F44D},  {"(hx)", 0x2764},
    {"(gw1)", 0x265F},   {"(gw2)", 0x1F362},   {"(gw3)", 0x1F356},   {"(gw4)", 0x1F361}, {"(gw5)", 0x1F9AF},
    {"(jt)", 0x1F36F},   {"(xm)", 0x1F919},    {"(xh)", 0x1F33A},    {"(!hx)", 0x1F604}, {"(zyx)", 0x1F609},
    {"(lhh)", 0x1F619},  {"(sww)", 0x1F607},   {"(nwx)", 0x1F60A},   {"(shx)", 0x1F62C}, {"(tp)", 0x1F61D},
    {"|-)", 0x1F628},    {"(lh)", 0x1F625},    {"(am)", 0x1F615},    {"(cj)", 0x1F629},  {"(!dm)", 0x1F479},
    {"(shui)", 0x1F634}, {"(otu)", 0x1F626},   {"(zh)", 0x1F620},    {"(yun)", 0x1F627}, {"(lj)", 0x2620},
    {"(bh)", 0x1F235},   {"!8-)", 0x1F9D3},    {"!:D", 0x1F649},     {"!:o", 0x1F640},   {"!:(", 0x1F63F},
    {"!:B", 0x1F63D},    {"!:@", 0x1F640},     {"!:0", 0x1F63B},     {"!:#", 0x1F63A},   {"!@@", 0x1F937},
    {"!:H", 0x1F926},    {"!^^", 0x1F647},     {"!:|", 0x1F466},     {"!:S", 0x1F9B9},   {"!:T", 0x1F64E},
    {"!:Z", 0x2753},     {"!:<", 0x1F9DE},     {"!:L", 0x1F975},     {"!:F", 0x1F47F},   {"!:!", 0x1F637},
    {"(!pk)", 0x1F47B},  {"!:Q", 0x1F47A},     {"(gz!)", 0x1F9DF},   {"(!hh)", 0x1F44A}, {"!:U", 0x1F383},
    {"!:-", 0x1F916},    {"!:K", 0x1F47D},     {"(!otu)", 0x1F922},  {"(!hs)", 0x1F91C}, {"(!cy)", 0x1F638},
    {"(!fs)", 0x1F92F},  {"!|-)", 0x1F62F},    {"(!rc)", 0x1F647},   {"(!tx)", 0x1F92D}, {"(w!g)", 0x1F97A},
    {"(!xz)", 0x1F64B},  {"(!head)", 0x1F486}, {"!:~", 0x1F915},     {"(ice)", 0x1F366}, {"(cup)", 0x2615},
    {"(!)", 0x1F4A1},    {"(gift)", 0x1F381},  {"(phone)", 0x1F4DE}, {"(!xh)", 0x1F339}, {"(bear)", 0x1F37A},
    {"($)", 0x1F4B0},    {"(kiss)", 0x1F444},  {"(pig)", 0x1F43D},   {"(dz)", 0x1F5E1},  {"(dd)", 0x1F63E},
    {"(gz)", 0x1F44F},   {"(qd)", 0x1F528},    {"(sr)", 0x1F48E},    {"(sx)", 0x1F494},  {"(hs)", 0x1F4A4},
    {"(tu)", 0x1F92E},   {"(ws)", 0x1F91D},    {"(bye)", 0x1F4DF},   {"(dh)", 0xFE0F},   {"(K)", 0x1F48B},
    {"(lvd)", 0x1F7E2},  {"(chd)", 0x1F7E1},   {"(hod)", 0x1F534},   {"(zhq)", 0x1F47E}, {"(!?)", 0xFE0F},
};

// Short code to code point, 0 for a catalogue code that the fixed table lacks. It is built on
// first use, so it does not depend on the order in which static objects are set up.
std::unordered_map<std::string, uint32_t> &CodeMap() {
    static std::unordered_map<std::string, uint32_t> s_map = [] {
        std::unordered_map<std::string, uint32_t> m;
        m.max_load_factor(1.0f);
        return m;
    }();
    return s_map;
}

// Code point to a full copy of its entry. itemOf hands out pointers into this map: they survive
// later insertions, but not unloadEmoji.
std::unordered_map<uint32_t, EmojiItem> &UnicodeMap() {
    static std::unordered_map<uint32_t, EmojiItem> s_map = [] {
        std::unordered_map<uint32_t, EmojiItem> m;
        m.max_load_factor(1.0f);
        return m;
    }();
    return s_map;
}

std::mutex &HostListLock() {
    static std::mutex s_lock;
    return s_lock;
}
std::vector<host::EmojiEntry> &HostList() {
    static std::vector<host::EmojiEntry> s_list;
    return s_list;
}

// Gives at most 127 bytes of a value, and an empty string for a missing key. The bounded length
// keeps the read inside the buffer.
std::string Value(const KIniFile &ini, const char *pSection, const char *pKey) {
    char buf[Emoji::CATALOGUE_VALUE_SIZE] = {};
    ini.GetString(pSection, pKey, "", buf, sizeof(buf));
    return std::string(buf, strnlen(buf, sizeof(buf) - 1));
}

// The host draws its picker from this copy; it never loads anything itself.
void RebuildHostList(const std::vector<EmojiItem> &list) {
    // Built without the lock, since reading the pictures can take long; the host's thread waits
    // only for the swap.
    std::vector<host::EmojiEntry> out;
    out.reserve(list.size());
    for (const EmojiItem &e : list) {
        host::EmojiEntry h;
        h.tip = e.tip;
        h.shortCode = e.shortCode;
        h.codePoint = e.codePoint;
        int w = 0, hgt = 0, frames = 0;
        unsigned char *p = _getinidata.getImageData(e.sprPath.c_str(), 0, &w, &hgt, &frames);
        // An entry whose picture cannot be read stays in the list without pixels, so the host's
        // list keeps the length and order of the catalogue.
        if (p && w > 0 && hgt > 0) {
            h.width = w;
            h.height = hgt;
            h.pixels.resize(static_cast<size_t>(w) * static_cast<size_t>(hgt));
            std::memcpy(h.pixels.data(), p, h.pixels.size() * sizeof(int32_t));
        }
        // The pixel buffer belongs to the caller; deleting null does nothing.
        delete[] p;
        out.push_back(std::move(h));
    }
    std::lock_guard<std::mutex> g(HostListLock());
    // The old list ends up in out, which is destroyed after the guard, so its pixels are freed
    // with the lock already released.
    HostList().swap(out);
}

// N of a section named "[FaceN]" with N written plainly (no sign, no leading zero), else 0.
int FaceNumber(const char *section) {
    static const char kHead[] = "[Face";
    if (std::strncmp(section, kHead, sizeof kHead - 1) != 0)
        return 0;
    const char *p = section + sizeof kHead - 1;
    if (*p < '1' || *p > '9')
        return 0;
    // The limit is checked after each digit, so n stays far below what a long long holds however
    // many digits follow.
    long long n = 0;
    for (; *p >= '0' && *p <= '9'; ++p)
        if ((n = n * 10 + (*p - '0')) > INT_MAX)
            return 0;
    // "[Face12]" gives 12, while "[Face12x]" and "[Face012]" give 0.
    return p[0] == ']' && p[1] == 0 ? static_cast<int>(n) : 0;
}

} // namespace

std::vector<EmojiItem> Emoji::mEmojList;
bool Emoji::s_bLoaded = false;
// Goes up with each load and unload, even one that leaves the same entries; a user of the list
// compares it with the number seen before.
unsigned Emoji::s_nGeneration = 0;

void Emoji::initEmojiCodeMap() {
    for (const KShortCode &c : kShortCodes)
        CodeMap()[c.code] = c.codePoint;
}

uint32_t Emoji::codePointOf(const std::string &shortCode) {
    auto it = CodeMap().find(shortCode);
    // A result of 0 covers both an unknown code and a catalogue code without a code point.
    return it == CodeMap().end() ? 0 : it->second;
}

const EmojiItem *Emoji::itemOf(uint32_t codePoint) {
    // Entries without a code point take no part in chat texts.
    if (codePoint == 0)
        return nullptr;
    auto it = UnicodeMap().find(codePoint);
    return it == UnicodeMap().end() ? nullptr : &it->second;
}

void Emoji::loadEmoji() {
    // Must come before the faces are read: their code points are looked up in this map, and a code
    // not found there gets 0.
    initEmojiCodeMap();
    KIniFile ini;
    const bool bLoaded = ini.Load(kCatalogueFile);
    host::log(host::LogLevel::Debug, "Emoji", "state: %d", bLoaded ? 1 : 0);
    int nCount = 0;
    if (bLoaded)
        ini.GetInteger("List", "Count", 0, &nCount);
    // The maps are not emptied here: a reload overwrites the entries it meets, and only
    // unloadEmoji clears the rest.
    mEmojList.clear();
    ++s_nGeneration;
    // The faces the file holds, in their numbers' order from 1 to Count: a huge count in a short
    // file costs nothing.
    std::vector<int> faces;
    char name[KIniFile::SECTION_LINE_MAX + 1] = "";
    // The buffer is both input and output: each call goes on from the section name the previous
    // one left in it.
    while (bLoaded && ini.GetNextSection(name, name, sizeof name)) {
        const int k = FaceNumber(name);
        // With a Count of 3 and sections 1, 3 and 7, faces 1 and 3 are taken. After a failed load
        // nothing is read and the list stays empty.
        if (k >= 1 && k <= nCount)
            faces.push_back(k);
    }
    // Sections may stand in any order in the file; the list follows their numbers.
    std::sort(faces.begin(), faces.end());
    for (int i : faces) {
        char section[32];
        std::snprintf(section, sizeof(section), "Face%d", i);
        EmojiItem e;
        e.shortCode = Value(ini, section, "Text");
        if (e.shortCode.empty())
            continue;
        e.tip = tcvn2utf8(Value(ini, section, "Tip"), 1);
        e.sprPath = Value(ini, section, "Spr");
        auto it = CodeMap().find(e.shortCode);
        if (it == CodeMap().end())
            it = CodeMap().emplace(e.shortCode, 0).first;
        e.codePoint = it->second;
        mEmojList.push_back(e);
        // Entries without a code point all land under key 0, which itemOf refuses to look up.
        UnicodeMap()[e.codePoint] = e;
        int w = 0, h = 0, frames = 0;
        // Called for its effect on the picture cache; the sizes it returns are not used.
        _getinidata.getinidata_one(e.sprPath.c_str(), 0, &w, &h, &frames, nullptr, 0, 0);
    }
    RebuildHostList(mEmojList);
}

const std::vector<EmojiItem> &Emoji::getEmojList() {
    // An empty list is loaded again at each call, so a catalogue that could not be read is tried
    // anew.
    if (!s_bLoaded || mEmojList.empty())
        loadEmoji();
    s_bLoaded = true;
    return mEmojList;
}

std::string Emoji::replaceEmojToShortCode(const std::string &text) {
    std::string out;
    out.reserve(text.size());
    for (uint32_t cp : eng::utf8Decode(text)) {
        // Emoji up to U+FFFE stay as they are: 0x1F642 becomes ":)" when the catalogue has it, but
        // the heart 0x2764 is kept as a character.
        const EmojiItem *e = cp > 0xFFFE ? itemOf(cp) : nullptr;
        if (e)
            out += e->shortCode;
        else
            eng::utf8Append(out, cp);
    }
    return out;
}

std::vector<host::EmojiEntry> Emoji::hostEmojiList() {
    std::lock_guard<std::mutex> g(HostListLock());
    // The copy is made before the guard is released, so the caller's list is its own.
    return HostList();
}

void Emoji::unloadEmoji() {
    mEmojList.clear();
    ++s_nGeneration;
    s_bLoaded = false;
    // Until the next load or initEmojiCodeMap, codePointOf gives 0 for the fixed codes too.
    CodeMap().clear();
    UnicodeMap().clear();
    std::lock_guard<std::mutex> g(HostListLock());
    HostList().clear();
}
