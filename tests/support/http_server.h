#pragma once

#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace testsupport {

// A loopback HTTP(S) server for tests: 127.0.0.1 on an ephemeral port, one connection at a time,
// scripted answers by path. Its loops are bounded: it stops by itself after kLifetimeMs.
class HttpServer {
public:
    static constexpr int kLifetimeMs = 60000;
    static constexpr int kRequestCap = 1000;
    static constexpr int kMaxThrottledMs = 30000; // a throttled or stalled answer ends by then
    // Files of serveFolder() are answered under this path.
    static constexpr const char *kFilePath = "/cdn/zr1/";

    struct Options {
        int lifetimeMs = kLifetimeMs;
        int requestCap = kRequestCap; // requests answered, then the server stops by itself
    };

    // Ways an answer goes wrong, for the next `times` answers of its path (-1: every one).
    struct Faults {
        long long closeAfterBytes = -1; // hang up after this many body bytes
        int throttleBytesPerSec = 0;    // send the body this slowly
        bool stallAfterHeaders = false; // send the headers, then nothing
        bool chunked = false;           // chunked, without Content-Length
        bool ignoreRange = false;       // a whole 200 to a Range request
        bool noLength = false;          // HEAD answers without Content-Length
        long long flipByteAt = -1;      // this body byte (of the whole file) inverted
        int times = -1;
    };

    struct Answer {
        int status = 200;
        std::string body;
        int delayMs = 0;          // before the answer (cut short by stop() or a hang-up)
        bool closeEarly = false;  // close after reading the request, answer nothing
        std::vector<std::string> extraHeaders; // whole lines, e.g. "Location: /x"
        Faults faults;
    };

    struct Request {
        std::string method;
        std::string path; // the target, query included
        std::map<std::string, std::string> headers; // names in lower case
    };

    // tls: a self-signed certificate for IP 127.0.0.1 is made at start and its PEM written to
    // caFile(), for the client's CA option.
    explicit HttpServer(bool tls = false);
    HttpServer(bool tls, const Options &options);
    ~HttpServer();
    HttpServer(const HttpServer &) = delete;
    HttpServer &operator=(const HttpServer &) = delete;

    bool start();
    void stop();

    int port() const { return m_port; }
    std::string url(const std::string &path) const; // "http(s)://127.0.0.1:port" + path
    const std::string &caFile() const { return m_caFile; }

    void setAnswer(const std::string &path, const Answer &answer);
    void setDefaultAnswer(const Answer &answer);
    // GET and HEAD of kFilePath + name answer the file folder + name ("Range: bytes=N-" gives
    // 206, or 416 at or past the end), unless setAnswer names the path.
    void serveFolder(const std::string &folder);
    void setFaults(const std::string &path, const Faults &faults);
    // Requests of "/cdn/<name>.txt" and "/cdn/<name>.ini" must carry "x-autho" equal to
    // data_hash_string of their query, or get 403.
    void requireSignature(bool on);
    std::vector<Request> requests();

    // A port on which nothing listens (bound, then closed).
    static int unusedPort();

private:
    struct Tls;
    void loop();
    void serve(int fd);
    bool faultsFor(const std::string &path, const Answer *explicitAnswer, Faults &out);
    bool sleepUnlessStopped(int fd, int ms);

    bool m_tls;
    std::unique_ptr<Tls> m_ssl;
    int m_listen = -1;
    int m_stopPipe[2] = {-1, -1};
    int m_port = 0;
    std::string m_caFile;
    std::string m_caDir;
    std::thread m_thread;
    std::mutex m_mutex;
    std::map<std::string, Answer> m_answers;
    Answer m_default;
    Options m_options;
    std::string m_folder;
    std::map<std::string, Faults> m_faults;
    bool m_requireSignature = false;
    std::vector<Request> m_requests;
};

} // namespace testsupport
