/*
 * Keeps one copy of a tab-separated text and indexes its cells by offset and length, so that later
 * reads need no line parsing. Lookups by name or letters first become 1-based numbers; a failed
 * one gives -1, which Cell() refuses like any number outside the table, so the getters treat it as
 * an empty cell. Number getters copy the cell to a local buffer, because cells have no terminator
 * in the text. A failed load leaves an empty table.
 */
#include "base/tab_file.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "base/file.h"
#include "base/pak_file.h"

namespace {

bool IsLineEnd(char c) { return c == '\r' || c == '\n'; }

// Room for the terminator is kept: with nSize 4, "hello" becomes "hel". A null buffer or a size
// below 1 writes nothing.
void CopyCut(char *pBuffer, int nSize, const char *pText, size_t nLen) {
    if (!pBuffer || nSize <= 0)
        return;
    if (nLen > static_cast<size_t>(nSize - 1))
        nLen = static_cast<size_t>(nSize - 1);
    if (nLen)
        std::memcpy(pBuffer, pText, nLen);
    pBuffer[nLen] = 0;
}

void CopyDefault(char *pBuffer, int nSize, const char *pDefault) {
    if (!pDefault)
        pDefault = "";
    CopyCut(pBuffer, nSize, pDefault, std::strlen(pDefault));
}

// Converting a double outside the target type's range is undefined, so NaN and both extremes are
// handled before the casts. Negative values wrap through int64_t: -1.0 gives 0xFFFFFFFFFFFFFFFF,
// while -0.5 truncates to 0.
uint64_t DoubleToU64(double d) {
    if (!(d == d))
        return 0;
    // As a double this literal rounds to 2^64, so the test catches exactly the values that are too
    // large.
    if (d >= 18446744073709551615.0)
        return UINT64_MAX;
    if (d >= 0)
        return static_cast<uint64_t>(d);
    if (d <= -9223372036854775808.0)
        return static_cast<uint64_t>(INT64_MIN);
    return static_cast<uint64_t>(static_cast<int64_t>(d));
}

} // namespace

void KTabFile::Clear() {
    m_Memory.Free();
    m_OffsetTable.Free();
    m_Width = 0;
    m_Height = 0;
    m_Size = 0;
}

int KTabFile::Load(const char *pPath) {
    Clear();
    if (!pPath || !pPath[0])
        return 0;
    KPakFile file;
    if (!file.Open(pPath))
        return 0;
    uint32_t size = file.Size();
    if (size == 0)
        return 0;
    std::vector<unsigned char> bytes(size);
    if (file.Read(bytes.data(), size) != size)
        return 0;
    return LoadFromBuffer(bytes.data(), bytes.size());
}

int KTabFile::LoadFromBuffer(const void *pData, size_t nLen) {
    Clear();
    // The upper limit keeps the size and the cell offsets within the uint32_t fields of TABOFFSET.
    if (!pData || nLen == 0 || nLen > 0x7FFFFFFFu)
        return 0;
    void *text = m_Memory.Alloc(static_cast<uint32_t>(nLen));
    if (!text)
        return 0;
    std::memcpy(text, pData, nLen);
    m_Size = static_cast<int64_t>(nLen);
    if (!CreateTabOffset()) {
        Clear();
        return 0;
    }
    return 1;
}

