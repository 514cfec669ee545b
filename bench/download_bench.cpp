// The first start's hot path: one 32 MiB package from the loopback content server over HTTPS
// with its hash check, against a bare libcurl transfer into a FILE* followed by SHA-256 of the
// file, in the same run.
#include <benchmark/benchmark.h>
#include <curl/curl.h>

#include <cstdio>
#include <string>

#include "app/download_file.h"
#include "platform/engine/file_utils.h"
#include "platform/engine/http_client.h"
#include "platform/host/log.h"
#include "support/files.h"
#include "support/http_server.h"

namespace {

// 33,554,432 bytes, used for the package, the size given to DownLoadFile() and the throughput
// figures.
constexpr size_t kBytes = 32u << 20;

// Writes the package, starts the server over its folder and keeps the hash both benchmarks check
// against. Members are destroyed in reverse order, so the server goes before the folder it serves.
struct Content {
    testsupport::TempDir dir;
    testsupport::HttpServer server{true, {testsupport::HttpServer::kLifetimeMs * 10, 100000}};
    std::string sha;
    bool ok = false;
    Content() {
        host::setLogSink([](host::LogLevel, const std::string &, const std::string &) {});
        std::string bytes(kBytes, '\0');
        // A fixed seed gives the same package in every run. The unsigned arithmetic wraps at 32
        // bits, and the top byte is taken because the low bits of such a generator repeat soonest.
        // The first step gives x = 1015568748, so the first byte is 60.
        uint32_t x = 1;
        for (char &c : bytes) {
            x = x * 1664525u + 1013904223u;
            c = static_cast<char>(x >> 24);
        }
        eng::FileUtils &fu = eng::FileUtils::instance();
        fu.createDirectory(dir.path() + "/srv/");
        fu.createDirectory(dir.path() + "/assets/");
        fu.createDirectory(dir.path() + "/w/data/");
        fu.setAssetsPath(dir.path() + "/assets/");
        ok = testsupport::WriteFile(dir.path() + "/srv/big.pak", bytes) && server.start();
        server.serveFolder(dir.path() + "/srv/");
        // Runs only when the package was written and the server started. The reference passes this
        // copy of the server's CA file to libcurl, which could not verify the connection without
        // it.
        ok = ok && testsupport::WriteFile(dir.path() + "/assets/cacert.pem", testsupport::ReadText(server.caFile()));
        sha = downloadFile::FileSha256(dir.path() + "/srv/big.pak");
        eng::HttpClient::globalInit();
    }
};

Content &Shared() {
    static Content c;
    return c;
}

void BM_DownloadFile_ours(benchmark::State &state) {
    Content &c = Shared();
    if (!c.ok) {
        state.SkipWithError("content server");
        return;
    }
    for (auto _ : state) {
        downloadFile *d = downloadFile::GetInst(c.server.url("/cdn/zr1/big.pak"), c.dir.path() + "/w/data/");
        d->setExpectedSha256(c.sha);
        double size = kBytes;
        if (!d->DownLoadFile(c.dir.path() + "/w/data/", "big.pak", true, &size))
            state.SkipWithError("transfer failed");
        // Inside the timed loop, so the cost of getting and releasing the instance counts, as the
        // handle's set-up and cleanup do in the reference.
        downloadFile::Release();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kBytes));
}
// Wall time, because a transfer spends part of its time waiting on sockets, which CPU time would
// leave out.
BENCHMARK(BM_DownloadFile_ours)->Unit(benchmark::kMillisecond)->UseRealTime();

size_t ToFile(void *data, size_t size, size_t count, void *user) {
    // fwrite returns whole items, so the product is in bytes. libcurl ends the transfer with an
    // error when this differs from what it handed over, so a short write shows up in res.
    return std::fwrite(data, size, count, static_cast<FILE *>(user)) * size;
}

// The reference: a bare transfer with the same client library, then SHA-256 of the file.
void BM_DownloadFile_ref(benchmark::State &state) {
    Content &c = Shared();
    if (!c.ok) {
        state.SkipWithError("content server");
        return;
    }
    const std::string path = c.dir.path() + "/w/data/bare.pak";
    const std::string ca = c.dir.path() + "/assets/cacert.pem";
    for (auto _ : state) {
        FILE *f = std::fopen(path.c_str(), "wb");
        CURL *h = curl_easy_init();
        std::string url = c.server.url("/cdn/zr1/big.pak");
        curl_easy_setopt(h, CURLOPT_URL, url.c_str());
        curl_easy_setopt(h, CURLOPT_CAINFO, ca.c_str());
        curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
        curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, ToFile);
        curl_easy_setopt(h, CURLOPT_WRITEDATA, f);
        CURLcode res = curl_easy_perform(h);
        curl_easy_cleanup(h);
        // Closing flushes the stdio buffer. Hashing before it could read a file that lacks its
        // last bytes.
        std::fclose(f);
        if (res != CURLE_OK || downloadFile::FileSha256(path) != c.sha)
            state.SkipWithError("bare transfer failed");
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kBytes));
}
BENCHMARK(BM_DownloadFile_ref)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
