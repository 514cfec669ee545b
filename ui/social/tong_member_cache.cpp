/*
 * Stores guild member lists in an ini file in the user's temporary folder, with one section for
 * each guild and list kind. Every operation opens the file anew and the writers save it before
 * returning, so nothing is kept in memory between calls. Server pages are appended to a section,
 * and a page with start 0 has to come first because it empties the old one; a whole list replaces
 * its section. Reading turns the numbered entries back into list items.
 */
#include "ui/social/tong_member_cache.h"

#include <cerrno>
#include <cstring>

#include "base/file_path.h"
#include "base/ini_file.h"
#include "base/sprintf.h"
#include "platform/engine/file_utils.h"
#include "platform/host/log.h"
#include "ui/base/ui_base.h"

namespace {

constexpr const char *kLogTag = "TONG_CACHE";
constexpr uint64_t kHashModulus = 0x8000000Bull;
constexpr uint64_t kHashFactor = 0xFFFFFFEFull;
constexpr uint32_t kHashMask = 0x12345678u;

// Indexed by list kind, so the order must follow the kinds: guild "Abc" with kind 1 gives
// "Abc_Manager".
const char *const kSectionFormats[KTongMemberCache::KIND_COUNT] = {"%s_Member", "%s_Manager", "%s_Director"};

// A server's field up to its zero byte or a line break, which the cache file cannot hold.
std::string FieldText(const char *p, size_t nSize) {
    size_t n = 0;
    while (n < nSize && p[n] && p[n] != '\r' && p[n] != '\n')
        ++n;
    return std::string(p, n);
}

// Builds the key names of entry i in one place, so writing and reading cannot drift apart; entry
// 12 has "12_Name". The longest key needs 10 digits, 11 characters and a zero byte, 22 of the 24
// bytes.
struct KEntryKeys {
    char name[24], agName[24], addTime[24], saveEff[24], online[24], sex[24], duty[24], dutyTree[24], hash[24];
    explicit KEntryKeys(int i) {
        t_snprintf(name, sizeof name, "%d_Name", i);
        t_snprintf(agName, sizeof agName, "%d_AgName", i);
        t_snprintf(addTime, sizeof addTime, "%d_AddTime", i);
        t_snprintf(saveEff, sizeof saveEff, "%d_SaveEff", i);
        t_snprintf(online, sizeof online, "%d_Online", i);
        t_snprintf(sex, sizeof sex, "%d_Sex", i);
        t_snprintf(duty, sizeof duty, "%d_DutyID", i);
        t_snprintf(dutyTree, sizeof dutyTree, "%d_DutyTreeID", i);
        t_snprintf(hash, sizeof hash, "%d_Hash", i);
    }
};

// The hash is a parameter because its source differs: SavePage computes it from the name, SaveList
// passes the one kept in the entry. Online and sex are reduced to 0 or 1.
void WriteEntry(KIniFile &ini, const char *pSection, int i, const KTongMemberItem &r, int nHash) {
    const KEntryKeys k(i);
    ini.WriteString(pSection, k.name, FieldText(r.Name, sizeof r.Name).c_str());
    ini.WriteString(pSection, k.agName, FieldText(r.szTitle, sizeof r.szTitle).c_str());
    ini.WriteInteger(pSection, k.addTime, r.nValue4);
    ini.WriteInteger(pSection, k.saveEff, r.nValue1);
    ini.WriteInteger(pSection, k.online, r.nMemberByte ? 1 : 0);
    ini.WriteInteger(pSection, k.sex, r.nExtra ? 1 : 0);
    ini.WriteInteger(pSection, k.duty, r.nValue2);
    ini.WriteInteger(pSection, k.dutyTree, r.nValue3);
    ini.WriteInteger(pSection, k.hash, nHash);
}

} // namespace

int KTongMemberCache::StringToHash(const char *pText, int nCaseFlag) {
    return pText ? StringToHash(pText, std::strlen(pText), nCaseFlag) : 0;
}

