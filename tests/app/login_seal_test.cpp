#include "login_fixture.h"

#include <memory>

#include "platform/host/host.h"
#include "platform/host/linux_host.h"

namespace logintest {
namespace {

using testsupport::AccountScript;
using testsupport::AccountServer;
using testsupport::Bytes;
using testsupport::LoginClient;

const char *const kNotRemembered = "[QV1_LOGIN] the password cannot be sealed and will not be remembered";

// A stand-in for a device whose key store refuses: the Linux host with sealing or unsealing
// made to fail.
class RefusingHost : public host::LinuxHost {
public:
    RefusingHost(bool refuseSeal, bool refuseUnseal) : m_refuseSeal(refuseSeal), m_refuseUnseal(refuseUnseal) {}
    bool sealSecret(const std::vector<unsigned char> &plain, std::vector<unsigned char> &sealed) override {
        return !m_refuseSeal && LinuxHost::sealSecret(plain, sealed);
    }
    bool unsealSecret(const std::vector<unsigned char> &sealed, std::vector<unsigned char> &plain) override {
        return !m_refuseUnseal && LinuxHost::unsealSecret(sealed, plain);
    }

private:
    bool m_refuseSeal, m_refuseUnseal;
};

struct HostRestorer {
    ~HostRestorer() { host::setHost(nullptr); }
};

TEST_F(LoginSceneTest, ARefusedSealLeavesNoDigestInTheCommonFile) {
    struct Case {
        const char *name;
        bool refuseSeal, refuseUnseal;
        bool sealedStored; // "Y" holds a sealed value afterwards
        bool restored;     // a new scene puts the digest back into the password box
        size_t notices;    // the one line of a refused seal, for two presses
    } cases[] = {
        {"seal refused", true, false, false, false, 1},
        {"unseal refused", false, true, true, false, 0},
        {"both fine", false, false, true, true, 0},
    };
    AccountScript script;
    script.sendLoginAnswer = false;
    AccountServer server(script);
    UseServer(server.port());
    const std::string oldDigest = LoginClient::Digest("old one");
    const std::string digest = LoginClient::Digest("secret");
    HostRestorer restorer;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        host::setHost(std::make_unique<RefusingHost>(c.refuseSeal, c.refuseUnseal));
        // An older installation's clear digest.
        WriteCommon("LastLogin", "Y", oldDigest);
        const size_t before = log.count(kNotRemembered);
        KuiLogin *login = LogIn("admin", "secret");
        ASSERT_NE(login, nullptr);
        Bytes request;
        ASSERT_TRUE(server.nextPayload(request));
        LoginClient::CloseAccount();
        login->mainLoginCallback(nullptr); // a second press in the same scene, under the notice
        h.step();
        ASSERT_TRUE(server.nextPayload(request));
        LoginClient::CloseAccount();
        EXPECT_EQ(log.count(kNotRemembered) - before, c.notices);

        const std::string text = CommonText();
        EXPECT_EQ(text.find(oldDigest), std::string::npos) << text;
        EXPECT_EQ(text.find(digest), std::string::npos) << text;
        EXPECT_EQ(HasCommonKey("LastLogin", "Y"), c.sealedStored);
        if (c.sealedStored)
            EXPECT_EQ(ReadCommon("LastLogin", "Y").rfind(KUiBase::kSealedPrefix, 0), 0u);

        login = OpenLogin();
        ASSERT_NE(login, nullptr);
        EXPECT_EQ(login->storedDigestMark(), c.restored);
        EXPECT_EQ(login->passwordBox()->text(), c.restored ? digest.substr(0, 16) : "");
    }
}

} // namespace
} // namespace logintest
