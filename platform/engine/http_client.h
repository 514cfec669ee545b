#pragma once

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace eng {

struct HttpResponse {
    bool succeeded = false; // the transfer completed with a status of 200..299
    long status = 0;        // 0 when no answer came
    std::vector<char> body; // as far as it came
    std::string error;      // empty on success
    std::string tag;        // the request's tag
};

using HttpCallback = std::function<void(const HttpResponse &response)>;

struct HttpRequest {
    static constexpr size_t kDefaultMaxBody = 16u << 20;

    std::string url; // http:// or https:// only
    // Whole header lines ("Cache-Control: no-cache"); CR or LF in one refuses the request.
    std::vector<std::string> headers;
    std::string caFile; // overrides the client's CA file; empty: the client's, else the system store
    long connectTimeoutMs = 30000;
    long timeoutMs = 60000;
    size_t maxBodyBytes = kDefaultMaxBody;
    std::string tag;
    // Runs on the main thread, inside runDueServiceTasks(); whatever it captures (the requester
    // retaining itself) stays alive until it ran, or until the client shuts down.
    HttpCallback callback;
};

// GET requests performed one after another on the client's own thread, TLS peer and host always
// verified. send() may be called from any thread; the answers are posted to the main thread
// (platform/engine/service_queue.h) and run in the next frame, never on the worker.
class HttpClient {
public:
    static HttpClient &instance();

    HttpClient();
    ~HttpClient();
    HttpClient(const HttpClient &) = delete;
    HttpClient &operator=(const HttpClient &) = delete;

    // libcurl's process-wide state, set up once and never released before exit: every user of
    // libcurl (this client, the resource downloads) calls it before its first transfer.
    static void globalInit();

    // The CA bundle used by requests that name none ("cacert.pem" of the package on the device).
    void setCaFile(const std::string &path);

    // Queues the request. A request with a bad address or header is refused: false, and its
    // callback still gets a failed answer in the next frame.
    bool send(HttpRequest request);

    // Aborts the transfer in flight, joins the worker, drops queued requests and answers not yet
    // run. A later send() starts a new worker.
    void shutdown();

    // Checks made before sending; the error text when refused.
    static bool validate(const HttpRequest &request, std::string &error);

    struct Job; // one request on its way; internal

private:
    void run();
    void perform(Job &job);
    void deliver(std::unique_ptr<Job> job);

    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::deque<std::unique_ptr<Job>> m_queue;
    std::deque<std::unique_ptr<Job>> m_dropped;
    std::string m_caFile;
    std::thread m_worker;
    bool m_stopping = false;
    bool m_shuttingDown = false; // sends are refused until shutdown() returns
    std::atomic<bool> m_abort{false};
};

} // namespace eng
