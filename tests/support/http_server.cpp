/*
 * Runs a small HTTP or HTTPS server on the loopback address for tests. start() opens the socket
 * and starts one thread, whose loop() accepts connections one at a time and passes each to serve()
 * for a single request. The setters may be called while it runs: they change tables under m_mutex,
 * and serve() copies its answer and faults under that lock, then sends without it. stop() wakes
 * the thread through a pipe and joins it before anything it uses is released.
 */
#include "support/http_server.h"

#include "base/data_hash.h"

#include <algorithm>
#include <arpa/inet.h>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <netinet/in.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <fstream>
#include <sstream>
#include <unistd.h>

namespace testsupport {

// Defined ahead of the constructors and destructor, because unique_ptr needs the complete type to
// delete it.
struct HttpServer::Tls {
    SSL_CTX *ctx = nullptr;
    ~Tls() {
        if (ctx)
            SSL_CTX_free(ctx);
    }
};

namespace {

// The certificate is passed as both issuer and subject, as it signs itself. The "hash" key
// identifier is worked out from the public key, so that must be set before the call.
bool AddExt(X509 *x, int nid, const char *value) {
    X509V3_CTX ctx;
    X509V3_set_ctx_nodb(&ctx);
    X509V3_set_ctx(&ctx, x, x, nullptr, nullptr, 0);
    X509_EXTENSION *ext = X509V3_EXT_conf_nid(nullptr, &ctx, nid, value);
    if (!ext)
        return false;
    // X509_add_ext stores its own copy, so ext is freed whether or not it succeeds.
    bool ok = X509_add_ext(x, ext, -1) == 1;
    X509_EXTENSION_free(ext);
    return ok;
}

// A self-signed certificate for 127.0.0.1, its key and the PEM written to path.
SSL_CTX *MakeTlsContext(const std::string &pemPath) {
    // Returns null when any checked step fails. The free functions at the end accept null, so one
    // exit serves every case.
    EVP_PKEY *key = EVP_EC_gen("P-256");
    X509 *x = X509_new();
    SSL_CTX *ctx = nullptr;
    bool ok = key && x;
    if (ok) {
        // The stored number is one less than the version: 2 means version 3, which extensions
        // require.
        X509_set_version(x, 2);
        // Adding 1 keeps the serial number above zero.
        ASN1_INTEGER_set(X509_get_serialNumber(x), static_cast<long>(std::rand() & 0x7fffffff) + 1);
        // Starting an hour in the past allows for small clock differences.
        X509_gmtime_adj(X509_getm_notBefore(x), -3600);
        X509_gmtime_adj(X509_getm_notAfter(x), 24 * 3600);
        X509_set_pubkey(x, key);
        X509_NAME *name = X509_get_subject_name(x);
        X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char *>("127.0.0.1"),
                                   -1, -1, 0);
        X509_set_issuer_name(x, name);
        // Signing comes last because the signature covers all the fields set before it. The
        // address is also given as an alternative name, where clients look when they check an IP
        // address.
        ok = AddExt(x, NID_subject_alt_name, "IP:127.0.0.1") && AddExt(x, NID_basic_constraints, "critical,CA:TRUE") &&
             AddExt(x, NID_subject_key_identifier, "hash") && X509_sign(x, key, EVP_sha256()) > 0;
    }
    if (ok) {
        // Only the certificate goes to the file, for clients to use as their CA; the key stays in
        // memory.
        FILE *f = std::fopen(pemPath.c_str(), "wb");
        ok = f && PEM_write_X509(f, x) == 1;
        if (f)
            ok = std::fclose(f) == 0 && ok;
    }
    if (ok) {
        ctx = SSL_CTX_new(TLS_server_method());
        // The context takes its own references to the certificate and key, so both can be released
        // below.
        ok = ctx && SSL_CTX_use_certificate(ctx, x) == 1 && SSL_CTX_use_PrivateKey(ctx, key) == 1;
        if (!ok && ctx) {
            SSL_CTX_free(ctx);
            ctx = nullptr;
        }
    }
    X509_free(x);
    EVP_PKEY_free(key);
    return ctx;
}

std::string Lower(std::string s) {
    for (char &c : s)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return s;
}

std::string Trim(const std::string &s) {
    size_t a = s.find_first_not_of(" \t"), b = s.find_last_not_of(" \t\r");
    return a == std::string::npos ? std::string() : s.substr(a, b - a + 1);
}

} // namespace