// Weights each byte by its position, so "ab" and "ba" differ. For "a" with flag 1, 97 times the
// factor has the low 32 bits 0xFFFFF98F, and the mask makes that 0xEDCBAFF7, a negative int. Empty
// text gives a plain 0. Hashes are stored in the file, so a changed constant would no longer agree
// with saved entries.
int KTongMemberCache::StringToHash(const char *pText, size_t nLen, int nCaseFlag) {
    if (!pText || nLen == 0)
        return 0;
    uint64_t h = 0;
    for (size_t i = 0; i < nLen; ++i) {
        uint8_t c = static_cast<uint8_t>(pText[i]);
        if (nCaseFlag == 0 && c >= 'A' && c <= 'Z')
            c = static_cast<uint8_t>(c - 'A' + 'a');
        // The remainder is taken before multiplying: it stays below 2^31 + 11, so the product with
        // a 32-bit factor fits in 64 bits.
        h = ((h + static_cast<uint64_t>(i + 1) * c) % kHashModulus) * kHashFactor;
    }
    return static_cast<int>(static_cast<uint32_t>(h) ^ kHashMask);
}

std::string KTongMemberCache::Path() {
    return std::string(g_UiBase.GetUserTempDataFolder()) + "\\" + kFileName;
}

// The full path with forward slashes, for the engine's file removal; the ini calls use Path
// instead. An empty result means the path could not be formed.
std::string KTongMemberCache::FullPath() {
    std::string relative = std::string(g_UiBase.GetUserTempDataFolder()) + "/" + kFileName;
    char full[KPATH_BUF_LEN] = {};
    if (!g_GetFullPath(full, relative.c_str()) || !full[0])
        return std::string();
    std::string out = full;
    for (char &c : out)
        if (c == '\\')
            c = '/';
    return out;
}

// An empty result stands for a null guild or a kind out of range, and callers test for it before
// touching the file.
std::string KTongMemberCache::SectionName(const char *pGuild, int nKind) {
    if (!pGuild || nKind < 0 || nKind >= KIND_COUNT)
        return std::string();
    const std::string guild = FieldText(pGuild, TEXT_SIZE - 1);
    char out[80];
    t_snprintf(out, sizeof out, kSectionFormats[nKind], guild.c_str());
    return out;
}

// Appends one page. Entry numbers continue from the stored Count, and nStart only tells whether
// this is the first page: 10 records with start 0 become 0 to 9, the next 10 become 10 to 19 and
// Count is 20.
bool KTongMemberCache::SavePage(const char *pGuild, int nKind, int nStart, const KTongMemberItem *pRecords,
                                int nCount) {
    const std::string section = SectionName(pGuild, nKind);
    if (section.empty() || !pRecords || nCount <= 0)
        return false;
    const std::string path = Path();
    KIniFile ini;
    if (!ini.Load(path.c_str(), 0))
        return false;
    // The first page rebuilds the list: what the section held belongs to an earlier reading.
    if (nStart == 0)
        ini.EraseSection(section.c_str());
    int nOld = 0;
    ini.GetInteger(section.c_str(), "Count", 0, &nOld);
    if (nOld < 0)
        nOld = 0;
    ini.WriteInteger(section.c_str(), "Count", nOld + nCount);
    for (int j = 0; j < nCount; ++j) {
        const KTongMemberItem &r = pRecords[j];
        const std::string name = FieldText(r.Name, sizeof r.Name);
        WriteEntry(ini, section.c_str(), nOld + j, r, StringToHash(name.data(), name.size(), 1));
    }
    return ini.Save(path.c_str());
}

