// The guild messages (133, 134, 147, 240, 241, 253) through the real dispatcher into the real main
// scene with the guild panel open, one logic frame after each: no finding, no message makes the
// client send more than two messages, and every guild text the core hands on or keeps ends inside
// its field. Input: see main_scene_fuzz.h; a 240 or 253 body starts with its sub-kind.
#include "core/player/player_tong.h"
#include "core/player/tong_records.h"
#include "core/world/client_callback.h"
#include "core/world/core_shell.h"
#include "core/world/tong_info.h"
#include "scene/main_scene_fuzz.h"

namespace {

void Check(bool b, const char *why) {
    if (!b)
        scenefuzz::Fail(why);
}

bool Terminated(const char *p, size_t n) {
    return std::memchr(p, 0, n) != nullptr;
}

// Checks what the core hands the scene, then hands it on to the scene's own callback.
class Checker final : public IClientCallback {
public:
    void CoreDataChanged(unsigned int uId, uintptr_t uParam, intptr_t nParam) override {
        const char *p = reinterpret_cast<const char *>(uParam);
        switch (uId) {
        case CORE_NOTIFY_SYSTEM_MESSAGE:
            Check(p && Terminated(p, 260), "an unterminated system message");
            break;
        case CORE_NOTIFY_TONG_RESULT:
        case CORE_NOTIFY_TONG_MEMBERS: {
            auto *h = reinterpret_cast<const KUiGameObjectWithName *>(p);
            Check(h && Terminated(h->szName, 32) && Terminated(h->szString, 32), "an unterminated guild result");
            if (uId == CORE_NOTIFY_TONG_MEMBERS) {
                auto *items = reinterpret_cast<const KTongMemberItem *>(nParam);
                Check(items && h->nValue >= 0 && h->nValue <= 30, "a member page out of its bound");
                for (int i = 0; i < h->nValue; ++i)
                    Check(Terminated(items[i].Name, 32) && Terminated(items[i].szTitle, 32), "an unterminated member");
            }
            break;
        }
        case CORE_NOTIFY_TONG_INFO: {
            auto *info = reinterpret_cast<const KTongInfo *>(nParam);
            Check(info && Terminated(info->szName, 32) && Terminated(info->szNotice, 256) &&
                      Terminated(info->szMasterName, 32) && Terminated(info->szExtra, 32),
                  "unterminated guild information");
            if (p)
                Check(Terminated(reinterpret_cast<const KUiPlayerRelationWithOther *>(p)->Name, 32),
                      "an unterminated relation");
            break;
        }
        default:
            break;
        }
        g_ClientCallback.CoreDataChanged(uId, uParam, nParam);
    }
};

// An NPC in view with a name that fills its field, for the messages that look one up by id.
constexpr int kNamelessNpc = 4;
constexpr uint32_t kNamelessId = 0x1234;

void PutBackWithStranger(scenefuzz::Scene &s) {
    scenefuzz::PutBack(s);
    using testsupport::NpcWorld;
    KNpc &n = s.h.world.AddNpc(kNamelessNpc, 1, -1, NpcWorld::CENTRE_X * 512 + 160, NpcWorld::CENTRE_Y * 1024 + 200);
    n.m_dwID = kNamelessId;
    std::memset(n.m_Name, 'A', sizeof(n.m_Name) - 1);
    n.m_Name[sizeof(n.m_Name) - 1] = 0;
    n.m_TongName[0] = n.m_TongText2[0] = 0;
}

void CheckState() {
    const KPlayerTong &t = Player[CLIENT_PLAYER_INDEX].m_cTong;
    Check(Terminated(t.m_szName, 32) && Terminated(t.m_szTitle, 32) && Terminated(t.m_szMasterName, 32) &&
              Terminated(t.m_szNotice, 256),
          "the player's guild texts run past their fields");
    Check(Terminated(g_TongInfoCache.info.szName, 32) && Terminated(g_TongInfoCache.info.szNotice, 256) &&
              Terminated(g_TongInfoCache.info.szMasterName, 32) && Terminated(g_TongInfoCache.szMasterName, 32),
          "the guild cache runs past its fields");
    for (int n : {static_cast<int>(testsupport::NpcWorld::PLAYER_NPC), kNamelessNpc})
        Check(Terminated(Npc[n].m_TongName, 32) && Terminated(Npc[n].m_TongText2, 32),
              "an NPC's guild texts run past their fields");
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *pArgc, char ***pArgv) {
    return nettest::TurnOffPerInputLeakScan(pArgc, pArgv);
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *pData, size_t nSize) {
    static scenefuzz::Scene *s_pScene = [] {
        scenefuzz::Scene *s = scenefuzz::Build();
        static Checker s_Checker;
        g_CoreShell.SetCallDataChangedNofify(&s_Checker);
        return s;
    }();
    static const std::vector<uint8_t> kIds = {133, 134, 147, 240, 241, 253};
    PutBackWithStranger(*s_pScene);
    if (!s_pScene->w->IsPanelOpen(GW_TAG_TONG_INFO))
        scenefuzz::Fail("the guild panel did not open");
    scenefuzz::Feed(*s_pScene, pData, nSize, kIds, [](uint8_t) { CheckState(); });
    return 0;
}