HttpServer::HttpServer(bool tls) : m_tls(tls) {}

HttpServer::HttpServer(bool tls, const Options &options) : m_tls(tls), m_options(options) {}

HttpServer::~HttpServer() { stop(); }

// The port is known only after start() has succeeded.
std::string HttpServer::url(const std::string &path) const {
    return std::string(m_tls ? "https" : "http") + "://127.0.0.1:" + std::to_string(m_port) + path;
}

// Binds port 0 so the system picks a free port, reads the number back and closes the socket.
// Nothing holds the port afterwards, so another program could take it. Returns 0 on failure.
int HttpServer::unusedPort() {
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof(a);
    int port = 0;
    if (fd >= 0 && ::bind(fd, reinterpret_cast<sockaddr *>(&a), sizeof(a)) == 0 &&
        ::getsockname(fd, reinterpret_cast<sockaddr *>(&a), &len) == 0)
        port = ntohs(a.sin_port);
    if (fd >= 0)
        ::close(fd);
    return port;
}

// On failure it may leave a folder, context or socket behind; stop(), which the destructor also
// calls, releases them.
bool HttpServer::start() {
    std::signal(SIGPIPE, SIG_IGN); // a client that hangs up must not end the test process
    if (m_tls) {
        // mkdtemp writes the final name into this array, so it cannot be a string literal.
        char dir[] = "/tmp/httpserver-XXXXXX";
        if (!::mkdtemp(dir))
            return false;
        m_caDir = dir;
        m_caFile = m_caDir + "/ca.pem";
        m_ssl = std::make_unique<Tls>();
        m_ssl->ctx = MakeTlsContext(m_caFile);
        if (!m_ssl->ctx)
            return false;
    }
    m_listen = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (m_listen < 0 || ::pipe(m_stopPipe) != 0)
        return false;
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof(a);
    // The port in a is still zero, so the system chooses one and getsockname reads it back.
    if (::bind(m_listen, reinterpret_cast<sockaddr *>(&a), sizeof(a)) != 0 || ::listen(m_listen, 16) != 0 ||
        ::getsockname(m_listen, reinterpret_cast<sockaddr *>(&a), &len) != 0)
        return false;
    m_port = ntohs(a.sin_port);
    // Started last, since the thread reads the descriptors and the TLS context without a lock. The
    // socket already listens, so a client may connect as soon as start() returns.
    m_thread = std::thread(&HttpServer::loop, this);
    return true;
}

// A second call finds the descriptors at -1, the thread joined and the folder name empty, and so
// does nothing.
void HttpServer::stop() {
    // The byte is never read from the pipe, so it ends a wait in sleepUnlessStopped() and the next
    // poll in loop() as well.
    if (m_stopPipe[1] >= 0) {
        char c = 1;
        ssize_t w = ::write(m_stopPipe[1], &c, 1);
        (void)w;
    }
    // The join must come before the closing below: the thread may still be using the descriptors
    // and the context.
    if (m_thread.joinable())
        m_thread.join();
    for (int *fd : {&m_listen, &m_stopPipe[0], &m_stopPipe[1]}) {
        if (*fd >= 0)
            ::close(*fd);
        *fd = -1;
    }
    m_ssl.reset();
    if (!m_caDir.empty()) {
        ::unlink(m_caFile.c_str());
        ::rmdir(m_caDir.c_str());
        m_caDir.clear();
    }
}

// Replaces an earlier answer for the path. The path is matched without its query, so one
// containing "?" would never be found.
void HttpServer::setAnswer(const std::string &path, const Answer &answer) {
    std::lock_guard<std::mutex> g(m_mutex);
    m_answers[path] = answer;
}

void HttpServer::setDefaultAnswer(const Answer &answer) {
    std::lock_guard<std::mutex> g(m_mutex);
    m_default = answer;
}

// The folder is used only for paths under kFilePath that have no answer of their own.
void HttpServer::serveFolder(const std::string &folder) {
    std::lock_guard<std::mutex> g(m_mutex);
    m_folder = folder;
}

