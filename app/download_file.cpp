/*
 * Downloads one file over https with libcurl, resuming a partial copy when there is one, and puts
 * it in place only once it checks out. DownLoadFile opens the partial copy, settles the expected
 * size, runs the transfer and ends in either place() or fail(). During the transfer curl calls
 * downLoadPackage for the bytes and progressFunc for the percentage and the stop check. The
 * outcome travels to other threads through atomics, while s_instanceCritical guards the single
 * instance and is held for the length of the transfer.
 */
#include "app/download_file.h"

#include <curl/curl.h>
#include <fcntl.h>
#include <openssl/evp.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>

#include "platform/engine/file_utils.h"
#include "platform/engine/http_client.h"
#include "platform/host/log.h"
#include "platform/host/settings.h"

downloadFile *downloadFile::m_inst = nullptr;

std::string downloadFile::CaFile() {
    std::string ca = host::setting(kSettingCaFile, "");
    return ca.empty() ? eng::FileUtils::instance().assetsPath() + kCaFileName : ca;
}
std::mutex downloadFile::s_instanceCritical;

namespace {

const char *const kTag = "downloadFile";

// Options both kinds of handle share: TLS checked against the package's CA file, https only
// (redirects included), no signals, no verbose output.
void SetCommonOptions(CURL *c, const std::string &url, long maxRedirects) {
    curl_easy_setopt(c, CURLOPT_URL, url.c_str());
    curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "https");
    curl_easy_setopt(c, CURLOPT_REDIR_PROTOCOLS_STR, "https");
    curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(c, CURLOPT_MAXREDIRS, maxRedirects);
    curl_easy_setopt(c, CURLOPT_SSL_VERIFYPEER, 1L);
    // The value 2 makes curl check that the certificate names the host, on top of the chain check
    // above.
    curl_easy_setopt(c, CURLOPT_SSL_VERIFYHOST, 2L);
    std::string ca = downloadFile::CaFile();
    // curl copies string options, so the local string may go out of scope after this call.
    curl_easy_setopt(c, CURLOPT_CAINFO, ca.c_str());
    // Transfers run on a worker thread, where curl's signal-based time-outs could disturb other
    // threads.
    curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(c, CURLOPT_VERBOSE, 0L);
    curl_easy_setopt(c, CURLOPT_USERAGENT, downloadFile::kUserAgent);
    // curl_easy_setopt is variadic and reads a long here, so the enum value has to be cast.
    curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT, static_cast<long>(downloadFile::CONNECT_TIMEOUT_S));
}

// Returning the full byte count tells curl the data was consumed; a smaller count would abort the
// request with a write error.
size_t DiscardBody(void *, size_t size, size_t count, void *) { return size * count; }

bool Is2xx(long code) { return code >= 200 && code <= 299; }

} // namespace

downloadFile::downloadFile(const std::string &url, const std::string &folder) : m_url(url), m_folder(folder) {}

downloadFile::~downloadFile() {
    closeFile();
    if (m_curl)
        curl_easy_cleanup(static_cast<CURL *>(m_curl));
}

// Takes the lock that DownLoadFile holds while transferring, so this call, instance() and
// Release() block until a running transfer ends. Code that must not wait has to keep a pointer
// obtained earlier.
downloadFile *downloadFile::GetInst(const std::string &url, const std::string &folder) {
    std::lock_guard<std::mutex> g(s_instanceCritical);
    if (!m_inst)
        m_inst = new downloadFile(url, folder);
    return m_inst;
}

downloadFile *downloadFile::instance() {
    std::lock_guard<std::mutex> g(s_instanceCritical);
    return m_inst;
}

void downloadFile::Release() {
    std::lock_guard<std::mutex> g(s_instanceCritical);
    if (!m_inst)
        return;
    downloadFile *p = m_inst;
    m_inst = nullptr;
    p->release();
}

// Written as !(x > 0) so that the -1 of a failed length query, and a NaN, give 0 as well. A file
// of 1048576 bytes gives 10.24, cut to 10 seconds; one of 51200 bytes gives 0, which curl takes as
// no limit.
long downloadFile::TotalTimeoutSeconds(double expectedSize) {
    if (!(expectedSize > 0))
        return 0;
    return static_cast<long>(expectedSize / kBytesPerTimeoutSecond);
}

// Truncation comes from O_TRUNC, since fdopen's "wb+" does not truncate. With O_APPEND each write
// lands at the end of the partial copy, which is where a resume continues. Returns null on an
// empty path or any failure.
FILE *downloadFile::createFile(const std::string &path, bool afresh) {
    if (path.empty())
        return nullptr;
    // never through a symbolic link placed where a download goes
    int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC | (afresh ? O_TRUNC : O_APPEND), 0600);
    if (fd < 0)
        return nullptr;
    FILE *f = ::fdopen(fd, afresh ? "wb+" : "ab+");
    // When fdopen fails the descriptor still belongs to this function and would leak.
    if (!f)
        ::close(fd);
    return f;
}

