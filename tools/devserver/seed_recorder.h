#pragma once

// The frames the servers send, written as seed files of the client's fuzz targets (the option
// --record-seeds DIR). Each connection's messages go in the targets' framing: an id byte, a
// uint16 body length (little-endian) and the body, which is what follows the id, or for a game
// message of variable size what follows its length word. A file holds at most kMessagesPerFile
// messages and about kMaxFileBytes; at most kMaxFiles files are written, then nothing more.
// Files: "<kind>-<connection>-<part>" (kind "account" or "game").

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace devserver {

class SeedRecorder {
public:
    static constexpr int kMaxFiles = 256;
    static constexpr size_t kMaxFileBytes = 64 * 1024;
    // The most messages one fuzz input plays.
    static constexpr int kMessagesPerFile = 24;

    enum class Kind { Account, Game };

    // One connection's record, used from that connection's thread only.
    class Stream {
    public:
        // One answer (account) or one packed frame (game) as it goes out, before encoding.
        void Add(const std::vector<uint8_t> &payload);
        ~Stream();

    private:
        friend class SeedRecorder;
        Stream(SeedRecorder &owner, Kind kind, int connection)
            : m_owner(owner), m_kind(kind), m_connection(connection) {}
        void Put(const uint8_t *pMsg, size_t nBody, const uint8_t *pBody);
        void Close();

        SeedRecorder &m_owner;
        Kind m_kind;
        int m_connection;
        int m_part = 0;
        int m_messages = 0;
        bool m_full = false;
        std::vector<uint8_t> m_file;
    };

    // An empty folder records nothing; the folder is made when missing.
    explicit SeedRecorder(std::string dir);
    bool On() const { return !m_dir.empty(); }
    // Null when recording is off.
    std::unique_ptr<Stream> Open(Kind kind);

private:
    // Writes one file; false once kMaxFiles were written (or it could not be written).
    bool Write(const std::string &name, const std::vector<uint8_t> &bytes);

    std::string m_dir;
    std::atomic<int> m_connections{0};
    std::atomic<int> m_files{0};
};

} // namespace devserver
