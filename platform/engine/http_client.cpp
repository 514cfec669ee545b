/*
 * Performs GET requests one at a time on a worker thread and posts each answer to the service
 * queue. send() checks a request and queues it, run() takes it off and hands it to perform(), and
 * deliver() passes the finished job on with its callback. The queue, the CA path and the stop
 * flags are shared under m_mutex, which is not held during a transfer; m_abort is atomic so that
 * the progress callback can read it without the lock. shutdown() stops the worker first and clears
 * up what is left afterwards.
 */
#include "platform/engine/http_client.h"

#include <cstring>
#include <curl/curl.h>
#include <mutex>

#include "platform/engine/service_queue.h"
#include "platform/host/log.h"

namespace eng {

struct HttpClient::Job {
    HttpRequest request;
    HttpResponse response;
    std::string caFile;
    bool tooLarge = false;
    const std::atomic<bool> *abort = nullptr;
};

namespace {

const char *const kTag = "HttpClient";
const char *const kTooLarge = "response too large";
constexpr int kMaxRedirects = 5;


bool StartsWith(const std::string &s, const char *prefix) { return s.compare(0, std::strlen(prefix), prefix) == 0; }

size_t OnWrite(char *data, size_t size, size_t count, void *user) {
    auto *job = static_cast<HttpClient::Job *>(user);
    size_t n = size * count;
    std::vector<char> &body = job->response.body;
    // The stored body never exceeds the limit, so this cannot wrap. With a limit of 100, 90 bytes
    // stored and 16 arriving, room is 10: ten bytes are kept and the transfer ends.
    size_t room = job->request.maxBodyBytes - body.size();
    if (n > room) {
        body.insert(body.end(), data, data + room);
        job->tooLarge = true;
        return 0; // ends the transfer with a write error
    }
    body.insert(body.end(), data, data + n);
    return n;
}

// Scheme, host and port of an absolute address; empty when it does not parse.
std::string Origin(const std::string &url) {
    std::string out;
    CURLU *u = curl_url();
    if (!u)
        return out;
    char *scheme = nullptr, *host = nullptr, *port = nullptr;
    // The default port is filled in and capitals are lowered, so an https address with no port
    // compares equal to the same host written in capitals with port 443.
    if (curl_url_set(u, CURLUPART_URL, url.c_str(), 0) == CURLUE_OK &&
        curl_url_get(u, CURLUPART_SCHEME, &scheme, 0) == CURLUE_OK &&
        curl_url_get(u, CURLUPART_HOST, &host, 0) == CURLUE_OK &&
        curl_url_get(u, CURLUPART_PORT, &port, CURLU_DEFAULT_PORT) == CURLUE_OK) {
        out = std::string(scheme) + "://" + host + ":" + port;
        for (char &c : out)
            c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    }
    curl_free(scheme);
    curl_free(host);
    curl_free(port);
    curl_url_cleanup(u);
    return out;
}

int OnProgress(void *user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    auto *job = static_cast<HttpClient::Job *>(user);
    // A non-zero result makes libcurl abort, which is how shutdown() ends a transfer in flight.
    return job->abort->load() ? 1 : 0;
}

} // namespace

HttpClient &HttpClient::instance() {
    static HttpClient s;
    return s;
}

HttpClient::HttpClient() = default;

HttpClient::~HttpClient() { shutdown(); }

void HttpClient::setCaFile(const std::string &path) {
    std::lock_guard<std::mutex> g(m_mutex);
    m_caFile = path;
}

bool HttpClient::validate(const HttpRequest &request, std::string &error) {
    const std::string &u = request.url;
    // The prefix test is case-sensitive. A NUL inside the address would cut it short once it is
    // passed on as a C string.
    if (!(StartsWith(u, "http://") || StartsWith(u, "https://")) || u.find_first_of("\r\n\t ") != std::string::npos ||
        u.find('\0') != std::string::npos) {
        error = "unsupported address";
        return false;
    }
    for (const std::string &h : request.headers) {
        // The explicit length of 3 puts the NUL into the set; without it the literal would end
        // after the line feed.
        if (h.find_first_of(std::string("\r\n\0", 3)) != std::string::npos) {
            error = "header with a line break refused";
            return false;
        }
    }
    // libcurl reads a total timeout of zero as no limit, and one endless transfer would hold up
    // everything queued behind it.
    if (request.maxBodyBytes == 0 || request.timeoutMs <= 0 || request.connectTimeoutMs <= 0) {
        error = "bad request limits";
        return false;
    }
    return true;
}

bool HttpClient::send(HttpRequest request) {
    auto job = std::make_unique<Job>();
    job->request = std::move(request);
    job->response.tag = job->request.tag;
    job->abort = &m_abort;
    std::string error;
    if (!validate(job->request, error)) {
        host::log(host::LogLevel::Warn, kTag, "request refused: %s", error.c_str());
        job->response.error = error;
        // A refusal takes the same way as an answer, so the callback does not run inside send().
        deliver(std::move(job));
        return false;
    }
    HttpClient::globalInit();
    std::lock_guard<std::mutex> g(m_mutex);
    if (m_shuttingDown) {
        host::log(host::LogLevel::Warn, kTag, "request dropped: the client is shutting down");
        return false; // the job and its callback go here, on the sender's thread
    }
    // The thread starts with the first accepted request, and again after shutdown() has taken the
    // old one away.
    if (!m_worker.joinable()) {
        m_stopping = false;
        m_abort = false;
        m_worker = std::thread(&HttpClient::run, this);
    }
    m_queue.push_back(std::move(job));
    m_wake.notify_one();
    return true;
}

void HttpClient::shutdown() {
    // Declared ahead of the lock at the end, so the jobs are destroyed after the mutex is
    // released. A captured object whose destructor calls send() therefore does not deadlock.
    std::deque<std::unique_ptr<Job>> dropped;
    std::thread worker;
    {
        std::lock_guard<std::mutex> g(m_mutex);
        m_shuttingDown = true;
        m_stopping = true;
        m_abort = true;
        dropped.swap(m_queue);
        worker.swap(m_worker);
        m_wake.notify_all();
    }
    // Joined without holding the mutex, because run() needs it once more after perform().
    if (worker.joinable())
        worker.join();
    // Comes after the join: until then the worker could still post an answer.
    cancelServiceTasks(this);
    std::lock_guard<std::mutex> g(m_mutex);
    dropped.insert(dropped.end(), std::make_move_iterator(m_dropped.begin()), std::make_move_iterator(m_dropped.end()));
    m_dropped.clear();
    m_shuttingDown = false;
    m_stopping = false;
    m_abort = false;
}

void HttpClient::run() {
    for (;;) {
        std::unique_ptr<Job> job;
        {
            std::unique_lock<std::mutex> lock(m_mutex);
            m_wake.wait(lock, [this] { return m_stopping || !m_queue.empty(); });
            if (m_stopping)
                return;
            job = std::move(m_queue.front());
            m_queue.pop_front();
            // The path is copied under the lock, since setCaFile() may replace the string while
            // perform() is using it.
            if (job->request.caFile.empty())
                job->caFile = m_caFile;
            else
                job->caFile = job->request.caFile;
        }
        perform(*job);
        {
            std::lock_guard<std::mutex> g(m_mutex);
            if (m_stopping) {
                // dropped by shutdown() on its own thread, so no capture is released here
                m_dropped.push_back(std::move(job));
                return;
            }
        }
        deliver(std::move(job));
    }
}

void HttpClient::perform(Job &job) {
    const HttpRequest &rq = job.request;
    HttpResponse &rs = job.response;
    CURL *curl = curl_easy_init();
    if (!curl) {
        rs.error = "cannot create a transfer";
        return;
    }
    char errbuf[CURL_ERROR_SIZE] = {0};
    curl_slist *headers = nullptr;
    for (const std::string &h : rq.headers)
        headers = curl_slist_append(headers, h.c_str());
    bool https = StartsWith(rq.url, "https://");

    curl_easy_setopt(curl, CURLOPT_HTTPGET, 1L);
    // Keeps libcurl from using signals for its timeouts, which does not suit a program with
    // several threads.
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, errbuf);
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
    if (!job.caFile.empty())
        curl_easy_setopt(curl, CURLOPT_CAINFO, job.caFile.c_str());
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, rq.connectTimeoutMs);
    // Applies to each curl_easy_perform(), so a request that is redirected can take longer than
    // this in total.
    curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, rq.timeoutMs);
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, OnWrite);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &job);
    // libcurl calls the progress function only when this option is 0, and without it m_abort would
    // go unnoticed.
    curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, OnProgress);
    curl_easy_setopt(curl, CURLOPT_XFERINFODATA, &job);

    // Redirects are followed here rather than by the library: the request's headers (its signature
    // among them) go only to the origin they were made for.
    const std::string origin = Origin(rq.url);
    std::string url = rq.url;
    bool sameOrigin = true;
    CURLcode rc = CURLE_OK;
    long status = 0;
    // Hops 0 to 5 allow six transfers; if the sixth answer is a redirect too, the request fails.
    for (int hop = 0;; ++hop) {
        curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
        curl_easy_setopt(curl, CURLOPT_HTTPHEADER, sameOrigin ? headers : nullptr);
        // Discards the body of a redirect answer, so the size limit counts from zero on each hop.
        rs.body.clear();
        rc = curl_easy_perform(curl);
        status = 0;
        curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
        char *next = nullptr;
        if (rc != CURLE_OK || status < 300 || status > 399 ||
            curl_easy_getinfo(curl, CURLINFO_REDIRECT_URL, &next) != CURLE_OK || !next)
            break;
        if (hop == kMaxRedirects) {
            rc = CURLE_TOO_MANY_REDIRECTS;
            break;
        }
        // Copied before the next transfer, because the string behind next belongs to the curl
        // handle.
        url = next;
        // never from HTTPS down to HTTP
        if (!(StartsWith(url, "https://") || (!https && StartsWith(url, "http://")))) {
            rc = CURLE_UNSUPPORTED_PROTOCOL;
            break;
        }
        // Once false, this stays false: a chain that leaves the first origin and returns to it
        // still gets no headers.
        sameOrigin = sameOrigin && Origin(url) == origin && !origin.empty();
    }
    rs.status = status;
    // Tested before rc, because the stop forced by OnWrite() reaches rc as a mere write error.
    if (job.tooLarge) {
        rs.error = kTooLarge;
    } else if (rc != CURLE_OK) {
        rs.error = errbuf[0] ? errbuf : curl_easy_strerror(rc);
    }
    // A 404 leaves rc at CURLE_OK, so it counts as failed with an empty error text, and only
    // status tells why.
    rs.succeeded = rc == CURLE_OK && status >= 200 && status <= 299;
    // The handle refers to the list without copying it, so the list has to outlive the last
    // transfer.
    curl_slist_free_all(headers);
    curl_easy_cleanup(curl);
}

void HttpClient::deliver(std::unique_ptr<Job> job) {
    // shared_ptr only because std::function needs a copyable target; the main thread holds the sole owner
    std::shared_ptr<Job> owned(std::move(job));
    postServiceTask(
        [owned = std::move(owned)]() {
            if (owned->request.callback)
                owned->request.callback(owned->response);
        },
        this);
}

void HttpClient::globalInit() {
    // send() may run on several threads at once, and the global set-up must happen once, before
    // any of them goes on.
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

} // namespace eng