// A missing file, a symbolic link or anything but a regular file counts as 0 bytes, which
// DownLoadFile reads as nothing to resume.
int64_t downloadFile::getLocalFileLenth(const std::string &fileName) const {
    int fd = ::open((m_folder + fileName).c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return 0;
    struct stat st;
    int64_t len = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) ? static_cast<int64_t>(st.st_size) : 0;
    ::close(fd);
    return len;
}

// Clearing the pointer makes repeated calls harmless: place() closes the file and then may call
// fail(), which closes it again.
void downloadFile::closeFile() {
    if (m_file) {
        std::fclose(m_file);
        m_file = nullptr;
    }
}

// The common exit for failures; it returns false so callers can return its result directly.
// Network, length and placing failures leave the partial copy on disk for a later resume.
bool downloadFile::fail(int status, int failure) {
    closeFile();
    if (failure == FAILURE_REFUSED || failure == FAILURE_SIZE || failure == FAILURE_HASH) {
        // a copy that can never complete: the next attempt starts afresh
        ::unlink(m_partPath.c_str());
        m_deleted.store(true, std::memory_order_release);
    }
    m_keptNewBytes.store(!m_deleted.load(std::memory_order_acquire) && m_written > 0, std::memory_order_release);
    m_failure.store(failure, std::memory_order_release);
    // Stored last with release order, so a thread that reads this status also sees the failure,
    // deletion and kept-bytes values set above.
    m_status.store(status, std::memory_order_release);
    return false;
}

namespace {

bool SyncPath(const std::string &path, int flags) {
    int fd = ::open(path.c_str(), flags | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return false;
    bool ok = ::fsync(fd) == 0;
    return ::close(fd) == 0 && ok;
}

} // namespace

// Closes the file first so that the length and hash are taken from what was really written. A
// mismatch of either deletes the partial copy through fail(), and the existing target stays
// untouched until the rename.
bool downloadFile::place(const std::string &fileName) {
    closeFile();
    if (static_cast<double>(getLocalFileLenth(fileName + kPartSuffix)) != m_expected) {
        host::log(host::LogLevel::Warn, kTag, "size mismatch: %s", fileName.c_str());
        return fail(STATUS_FAILED, FAILURE_SIZE);
    }
    // The comparison is exact text and FileSha256 gives lower-case digits, so the expected hash
    // must be lower case too.
    if (!m_sha256.empty() && FileSha256(m_partPath) != m_sha256) {
        host::log(host::LogLevel::Warn, kTag, "hash mismatch: %s", fileName.c_str());
        return fail(STATUS_FAILED, FAILURE_HASH);
    }
    // the bytes reach the storage before the name does, and the name before the caller records it
    if (!SyncPath(m_partPath, O_RDONLY) || ::rename(m_partPath.c_str(), m_path.c_str()) != 0) {
        host::log(host::LogLevel::Warn, kTag, "replace failed: %s", fileName.c_str());
        return fail(STATUS_OPEN_FAILED, FAILURE_PLACE);
    }
    SyncPath(m_folder, O_RDONLY | O_DIRECTORY);
    m_percent.store(100, std::memory_order_release);
    m_status.store(STATUS_COMPLETE, std::memory_order_release);
    return true;
}

double downloadFile::getDownloadFileLenth(const std::string &url) {
    eng::HttpClient::globalInit();
    CURL *c = curl_easy_init();
    if (!c)
        return -1;
    SetCommonOptions(c, url, LENGTH_QUERY_REDIRECTS);
    // Asks for the headers only, so the length is learned without fetching the body.
    curl_easy_setopt(c, CURLOPT_NOBODY, 1L);
    curl_easy_setopt(c, CURLOPT_TIMEOUT, static_cast<long>(LENGTH_QUERY_TIMEOUT_S));
    curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, DiscardBody);
    double result = -1;
    CURLcode res = curl_easy_perform(c);
    long code = 0, redirects = 0;
    curl_off_t len = -1;
    curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &code);
    curl_easy_getinfo(c, CURLINFO_REDIRECT_COUNT, &redirects);
    curl_easy_getinfo(c, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &len);
    host::log(host::LogLevel::Info, kTag, "length query: res=%d code=%ld redirectCount: %ld len: %lld", res, code,
              redirects, static_cast<long long>(len));
    // curl reports -1 when the server announces no length, so that case also returns -1.
    if (res == CURLE_OK && Is2xx(code) && len >= 0)
        result = static_cast<double>(len);
    curl_easy_cleanup(c);
    return result;
}

