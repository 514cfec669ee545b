#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// Voice clips arrive as channel lines in pieces of their text form: "a", "p", the piece number,
// "D" (more follows) or "E" (last), then the payload. One assembly per sender and attachment
// text, so that pieces of two senders never mix; at most MAX_ASSEMBLIES at once (a new one
// drops the oldest), none idle past IDLE_MS, and MAX_TOTAL_BYTES held in all. A finished clip is
// decoded and written by the clip store under a name of its own. Main thread only.
class KVoiceAssembly {
public:
    enum { MAX_ASSEMBLIES = 4, MAX_TOTAL_BYTES = 4194304, IDLE_MS = 60000, PIECE_HEAD = 4 };
    enum Result { PIECE_DROPPED, PIECE_KEPT, CLIP_DONE };

    // uNowMs is the core clock. On CLIP_DONE *pPath is the written clip's full path.
    Result AddPiece(const std::string &sender, const std::string &attachment, const char *pPiece, size_t nLength,
                    uint32_t uNowMs, std::string *pPath);

    size_t Count() const { return m_Assemblies.size(); }
    size_t TotalBytes() const;
    void Clear() { m_Assemblies.clear(); }

private:
    struct KAssembly {
        std::string sender, attachment;
        std::string bytes;
        uint32_t uLastMs = 0;
    };
    void DropIdle(uint32_t uNowMs);
    std::vector<KAssembly> m_Assemblies; // oldest first
};
