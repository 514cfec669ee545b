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

    struct Answer {
        int status = 200;
        std::string body;
        int delayMs = 0;          // before the answer (cut short by stop() or a hang-up)
        bool closeEarly = false;  // close after reading the request, answer nothing
        std::vector<std::string> extraHeaders; // whole lines, e.g. "Location: /x"
    };

    struct Request {
        std::string method;
        std::string path;
        std::map<std::string, std::string> headers; // names in lower case
    };

    // tls: a self-signed certificate for IP 127.0.0.1 is made at start and its PEM written to
    // caFile(), for the client's CA option.
    explicit HttpServer(bool tls = false);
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
    std::vector<Request> requests();

    // A port on which nothing listens (bound, then closed).
    static int unusedPort();

private:
    struct Tls;
    void loop();
    void serve(int fd);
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
    std::vector<Request> m_requests;
};

} // namespace testsupport