// Reads in 64 KiB pieces, so memory use does not grow with the file. Any failure gives an empty
// string, which can't equal a non-empty expected hash in place().
std::string downloadFile::FileSha256(const std::string &path) {
    int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return std::string();
    EVP_MD_CTX *ctx = EVP_MD_CTX_new();
    bool ok = ctx && EVP_DigestInit_ex(ctx, EVP_sha256(), nullptr) == 1;
    static thread_local unsigned char buf[1 << 16];
    while (ok) {
        ssize_t n = ::read(fd, buf, sizeof(buf));
        if (n < 0 && errno == EINTR)
            continue;
        // Zero is the end of the file and counts as success; a negative result is a read error and
        // discards the digest.
        if (n <= 0) {
            ok = n == 0;
            break;
        }
        ok = EVP_DigestUpdate(ctx, buf, static_cast<size_t>(n)) == 1;
    }
    ::close(fd);
    unsigned char md[EVP_MAX_MD_SIZE];
    unsigned mdLen = 0;
    ok = ok && EVP_DigestFinal_ex(ctx, md, &mdLen) == 1;
    EVP_MD_CTX_free(ctx);
    if (!ok)
        return std::string();
    static const char *hex = "0123456789abcdef";
    std::string out;
    for (unsigned i = 0; i < mdLen; ++i) {
        // The high half of the byte goes first: 0xA7 becomes "a7".
        out += hex[md[i] >> 4];
        out += hex[md[i] & 15];
    }
    return out;
}

// curl's write callback. Returning anything other than n stops the transfer with
// CURLE_WRITE_ERROR, and the m_overlong and m_writeFailed flags tell DownLoadFile which cause it
// was.
size_t downloadFile::downLoadPackage(void *data, size_t size, size_t count, void *user) {
    auto *self = static_cast<downloadFile *>(user);
    size_t n = size * count;
    if (n == 0)
        return 0;
    long code = 0;
    curl_easy_getinfo(static_cast<CURL *>(self->m_curl), CURLINFO_RESPONSE_CODE, &code);
    if (!Is2xx(code))
        return n; // a refusal's body never lands in the file
    // Refuses a piece before writing it if it would pass the expected size. With 600 bytes
    // resumed, 300 written and 1000 expected, a 200-byte piece would reach 1100 and ends the
    // transfer.
    if (self->m_expected > 0 &&
        static_cast<double>(self->m_bytesBefore + self->m_written) + static_cast<double>(n) > self->m_expected) {
        self->m_overlong = true;
        return 0;
    }
    size_t w = self->m_file ? std::fwrite(data, 1, n, self->m_file) : 0;
    // Flushing each piece brings a full storage to light at once and leaves the bytes in the file
    // for a later resume.
    if (w != n || std::fflush(self->m_file) != 0) {
        self->m_writeFailed = true;
        self->m_status.store(STATUS_WRITE_FAILED, std::memory_order_release);
        return 0;
    }
    self->m_written += static_cast<int64_t>(n);
    return n;
}

int downloadFile::progressFunc(void *user, int64_t total, int64_t now, int64_t, int64_t) {
    auto *self = static_cast<downloadFile *>(user);
    if (!self)
        return 0;
    // A non-zero return makes curl abort. The check runs while DownLoadFile holds
    // s_instanceCritical, so it must not call GetInst, instance or Release, which would lock the
    // same mutex again.
    if (self->m_stop && self->m_stop())
        return 1;
    int64_t done = self->m_bytesBefore + now;
    if (done == 0)
        self->m_percent.store(0, std::memory_order_release);
    else if (total > 0)
        self->m_percent.store(static_cast<float>(static_cast<double>(self->m_resumeOffset + now) /
                                                 static_cast<double>(self->m_resumeOffset + total) * 100.0),
                              std::memory_order_release);
    return 0;
}

