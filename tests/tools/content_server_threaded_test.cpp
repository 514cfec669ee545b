// The devserver's content server: what the updater asks for, over loopback TLS with the
// certificate the run folder holds.
#include <gtest/gtest.h>

#include <curl/curl.h>

#include <string>
#include <vector>

#include "app/download_file.h"
#include "app/server_list_box.h"
#include "app/update_catalog.h"
#include "base/data_hash.h"
#include "support/files.h"
#include "tools/devserver/content_server.h"
#include "tools/devserver/event_log.h"

namespace {

using devserver::ContentServer;

// Exercises the content server through real HTTPS requests made with libcurl. The fixture fills a
// temporary folder with two paks and a text file and starts the server on it; the tests then fetch
// the server list, the catalog and the paks and check each against the others. Get carries every
// request and folds its outcome into a status and a body, so refusals by the server (403, 404) can
// be told apart from a connection that failed, which leaves the status at 0.
struct Fetched {
    long status = 0;
    std::string body;
};

// libcurl may call this several times for one response, so each piece is appended. Returning a
// number other than the bytes it was given would make libcurl abort the transfer.
size_t Append(char *data, size_t size, size_t count, void *user) {
    static_cast<std::string *>(user)->append(data, size * count);
    return size * count;
}

// A GET checked against the run's certificate; the query signed as the updater signs it.
Fetched Get(const std::string &url, const std::string &ca, bool sign) {
    Fetched f;
    CURL *c = curl_easy_init();
    if (!c)
        return f;
    // The signature covers just the text after the '?': for "/a.ini?ver=2" that is "ver=2", and a
    // URL without '?' gives an empty query.
    const std::string query = url.find('?') == std::string::npos ? std::string() : url.substr(url.find('?') + 1);
    curl_slist *headers = nullptr;
    if (sign)
        headers = curl_slist_append(headers, ("x-autho: " + data_hash_string(query)).c_str());
    curl_easy_setopt(c, CURLOPT_URL, url.c_str());
    curl_easy_setopt(c, CURLOPT_CAINFO, ca.c_str());
    curl_easy_setopt(c, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(c, CURLOPT_SSL_VERIFYHOST, 2L);
    curl_easy_setopt(c, CURLOPT_TIMEOUT, 10L);
    curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(c, CURLOPT_HTTPHEADER, headers);
    curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, Append);
    curl_easy_setopt(c, CURLOPT_WRITEDATA, &f.body);
    // An HTTP error such as 404 still counts as CURLE_OK, so its code is read here. A failed
    // handshake or a timeout skips the read and leaves 0.
    if (curl_easy_perform(c) == CURLE_OK)
        curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &f.status);
    // libcurl does not copy the header list, so it must stay alive until the transfer is over.
    curl_slist_free_all(headers);
    curl_easy_cleanup(c);
    return f;
}

class ContentServerTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_paks = m_dir.file("paks");
        m_run = m_dir.file("run");
        // The second pak is written first, so the name order checked later can't simply follow the
        // order of writing.
        ASSERT_TRUE(testsupport::WriteFile(m_paks + "/data_02.pak", std::string(300, 'b')));
        ASSERT_TRUE(testsupport::WriteFile(m_paks + "/data_01.pak", std::string(1000, 'a')));
        ASSERT_TRUE(testsupport::WriteFile(m_paks + "/notes.txt", std::string("not a package")));
        ASSERT_TRUE(testsupport::WriteFile(m_run + "/.keep", std::string()));
        std::string error;
        // A fatal failure in SetUp makes gtest skip the test body, so the tests can rely on a
        // started server.
        ASSERT_TRUE(m_server.Start(m_paks, m_run, &error)) << error;
    }
    std::string Url(const std::string &path) const { return m_server.Host() + path; }

    testsupport::TempDir m_dir;
    std::string m_paks, m_run;
    // Declared after m_dir, so it is destroyed first, while the folder object still exists.
    ContentServer m_server;
};