void HttpServer::setFaults(const std::string &path, const Faults &faults) {
    std::lock_guard<std::mutex> g(m_mutex);
    m_faults[path] = faults;
}

void HttpServer::requireSignature(bool on) {
    std::lock_guard<std::mutex> g(m_mutex);
    m_requireSignature = on;
}

// Under m_mutex: the faults of this answer, counting one use.
bool HttpServer::faultsFor(const std::string &path, const Answer *explicitAnswer, Faults &out) {
    // The answer's own faults apply unless the path has an entry with uses left, which replaces
    // them as a whole. With times = 2 two requests get the entry and the third falls back; a
    // negative times never runs out.
    out = explicitAnswer ? explicitAnswer->faults : Faults();
    auto it = m_faults.find(path);
    if (it == m_faults.end() || it->second.times == 0)
        return false;
    out = it->second;
    if (it->second.times > 0)
        --it->second.times;
    return true;
}

std::vector<HttpServer::Request> HttpServer::requests() {
    std::lock_guard<std::mutex> g(m_mutex);
    return m_requests;
}

bool HttpServer::sleepUnlessStopped(int fd, int ms) {
    // cut short when the server stops or the client hangs up
    pollfd p[2] = {{m_stopPipe[0], POLLIN, 0}, {fd, POLLIN | POLLRDHUP, 0}};
    // True only when the full time has passed. Data from the client also ends the wait and gives
    // false.
    return ::poll(p, 2, ms) == 0;
}

// Ends at the stop byte, the request cap, the end of the lifetime or a failed poll. The 100 ms
// wait makes sure the lifetime is checked while no client connects.
void HttpServer::loop() {
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(m_options.lifetimeMs);
    for (int served = 0; served < m_options.requestCap && std::chrono::steady_clock::now() < end;) {
        // Built anew on each pass, so the result flags are zero after an interrupted poll and the
        // loop simply goes round again.
        pollfd p[2] = {{m_listen, POLLIN, 0}, {m_stopPipe[0], POLLIN, 0}};
        if (::poll(p, 2, 100) < 0 && errno != EINTR)
            return;
        if (p[1].revents)
            return;
        if (!(p[0].revents & POLLIN))
            continue;
        int fd = ::accept4(m_listen, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0)
            continue;
        // With one thread for all clients, a silent one would block the rest; each blocking read
        // or write gives up after five seconds.
        timeval tv{5, 0};
        ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof(tv));
        ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof(tv));
        serve(fd);
        ::close(fd);
        // Counts every accepted connection, even one whose TLS handshake fails.
        ++served;
    }
}

