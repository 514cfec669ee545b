#pragma once

#include <cstddef>
#include <cstdint>

#include "base/mem_class.h"

// Any tab-separated table. Rows and columns count from 1; row 1 holds the column
// names. The name flag 1 looks a column up by name, 0 by spreadsheet letters.
class KITabFile {
public:
    virtual ~KITabFile() = default;
    virtual int Load(const char *pPath) = 0;
    virtual int Save(const char *pPath) = 0;
    virtual int CreatFile(const char *pPath) = 0;
    virtual int FindRow(const char *pRow) = 0;
    virtual int FindColumn(const char *pColumn) = 0;
    virtual int GetWidth() = 0;
    virtual int GetHeight() = 0;
    virtual int GetString(int nRow, const char *pColumn, const char *pDefault, char *pBuffer, int nSize,
                          int bColumnLab = 1) = 0;
    virtual int GetString(int nRow, int nColumn, const char *pDefault, char *pBuffer, int nSize) = 0;
    virtual int GetString(const char *pRow, const char *pColumn, const char *pDefault, char *pBuffer,
                          int nSize) = 0;
    virtual int GetInteger(int nRow, const char *pColumn, int nDefault, int *pValue, int bColumnLab = 1) = 0;
    virtual int GetInteger(int nRow, int nColumn, int nDefault, int *pValue) = 0;
    virtual int GetInteger(const char *pRow, const char *pColumn, int nDefault, int *pValue) = 0;
    virtual int GetFloat(int nRow, const char *pColumn, float fDefault, float *pValue, int bColumnLab = 1) = 0;
    virtual int GetFloat(int nRow, int nColumn, float fDefault, float *pValue) = 0;
    virtual int GetFloat(const char *pRow, const char *pColumn, float fDefault, float *pValue) = 0;
    virtual void Clear() = 0;
};

// A table loaded whole; cells are byte ranges over the unchanged text.
class KTabFile : public KITabFile {
public:
    // Tables are small; a text asking for more cells than this is refused.
    enum { MAX_CELLS = 16 << 20 };

    KTabFile() = default;
    ~KTabFile() override { Clear(); }
    KTabFile(const KTabFile &) = delete;
    KTabFile &operator=(const KTabFile &) = delete;

    using KITabFile::GetFloat;
    using KITabFile::GetInteger;
    using KITabFile::GetString;

    int Load(const char *pPath) override;
    // Outside bytes; false (and an empty table) for an empty or refused text.
    int LoadFromBuffer(const void *pData, size_t nLen);
    int Save(const char *pPath) override;
    int CreatFile(const char *pPath) override;
    void Clear() override;
    int GetWidth() override { return m_Width; }
    int GetHeight() override { return m_Height; }
    int FindRow(const char *pRow) override;
    int FindColumn(const char *pColumn) override;
    static int Str2Col(const char *pColumn);
    static void Col2Str(int nCol, char *pOut);
    int GetValue(int nRow, int nColumn, char *pBuffer, int nSize);

    int GetString(int nRow, const char *pColumn, const char *pDefault, char *pBuffer, int nSize,
                  int bColumnLab = 1) override;
    int GetString(int nRow, int nColumn, const char *pDefault, char *pBuffer, int nSize) override;
    int GetString(const char *pRow, const char *pColumn, const char *pDefault, char *pBuffer, int nSize) override;
    int GetString(const char *pRow, int nColumn, const char *pDefault, char *pBuffer, int nSize);
    int GetInteger(int nRow, const char *pColumn, int nDefault, int *pValue, int bColumnLab = 1) override;
    // True in every case, also when it gave the default.
    int GetInteger(int nRow, int nColumn, int nDefault, int *pValue) override;
    int GetInteger(const char *pRow, const char *pColumn, int nDefault, int *pValue) override;
    int GetIntegerDW(int nRow, const char *pColumn, int nDefault, uint64_t *pValue, int bColumnLab = 1);
    int GetDword(int nRow, const char *pColumn, uint64_t nDefault, uint64_t *pValue, int bColumnLab = 1);
    int GetDouble(int nRow, const char *pColumn, double dDefault, double *pValue, int bColumnLab = 1);
    int GetFloat(int nRow, const char *pColumn, float fDefault, float *pValue, int bColumnLab = 1) override;
    int GetFloat(int nRow, int nColumn, float fDefault, float *pValue) override;
    int GetFloat(const char *pRow, const char *pColumn, float fDefault, float *pValue) override;
    int GetInteger3(int nRow, const char *const pColumns[3], int nDefault, int *pValues, int bColumnLab = 1);
    int GetInteger6(int nRow, const char *const pColumns[6], int nDefault, int *pValues, int bColumnLab = 1);
    // "|"-joined integers; elements the cell does not supply stay untouched.
    int GetInt2(int nRow, int nColumn, int *pValues);
    int GetInt3(int nRow, int nColumn, int *pValues);
    int GetInt15(int nRow, int nColumn, int *pValues);
    int GetInt2s(int nRow, const char *pColumn, int *pValues);
    int GetInt3s(int nRow, const char *pColumn, int *pValues);
    int GetInt15s(int nRow, const char *pColumn, int *pValues);

private:
    struct TABOFFSET {
        uint32_t dwOffset;
        uint32_t dwLength;
    };

    bool CreateTabOffset();
    // The cell at 1-based numbers; null when out of range or empty.
    const char *Cell(int nRow, int nColumn, uint32_t *pLen) const;
    int ColumnOf(const char *pColumn, int bColumnLab);
    // Copy of the first nMax bytes of a cell, terminated; false when empty.
    bool CellText(int nRow, int nColumn, char *pOut, size_t nMax) const;
    int ScanInts(int nRow, int nColumn, int *pValues, int nCount);

    int m_Width = 0;
    int m_Height = 0;
    KMemClass m_Memory;
    KMemClass m_OffsetTable;
    int64_t m_Size = 0;
};