TEST_F(ContentServerTest, ServesTheListTheCatalogAndThePaks) {
    EXPECT_EQ(m_server.CaPath(), m_run + "/cacert.pem");
    EXPECT_EQ(m_server.Host().rfind("https://127.0.0.1:", 0), 0u);
    const std::string name = catalog::kCatalogName;

    // The server list opens with the catalog name's key and names the loopback account server.
    Fetched list = Get(Url("/cdn/" + name + ".txt?ver=1&app_ver=1&device=android"), m_server.CaPath(), true);
    ASSERT_EQ(list.status, 200);
    std::string plain;
    ASSERT_TRUE(serverlist::Open(serverlist::DeriveKey(name), list.body.data(), list.body.size(), plain));
    for (const char *part : {"[Info]", "[List]", "[Region_0]", "0_Address=127.0.0.1", "https://127.0.0.1:"})
        EXPECT_NE(plain.find(part), std::string::npos) << part << "\n" << plain;
    EXPECT_EQ(plain.find("isDev=1"), std::string::npos);

    // The catalog lists the paks in name order with sizes and digests the downloads match.
    Fetched cat = Get(Url("/cdn/" + name + ".ini?ver=2&app_ver=1&t=7&device=android"), m_server.CaPath(), true);
    ASSERT_EQ(cat.status, 200);
    std::vector<DownloadLinkItem> items;
    // A count of 2 shows that notes.txt was left out. The assertion also guards the items[0] and
    // items[1] reads below.
    ASSERT_EQ(catalog::ParseCatalog(cat.body.data(), cat.body.size(), m_server.Host() + catalog::kPackagePath, 5, items),
              2);
    EXPECT_EQ(items[0].fileName, "data_01.pak");
    EXPECT_EQ(items[1].fileName, "data_02.pak");
    for (const DownloadLinkItem &item : items) {
        EXPECT_EQ(item.folder, "data/");
        // The version is a leading part of the digest, compared at the version's own length.
        EXPECT_EQ(item.version, item.sha256.substr(0, item.version.size()));
        // Unsigned on purpose: a pak is served without the header that the catalog request needs.
        Fetched pak = Get(item.url, m_server.CaPath(), false);
        ASSERT_EQ(pak.status, 200) << item.url;
        EXPECT_EQ(static_cast<double>(pak.body.size()), item.size);
        const std::string path = m_dir.file("got");
        ASSERT_TRUE(testsupport::WriteFile(path, pak.body));
        EXPECT_EQ(downloadFile::FileSha256(path), item.sha256);
    }

    // The record names each request without its query.
    devserver::EventLog events("");
    m_server.TakeEvents(events);
    const std::string all = events.All();
    // The '\n' straight after ".txt" proves that the record ends before the query.
    EXPECT_NE(all.find("content GET /cdn/" + name + ".txt\n"), std::string::npos) << all;
    EXPECT_NE(all.find("content GET /cdn/zr1/data_02.pak\n"), std::string::npos) << all;
    EXPECT_EQ(all.find("ver="), std::string::npos) << all;
    // A second take adds nothing, so events are handed over once.
    m_server.TakeEvents(events);
    EXPECT_EQ(events.All(), all);
}

TEST_F(ContentServerTest, RefusesUnsignedAndUnknownRequests) {
    const std::string name = catalog::kCatalogName;
    EXPECT_EQ(Get(Url("/cdn/" + name + ".ini?ver=2"), m_server.CaPath(), false).status, 403);
    // libcurl resolves the ".." parts before sending, so the server is asked for /cdn/index.html.
    EXPECT_EQ(Get(Url("/cdn/zr1/notes.txt/../../index.html"), m_server.CaPath(), false).status, 404);
    EXPECT_EQ(Get(Url("/cdn/zr1/missing.pak"), m_server.CaPath(), false).status, 404);
    // Without the run's certificate the connection is not trusted.
    EXPECT_EQ(Get(Url("/cdn/zr1/data_01.pak"), m_dir.file("none.pem"), false).status, 0);
}

TEST(ContentServer, NoPakNoServer) {
    testsupport::TempDir dir;
    // The folder exists and holds a file, so the failure comes from the lack of paks, not from a
    // missing folder.
    ASSERT_TRUE(testsupport::WriteFile(dir.file("paks/readme.txt"), std::string("x")));
    ContentServer server;
    std::string error;
    EXPECT_FALSE(server.Start(dir.file("paks"), dir.path(), &error));
    EXPECT_NE(error.find("no pak"), std::string::npos) << error;
    EXPECT_EQ(server.Host(), "");
}

} // namespace
