/*
 * Gives updater tests a private content server and a clean client state. SetUp() makes three
 * sibling folders in one temporary directory, starts the server, and points the client at it
 * through the host settings and the certificate copied into the assets. A test then puts files up
 * with serve(), builds their addresses with fileUrl(), and checks what was asked for with
 * fileRequests(). The file utilities, key-value store and settings are process-wide, so TearDown()
 * puts them back.
 */
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/download_file.h"
#include "app/update_catalog.h"
#include "platform/engine/file_utils.h"
#include "platform/engine/kv_store.h"
#include "platform/host/settings.h"
#include "support/files.h"
#include "support/http_server.h"

namespace apptest {

// Bytes that differ from file to file and from place to place.
inline std::string Pattern(size_t n, unsigned seed) {
    std::string s(n, '\0');
    // Unsigned arithmetic wraps at 32 bits, so the same size and seed give the same bytes on every
    // run.
    uint32_t x = seed * 2654435761u + 1;
    for (size_t i = 0; i < n; ++i) {
        x = x * 1664525u + 1013904223u;
        // The top byte is used because the low bits of such a generator repeat after short
        // periods. Seed 0 starts x at 1, and the first byte is 60.
        s[i] = static_cast<char>(x >> 24);
    }
    return s;
}

// A content server over loopback TLS serving files from its own folder, the package's
// "cacert.pem" in the assets, a writable folder, and the settings the updater reads.
class ContentFixture : public ::testing::Test {
protected:
    void SetUp() override {
        m_writable = m_dir.path() + "/w/";
        m_assets = m_dir.path() + "/assets/";
        m_served = m_dir.path() + "/srv/";
        eng::FileUtils &fu = eng::FileUtils::instance();
        fu.reset();
        fu.createDirectory(m_writable);
        fu.createDirectory(m_assets);
        fu.createDirectory(m_served);
        fu.setWritablePath(m_writable);
        fu.setAssetsPath(m_assets);
        eng::KeyValueStore::resetInstance();
        ASSERT_TRUE(m_server.start());
        m_server.serveFolder(m_served);
        // The server must be running by now: its certificate becomes the one the client checks it
        // against.
        ASSERT_TRUE(testsupport::WriteFile(m_assets + downloadFile::kCaFileName, testsupport::ReadText(m_server.caFile())));
        host::setSetting(catalog::kSettingContentHost, m_server.url(""));
        host::setSetting(downloadFile::kSettingLowSpeedTime, "2");
    }
    void TearDown() override {
        // The downloader is released before the server it talks to is stopped.
        downloadFile::Release();
        m_server.stop();
        host::clearSetting(catalog::kSettingContentHost);
        host::clearSetting(downloadFile::kSettingLowSpeedTime);
        eng::KeyValueStore::resetInstance();
        eng::FileUtils::instance().reset();
    }

    // A file the server answers under /cdn/zr1/<name>.
    std::string serve(const std::string &name, size_t size, unsigned seed) {
        // The bytes are returned so that a test can compare them with what was downloaded.
        std::string bytes = Pattern(size, seed);
        EXPECT_TRUE(testsupport::WriteFile(m_served + name, bytes));
        return bytes;
    }
    std::string fileUrl(const std::string &name) const { return m_server.url(std::string("/cdn/zr1/") + name); }
    std::string local(const std::string &rel) const { return m_writable + rel; }
    std::vector<testsupport::HttpServer::Request> fileRequests(const std::string &name) {
        std::vector<testsupport::HttpServer::Request> out;
        for (const auto &r : m_server.requests())
            if (r.path.compare(0, 9 + name.size(), "/cdn/zr1/" + name) == 0)
                out.push_back(r);
        return out;
    }

    // Declared before the server, so it is destroyed after it.
    testsupport::TempDir m_dir;
    testsupport::HttpServer m_server{true};
    std::string m_writable, m_assets, m_served;
};

} // namespace apptest