// Returns true only through place(). The result fields are reset first so that nothing from an
// earlier run on this instance shows through.
bool downloadFile::DownLoadFile(const std::string &folder, const std::string &fileName, bool afresh, double *size) {
    closeFile();
    m_deleted.store(false, std::memory_order_release);
    m_keptNewBytes.store(false, std::memory_order_release);
    m_failure.store(FAILURE_NONE, std::memory_order_release);
    m_overlong = m_writeFailed = false;
    m_written = 0;
    m_folder = folder;
    m_path = folder + fileName;
    m_partPath = m_path + kPartSuffix;
    eng::FileUtils::instance().createDirectory(folder);
    m_file = createFile(m_partPath, afresh);
    if (!m_file) {
        host::log(host::LogLevel::Warn, kTag, "open failed: %s", fileName.c_str());
        return fail(STATUS_OPEN_FAILED, FAILURE_PLACE);
    }
    // The size of the partial copy on disk is the only record of how far an earlier attempt got; a
    // newly created file gives 0.
    int64_t offset = afresh ? 0 : getLocalFileLenth(fileName + kPartSuffix);
    m_bytesBefore = offset;
    m_resumeOffset = static_cast<uint64_t>(offset);
    m_expected = size && *size > 0 ? *size : getDownloadFileLenth(m_url);
    if (size && !(*size > 0))
        *size = m_expected;
    host::log(host::LogLevel::Info, kTag, "file size: %lf\n", m_expected);
    if (!(m_expected > 0))
        return fail(STATUS_FAILED, FAILURE_NO_LENGTH);
    // The partial copy already holds everything, so no request is made. At 1000 of 1000 bytes it
    // is checked and placed; at 1200 of 1000 place() rejects and deletes it.
    if (!afresh && offset > 0 && m_expected <= static_cast<double>(offset))
        return place(fileName);

    // Held until this function returns, which is what makes Release wait instead of destroying the
    // object under curl's callbacks.
    std::lock_guard<std::mutex> g(s_instanceCritical);
    eng::HttpClient::globalInit();
    CURL *c = curl_easy_init();
    // downLoadPackage reads the response code through this member, so it must be set before the
    // transfer starts.
    m_curl = c;
    if (!c)
        return fail(STATUS_NO_HANDLE, FAILURE_NETWORK);
    m_status.store(STATUS_RUNNING, std::memory_order_release);
    // a resume shows its share at once, before the first byte arrives
    m_percent.store(static_cast<float>(static_cast<double>(offset) / m_expected * 100.0), std::memory_order_release);
    SetCommonOptions(c, m_url, MAX_REDIRECTS);
    long timeout = TotalTimeoutSeconds(m_expected);
    m_timeoutSeconds.store(timeout, std::memory_order_release);
    curl_easy_setopt(c, CURLOPT_TIMEOUT, timeout);
    curl_easy_setopt(c, CURLOPT_LOW_SPEED_LIMIT,
                     static_cast<long>(host::settingInt(kSettingLowSpeedLimit, DEFAULT_LOW_SPEED_LIMIT)));
    curl_easy_setopt(c, CURLOPT_LOW_SPEED_TIME,
                     static_cast<long>(host::settingInt(kSettingLowSpeedTime, DEFAULT_LOW_SPEED_TIME)));
    curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, downLoadPackage);
    curl_easy_setopt(c, CURLOPT_WRITEDATA, this);
    curl_easy_setopt(c, CURLOPT_RESUME_FROM_LARGE, static_cast<curl_off_t>(m_resumeOffset));
    // curl leaves the progress callback uncalled unless this is 0, and the stop check would then
    // never run.
    curl_easy_setopt(c, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(c, CURLOPT_XFERINFOFUNCTION, progressFunc);
    curl_easy_setopt(c, CURLOPT_XFERINFODATA, this);

    CURLcode res = curl_easy_perform(c);
    long code = 0, redirects = 0;
    curl_off_t len = -1;
    curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &code);
    curl_easy_getinfo(c, CURLINFO_REDIRECT_COUNT, &redirects);
    curl_easy_getinfo(c, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &len);
    host::log(host::LogLevel::Info, kTag, "response code: %ld - res: %d", code, res);
    host::log(host::LogLevel::Info, kTag, "content length: %lld, redirects: %ld", static_cast<long long>(len),
              redirects);
    curl_easy_cleanup(c);
    // Cleared so that the destructor does not free the handle a second time.
    m_curl = nullptr;

    if (!m_file || std::fflush(m_file) != 0)
        m_writeFailed = true;
    // An over-long body also ends as a write error, so m_overlong separates a wrong size from a
    // storage fault.
    if (m_writeFailed || res == CURLE_WRITE_ERROR)
        return fail(m_overlong ? STATUS_FAILED : STATUS_WRITE_FAILED, m_overlong ? FAILURE_SIZE : FAILURE_PLACE);
    if (res == CURLE_RANGE_ERROR || code == 416)
        return fail(STATUS_FAILED, FAILURE_SIZE); // resumed at or past the server's length
    // Tested before the curl result because a refusal can still be a completed transfer; a code of
    // 0 means no response arrived.
    if (code != 0 && !Is2xx(code))
        return fail(STATUS_FAILED, FAILURE_REFUSED);
    // A stop asked for through progressFunc ends here as well, as CURLE_ABORTED_BY_CALLBACK.
    if (res != CURLE_OK)
        return fail(STATUS_FAILED, FAILURE_NETWORK); // kept for the resume
    // the server called the body whole: a length other than the catalog's is never resumed into
    return place(fileName);
}
