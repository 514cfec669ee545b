// One package transfer of the updater against a loopback content server (TLS) whose answer comes
// from the input: its status, extra headers, length, body and way of going wrong, the catalog's
// size and hash, and a partial copy to resume. No finding, no hang, and the package in use is
// either left as it was or replaced by exactly the served bytes of the expected size and hash.
#include <fuzzer/FuzzedDataProvider.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "app/download_file.h"
#include "platform/engine/file_utils.h"
#include "platform/host/log.h"
#include "platform/host/settings.h"
#include "support/files.h"
#include "support/http_server.h"

namespace {

using testsupport::HttpServer;

[[noreturn]] void Fail(const char *why) {
    std::fprintf(stderr, "updater download: %s\n", why);
    std::abort();
}

const std::string kOld = "the package in use";

struct Place {
    testsupport::TempDir dir;
    HttpServer server{true, HttpServer::Options{1 << 30, 1 << 30}};
    std::string data, served;
};

Place &Start() {
    static Place *s_pPlace = [] {
        host::setLogSink([](host::LogLevel, const std::string &, const std::string &) {});
        auto *p = new Place; // lives for the process
        p->data = p->dir.path() + "/w/data/";
        p->served = p->dir.path() + "/srv/";
        eng::FileUtils &fu = eng::FileUtils::instance();
        fu.createDirectory(p->data);
        fu.createDirectory(p->served);
        fu.setWritablePath(p->dir.path() + "/w/");
        if (!p->server.start())
            Fail("no content server");
        p->server.serveFolder(p->served);
        host::setSetting(downloadFile::kSettingCaFile, p->server.caFile());
        // a stalled answer ends at once rather than after the device's half minute
        host::setSetting(downloadFile::kSettingLowSpeedTime, "1");
        return p;
    }();
    return *s_pPlace;
}

const int kStatuses[] = {200, 206, 301, 302, 304, 403, 404, 416, 500, 503};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *pData, size_t nSize) {
    Place &p = Start();
    FuzzedDataProvider in(pData, nSize);
    const std::string body = in.ConsumeBytesAsString(in.ConsumeIntegralInRange<size_t>(0, 65536));
    const bool bFolder = in.ConsumeBool();
    HttpServer::Faults faults;
    faults.times = 1;
    if (in.ConsumeBool())
        faults.closeAfterBytes = in.ConsumeIntegralInRange<long long>(0, static_cast<long long>(body.size()));
    faults.chunked = in.ConsumeBool();
    faults.ignoreRange = in.ConsumeBool();
    faults.noLength = in.ConsumeBool();
    if (in.ConsumeBool())
        faults.flipByteAt = in.ConsumeIntegralInRange<long long>(0, static_cast<long long>(body.size()));
    HttpServer::Answer answer;
    answer.status = kStatuses[in.ConsumeIntegralInRange<size_t>(0, sizeof(kStatuses) / sizeof(kStatuses[0]) - 1)];
    answer.body = body;
    for (int i = in.ConsumeIntegralInRange<int>(0, 3); i > 0; --i) {
        std::string line = in.ConsumeRandomLengthString(200);
        if (in.ConsumeBool())
            line = "Location: " + (in.ConsumeBool() ? p.server.url("/cdn/zr1/p.pak") : line);
        // one header line: the server writes it as it is
        for (char &c : line)
            if (c == '\r' || c == '\n')
                c = ' ';
        answer.extraHeaders.push_back(line);
    }
    answer.faults = faults;

    const std::string target = p.data + "p.pak", part = target + downloadFile::kPartSuffix;
    if (!testsupport::WriteFile(target, kOld) || !testsupport::WriteFile(p.served + "p.pak", body))
        Fail("cannot write the files");
    ::unlink(part.c_str());
    const size_t nPartial = in.ConsumeIntegralInRange<size_t>(0, body.size() + 2);
    const bool bResume = nPartial > 0;
    if (bResume && !testsupport::WriteFile(part, (body + "xy").substr(0, nPartial)))
        Fail("cannot write the partial copy");
    double size = static_cast<double>(body.size());
    switch (in.ConsumeIntegralInRange<int>(0, 3)) {
    case 0:
        size = -1; // the length query
        break;
    case 1:
        size = static_cast<double>(in.ConsumeIntegralInRange<size_t>(1, 70000));
        break;
    default:
        break;
    }
    const int nHash = in.ConsumeIntegralInRange<int>(0, 2);
    const std::string sha = nHash == 0   ? std::string()
                            : nHash == 1 ? downloadFile::FileSha256(p.served + "p.pak")
                                         : std::string(64, 'a');
    // the folder's file answers ranges; the scripted path answers the input's answer
    const std::string path = bFolder ? "/cdn/zr1/p.pak" : "/cdn/zr1/scripted.pak";
    if (bFolder)
        p.server.setFaults(path, faults);
    else
        p.server.setAnswer(path, answer);

    downloadFile *d = downloadFile::GetInst(p.server.url(path), p.data);
    d->setExpectedSha256(sha);
    const bool ok = d->DownLoadFile(p.data, "p.pak", !bResume, &size);
    const int status = d->status();
    downloadFile::Release();

    const std::string now = testsupport::ReadText(target);
    if (ok != (status == downloadFile::STATUS_COMPLETE))
        Fail("the result and the status disagree");
    if (ok) {
        if (testsupport::FileExists(part))
            Fail("a placed package left its partial copy");
        if (!sha.empty() && downloadFile::FileSha256(target) != sha)
            Fail("a package of another hash was placed");
        if (static_cast<double>(now.size()) != size)
            Fail("a package of another size was placed");
    } else if (now != kOld) {
        Fail("a failed transfer changed the package in use");
    }
    return 0;
}