// The first line fixes the width and the line count the height; then a second pass records the
// cells. For "a\tb\r\nc" both are 2: row 1 gets {0,1} and {2,1}, row 2 gets {5,1} and the padding
// {6,0}.
bool KTabFile::CreateTabOffset() {
    const char *text = static_cast<const char *>(m_Memory.GetMemPtr());
    const size_t n = static_cast<size_t>(m_Size);

    size_t width = 1;
    for (size_t i = 0; i < n && !IsLineEnd(text[i]); ++i)
        if (text[i] == '\t')
            ++width;
    // "\r\n" counts as one line end, as does a lone '\r' or '\n'. A blank line is still a row, but
    // the end of the last line adds none: "a\n" has height 1.
    size_t height = 0;
    for (size_t i = 0; i < n;) {
        while (i < n && !IsLineEnd(text[i]))
            ++i;
        ++height;
        if (i < n && text[i] == '\r' && i + 1 < n && text[i + 1] == '\n')
            ++i;
        ++i;
    }
    // Dividing instead of multiplying avoids overflow. At most 16777216 cells of 8 bytes pass,
    // 134217728 bytes, which fits the uint32_t size given to Alloc.
    if (height == 0 || width > MAX_CELLS || height > MAX_CELLS / width)
        return false;

    auto *cells = static_cast<TABOFFSET *>(m_OffsetTable.Alloc(static_cast<uint32_t>(width * height * sizeof(TABOFFSET))));
    if (!cells)
        return false;
    size_t l = 0;
    for (size_t row = 0; row < height; ++row) {
        size_t col = 0;
        bool lineEnded = false;
        // Cells follow the line; a line with more cells than the header keeps
        // only the first width of them, so later rows never shift.
        while (!lineEnded) {
            size_t start = l;
            while (l < n && text[l] != '\t' && !IsLineEnd(text[l]))
                ++l;
            if (col < width)
                cells[row * width + col] = {static_cast<uint32_t>(start), static_cast<uint32_t>(l - start)};
            ++col;
            if (l < n && text[l] == '\t') {
                ++l;
                continue;
            }
            lineEnded = true;
            // Line ends must be consumed by the same rule as in the height count, or rows would
            // drift from their lines.
            if (l < n && text[l] == '\r' && l + 1 < n && text[l + 1] == '\n')
                ++l;
            if (l < n)
                ++l;
        }
        // Short lines are padded with zero-length cells, which Cell() reports as empty, so no slot
        // stays unwritten.
        for (; col < width; ++col)
            cells[row * width + col] = {static_cast<uint32_t>(l), 0};
    }
    m_Width = static_cast<int>(width);
    m_Height = static_cast<int>(height);
    return true;
}

int KTabFile::Save(const char *) { return 0; }

int KTabFile::CreatFile(const char *pPath) {
    if (!pPath || !pPath[0])
        return 0;
    KFile file;
    return file.Create(pPath) ? 1 : 0;
}

// The result points into the loaded text without a terminator, so use it with *pLen and not after
// Clear() or another load.
const char *KTabFile::Cell(int nRow, int nColumn, uint32_t *pLen) const {
    *pLen = 0;
    if (nRow < 1 || nRow > m_Height || nColumn < 1 || nColumn > m_Width)
        return nullptr;
    const auto *cells = static_cast<const TABOFFSET *>(m_OffsetTable.GetMemPtr());
    const TABOFFSET &c = cells[static_cast<size_t>(nRow - 1) * static_cast<size_t>(m_Width) + (nColumn - 1)];
    if (c.dwLength == 0)
        return nullptr;
    *pLen = c.dwLength;
    return static_cast<const char *>(m_Memory.GetMemPtr()) + c.dwOffset;
}

// pOut needs nMax + 1 bytes, hence 63 for a 64-byte buffer. It stays untouched when there is no
// text.
bool KTabFile::CellText(int nRow, int nColumn, char *pOut, size_t nMax) const {
    uint32_t len = 0;
    const char *cell = Cell(nRow, nColumn, &len);
    if (!cell)
        return false;
    size_t n = len < nMax ? len : nMax;
    std::memcpy(pOut, cell, n);
    pOut[n] = 0;
    return true;
}

// Matches by prefix: the first row, header included, whose first cell begins with pRow wins, so
// "Sword" also stops at "Sword2". An empty name gives row 1 of a loaded table.
int KTabFile::FindRow(const char *pRow) {
    if (!pRow)
        return -1;
    size_t n = std::strlen(pRow);
    for (int row = 1; row <= m_Height; ++row) {
        uint32_t len = 0;
        const char *cell = Cell(row, 1, &len);
        // An empty cell comes back as null with len 0; testing n == 0 first keeps that null from
        // memcmp.
        if (len >= n && (n == 0 || std::memcmp(cell, pRow, n) == 0))
            return row;
    }
    return -1;
}

// Same prefix rule as FindRow, over row 1: where one column name begins another, their order
// decides.
int KTabFile::FindColumn(const char *pColumn) {
    if (!pColumn)
        return -1;
    size_t n = std::strlen(pColumn);
    for (int col = 1; col <= m_Width; ++col) {
        uint32_t len = 0;
        const char *cell = Cell(1, col, &len);
        if (len >= n && (n == 0 || std::memcmp(cell, pColumn, n) == 0))
            return col;
    }
    return -1;
}

// Gives 1-based numbers and ignores case: "A" is 1, "Z" 26, "bc" 2 * 26 + 3 = 55 and "ZZ" 702.
// Anything but one or two letters gives -1.
int KTabFile::Str2Col(const char *pColumn) {
    if (!pColumn)
        return -1;
    auto letter = [](char c) -> int {
        if (c >= 'a' && c <= 'z')
            return c - 'a' + 1;
        if (c >= 'A' && c <= 'Z')
            return c - 'A' + 1;
        return -1;
    };
    size_t n = std::strlen(pColumn);
    if (n == 1)
        return letter(pColumn[0]);
    if (n == 2) {
        int x = letter(pColumn[0]);
        int y = letter(pColumn[1]);
        return x < 0 || y < 0 ? -1 : x * 26 + y;
    }
    return -1;
}

