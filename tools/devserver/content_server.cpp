/*
 * Offers a folder of paks for download over HTTPS, along with a catalog of them and a sealed
 * server list. Start builds the catalog text before it opens the listener, then makes the server
 * list, which needs the listener's own address, and last writes the CA file into the run folder.
 * TakeEvents later turns the requests the listener has recorded into event lines, with m_seen
 * marking how far it has read.
 */
#include "tools/devserver/content_server.h"

#include <openssl/evp.h>

#include <algorithm>
#include <filesystem>
#include <random>
#include <vector>

#include "app/server_list_box.h"
#include "app/update_catalog.h"
#include "support/files.h"
#include "support/http_server.h"
#include "support/server_list_writer.h"
#include "tools/devserver/event_log.h"

namespace devserver {

namespace fs = std::filesystem;

namespace {

constexpr const char *kServerTitle = "Dev 127.0.0.1";
constexpr const char *kRegisterPath = "/account/register";
constexpr size_t kVersionDigits = 16;

std::string Sha256Hex(const std::vector<unsigned char> &bytes) {
    unsigned char md[EVP_MAX_MD_SIZE];
    unsigned int n = 0;
    EVP_Digest(bytes.data(), bytes.size(), md, &n, EVP_sha256(), nullptr);
    static const char hex[] = "0123456789abcdef";
    std::string s;
    // High half of the byte first: 0x3f becomes "3f".
    for (unsigned int i = 0; i < n; ++i) {
        s += hex[md[i] >> 4];
        s += hex[md[i] & 15];
    }
    return s;
}

} // namespace

ContentServer::ContentServer() = default;

ContentServer::~ContentServer() { Stop(); }

std::string ContentServer::CatalogText(const std::string &paksDir) {
    std::vector<std::string> names;
    std::error_code ec;
    // A folder that cannot be opened sets ec and ends the loop with no names, so the text stays
    // empty and Start refuses to run.
    for (auto it = fs::directory_iterator(paksDir, ec); !ec && it != fs::directory_iterator(); it.increment(ec))
        if (it->is_regular_file() && catalog::HasPackageExtension(it->path().filename().string()))
            names.push_back(it->path().filename().string());
    // Directory order is unspecified; sorting gives the same text for the same files.
    std::sort(names.begin(), names.end());
    std::string text;
    for (const std::string &name : names) {
        const std::vector<unsigned char> bytes = testsupport::ReadFile(paksDir + "/" + name);
        // One pak that reads as empty voids the whole catalog instead of being left out, so Start
        // fails rather than offer an incomplete world.
        if (bytes.empty())
            return std::string();
        const std::string sha = Sha256Hex(bytes);
        // The version follows the bytes, so a rebuilt world is fetched again and an unchanged one not.
        text += name + ",data/," + std::to_string(bytes.size()) + "," + sha.substr(0, kVersionDigits) +
                ",sha256=" + sha + "\n";
    }
    return text;
}

std::string ContentServer::ServerListPlain(const std::string &contentHost) {
    testsupport::ServerListRegion region;
    region.entries.push_back({kServerTitle, "127.0.0.1", ""});
    return testsupport::ServerListText({region}, contentHost + kRegisterPath);
}

bool ContentServer::Start(const std::string &paksDir, const std::string &runDir, std::string *pError) {
    Stop();
    const std::string catalogText = CatalogText(paksDir);
    if (catalogText.empty()) {
        *pError = "content: no pak to serve in " + paksDir;
        return false;
    }
    testsupport::HttpServer::Options o;
    o.lifetimeMs = kLifetimeMs;
    o.requestCap = kRequestCap;
    m_http = std::make_unique<testsupport::HttpServer>(true, o);
    if (!m_http->start()) {
        *pError = "content: the HTTPS listener did not start";
        m_http.reset();
        return false;
    }
    // This one name goes into both the sealing key and the two request paths, so they must change
    // together.
    const std::string name = catalog::kCatalogName;
    std::random_device rd;
    const std::string plain = ServerListPlain(Host());
    const std::string box = serverlist::Seal(serverlist::DeriveKey(name), rd(), plain.data(), plain.size());
    testsupport::HttpServer::Answer list, cat, none;
    none.status = 404;
    m_http->setDefaultAnswer(none);
    list.body = box;
    cat.body = catalogText;
    m_http->setAnswer(std::string(catalog::kListPath) + name + ".txt", list);
    m_http->setAnswer(std::string(catalog::kListPath) + name + ".ini", cat);
    m_http->serveFolder(paksDir + "/");
    m_http->requireSignature(true);
    m_caPath = runDir + "/" + kCaFile;
    if (box.empty() || !testsupport::WriteFile(m_caPath, testsupport::ReadText(m_http->caFile()))) {
        *pError = "content: cannot write " + m_caPath;
        // The listener is already running here, so it has to be stopped before the failure is
        // reported.
        Stop();
        return false;
    }
    return true;
}

void ContentServer::Stop() {
    if (m_http)
        m_http->stop();
    m_http.reset();
}

std::string ContentServer::Host() const {
    if (!m_http)
        return std::string();
    return m_http->url("");
}

void ContentServer::TakeEvents(EventLog &events) {
    if (!m_http)
        return;
    // Held over the whole pass, so two callers cannot report the same request twice.
    std::lock_guard<std::mutex> g(m_seenMutex);
    const auto requests = m_http->requests();
    for (; m_seen < requests.size(); ++m_seen) {
        const auto &r = requests[m_seen];
        // Without a '?' find gives npos and substr keeps the whole path; "/a.pak?x=1" becomes
        // "/a.pak".
        events.Add("content " + r.method + " " + r.path.substr(0, r.path.find('?')));
    }
}

} // namespace devserver