void HttpServer::serve(int fd) {
    SSL *ssl = nullptr;
    if (m_tls) {
        ssl = SSL_new(m_ssl->ctx);
        SSL_set_fd(ssl, fd);
        // A client that rejects the certificate ends up here. OpenSSL's error queue belongs to the
        // thread, so it is cleared before the next connection; loop() closes fd.
        if (SSL_accept(ssl) <= 0) {
            ERR_clear_error();
            SSL_free(ssl);
            return;
        }
    }
    auto readSome = [&](char *buf, int n) -> int {
        return ssl ? SSL_read(ssl, buf, n) : static_cast<int>(::recv(fd, buf, static_cast<size_t>(n), 0));
    };
    // Sends all n bytes in pieces of at most 64 KiB, moving on by what each call really took, as a
    // send may accept less than it was given.
    auto writeAll = [&](const char *p, size_t n) -> bool {
        while (n > 0) {
            int chunk = static_cast<int>(n > 65536 ? 65536 : n);
            int w = ssl ? SSL_write(ssl, p, chunk) : static_cast<int>(::send(fd, p, static_cast<size_t>(chunk), MSG_NOSIGNAL));
            if (w <= 0)
                return false;
            p += w;
            n -= static_cast<size_t>(w);
        }
        return true;
    };

    std::string head;
    char buf[4096];
    // Stops at the blank line, at 64 KiB or when the client ends or times out. Without a blank
    // line no answer is sent. A request body is not interpreted.
    while (head.find("\r\n\r\n") == std::string::npos && head.size() < 65536) {
        int n = readSome(buf, sizeof(buf));
        if (n <= 0)
            break;
        head.append(buf, static_cast<size_t>(n));
    }
    size_t headEnd = head.find("\r\n\r\n");
    if (headEnd != std::string::npos) {
        Request rq;
        size_t lineEnd = head.find("\r\n");
        std::string first = head.substr(0, lineEnd);
        // "GET /a?x=1 HTTP/1.1" gives the method GET and the path /a?x=1.
        size_t s1 = first.find(' '), s2 = first.find(' ', s1 + 1);
        if (s1 != std::string::npos) {
            rq.method = first.substr(0, s1);
            rq.path = first.substr(s1 + 1, s2 == std::string::npos ? std::string::npos : s2 - s1 - 1);
        }
        // Names are stored in lower case so that lookups ignore the client's spelling; a repeated
        // header keeps its last value. The last line's end is the first half of the blank-line
        // mark, which takes pos past headEnd.
        size_t pos = lineEnd + 2;
        while (pos < headEnd) {
            size_t e = head.find("\r\n", pos);
            std::string line = head.substr(pos, e - pos);
            size_t colon = line.find(':');
            if (colon != std::string::npos)
                rq.headers[Lower(line.substr(0, colon))] = Trim(line.substr(colon + 1));
            pos = e + 2;
        }
        Answer ans;
        Faults faults;
        bool fromFile = false;
        std::string fileBody;
        bool fileFound = false;
        // Answers, faults and files are looked up without the query, while the recorded request
        // keeps the full path.
        std::string key = rq.path.substr(0, rq.path.find('?'));
        std::string query = rq.path.find('?') == std::string::npos ? std::string() : rq.path.substr(rq.path.find('?') + 1);
        {
            std::lock_guard<std::mutex> g(m_mutex);
            // Recorded before anything is sent, so a client that has its answer will find the
            // request in requests().
            m_requests.push_back(rq);
            auto it = m_answers.find(key);
            // A set answer wins over the folder, and the folder over the default. A path
            // containing ".." is not taken from the folder and gets the default answer.
            if (it != m_answers.end()) {
                ans = it->second;
                faultsFor(key, &ans, faults);
            } else if (!m_folder.empty() && key.compare(0, std::strlen(kFilePath), kFilePath) == 0 &&
                       key.find("..") == std::string::npos) {
                fromFile = true;
                faultsFor(key, nullptr, faults);
                std::ifstream in(m_folder + key.substr(std::strlen(kFilePath)), std::ios::binary);
                if (in) {
                    std::ostringstream ss;
                    ss << in.rdbuf();
                    fileBody = ss.str();
                    fileFound = true;
                }
            } else {
                ans = m_default;
                faultsFor(key, &ans, faults);
            }
            // Covers .txt and .ini files directly under /cdn/, with at least one character before
            // the extension: "/cdn/a.ini" has 10 characters and counts, "/cdn/x/a.ini" does not.
            bool signedPath = key.compare(0, 5, "/cdn/") == 0 && key.find('/', 5) == std::string::npos &&
                              key.size() > 9 &&
                              (key.compare(key.size() - 4, 4, ".txt") == 0 || key.compare(key.size() - 4, 4, ".ini") == 0);
            // The header must equal the hash of the query text without its "?". A refusal replaces
            // the chosen answer and drops its faults, though a use of them has already been
            // counted.
            if (m_requireSignature && signedPath) {
                auto h = rq.headers.find("x-autho");
                if (h == rq.headers.end() || h->second != data_hash_string(query)) {
                    ans = Answer();
                    ans.status = 403;
                    ans.body = "forbidden";
                    faults = Faults();
                }
            }
        }
        // Hides the request text of the same name for the rest of this block.
        bool head = rq.method == "HEAD";
        std::vector<std::string> lines = ans.extraHeaders;
        std::string body = ans.body;
        int status = ans.status;
        // The 403 test keeps a refusal from being overwritten by the file that was found.
        if (fromFile && status != 403) {
            status = fileFound ? 200 : 404;
            body = fileFound ? fileBody : std::string("not found");
        }
        if (fromFile && fileFound && status == 200) {
            // Flipped before the range is cut, so the offset counts from the start of the file
            // even on a resumed download. All bits change: 0x41 becomes 0xBE.
            if (faults.flipByteAt >= 0 && faults.flipByteAt < static_cast<long long>(body.size()))
                body[static_cast<size_t>(faults.flipByteAt)] = static_cast<char>(~body[static_cast<size_t>(faults.flipByteAt)]);
            auto r = rq.headers.find("range");
            long long from = -1;
            // Only the start is read; an end is ignored. For a file of 1000 bytes, "bytes=100-199"
            // yields 100-999/1000. The form "bytes=-5" reads as negative and gets the whole file.
            if (r != rq.headers.end() && r->second.compare(0, 6, "bytes=") == 0)
                from = std::atoll(r->second.c_str() + 6);
            if (from >= 0 && !faults.ignoreRange) {
                long long size = static_cast<long long>(body.size());
                // A start equal to the size is already past the last byte, so asking for byte 1000
                // of 1000 gives 416.
                if (from >= size) {
                    status = 416;
                    lines.push_back("Content-Range: bytes */" + std::to_string(size));
                    body.clear();
                } else {
                    status = 206;
                    lines.push_back("Content-Range: bytes " + std::to_string(from) + "-" + std::to_string(size - 1) +
                                    "/" + std::to_string(size));
                    body = body.substr(static_cast<size_t>(from));
                }
            }
        }
        // With closeEarly, or when the delay is cut short, not even headers are sent.
        bool go = !ans.closeEarly && (ans.delayMs <= 0 || sleepUnlessStopped(fd, ans.delayMs));
        if (go) {
            std::string h = "HTTP/1.1 " + std::to_string(status) + " Answer\r\n";
            // A chunked answer carries no length, and a HEAD reply to one carries neither header.
            // noLength matters for HEAD only.
            if (faults.chunked && !head)
                h += "Transfer-Encoding: chunked\r\n";
            else if (!(head && faults.noLength) && !faults.chunked)
                h += "Content-Length: " + std::to_string(body.size()) + "\r\n";
            h += "Connection: close\r\n";
            for (const std::string &x : lines)
                h += x + "\r\n";
            h += "\r\n";
            bool ok = writeAll(h.data(), h.size());
            if (ok && !head && faults.stallAfterHeaders) {
                // Holds the connection open with the headers sent until the time is up, the server
                // stops or the client acts, then closes without a body.
                sleepUnlessStopped(fd, kMaxThrottledMs);
                ok = false;
            }
            if (ok && !head) {
                // The headers already announced the full body, so a lower limit makes the client
                // see a transfer that breaks off.
                size_t limit = body.size();
                if (faults.closeAfterBytes >= 0 && static_cast<size_t>(faults.closeAfterBytes) < limit)
                    limit = static_cast<size_t>(faults.closeAfterBytes);
                // A tenth of a second's worth, plus 1 so that a rate below 10 still moves on: 1000
                // bytes per second gives 101 per step. Without throttling a step is 1 MiB.
                size_t step = faults.throttleBytesPerSec > 0 ? static_cast<size_t>(faults.throttleBytesPerSec / 10 + 1)
                                                             : static_cast<size_t>(1) << 20;
                auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(kMaxThrottledMs);
                for (size_t off = 0; ok && off < limit;) {
                    size_t n = std::min(step, limit - off);
                    if (faults.chunked) {
                        char sz[32];
                        // Chunk sizes are hexadecimal: 101 bytes are announced as 65.
                        std::snprintf(sz, sizeof(sz), "%zx\r\n", n);
                        ok = writeAll(sz, std::strlen(sz)) && writeAll(body.data() + off, n) && writeAll("\r\n", 2);
                    } else {
                        ok = writeAll(body.data() + off, n);
                    }
                    off += n;
                    // No wait follows the last piece. Running past until ends the transfer early,
                    // so a very low rate cannot hold the thread without end.
                    if (ok && faults.throttleBytesPerSec > 0 && off < limit)
                        ok = sleepUnlessStopped(fd, 100) && std::chrono::steady_clock::now() < until;
                }
                // The closing chunk is sent only for a complete body; its absence tells the client
                // that a cut one is unfinished.
                if (ok && faults.chunked && limit == body.size())
                    writeAll("0\r\n\r\n", 5);
            }
        }
    }
    if (ssl) {
        // Sends the closing notice without waiting for the client's. SSL_free leaves the socket
        // open for loop() to close.
        SSL_shutdown(ssl);
        ERR_clear_error();
        SSL_free(ssl);
    }
}

} // namespace testsupport