// Counts from 0, unlike Str2Col: 0 is "A", 25 "Z", 26 "AA", 54 "BC" and 701 "ZZ"; numbers outside
// that range give an empty string. pOut needs 3 bytes.
void KTabFile::Col2Str(int nCol, char *pOut) {
    if (!pOut)
        return;
    if (nCol < 0 || nCol >= 27 * 26) {
        pOut[0] = 0;
        return;
    }
    if (nCol < 26) {
        pOut[0] = static_cast<char>('A' + nCol);
        pOut[1] = 0;
        return;
    }
    pOut[0] = static_cast<char>('A' + nCol / 26 - 1);
    pOut[1] = static_cast<char>('A' + nCol % 26);
    pOut[2] = 0;
}

// Takes 0-based numbers, unlike GetString. Outside the table the buffer stays untouched; an empty
// cell writes an empty string. Both return 0.
int KTabFile::GetValue(int nRow, int nColumn, char *pBuffer, int nSize) {
    if (nRow < 0 || nRow >= m_Height || nColumn < 0 || nColumn >= m_Width)
        return 0;
    uint32_t len = 0;
    const char *cell = Cell(nRow + 1, nColumn + 1, &len);
    if (!cell) {
        CopyCut(pBuffer, nSize, "", 0);
        return 0;
    }
    CopyCut(pBuffer, nSize, cell, len);
    return 1;
}

int KTabFile::ColumnOf(const char *pColumn, int bColumnLab) {
    return bColumnLab ? FindColumn(pColumn) : Str2Col(pColumn);
}

// Returns 1 only for text from the table; otherwise copies pDefault, or an empty string when that
// is null, and returns 0.
int KTabFile::GetString(int nRow, int nColumn, const char *pDefault, char *pBuffer, int nSize) {
    uint32_t len = 0;
    const char *cell = Cell(nRow, nColumn, &len);
    if (!cell) {
        CopyDefault(pBuffer, nSize, pDefault);
        return 0;
    }
    CopyCut(pBuffer, nSize, cell, len);
    return 1;
}

int KTabFile::GetString(int nRow, const char *pColumn, const char *pDefault, char *pBuffer, int nSize,
                        int bColumnLab) {
    return GetString(nRow, ColumnOf(pColumn, bColumnLab), pDefault, pBuffer, nSize);
}

int KTabFile::GetString(const char *pRow, const char *pColumn, const char *pDefault, char *pBuffer, int nSize) {
    return GetString(FindRow(pRow), FindColumn(pColumn), pDefault, pBuffer, nSize);
}

int KTabFile::GetString(const char *pRow, int nColumn, const char *pDefault, char *pBuffer, int nSize) {
    return GetString(FindRow(pRow), nColumn, pDefault, pBuffer, nSize);
}

// The default replaces only a missing or empty cell; other text goes through atoi, so "abc" gives
// 0.
int KTabFile::GetInteger(int nRow, int nColumn, int nDefault, int *pValue) {
    char buf[64];
    if (pValue)
        *pValue = CellText(nRow, nColumn, buf, 63) ? std::atoi(buf) : nDefault;
    return 1;
}

int KTabFile::GetInteger(int nRow, const char *pColumn, int nDefault, int *pValue, int bColumnLab) {
    char buf[64];
    bool read = CellText(nRow, ColumnOf(pColumn, bColumnLab), buf, 63);
    if (pValue)
        *pValue = read ? std::atoi(buf) : nDefault;
    return read ? 1 : 0;
}

int KTabFile::GetInteger(const char *pRow, const char *pColumn, int nDefault, int *pValue) {
    char buf[64];
    bool read = CellText(FindRow(pRow), FindColumn(pColumn), buf, 63);
    if (pValue)
        *pValue = read ? std::atoi(buf) : nDefault;
    return read ? 1 : 0;
}

// The int is widened through int64_t, so a negative number extends its sign: -1 is stored as
// 0xFFFFFFFFFFFFFFFF.
int KTabFile::GetIntegerDW(int nRow, const char *pColumn, int nDefault, uint64_t *pValue, int bColumnLab) {
    char buf[64];
    bool read = CellText(nRow, ColumnOf(pColumn, bColumnLab), buf, 63);
    if (pValue)
        *pValue = static_cast<uint64_t>(static_cast<int64_t>(read ? std::atoi(buf) : nDefault));
    return read ? 1 : 0;
}

