#pragma once

// The updater's content server of a run: loopback HTTPS with a certificate made at start, the
// enciphered server list naming the run's account server, the package catalog and the paks of
// the world. The run folder gets the certificate for the client to trust ("cacert.pem").

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

namespace testsupport {
class HttpServer;
}

namespace devserver {

class EventLog;

class ContentServer {
public:
    // A day of serving at most, then it stops by itself.
    static constexpr int kLifetimeMs = 24 * 3600 * 1000;
    static constexpr int kRequestCap = 100000;
    static constexpr const char *kCaFile = "cacert.pem";

    ContentServer();
    ~ContentServer(); // Stop()
    ContentServer(const ContentServer &) = delete;
    ContentServer &operator=(const ContentServer &) = delete;

    // paksDir: the world's paks; false with *pError when a pak cannot be read or a listener fails.
    bool Start(const std::string &paksDir, const std::string &runDir, std::string *pError);
    void Stop();

    // "https://127.0.0.1:port"
    std::string Host() const;
    std::string CaPath() const { return m_caPath; }
    // The requests answered since the last call as event lines ("content GET /cdn/zr1/x.pak"),
    // paths without their query.
    void TakeEvents(EventLog &events);

    // The catalog's text of the paks in a folder, in name order; "" when there is none.
    static std::string CatalogText(const std::string &paksDir);
    // The server list's plain text for an account server on 127.0.0.1.
    static std::string ServerListPlain(const std::string &contentHost);

private:
    std::unique_ptr<testsupport::HttpServer> m_http;
    std::string m_caPath;
    std::mutex m_seenMutex;
    size_t m_seen = 0;
};

} // namespace devserver
