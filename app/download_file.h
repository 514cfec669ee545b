#pragma once

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <mutex>
#include <string>

#include "platform/engine/ref.h"



// One file transfer into the writable storage. The bytes go into kPartSuffix beside the target
// (appended to when resuming); only a copy of the expected size and hash replaces the target, by
// a rename, so a cut transfer never touches the file in use. At most one instance exists; the
// updater's worker runs DownLoadFile, the main thread reads status() and percent() without
// waiting and calls Release.
class downloadFile : public eng::Ref {
public:
    enum {
        STATUS_RUNNING = 0,
        STATUS_NO_HANDLE = 1,
        STATUS_OPEN_FAILED = 2,
        STATUS_FAILED = 3,
        STATUS_COMPLETE = 5,
        STATUS_WRITE_FAILED = 6, // the storage is full
    };
    // Why the last transfer failed, so that a caller can tell the same fault repeating.
    enum Failure {
        FAILURE_NONE = 0,
        FAILURE_NETWORK = 1,   // cut, stalled or stopped: the partial copy is kept
        FAILURE_NO_LENGTH = 2, // no size from the catalog nor the server
        FAILURE_REFUSED = 3,   // an HTTP status outside 2xx
        FAILURE_SIZE = 4,      // the body is longer or shorter than the expected size
        FAILURE_HASH = 5,
        FAILURE_PLACE = 6, // the partial copy could not be opened or put in place
    };
    static constexpr const char *kPartSuffix = ".part";
    enum { MAX_REDIRECTS = 5, LENGTH_QUERY_REDIRECTS = 3, LENGTH_QUERY_TIMEOUT_S = 60, CONNECT_TIMEOUT_S = 30 };
    static constexpr double kBytesPerTimeoutSecond = 102400.0;
    static constexpr const char *kCaFileName = "cacert.pem";
    // The certificates the content server is checked against: this setting's file when it is set
    // (a development run's own server), else the package's kCaFileName.
    static constexpr const char *kSettingCaFile = "app.ca_file";
    static std::string CaFile();
    static constexpr const char *kUserAgent =
        "Mozilla/4.0 (compatible; MSIE 6.0; Windows NT 5.1; SV1; .NET CLR 1.0.3705; .NET CLR 1.1.4322)";
    // The low-speed abort: below this many bytes per second for this many seconds.
    static constexpr const char *kSettingLowSpeedLimit = "app.low_speed_limit";
    static constexpr const char *kSettingLowSpeedTime = "app.low_speed_time";
    enum { DEFAULT_LOW_SPEED_LIMIT = 1024, DEFAULT_LOW_SPEED_TIME = 30 };

    // The existing instance unchanged, or a new one for the address and folder.
    static downloadFile *GetInst(const std::string &url, const std::string &folder);
    static downloadFile *instance();
    // Waits for a transfer in flight, closes the file and destroys the instance.
    static void Release();

    // Blocks until the transfer ends. size: the expected size in (when above 0), else the
    // server's announced length, stored back.
    bool DownLoadFile(const std::string &folder, const std::string &fileName, bool afresh, double *size);

    // Before DownLoadFile: the SHA-256 (64 hex digits) the complete file must have; empty: none.
    void setExpectedSha256(const std::string &hex) { m_sha256 = hex; }
    // Before DownLoadFile: asked by the progress callback; true aborts the transfer.
    void setStopCheck(std::function<bool()> stop) { m_stop = std::move(stop); }

    int status() const { return m_status.load(std::memory_order_acquire); }
    float percent() const { return m_percent.load(std::memory_order_acquire); }
    // The last transfer deleted the partial file (an HTTP refusal, a range error, an over-long
    // body or a hash mismatch): the next attempt starts afresh.
    bool fileDeleted() const { return m_deleted.load(std::memory_order_acquire); }
    int failure() const { return m_failure.load(std::memory_order_acquire); }
    // The last transfer failed but left more bytes in the partial copy than it found.
    bool keptNewBytes() const { return m_keptNewBytes.load(std::memory_order_acquire); }
    // The total time-out set on the last transfer, 0 for none.
    long timeoutSeconds() const { return m_timeoutSeconds.load(std::memory_order_acquire); }

    // One second per 100 KiB of the whole file; none below 100 KiB.
    static long TotalTimeoutSeconds(double expectedSize);
    // The length the server announces for a header-only request; -1 when none or on failure.
    static double getDownloadFileLenth(const std::string &url);
    // The lower-case hex SHA-256 of a file, "" when it cannot be read.
    static std::string FileSha256(const std::string &path);

    const std::string &url() const { return m_url; }
    const std::string &folder() const { return m_folder; }

private:
    downloadFile(const std::string &url, const std::string &folder);
    ~downloadFile() override;

    static size_t downLoadPackage(void *data, size_t size, size_t count, void *user);
    static int progressFunc(void *user, int64_t total, int64_t now, int64_t ulTotal, int64_t ulNow);
    static FILE *createFile(const std::string &path, bool afresh);
    int64_t getLocalFileLenth(const std::string &fileName) const;
    void closeFile();
    bool fail(int status, int failure);
    // Checks the complete partial copy and renames it over the target.
    bool place(const std::string &fileName);

    std::atomic<float> m_percent{0};
    double m_expected = 0;
    FILE *m_file = nullptr;
    std::string m_url;
    std::string m_folder;
    std::string m_path;
    std::string m_partPath;
    std::string m_sha256;
    std::atomic<int> m_status{STATUS_RUNNING};
    void *m_curl = nullptr; // the easy handle
    int64_t m_bytesBefore = 0;
    uint64_t m_resumeOffset = 0;
    int64_t m_written = 0;
    bool m_overlong = false;
    bool m_writeFailed = false;
    std::atomic<bool> m_deleted{false};
    std::atomic<int> m_failure{FAILURE_NONE};
    std::atomic<bool> m_keptNewBytes{false};
    std::atomic<long> m_timeoutSeconds{0};
    std::function<bool()> m_stop;

    static downloadFile *m_inst;
    static std::mutex s_instanceCritical;
};