// Parsing as a double admits values beyond int, such as 4000000000, and drops fractions: "2.9"
// gives 2.
int KTabFile::GetDword(int nRow, const char *pColumn, uint64_t nDefault, uint64_t *pValue, int bColumnLab) {
    char buf[64];
    bool read = CellText(nRow, ColumnOf(pColumn, bColumnLab), buf, 63);
    if (pValue)
        *pValue = read ? DoubleToU64(std::atof(buf)) : nDefault;
    return read ? 1 : 0;
}

int KTabFile::GetDouble(int nRow, const char *pColumn, double dDefault, double *pValue, int bColumnLab) {
    char buf[64];
    bool read = CellText(nRow, ColumnOf(pColumn, bColumnLab), buf, 63);
    if (pValue)
        *pValue = read ? std::atof(buf) : dDefault;
    return read ? 1 : 0;
}

int KTabFile::GetFloat(int nRow, int nColumn, float fDefault, float *pValue) {
    char buf[64];
    bool read = CellText(nRow, nColumn, buf, 63);
    if (pValue)
        *pValue = read ? static_cast<float>(std::atof(buf)) : fDefault;
    return read ? 1 : 0;
}

int KTabFile::GetFloat(int nRow, const char *pColumn, float fDefault, float *pValue, int bColumnLab) {
    return GetFloat(nRow, ColumnOf(pColumn, bColumnLab), fDefault, pValue);
}

int KTabFile::GetFloat(const char *pRow, const char *pColumn, float fDefault, float *pValue) {
    return GetFloat(FindRow(pRow), FindColumn(pColumn), fDefault, pValue);
}

// Each column falls back to nDefault on its own; the result is 0 only for a null array, not for
// missing cells.
int KTabFile::GetInteger3(int nRow, const char *const pColumns[3], int nDefault, int *pValues, int bColumnLab) {
    if (!pColumns || !pValues)
        return 0;
    for (int i = 0; i < 3; ++i)
        GetInteger(nRow, pColumns[i], nDefault, &pValues[i], bColumnLab);
    return 1;
}

int KTabFile::GetInteger6(int nRow, const char *const pColumns[6], int nDefault, int *pValues, int bColumnLab) {
    if (!pColumns || !pValues)
        return 0;
    for (int i = 0; i < 6; ++i)
        GetInteger(nRow, pColumns[i], nDefault, &pValues[i], bColumnLab);
    return 1;
}

// Builds a format such as "%d|%d|%d" for nCount 3 and stops at the first mismatch: "10|20" then
// sets two values and returns 2. nCount must not exceed 15, the size of v.
int KTabFile::ScanInts(int nRow, int nColumn, int *pValues, int nCount) {
    char buf[256];
    if (!pValues || !CellText(nRow, nColumn, buf, 255))
        return 0;
    char fmt[15 * 3 + 1];
    int at = 0;
    for (int i = 0; i < nCount; ++i) {
        if (i)
            fmt[at++] = '|';
        fmt[at++] = '%';
        fmt[at++] = 'd';
    }
    fmt[at] = 0;
    int v[15] = {};
    // All 15 pointers can be passed for a smaller nCount, since sscanf ignores arguments beyond
    // its format.
    int got = std::sscanf(buf, fmt, &v[0], &v[1], &v[2], &v[3], &v[4], &v[5], &v[6], &v[7], &v[8], &v[9], &v[10],
                          &v[11], &v[12], &v[13], &v[14]);
    for (int i = 0; i < got && i < nCount; ++i)
        pValues[i] = v[i];
    // sscanf gives EOF, a negative number, for a cell of blanks only; callers see 0.
    return got > 0 ? got : 0;
}

int KTabFile::GetInt2(int nRow, int nColumn, int *pValues) { return ScanInts(nRow, nColumn, pValues, 2); }
int KTabFile::GetInt3(int nRow, int nColumn, int *pValues) { return ScanInts(nRow, nColumn, pValues, 3); }
int KTabFile::GetInt15(int nRow, int nColumn, int *pValues) { return ScanInts(nRow, nColumn, pValues, 15); }
int KTabFile::GetInt2s(int nRow, const char *pColumn, int *pValues) {
    return ScanInts(nRow, FindColumn(pColumn), pValues, 2);
}
int KTabFile::GetInt3s(int nRow, const char *pColumn, int *pValues) {
    return ScanInts(nRow, FindColumn(pColumn), pValues, 3);
}
int KTabFile::GetInt15s(int nRow, const char *pColumn, int *pValues) {
    return ScanInts(nRow, FindColumn(pColumn), pValues, 15);
}