// Replaces the section with the whole list. The walk uses the list's own Reset and Next, so the
// caller's current entry is lost afterwards.
bool KTongMemberCache::SaveList(const char *pGuild, int nKind, KTongMemberList &list) {
    if (!pGuild || !pGuild[0])
        return false;
    const std::string section = SectionName(pGuild, nKind);
    if (section.empty())
        return false;
    const std::string path = Path();
    KIniFile ini;
    ini.Load(path.c_str(), 0); // a file that does not load starts empty
    // Without this, a list that shrank from 20 to 19 entries would leave the keys of entry 19
    // behind.
    ini.EraseSection(section.c_str());
    ini.WriteInteger(section.c_str(), "Count", list.GetCount());
    int i = 0;
    for (KPilgarlicItem *p = list.Reset(); p; p = list.Next(), ++i)
        WriteEntry(ini, section.c_str(), i, *p, p->nHash);
    return ini.Save(path.c_str());
}

bool KTongMemberCache::EraseSection(const char *pGuild, int nKind) {
    const std::string section = SectionName(pGuild, nKind);
    if (section.empty())
        return false;
    const std::string path = Path();
    KIniFile ini;
    if (!ini.Load(path.c_str(), 0))
        return false;
    ini.EraseSection(section.c_str());
    return ini.Save(path.c_str());
}

int KTongMemberCache::LoadList(const char *pGuild, int nKind, KTongMemberList &list) {
    if (!pGuild || !pGuild[0])
        return 0;
    const std::string path = Path();
    KIniFile ini;
    if (!ini.Load(path.c_str(), 0))
        return 0;
    return ReadSection(ini, pGuild, nKind, list);
}

// Returns the number of records read, which can be higher than the number of entries added. The
// list is cleared only once the section is known to exist; before that, 0 is returned and the list
// is unchanged.
int KTongMemberCache::ReadSection(const KIniFile &ini, const char *pGuild, int nKind, KTongMemberList &list) {
    const std::string section = SectionName(pGuild, nKind);
    // The test for an empty section must stay first: it is true for a null guild and so keeps
    // pGuild[0] from being read.
    if (section.empty() || !pGuild[0] || !ini.IsSectionExist(section.c_str()))
        return 0;
    list.Clear();
    int nCount = 0;
    ini.GetInteger(section.c_str(), "Count", 0, &nCount);
    if (nCount < 0)
        nCount = 0;
    // Entries end at the first number without a name, so the work is bounded by the file.
    for (int i = 0; i < nCount; ++i) {
        const KEntryKeys k(i);
        KPilgarlicItem e;
        std::memset(&e, 0, sizeof e);
        if (!ini.GetString(section.c_str(), k.name, "", e.Name, sizeof e.Name)) {
            // With Count 5 but names only for entries 0 to 2, the result becomes 3.
            nCount = i;
            break;
        }
        ini.GetString(section.c_str(), k.agName, "", e.szTitle, sizeof e.szTitle);
        int n = 0;
        ini.GetInteger(section.c_str(), k.addTime, 0, &e.nValue4);
        ini.GetInteger(section.c_str(), k.saveEff, 0, &e.nValue1);
        ini.GetInteger(section.c_str(), k.online, 0, &n);
        e.nMemberByte = n ? 1 : 0;
        ini.GetInteger(section.c_str(), k.sex, 0, &n);
        e.nExtra = n ? 1 : 0;
        ini.GetInteger(section.c_str(), k.duty, 0, &e.nValue2);
        ini.GetInteger(section.c_str(), k.dutyTree, 0, &e.nValue3);
        ini.GetInteger(section.c_str(), k.hash, 0, &e.nHash);
        // Not stored in the file; the kind follows from the section being read.
        e.nListKind = nKind;
        // A record the server sent without a name keeps its number but makes no entry.
        if (e.Name[0])
            list.AddItem(e);
    }
    return nCount;
}

bool KTongMemberCache::RemoveFile() {
    const std::string full = FullPath();
    if (full.empty())
        return false;
    if (eng::FileUtils::instance().removeFile(full))
        return true;
    // Saved at once, since later calls, logging included, may change errno.
    const int nErr = errno;
    host::log(host::LogLevel::Warn, kLogTag, "guild cache not removed: %s", std::strerror(nErr));
    return false;
}
