/*
 * Keeps settings as a linked list of sections, with a linked list of keys under each, looked up by
 * hashed name. A load copies or decodes the text onto the object's memory stack, cuts it in place
 * and lets the records point into it; text added by writers is pushed on the same stack. Typed
 * getters convert the stored string on request, and typed writers format a string for WriteString.
 * Saving rebuilds the text in list order and writes it plain or packed, by the process-wide codec
 * number. The ZEF functions at the end work without an object, on a text cursor or a number.
 */
#include "base/ini_file.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <type_traits>
#include <vector>

#include "base/codec.h"
#include "base/file.h"
#include "base/file_path.h"
#include "base/pak_file.h"
#include "platform/engine/file_utils.h"

namespace {

// Shared by all KIniFile objects. Zero makes Save write plain text; another value sends it through
// SavePack. Loading does not consult it, since a packed file carries its own codec number.
std::atomic<int> s_nIniCodec{0};

const uint32_t kPackSignature = 0x4B434150; // "PACK"
// Four little-endian 32-bit words: signature, text length, packed length, codec number. The packed
// bytes follow directly.
const size_t kPackHeaderSize = 16;
// A packed text larger than this cannot be a settings file.
const uint32_t kPackTextMax = 64u << 20;

// Built from single bytes, so the result depends neither on the alignment of p nor on the
// machine's byte order: 50 41 43 4B in hex reads as 0x4B434150, the signature.
uint32_t ReadU32(const unsigned char *p) {
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
           static_cast<uint32_t>(p[3]) << 24;
}

void PutU32(unsigned char *p, uint32_t v) {
    p[0] = static_cast<unsigned char>(v);
    p[1] = static_cast<unsigned char>(v >> 8);
    p[2] = static_cast<unsigned char>(v >> 16);
    p[3] = static_cast<unsigned char>(v >> 24);
}

// Decides whether a line can be a key by its first byte alone. Lines starting with ';', '#', a
// blank or '=' fail here and are dropped by ParseText; bytes from 0x80 up let keys start with
// non-ASCII text. The unsigned parameter matters, as a signed char would not reach 0x80.
bool IsKeyChar(unsigned char c) {
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c >= 0x80;
}

// Copy of the first nMax bytes of a text, terminated.
void CopyPrefix(char *pOut, const char *pText, size_t nMax) {
    // Looks for the end only within nMax bytes, so a longer text is not scanned to its end. pOut
    // must have room for nMax + 1 bytes.
    size_t n = 0;
    while (n < nMax && pText[n])
        ++n;
    std::memcpy(pOut, pText, n);
    pOut[n] = 0;
}

// Fills a caller's buffer of nSize bytes, terminator included: "Speed" into 4 bytes gives "Spe". A
// null text gives an empty string, and the cut is by bytes, so it can split a multi-byte
// character.
void CopyCut(char *pBuffer, int nSize, const char *pText) {
    if (!pBuffer || nSize <= 0)
        return;
    if (!pText)
        pText = "";
    CopyPrefix(pBuffer, pText, static_cast<size_t>(nSize - 1));
}

int HexDigit(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

} // namespace

void g_SetIniCodec(int nCodec) { s_nIniCodec.store(nCodec); }

int g_GetIniCodec() { return s_nIniCodec.load(); }

// m_Header is a list head inside the object, not a real section: its pNext is the first section,
// so appending to an empty list needs no special case.
KIniFile::KIniFile() : m_Header{0, nullptr, nullptr, nullptr}, m_nOffset(0) {}

KIniFile::~KIniFile() { Clear(); }

// Hashes a name, weighting each byte by its position so that "ab" and "ba" differ; upper and lower
// case differ too. "a" gives 97 * 0xFFFFFFEF = 0xFFFFF98F in 32 bits, and the final XOR makes it
// 0xEDCBAFF7. Section and key lookups compare these ids and not the texts, so a change here must
// reach both the storing and the finding side.
uint32_t KIniFile::String2Id(const char *pString) {
    if (!pString)
        return 0xFFFFFFFFu;
    uint32_t id = 0;
    const auto *p = reinterpret_cast<const unsigned char *>(pString);
    for (uint32_t i = 0; p[i]; ++i) {
        id += (i + 1) * p[i];
        // One conditional subtraction, not a full remainder; the multiplication after it wraps
        // modulo 2^32, which the unsigned type makes well defined.
        if (id >= 0x8000000Bu)
            id -= 0x8000000Bu;
        id *= 0xFFFFFFEFu;
    }
    return id ^ 0x12345678u;
}

// Detaches the list before its memory goes. Records, names and values all live on the stack, so
// pointers from FindValue or FindSection are dead after this.
void KIniFile::Clear() {
    m_Header.pNext = nullptr;
    m_nOffset = 0;
    m_MemStack.FreeAllChunks();
}

void *KIniFile::Push(size_t nLen) {
    // Records and texts share the stack: keep every piece 8-byte aligned.
    size_t n = (nLen + 7) & ~static_cast<size_t>(7);
    // The first test catches a length so large that rounding up wrapped around; the second keeps
    // the size within the int that the stack takes. A normal length of 13 becomes 16.
    if (n < nLen || n > 0x7FFFFFF0u)
        return nullptr;
    return m_MemStack.Push(static_cast<int>(n));
}

// Copies nLen bytes and adds the terminator, so the source need not be terminated. A null pText is
// fine when nLen is 0.
char *KIniFile::PushText(const char *pText, size_t nLen) {
    char *p = static_cast<char *>(Push(nLen + 1));
    if (!p)
        return nullptr;
    if (nLen)
        std::memcpy(p, pText, nLen);
    p[nLen] = 0;
    return p;
}

// Brings a section name to its stored form, with brackets: both "Main" and "[Main]" give "[Main]".
// pOut needs SECTION_NAME_MAX + 3 bytes, for two brackets and the terminator. Null and overlong
// names are refused, not cut, so that they cannot match another section.
bool KIniFile::SectionText(const char *pSection, char *pOut) {
    if (!pSection)
        return false;
    size_t n = std::strlen(pSection);
    if (pSection[0] == '[') {
        if (n > SECTION_NAME_MAX + 2)
            return false;
        std::memcpy(pOut, pSection, n + 1);
        return true;
    }
    if (n > SECTION_NAME_MAX)
        return false;
    pOut[0] = '[';
    std::memcpy(pOut + 1, pSection, n);
    pOut[n + 1] = ']';
    pOut[n + 2] = 0;
    return true;
}

KIniFile::SecNode *KIniFile::FindSectionId(uint32_t dwID) const {
    for (SecNode *p = m_Header.pNext; p; p = p->pNext)
        if (p->dwID == dwID)
            return p;
    return nullptr;
}

// Appends a section without looking for a duplicate; callers try FindSectionId first. With
// bOnStack the name must be terminated and already on this object's stack, because the record
// keeps the pointer. Nothing is linked until both allocations succeed.
KIniFile::SecNode *KIniFile::AddSection(const char *pName, bool bOnStack) {
    auto *sec = static_cast<SecNode *>(Push(sizeof(SecNode)));
    char *name = !sec ? nullptr : bOnStack ? const_cast<char *>(pName) : PushText(pName, std::strlen(pName));
    if (!name)
        return nullptr;
    *sec = SecNode{String2Id(name), name, nullptr, nullptr};
    // Adding at the tail keeps sections in file order, which GetNextSection and SaveToText rely
    // on.
    SecNode *tail = &m_Header;
    while (tail->pNext)
        tail = tail->pNext;
    tail->pNext = sec;
    return sec;
}

KIniFile::SecNode *KIniFile::FindSection(const char *pSection) const {
    char text[SECTION_NAME_MAX + 3];
    if (!SectionText(pSection, text))
        return nullptr;
    return FindSectionId(String2Id(text));
}

// Accepts a null section, so the result of FindSection can be passed in unchecked, as FindValue
// does.
KIniFile::KeyNode *KIniFile::FindKey(const SecNode *pSec, const char *pKey) {
    if (!pSec || !pKey)
        return nullptr;
    uint32_t id = String2Id(pKey);
    for (KeyNode *p = pSec->pKeys; p; p = p->pNext)
        if (p->dwID == id)
            return p;
    return nullptr;
}

// The returned pointer is the stored text itself, not a copy. A later write to the same key can
// change it in place, and Clear frees it.
const char *KIniFile::FindValue(const char *pSection, const char *pKey) const {
    KeyNode *key = FindKey(FindSection(pSection), pKey);
    return key ? key->pValue : nullptr;
}

// Updates the key with this id or appends a new one at the end. A key repeated in a file therefore
// keeps its first position and spelling but takes the last value.
bool KIniFile::SetValue(SecNode *pSec, const char *pKey, size_t nKeyLen, const char *pValue, size_t nValueLen,
                        bool bOnStack) {
    // Parsing hands in texts already on the stack, terminated, which records use
    // as they are; writers' texts are copied.
    uint32_t id = String2Id(pKey);
    KeyNode *last = nullptr;
    for (KeyNode *p = pSec->pKeys; p; p = p->pNext) {
        if (p->dwID == id) {
            // Reuses the old space when the new text and its terminator fit. The capacity is not
            // lowered: "1000" has 5 bytes, so after "7" is stored, "2500" still fits. memmove
            // allows the new text to overlap the old.
            if (nValueLen + 1 <= static_cast<size_t>(p->nValueCap)) {
                std::memmove(p->pValue, pValue, nValueLen);
                p->pValue[nValueLen] = 0;
                return true;
            }
            // The outgrown text stays on the stack until Clear; only the record's pointer moves to
            // the new one.
            char *value = bOnStack ? const_cast<char *>(pValue) : PushText(pValue, nValueLen);
            if (!value)
                return false;
            p->pValue = value;
            p->nValueCap = static_cast<int>(nValueLen + 1);
            return true;
        }
        last = p;
    }
    // The three allocations are chained so that a failure in one skips the rest, and the node is
    // linked only once complete. A failed write leaves the key list as it was.
    auto *node = static_cast<KeyNode *>(Push(sizeof(KeyNode)));
    char *key = !node ? nullptr : bOnStack ? const_cast<char *>(pKey) : PushText(pKey, nKeyLen);
    char *value = !key ? nullptr : bOnStack ? const_cast<char *>(pValue) : PushText(pValue, nValueLen);
    if (!value)
        return false;
    node->dwID = id;
    node->nValueCap = static_cast<int>(nValueLen + 1);
    node->pKey = key;
    node->pValue = value;
    node->pNext = nullptr;
    if (last)
        last->pNext = node;
    else
        pSec->pKeys = node;
    return true;
}

// Needs nLen + 1 writable bytes, because a last line without a break gets its terminator at
// pText[nLen]. Returns false only when an allocation fails; lines it cannot use are skipped.
bool KIniFile::ParseText(char *pText, size_t nLen) {
    // The text sits on the stack: lines are cut in place and records point into it.
    SecNode *current = nullptr;
    // Keys found before any section header go to this section, which is created only when such a
    // key turns up.
    const char *currentName = "[MAIN]";
    m_nOffset = 0;
    while (static_cast<size_t>(m_nOffset) < nLen) {
        char *line = pText + m_nOffset;
        size_t n = 0;
        while (static_cast<size_t>(m_nOffset) + n < nLen && line[n] != '\r' && line[n] != '\n')
            ++n;
        // Overwrites the line break with a terminator and steps past it. In "a=1\r\nb=2" the '\r'
        // ends the first line, and the '\n' then forms an empty line that is skipped, so both
        // kinds of line ending work.
        line[n] = 0;
        m_nOffset += static_cast<int64_t>(n) + 1;
        if (n == 0)
            continue;
        auto first = static_cast<unsigned char>(line[0]);
        if (first == '[') {
            // An overlong header is cut before it is hashed, so its id matches the text that is
            // stored.
            if (n > SECTION_LINE_MAX) {
                line[SECTION_LINE_MAX] = 0;
                n = SECTION_LINE_MAX;
            }
            // A header seen again reopens the earlier section, so its keys are merged there. The
            // whole line is the name, including anything after the closing bracket.
            current = FindSectionId(String2Id(line));
            if (!current && !(current = AddSection(line, true)))
                return false;
            currentName = current->pSection;
            continue;
        }
        if (!IsKeyChar(first))
            continue;
        // The first '=' splits the line, so a value may contain more of them. "Speed=12" gives key
        // length 5 and value length 2. Without '=' the whole line is the key and the value is
        // empty. Blanks are not trimmed: "a = 1" has the key "a " and the value " 1".
        char *eq = static_cast<char *>(std::memchr(line, '=', n));
        size_t keyLen = eq ? static_cast<size_t>(eq - line) : n;
        char *value = eq ? eq + 1 : line + n;
        size_t valueLen = eq ? n - keyLen - 1 : 0;
        line[keyLen] = 0;
        // Reached only before the first header. The name is a literal outside the stack, hence the
        // copying form of AddSection.
        if (!current) {
            current = FindSectionId(String2Id(currentName));
            if (!current && !(current = AddSection(currentName, false)))
                return false;
        }
        value[valueLen] = 0;
        if (!SetValue(current, line, keyLen, value, valueLen, true))
            return false;
    }
    return true;
}

// Takes plain or packed data and tells them apart by the signature. The old content is dropped
// first, so a failed load leaves the object empty. Zero bytes count as a valid, empty file.
bool KIniFile::LoadFromBuffer(const void *pData, size_t nLen) {
    Clear();
    if (!pData && nLen)
        return false;
    if (nLen >= 4 && ReadU32(static_cast<const unsigned char *>(pData)) == kPackSignature)
        return LoadPackFromBuffer(pData, nLen);
    // A private copy is needed because parsing writes terminators into the text, and the records
    // outlive the caller's buffer.
    char *text = PushText(static_cast<const char *>(pData), nLen);
    if (!text || !ParseText(text, nLen)) {
        Clear();
        return false;
    }
    return true;
}

bool KIniFile::LoadPackFromBuffer(const void *pData, size_t nLen) {
    Clear();
    const auto *p = static_cast<const unsigned char *>(pData);
    if (!p || nLen < kPackHeaderSize || ReadU32(p) != kPackSignature)
        return false;
    uint32_t textLen = ReadU32(p + 4);
    uint32_t packLen = ReadU32(p + 8);
    uint32_t codec = ReadU32(p + 12);
    // The subtraction cannot wrap, as nLen was checked against the header size above. Bytes after
    // the packed data are tolerated.
    if (packLen > nLen - kPackHeaderSize || textLen > kPackTextMax)
        return false;
    // No codec expands more than 256-fold; a larger claim cannot decode to its length.
    if (textLen > static_cast<uint64_t>(packLen) * 256 + 1024)
        return false;
    char *text = static_cast<char *>(Push(static_cast<size_t>(textLen) + 2));
    KCodec *pCodec = nullptr;
    // A larger codec number leaves pCodec null, which ends in the failure path below.
    if (codec <= 0xFF)
        g_InitCodec(&pCodec, static_cast<int>(codec));
    bool decoded = false;
    if (text && pCodec) {
        // The decoder may fill the whole buffer; a longer output is refused there.
        TCodeInfo info = {text, static_cast<uint64_t>(textLen) + 2,
                          const_cast<char *>(reinterpret_cast<const char *>(p + kPackHeaderSize)), packLen};
        // dwDataLen goes in as the buffer size and is compared afterwards with the length the
        // header promised; a shorter or longer result fails the load.
        decoded = pCodec->Decode(&info) && info.dwDataLen == textLen;
    }
    g_FreeCodec(&pCodec, static_cast<int>(codec));
    if (!decoded) {
        Clear();
        return false;
    }
    text[textLen] = 0;
    if (!ParseText(text, textLen)) {
        Clear();
        return false;
    }
    return true;
}

namespace {

// An empty file succeeds without a read; otherwise a short read is a failure.
bool ReadWhole(KPakFile &file, std::vector<unsigned char> &out) {
    uint32_t size = file.Size();
    out.resize(size);
    return size == 0 || file.Read(out.data(), size) == size;
}

} // namespace

// Reads through KPakFile and hands the bytes to LoadFromBuffer, so both plain and packed files
// work here.
bool KIniFile::Load(const char *pPath, int nCreate) {
    Clear();
    if (!pPath || !pPath[0])
        return false;
    KPakFile file;
    if (!file.Open(pPath)) {
        // With nCreate set, a file that cannot be opened is created empty. The second Open only
        // confirms that it can now be found; nothing is parsed and the object stays empty.
        if (!nCreate)
            return false;
        KFile created;
        if (!created.Create(pPath))
            return false;
        created.Close();
        return file.Open(pPath);
    }
    std::vector<unsigned char> bytes;
    if (!ReadWhole(file, bytes))
        return false;
    return LoadFromBuffer(bytes.data(), bytes.size());
}

// Unlike Load, this fails on plain text, because the signature is required.
bool KIniFile::LoadPack(const char *pPath) {
    Clear();
    if (!pPath || !pPath[0])
        return false;
    KPakFile file;
    std::vector<unsigned char> bytes;
    if (!file.Open(pPath) || !ReadWhole(file, bytes))
        return false;
    return LoadPackFromBuffer(bytes.data(), bytes.size());
}

// Stored section names already carry their brackets, so a section comes out as "[Main]", its
// "key=value" lines and a blank line, which the parser skips on the next load.
void KIniFile::SaveToText(std::string &out) const {
    out.clear();
    for (const SecNode *sec = m_Header.pNext; sec; sec = sec->pNext) {
        out += sec->pSection;
        out += "\r\n";
        for (const KeyNode *key = sec->pKeys; key; key = key->pNext) {
            out += key->pKey;
            out += '=';
            out += key->pValue;
            out += "\r\n";
        }
        out += "\r\n";
    }
}

bool KIniFile::WriteToDisk(const char *pPath, const void *pData, size_t nLen) const {
    char full[KPATH_BUF_LEN];
    if (!g_GetFullPath(full, pPath) || !full[0])
        return false;
    for (char *c = full; *c; ++c)
        if (*c == '\\')
            *c = '/';
    // Replaced whole or not at all: a kill mid-save keeps the old file.
    return eng::FileUtils::instance().writeFileAtomic(full, pData, nLen);
}

bool KIniFile::Save(const char *pPath) {
    if (!pPath || !pPath[0])
        return false;
    if (g_GetIniCodec() != 0)
        return SavePack(pPath);
    std::string text;
    SaveToText(text);
    return WriteToDisk(pPath, text.data(), text.size());
}

bool KIniFile::SavePack(const char *pPath) {
    if (!pPath || !pPath[0])
        return false;
    std::string text;
    SaveToText(text);
    // The same limit as on loading, so a file that could not be read back is not written.
    if (text.size() > kPackTextMax)
        return false;
    // Read once into a local, so that creating the codec, freeing it and the number in the header
    // agree even if the setting changes meanwhile.
    auto codec = static_cast<uint32_t>(g_GetIniCodec());
    KCodec *pCodec = nullptr;
    g_InitCodec(&pCodec, static_cast<int>(codec));
    if (!pCodec)
        return false;
    // Sized by the codec's own estimate for this text length, with the header space left free in
    // front. The header is filled in last because the packed length is known only after encoding.
    std::vector<unsigned char> out(kPackHeaderSize + pCodec->GetPackLen(text.size()));
    TCodeInfo info = {text.empty() ? nullptr : &text[0], text.size(),
                      reinterpret_cast<char *>(out.data() + kPackHeaderSize), 0};
    bool packed = pCodec->Encode(&info);
    g_FreeCodec(&pCodec, static_cast<int>(codec));
    if (!packed)
        return false;
    uint64_t packLen = info.dwPackLen;
    PutU32(out.data(), kPackSignature);
    PutU32(out.data() + 4, static_cast<uint32_t>(text.size()));
    PutU32(out.data() + 8, static_cast<uint32_t>(packLen));
    PutU32(out.data() + 12, codec);
    return WriteToDisk(pPath, out.data(), kPackHeaderSize + packLen);
}

bool KIniFile::IsSectionExist(const char *pSection) const { return FindSection(pSection) != nullptr; }

// Drops the keys but keeps the section record. The section still exists for IsSectionExist, is
// still counted and enumerated, and is saved as a bare header.
bool KIniFile::EraseSection(const char *pSection) {
    SecNode *sec = FindSection(pSection);
    if (!sec)
        return false;
    sec->pKeys = nullptr;
    return true;
}

bool KIniFile::EraseKey(const char *pSection, const char *pKey) {
    SecNode *sec = FindSection(pSection);
    if (!sec || !pKey)
        return false;
    uint32_t id = String2Id(pKey);
    // Walks the links rather than the nodes, so removing the first key is the same step as
    // removing a later one. The removed record's memory stays on the stack until Clear.
    for (KeyNode **link = &sec->pKeys; *link; link = &(*link)->pNext) {
        if ((*link)->dwID == id) {
            *link = (*link)->pNext;
            return true;
        }
    }
    return false;
}

// Enumerates sections: pass an empty string for the first, then the name just returned, brackets
// included. The buffer must hold the whole name, since a cut one would not be found on the next
// call. False means the end or an unknown name.
bool KIniFile::GetNextSection(const char *pSection, char *pOut, int nSize) const {
    if (!pSection || !pOut || nSize <= 0)
        return false;
    const SecNode *next = nullptr;
    if (!pSection[0]) {
        next = m_Header.pNext;
    } else {
        const SecNode *sec = FindSection(pSection);
        next = sec ? sec->pNext : nullptr;
    }
    if (!next)
        return false;
    CopyCut(pOut, nSize, next->pSection);
    return true;
}

// Works like GetNextSection, over the keys of one section. The step starts from the key passed in,
// so fetch the next name before erasing the current key.
bool KIniFile::GetNextKey(const char *pSection, const char *pKey, char *pOut, int nSize) const {
    const SecNode *sec = FindSection(pSection);
    if (!sec || !pKey || !pOut || nSize <= 0)
        return false;
    const KeyNode *next = nullptr;
    if (!pKey[0]) {
        next = sec->pKeys;
    } else {
        const KeyNode *key = FindKey(sec, pKey);
        next = key ? key->pNext : nullptr;
    }
    if (!next)
        return false;
    CopyCut(pOut, nSize, next->pKey);
    return true;
}

int KIniFile::GetSectionCount() const {
    int n = 0;
    for (const SecNode *p = m_Header.pNext; p; p = p->pNext)
        ++n;
    return n;
}

// The return value tells whether the key exists, not whether the text fitted. A missing key copies
// pDefault, or an empty string if that is null.
bool KIniFile::GetString(const char *pSection, const char *pKey, const char *pDefault, char *pBuffer,
                         int nSize) const {
    const char *value = FindValue(pSection, pKey);
    CopyCut(pBuffer, nSize, value ? value : pDefault);
    return value != nullptr;
}

// nDefault covers a missing key only. A value that does not start with a number gives 0 and still
// returns true, while "12abc" gives 12.
bool KIniFile::GetInteger(const char *pSection, const char *pKey, int nDefault, int *pOut) const {
    const char *value = FindValue(pSection, pKey);
    if (!value) {
        if (pOut)
            *pOut = nDefault;
        return false;
    }
    char buf[64];
    CopyPrefix(buf, value, 63);
    if (pOut)
        *pOut = std::atoi(buf);
    return true;
}

namespace {

// "a,b": the second is 0 when there is no comma.
template <typename T, typename Convert> void SplitPair(const char *pValue, T *pA, T *pB, Convert convert) {
    char buf[256];
    CopyPrefix(buf, pValue, 255);
    // Only the first comma is cut, and conversion stops at the next one by itself: "1,2,3" gives 1
    // and 2. Either output pointer may be null.
    char *comma = std::strchr(buf, ',');
    if (comma)
        *comma = 0;
    if (pA)
        *pA = convert(buf);
    if (pB)
        *pB = comma ? convert(comma + 1) : T(0);
}

} // namespace

// A missing second number is set to 0 here, whereas GetInt2 leaves it untouched. Neither output is
// written when the key is missing.
bool KIniFile::GetInteger2(const char *pSection, const char *pKey, int *pA, int *pB) const {
    const char *value = FindValue(pSection, pKey);
    if (!value)
        return false;
    SplitPair(value, pA, pB, [](const char *p) { return std::atoi(p); });
    return true;
}

bool KIniFile::GetFloat(const char *pSection, const char *pKey, float fDefault, float *pOut) const {
    double d = 0;
    bool found = GetDouble(pSection, pKey, fDefault, &d);
    if (pOut)
        *pOut = static_cast<float>(d);
    return found;
}

bool KIniFile::GetDouble(const char *pSection, const char *pKey, double dDefault, double *pOut) const {
    const char *value = FindValue(pSection, pKey);
    if (pOut)
        *pOut = value ? std::atof(value) : dDefault;
    return value != nullptr;
}

bool KIniFile::GetFloat2(const char *pSection, const char *pKey, float *pA, float *pB) const {
    const char *value = FindValue(pSection, pKey);
    if (!value)
        return false;
    SplitPair(value, pA, pB, [](const char *p) { return static_cast<float>(std::atof(p)); });
    return true;
}

namespace {

// Scans up to n numbers joined by a separator, sscanf style: elements the text
// does not supply stay untouched.
template <typename T> int ScanList(const char *pText, char cSep, T *pOut, int n) {
    // Room for eight "%d" or "%f" items with separators and the terminator: n items take 3n
    // characters in all, so n must not exceed 8.
    char fmt[8 * 3 + 1];
    int at = 0;
    for (int i = 0; i < n; ++i) {
        if (i)
            fmt[at++] = cSep;
        fmt[at++] = '%';
        fmt[at++] = std::is_integral<T>::value ? 'd' : 'f';
    }
    fmt[at] = 0;
    T v[15] = {};
    // Passes all fifteen slots whatever n is; sscanf ignores arguments that the format does not
    // use. For n = 3 the format is "%d,%d,%d". Blanks before a number are skipped, but one before
    // a comma stops the scan: "1 ,2" yields just 1.
    int got = std::sscanf(pText, fmt, &v[0], &v[1], &v[2], &v[3], &v[4], &v[5], &v[6], &v[7], &v[8], &v[9],
                          &v[10], &v[11], &v[12], &v[13], &v[14]);
    for (int i = 0; i < got && i < n; ++i)
        pOut[i] = v[i];
    // sscanf returns a negative value on an empty text, which is reported as no elements.
    return got < 0 ? 0 : got;
}

} // namespace

// The generated getters return true once the key exists, even if fewer than Count numbers were
// read, so callers should preset the array with their defaults.
#define KINI_SCAN(Name, Type, Count)                                                                               \
    bool KIniFile::Name(const char *pSection, const char *pKey, Type *pOut) const {                                \
        const char *value = FindValue(pSection, pKey);                                                             \
        if (!value || !pOut)                                                                                       \
            return false;                                                                                          \
        ScanList<Type>(value, ',', pOut, Count);                                                                   \
        return true;                                                                                               \
    }

KINI_SCAN(GetFloat3, float, 3)
KINI_SCAN(GetFloat4, float, 4)
KINI_SCAN(GetFloat8, float, 8)
KINI_SCAN(GetInt2, int, 2)
KINI_SCAN(GetInt3, int, 3)
KINI_SCAN(GetInt5, int, 5)
KINI_SCAN(GetInt8, int, 8)

#undef KINI_SCAN

bool KIniFile::GetRect(const char *pSection, const char *pKey, RECT *pRect) const {
    // Parses with the cursor functions instead of sscanf, so missing numbers become 0: "10,20"
    // gives left 10, top 20, right 0, bottom 0. Blanks around the commas are accepted.
    const char *value = FindValue(pSection, pKey);
    if (!value || !pRect)
        return false;
    char buf[256];
    CopyPrefix(buf, value, 255);
    const char *cursor = buf;
    pRect->left = ZEF_StringGetInt(&cursor, 0);
    ZEF_StringSkipSymbol(&cursor, ',');
    pRect->top = ZEF_StringGetInt(&cursor, 0);
    ZEF_StringSkipSymbol(&cursor, ',');
    pRect->right = ZEF_StringGetInt(&cursor, 0);
    ZEF_StringSkipSymbol(&cursor, ',');
    pRect->bottom = ZEF_StringGetInt(&cursor, 0);
    return true;
}

bool KIniFile::GetBool(const char *pSection, const char *pKey, int *pOut) const {
    const char *value = FindValue(pSection, pKey);
    if (!value)
        return false;
    // Looks only at the first character, and only a capital 'T' counts as true.
    if (pOut)
        *pOut = value[0] == 'T' ? 1 : 0;
    return true;
}

bool KIniFile::GetStruct(const char *pSection, const char *pKey, void *pOut, int nSize) const {
    const char *value = FindValue(pSection, pKey);
    if (!value || !pOut || nSize < 0)
        return false;
    // Two hex digits per byte, with no slack in the length. All digits are checked before the
    // first byte is stored, so a bad value leaves pOut untouched: "0aff" with nSize 2 gives 0x0A,
    // 0xFF.
    size_t n = std::strlen(value);
    if (n != static_cast<size_t>(nSize) * 2)
        return false;
    for (size_t i = 0; i < n; ++i)
        if (HexDigit(value[i]) < 0)
            return false;
    auto *out = static_cast<unsigned char *>(pOut);
    for (int i = 0; i < nSize; ++i)
        out[i] = static_cast<unsigned char>(HexDigit(value[2 * i]) << 4 | HexDigit(value[2 * i + 1]));
    return true;
}

namespace {

// A line break would end the line early on the next load and start a line of the writer's choice.
bool HasLineBreak(const char *p) {
    return p && std::strpbrk(p, "\r\n") != nullptr;
}

} // namespace

// The common path for the typed writers. It changes memory only; Save puts the result on disk. The
// section is created on demand, and a null value is stored as an empty string.
bool KIniFile::WriteString(const char *pSection, const char *pKey, const char *pValue) {
    char text[SECTION_NAME_MAX + 3];
    if (!pKey || HasLineBreak(pSection) || HasLineBreak(pKey) || HasLineBreak(pValue) || !SectionText(pSection, text))
        return false;
    if (!pValue)
        pValue = "";
    SecNode *sec = FindSectionId(String2Id(text));
    if (!sec && !(sec = AddSection(text, false)))
        return false;
    return SetValue(sec, pKey, std::strlen(pKey), pValue, std::strlen(pValue), false);
}

bool KIniFile::WriteInteger(const char *pSection, const char *pKey, int nValue) {
    char buf[16];
    std::snprintf(buf, sizeof(buf), "%d", nValue);
    return WriteString(pSection, pKey, buf);
}

bool KIniFile::WriteInteger2(const char *pSection, const char *pKey, int nA, int nB) {
    char buf[32];
    std::snprintf(buf, sizeof(buf), "%d,%d", nA, nB);
    return WriteString(pSection, pKey, buf);
}

// "%f" keeps six decimals, so 0.0000001 is stored as "0.000000".
bool KIniFile::WriteFloat(const char *pSection, const char *pKey, float fValue) {
    char buf[128];
    std::snprintf(buf, sizeof(buf), "%f", static_cast<double>(fValue));
    return WriteString(pSection, pKey, buf);
}

bool KIniFile::WriteFloat2(const char *pSection, const char *pKey, float fA, float fB) {
    char buf[256];
    std::snprintf(buf, sizeof(buf), "%f,%f", static_cast<double>(fA), static_cast<double>(fB));
    return WriteString(pSection, pKey, buf);
}

bool KIniFile::WriteStruct(const char *pSection, const char *pKey, const void *pData, int nSize) {
    // The limit of 255 bytes matches the fixed buffer: 510 hex digits and the terminator. A null
    // pointer is accepted only with size 0.
    if (nSize < 0 || nSize > 255 || (!pData && nSize))
        return false;
    static const char kHex[] = "0123456789abcdef";
    char buf[255 * 2 + 1];
    const auto *p = static_cast<const unsigned char *>(pData);
    for (int i = 0; i < nSize; ++i) {
        buf[2 * i] = kHex[p[i] >> 4];
        buf[2 * i + 1] = kHex[p[i] & 15];
    }
    buf[2 * nSize] = 0;
    return WriteString(pSection, pKey, buf);
}

// Reads one decimal number and leaves the cursor behind it, ready for ZEF_StringSkipSymbol. Blanks
// and quotes before the number, or between the minus and the digits, are skipped. If no digits are
// found the result is nDefault, though the cursor may still have moved.
int ZEF_StringGetInt(const char **ppCursor, int nDefault) {
    if (!ppCursor || !*ppCursor)
        return nDefault;
    const char *p = *ppCursor;
    while (IsBlank(*p) || *p == '"')
        ++p;
    if (!*p) {
        *ppCursor = p;
        return nDefault;
    }
    bool negative = false;
    if (*p == '-') {
        negative = true;
        ++p;
        while (IsBlank(*p) || *p == '"')
            ++p;
    }
    // Unsigned, so too many digits wrap around instead of overflowing a signed int.
    uint32_t value = 0;
    bool digits = false;
    while (*p >= '0' && *p <= '9') {
        value = value * 10u + static_cast<uint32_t>(*p - '0');
        digits = true;
        ++p;
    }
    if (*p == '.') {
        ++p;
        // The first decimal digit alone decides the rounding, and the sign is applied later, so
        // halves go away from zero: "2.5" gives 3, "-2.5" gives -3 and "2.49" gives 2.
        if (*p >= '5' && *p <= '9')
            value += 1u;
        while (*p >= '0' && *p <= '9')
            ++p;
    }
    *ppCursor = p;
    if (!digits)
        return nDefault;
    if (negative)
        value = 0u - value;
    return static_cast<int32_t>(value);
}

// Copies up to n characters, stopping before '#' or '&' and leaving the cursor on that character.
// pOut needs n + 1 bytes.
int ZEF_StringGetStr(const char **ppCursor, char *pOut, int n) {
    if (!ppCursor || !*ppCursor || !pOut || n < 0)
        return 0;
    const char *p = *ppCursor;
    int count = 0;
    while (count < n && p[count] && p[count] != '#' && p[count] != '&') {
        pOut[count] = p[count];
        ++count;
    }
    pOut[count] = 0;
    *ppCursor = p + count;
    return count;
}

// Consumes leading blanks even when the symbol is not there, so the next read starts at the
// following text.
int ZEF_StringSkipSymbol(const char **ppCursor, char cSymbol) {
    if (!ppCursor || !*ppCursor)
        return 0;
    const char *p = *ppCursor;
    while (IsBlank(*p))
        ++p;
    // The test for the end comes first, so that a cSymbol of 0 cannot move the cursor past the
    // terminator.
    if (*p && *p == cSymbol) {
        *ppCursor = p + 1;
        return 1;
    }
    *ppCursor = p;
    return 0;
}

namespace {

// Callers pass 0 to 9, and 10^9 still fits in an int.
int Pow10(int n) {
    int v = 1;
    while (n-- > 0)
        v *= 10;
    return v;
}

// Treats a number as nine decimal digits, split from the left into fields of nLen digits, with
// field 1 the highest. A length of 4 gives 9 / 4 = 2 fields and leaves the last digit outside
// both. The check of nLen comes first and guards the division.
bool FieldArgsOk(int nLen, int nNumber, int nField) {
    return nLen >= 1 && nLen <= 9 && nNumber >= 0 && nNumber <= 999999999 && nField >= 1 && nField <= 9 / nLen;
}

} // namespace

// Replaces one field and keeps the other digits: with nLen 3, field 2 of 123456789 set to 7 has
// div 1000, so 456000 is taken off and 7000 added, giving 123007789. Bad arguments, or a value too
// wide for the field, return the number unchanged.
int ZEF_StringSetValue(int nLen, int nNumber, int nField, int nValue) {
    if (!FieldArgsOk(nLen, nNumber, nField) || nValue < 0 || nValue >= Pow10(nLen))
        return nNumber;
    int div = Pow10(9 - nField * nLen);
    int field = (nNumber / div) % Pow10(nLen);
    return nNumber - field * div + nValue * div;
}

// With nLen 3, field 2 of 123456789 is 123456789 / 1000 = 123456, and its last three digits are
// 456. Bad arguments return the whole number, so the caller must check the ranges if it needs to
// tell the cases apart.
int ZEF_StringGetValue(int nLen, int nNumber, int nField) {
    if (!FieldArgsOk(nLen, nNumber, nField))
        return nNumber;
    return (nNumber / Pow10(9 - nField * nLen)) % Pow10(nLen);
}
