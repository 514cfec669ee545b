/*
 * Writes the messages of recorded connections to numbered files in one folder. Add takes an
 * outgoing payload, splits a game frame into its messages and hands them to Put, which appends to
 * a buffer; Close writes the buffer out when a limit is reached or the stream ends. Streams share
 * the recorder's atomic counters, so the recorder must outlive them.
 */
#include "tools/devserver/seed_recorder.h"

#include <sys/stat.h>

#include <cstdio>
#include <functional>

#include "net/payload_walk.h"
#include "net/protocol_size.h"

namespace devserver {

SeedRecorder::SeedRecorder(std::string dir) : m_dir(std::move(dir)) {
    while (m_dir.size() > 1 && m_dir.back() == '/')
        m_dir.pop_back();
    if (m_dir.empty())
        return;
    mkdir(m_dir.c_str(), 0700);
    // the sizes of the messages above the load-time table, which the client completes at start
    g_InitProtocol();
}

std::unique_ptr<SeedRecorder::Stream> SeedRecorder::Open(Kind kind) {
    if (!On())
        return nullptr;
    return std::unique_ptr<Stream>(new Stream(*this, kind, ++m_connections));
}

bool SeedRecorder::Write(const std::string &name, const std::vector<uint8_t> &bytes) {
    // Counting before the test gives concurrent writers different numbers, so no two can share the
    // last place. A file that then fails to write still uses one up.
    if (++m_files > kMaxFiles)
        return false;
    FILE *f = std::fopen((m_dir + "/" + name).c_str(), "wb");
    if (!f)
        return false;
    const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    return std::fclose(f) == 0 && ok;
}

SeedRecorder::Stream::~Stream() {
    Close();
}

void SeedRecorder::Stream::Close() {
    if (m_file.empty() || m_full)
        return;
    char name[64];
    std::snprintf(name, sizeof(name), "%s-%03d-%02d", m_kind == Kind::Account ? "account" : "game", m_connection,
                  m_part++);
    m_full = !m_owner.Write(name, m_file);
    m_file.clear();
    m_messages = 0;
}

void SeedRecorder::Stream::Put(const uint8_t *pMsg, size_t nBody, const uint8_t *pBody) {
    if (m_full)
        return;
    if (nBody > 0xFFFF)
        nBody = 0xFFFF;
    // The 3 is the id byte plus the two length bytes. The size test is skipped for an empty
    // buffer, so one large message still gets a file of its own.
    if (m_messages >= kMessagesPerFile || (!m_file.empty() && m_file.size() + 3 + nBody > kMaxFileBytes))
        Close();
    if (m_full)
        return;
    m_file.push_back(pMsg[0]);
    m_file.push_back(static_cast<uint8_t>(nBody & 0xFF));
    m_file.push_back(static_cast<uint8_t>(nBody >> 8));
    m_file.insert(m_file.end(), pBody, pBody + nBody);
    ++m_messages;
}

namespace {

class Splitter final : public iNetMsgSink {
public:
    explicit Splitter(std::function<void(const uint8_t *, size_t)> put) : m_put(std::move(put)) {}
    bool OnNetMsg(const unsigned char *pMsg, size_t nLength) override {
        m_put(pMsg, nLength);
        return true;
    }

private:
    std::function<void(const uint8_t *, size_t)> m_put;
};

} // namespace

void SeedRecorder::Stream::Add(const std::vector<uint8_t> &payload) {
    if (payload.empty() || m_full)
        return;
    if (m_kind == Kind::Account) {
        Put(payload.data(), payload.size() - 1, payload.data() + 1);
        return;
    }
    Splitter split([this](const uint8_t *pMsg, size_t n) {
        // A positive table size means only the id precedes the body; otherwise a two-byte length
        // word follows the id, so a 10-byte message has a 7-byte body.
        const size_t nSkip = g_GetProtocolSize(pMsg[0]) > 0 ? 1 : 3;
        if (n >= nSkip)
            Put(pMsg, n - nSkip, pMsg + nSkip);
    });
    g_WalkNetPayload(payload.data(), payload.size(), split, nullptr);
}

} // namespace devserver
