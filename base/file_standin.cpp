/*
 * Turns file names into 32-bit ids and cleaned paths, reads and writes disk files, and packs or
 * unpacks data blocks. Both id functions feed a running value through the same mixing step and
 * differ in how they read bytes from 0x80 up. DiskFile opens by way of GetFullPath, which joins
 * relative names to the writable folder, and keeps its own position count beside the stdio handle.
 * The codec pair copies for id 0 and uses LZO1X for id 2, starting the library on first use.
 */
#include "base/file_standin.h"

#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include <lzo/lzo1x.h>

#include "platform/engine/file_utils.h"

namespace fsi {

namespace {

// Sums and products wrap modulo 2^32, and the multiplier acts as -17. For the name "a", 0 + 97
// stays 97 after the reduction, 97 * -17 gives 0xFFFFF98F, and FileName2Id's final xor turns that
// into 0xEDCBAFF7.
uint32_t IdStep(uint32_t id, uint32_t add) {
    id += add;
    // id >= K ? id - K : id, branch-free (a data-dependent branch mispredicts half
    // the time): below K the subtraction wraps above id, so the smaller one wins.
    uint32_t reduced = id - 0x8000000Bu;
    id = reduced < id ? reduced : id;
    return id * 0xFFFFFFEFu;
}

int32_t Signed(uint8_t b) { return b >= 0x80 ? static_cast<int32_t>(b) - 256 : b; }

// "/../" takes the segment before it; then "/./" loses its first two bytes.
void RemoveDotSegments(std::string &s) {
    // "a/b/../c" finds "/../" at 3, walks back to the slash at 1 and erases five characters,
    // leaving "a/c". With no separator before it, the cut starts at 0. Each pass shortens the
    // text, so the loop ends.
    for (size_t at; (at = s.find("/../")) != std::string::npos;) {
        size_t start = 0;
        for (size_t i = at; i-- > 0;) {
            if (s[i] == '/' || s[i] == '\\') {
                start = i;
                break;
            }
        }
        s.erase(start, at + 3 - start);
    }
    for (size_t at; (at = s.find("/./")) != std::string::npos;)
        s.erase(at, 2);
}

} // namespace

uint32_t FileName2Id(const char *pName) {
    if (!pName)
        return 0xFFFFFFFFu;
    uint32_t id = 0;
    for (uint32_t i = 0; pName[i]; ++i)
        id = IdStep(id, (i + 1) * static_cast<uint32_t>(Signed(static_cast<uint8_t>(pName[i]))));
    return id ^ 0x12345678u;
}

// Gives the same id as FileName2Id for plain ASCII names. They part when a byte from 0x80 up is
// followed by one below 0x80: a second byte 0x40 counts as 64 - 256 = -192 here, but as 64 there.
uint32_t CheckFileExist(const char *pName) {
    if (!pName)
        return 0xFFFFFFFFu;
    const auto *p = reinterpret_cast<const uint8_t *>(pName);
    uint32_t id = 0;
    uint32_t i = 0;
    while (p[i]) {
        uint8_t b = p[i];
        id = IdStep(id, (i + 1) * static_cast<uint32_t>(Signed(b)));
        if (b < 0x80) {
            ++i;
            continue;
        }
        uint8_t b2 = p[i + 1];
        id = IdStep(id, (i + 2) * static_cast<uint32_t>(static_cast<int32_t>(b2) - 256));
        // A lead byte at the very end pairs with the terminator. Stepping on by two would then
        // read past the string.
        if (!b2)
            break;
        i += 2;
    }
    return id ^ 0x12345678u;
}

bool GetPackPath(char *pOut, size_t nSize, const char *pPath) {
    if (!pOut || !pPath || nSize == 0)
        return false;
    const char *src = pPath[0] == '/' || pPath[0] == '\\' ? pPath + 1 : pPath;
    // One pass copies and lowers; only a text with "/." needs the dot-segment walk.
    size_t n = 0;
    bool dots = false;
    for (; src[n]; ++n) {
        // Keeps one byte for the terminator: with nSize 4, "abc" passes and "abcd" fails at n = 3.
        // On this failure pOut holds an unterminated part of the path.
        if (n + 1 >= nSize)
            return false;
        char c = src[n];
        dots |= c == '.' && n > 0 && src[n - 1] == '/';
        pOut[n] = c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
    }
    pOut[n] = 0;
    if (dots) {
        std::string s(pOut, n);
        RemoveDotSegments(s);
        // Removing segments can only shorten the text, so it still fits the buffer that the copy
        // loop checked.
        std::memcpy(pOut, s.c_str(), s.size() + 1);
    }
    return true;
}

bool GetFullPath(char *pOut, size_t nSize, const char *pName) {
    if (!pOut || !pName || nSize == 0)
        return false;
    std::string full;
    // A name with a colon as its second character counts as a full path and is not joined to the
    // root.
    if (pName[0] && pName[1] == ':') {
        full = pName;
    } else {
        // The root folder: the writable folder once known, else its start text.
        std::string root = eng::FileUtils::instance().writablePath();
        if (root.empty())
            root = "/Android/data/com.zr1.morvandelle";
        // Dropping the root's last separator lets the join below put exactly one between the two
        // parts.
        if (!root.empty() && (root.back() == '/' || root.back() == '\\'))
            root.pop_back();
        full = root;
        if (pName[0] != '/' && pName[0] != '\\')
            full += '/';
        full += pName;
    }
    for (char &c : full)
        if (c == '\\')
            c = '/';
    if (full.size() + 1 > nSize)
        return false;
    std::memcpy(pOut, full.c_str(), full.size() + 1);
    return true;
}

bool DiskFile::OpenMode(const char *pPath, const char *pMode) {
    // Closing first frees an earlier handle and clears the size and position, so one object can
    // open several files in turn, and a failed open leaves it closed.
    Close();
    if (!pPath || !pPath[0])
        return false;
    char full[260];
    if (!GetFullPath(full, sizeof(full), pPath))
        return false;
    m_hFile = std::fopen(full, pMode);
    return m_hFile != nullptr;
}

bool DiskFile::Open(const char *pPath) { return OpenMode(pPath, "rb"); }

bool DiskFile::Create(const char *pPath) { return OpenMode(pPath, "wb+"); }

uint32_t DiskFile::Read(void *pBuffer, uint32_t nLen) {
    if (!m_hFile || !pBuffer)
        return 0;
    // In a file opened by Create, C stdio needs a Seek between a Write and a following Read.
    size_t n = std::fread(pBuffer, 1, nLen, m_hFile);
    m_nPos += n;
    return static_cast<uint32_t>(n);
}

uint32_t DiskFile::Write(const void *pBuffer, uint32_t nLen) {
    if (!m_hFile || !pBuffer)
        return 0;
    size_t n = std::fwrite(pBuffer, 1, nLen, m_hFile);
    m_nPos += n;
    return static_cast<uint32_t>(n);
}

uint32_t DiskFile::Seek(int32_t nOffset, int nOrigin) {
    if (!m_hFile)
        return 0xFFFFFFFFu;
    int whence = nOrigin == 1 ? SEEK_CUR : nOrigin == 2 ? SEEK_END : SEEK_SET;
    std::fseek(m_hFile, nOffset, whence);
    // The position is read back, not computed from nOffset, so the count agrees with the stream
    // even when fseek refuses the move.
    long pos = std::ftell(m_hFile);
    m_nPos = pos < 0 ? 0 : static_cast<uint64_t>(pos);
    return static_cast<uint32_t>(m_nPos);
}

uint32_t DiskFile::Tell() const { return m_hFile ? static_cast<uint32_t>(m_nPos) : 0xFFFFFFFFu; }

uint32_t DiskFile::Size() {
    if (!m_hFile)
        return 0;
    // Zero doubles as the mark for "not measured yet", so an empty file is measured again on each
    // call. The old position is restored so that the next Read or Write goes on where it was.
    if (m_nSize == 0) {
        long old = std::ftell(m_hFile);
        std::fseek(m_hFile, 0, SEEK_END);
        long end = std::ftell(m_hFile);
        std::fseek(m_hFile, old < 0 ? 0 : old, SEEK_SET);
        m_nSize = end < 0 ? 0 : static_cast<uint64_t>(end);
    }
    return static_cast<uint32_t>(m_nSize);
}

void DiskFile::Close() {
    if (m_hFile)
        std::fclose(m_hFile);
    m_hFile = nullptr;
    m_nSize = 0;
    m_nPos = 0;
}

namespace {

bool LzoReady() {
    // The static runs lzo_init once and keeps its result, a failure included.
    static const bool ok = lzo_init() == LZO_E_OK;
    return ok;
}

} // namespace

bool CodecDecode(uint32_t nCodec, const void *pIn, size_t nInLen, void *pOut, size_t nOutCap, size_t *pOutLen) {
    if (!pOutLen || (!pIn && nInLen) || (!pOut && nOutCap))
        return false;
    *pOutLen = 0;
    if (nCodec == 0) {
        if (nInLen > nOutCap)
            return false;
        if (nInLen)
            std::memcpy(pOut, pIn, nInLen);
        *pOutLen = nInLen;
        return true;
    }
    if (nCodec != 2 || !LzoReady())
        return false;
    // Goes in as the room in pOut and comes back as the decoded length. The safe decoder stops
    // with an error instead of writing past that room.
    lzo_uint outLen = nOutCap;
    int r = lzo1x_decompress_safe(static_cast<const lzo_bytep>(pIn), nInLen, static_cast<lzo_bytep>(pOut), &outLen,
                                  nullptr);
    if (r != LZO_E_OK)
        return false;
    *pOutLen = outLen;
    return true;
}

// Leaves room for data that LZO makes larger: 1600 bytes in give 1600 + 100 + 67 = 1767.
size_t CodecBound(size_t nInLen) { return nInLen + nInLen / 16 + 64 + 3; }

// No output capacity is passed or checked, so the caller must size pOut with CodecBound. Unlike
// CodecDecode, a failure leaves *pOutLen as it was.
bool CodecEncode(uint32_t nCodec, const void *pIn, size_t nInLen, void *pOut, size_t *pOutLen) {
    if (!pOutLen || (!pIn && nInLen) || !pOut)
        return false;
    if (nCodec == 0) {
        if (nInLen)
            std::memcpy(pOut, pIn, nInLen);
        *pOutLen = nInLen;
        return true;
    }
    if (nCodec != 2 || !LzoReady())
        return false;
    std::vector<unsigned char> work(LZO1X_1_MEM_COMPRESS);
    lzo_uint outLen = 0;
    if (lzo1x_1_compress(static_cast<const lzo_bytep>(pIn), nInLen, static_cast<lzo_bytep>(pOut), &outLen,
                         work.data()) != LZO_E_OK)
        return false;
    *pOutLen = outLen;
    return true;
}

} // namespace fsi
