#pragma once

#include <cstdint>
#include <cstdio>

// One disk file, opened under the writable folder (g_GetFullPath) with every "\"
// turned into "/". A closed file reads and writes nothing.
class KFile {
public:
    static constexpr uint64_t NO_POS = 0xFFFFFFFFu; // Seek and Tell of a closed file

    KFile() = default;
    ~KFile() { Close(); }
    KFile(const KFile &) = delete;
    KFile &operator=(const KFile &) = delete;

    bool Open(const char *lpFileName);   // binary reading
    bool Create(const char *lpFileName); // created or truncated, reading and writing
    bool Append(const char *lpFileName); // binary appending, at the end
    void Close();

    uint64_t Read(void *lpBuffer, uint64_t uSize);
    uint64_t Write(const void *lpBuffer, uint64_t uSize);
    // nOrigin: 0 start, 1 current, 2 end. Returns the position the stream reports.
    uint64_t Seek(int64_t nOffset, int nOrigin);
    uint64_t Tell() const;
    // Measured once by seeking to the end and back; the position is kept.
    uint64_t Size();
    bool IsOpen() const { return m_hFile != nullptr; }

private:
    bool OpenMode(const char *lpFileName, const char *mode);

    FILE *m_hFile = nullptr;
    uint64_t m_uSize = 0; // 0: not measured yet
    uint64_t m_uPos = 0;
    bool m_bReadOnly = false; // opened for reading: the disk's size is the stream's
};
