/*
 * Replaces the core's outward interfaces in tests with objects that log calls as text and answer
 * from public fields. The recorder, scene, place and network fakes put themselves into a global
 * slot when constructed and set it to null when destroyed; a former occupant is not brought back,
 * so two of one kind should not overlap. The last three can be given a StandInRecorder, to which
 * they pass their call texts, so that one list shows the order across them. That recorder is not
 * owned and must outlive them.
 */
#pragma once

// Recording fakes of the interfaces the core declares for the layers above it and for the
// stand-ins of services not linked in yet. Header-only: it needs the core, which testsupport
// does not link.

#include <cstring>
#include <ctime>
#include <functional>
#include <initializer_list>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "base/ini_file.h"
#include "core/npc/fly_char.h"
#include "core/world/client_callback.h"
#include "core/world/game_world.h"
#include "core/world/net_client.h"
#include "core/world/scene_place_if.h"
#include "core/world/stand_in.h"

namespace testsupport {

// Records every stand-in call in order; a result set for the call's name (the text before
// the first space) or for the whole call text replaces the default.
class StandInRecorder final : public iStandInObserver {
public:
    StandInRecorder() { g_SetStandInObserver(this); }
    ~StandInRecorder() { g_SetStandInObserver(nullptr); }
    // The global slot holds this object's address, and a copy's destructor would clear it while
    // the first object is still in use.
    StandInRecorder(const StandInRecorder &) = delete;
    StandInRecorder &operator=(const StandInRecorder &) = delete;

    // The whole call text is looked up before the bare name. With "Open" set to 1 and "Open 5" set
    // to 7, the call "Open 5" returns 7, "Open 6" returns 1, and a call with neither set returns
    // nDefault.
    int OnStandInCall(const char *pCall, int nDefault) override {
        std::string call = pCall;
        // Logged before the lookup, so a call shows in the record whether or not a result was set
        // for it.
        calls.push_back(call);
        auto it = results.find(call);
        if (it == results.end())
            it = results.find(call.substr(0, call.find(' ')));
        return it == results.end() ? nDefault : it->second;
    }

    // The name may also be a full call text with its arguments. Setting the same one again
    // replaces the former result.
    void Set(const std::string &name, int nResult) { results[name] = nResult; }
    // The calls whose name is the given one, in order.
    std::vector<std::string> Named(const std::string &name) const {
        // Names are compared whole up to the first space, so "UpdateItem" does not match
        // "UpdateItemX 1". A call without arguments has no space; find then gives npos and substr
        // keeps the full text.
        std::vector<std::string> out;
        for (auto &c : calls)
            if (c.substr(0, c.find(' ')) == name)
                out.push_back(c);
        return out;
    }
    // Compares the full text, arguments included: "Open" is not found when only "Open 5" was
    // logged. Use Named or IndexOf to look for a name alone.
    bool Has(const std::string &call) const {
        for (auto &c : calls)
            if (c == call)
                return true;
        return false;
    }
    // Position of the first call with that name, -1 when absent.
    int IndexOf(const std::string &name) const {
        // An order check such as IndexOf(a) < IndexOf(b) also holds when a is absent, since -1 is
        // below any position. Check for presence as well.
        for (size_t i = 0; i < calls.size(); ++i)
            if (calls[i].substr(0, calls[i].find(' ')) == name)
                return static_cast<int>(i);
        return -1;
    }

    std::vector<std::string> calls;
    std::map<std::string, int> results;
};

// Writes into a list owned by someone else, so the panel's calls stand in one order with the
// owner's. The list is held by reference and must outlive the panel. Nothing goes to a
// StandInRecorder from here.
class FakeInventoryPanel final : public iInventoryPanel {
public:
    void UpdateItem(KUiObjAtContRegion *pRecord, int bPlaced) override {
        calls.push_back(pRecord ? "UpdateItem record " + std::to_string(bPlaced) : "UpdateItem null");
    }
    void RemoveConfirmedItem(uint32_t uServerId) override {
        calls.push_back("RemoveConfirmedItem " + std::to_string(uServerId));
    }
    std::vector<std::string> &calls;
    explicit FakeInventoryPanel(std::vector<std::string> &log) : calls(log) {}
};

// The main scene: records the calls the core makes, as "Name arg ..." texts. As the reconnect
// sees it, it has a settable clock, a sleep that only records, and a record of the popups.
class FakeGameWorld final : public iGameWorld {
public:
    // With a recorder, the calls also join its record, so their order against the stand-ins shows.
    explicit FakeGameWorld(StandInRecorder *pLog = nullptr) : m_Inventory(calls), m_pLog(pLog) { g_pGameWorld = this; }
    ~FakeGameWorld() { g_pGameWorld = nullptr; }
    FakeGameWorld(const FakeGameWorld &) = delete;
    FakeGameWorld &operator=(const FakeGameWorld &) = delete;

    void QueryAllChannel() override { Log("QueryAllChannel"); }
    void AMessageArrival(KSystemMessage *p, void *q) override {
        // The call text holds only the two pointer values, so the message's own text is copied to
        // messages, where it can still be read after the caller's record is gone.
        Log("AMessageArrival", Ptr(p), Ptr(q));
        if (p)
            messages.push_back(p->szMessage);
    }
    int SetSubSkillInfo(int a, int b, int c) override {
        Log("SetSubSkillInfo", a, b, c);
        return 0;
    }
    void UpdateItem(KUiObjAtContRegion *p, int n) override { Log("UpdateItem", Ptr(p), n); }
    void UpdateSkill(KUiSkillData *p) override { Log("UpdateSkill", Ptr(p)); }
    void UpdateDataTeam(KUiPlayerTeam *p) override { Log("UpdateDataTeam", Ptr(p)); }
    void UpdateTradeOperData(int n) override { Log("UpdateTradeOperData", n); }
    void OpenNpcShop(int n) override { Log("OpenNpcShop", n); }
    void NotifyToQuitGame() override { Log("NotifyToQuitGame"); }
    void RemoveSkillSettings() override { Log("RemoveSkillSettings"); }
    // The scale in thousandths, rounded, so tests compare whole numbers.
    void setMapScale(float f) override { Log("setMapScale", static_cast<long long>(f * 1000 + (f < 0 ? -0.5f : 0.5f))); }
    void CreatDialog2(KUiInformationParam *p, int n) override { Log("CreatDialog2", Ptr(p), n); }
    void NewIndexArrive(unsigned int u, KRankIndex *p, bool b) override {
        Log("NewIndexArrive", static_cast<long long>(u), Ptr(p), b ? 1 : 0);
    }
    // Chat and friends: each call as "Name a|b|..." (texts as their bytes, null as "-").
    static std::string Str(const char *p) { return p ? p : "-"; }
    // Null and empty texts stay apart: null shows as "-", empty as nothing between two bars.
    // Arguments 3, "who", "hi", 2, null, 0, true give "ChannelMessageArrival 3|who|hi|2|-|0|1".
    // The count n is logged as given and not compared with the text.
    void ChannelMessageArrival(int ch, const char *who, const char *text, int n, const char *att, int z,
                               bool flag) override {
        Text("ChannelMessageArrival " + std::to_string(ch) + "|" + Str(who) + "|" + Str(text) + "|" +
             std::to_string(n) + "|" + Str(att) + "|" + std::to_string(z) + "|" + (flag ? "1" : "0"));
    }
    void MSNMessageArrival(const char *who, const char *peer, const char *text, int n, const char *att,
                           bool flag) override {
        Text("MSNMessageArrival " + Str(who) + "|" + Str(peer) + "|" + Str(text) + "|" + std::to_string(n) + "|" +
             Str(att) + "|" + (flag ? "1" : "0"));
    }
    void NotifyChannelID(const char *name, int id, int a, int b) override {
        Text("NotifyChannelID " + Str(name) + "|" + std::to_string(id) + "|" + std::to_string(a) + "|" +
             std::to_string(b));
    }
    void FriendInvite(const char *name) override { Text("FriendInvite " + Str(name)); }
    void AddFriend(const char *name, int kind) override { Text("AddFriend " + Str(name) + "|" + std::to_string(kind)); }
    void FinishFriendList() override { Text("FinishFriendList"); }
    void FriendInfo(const char *name, const char *group, const char *data, int status, unsigned int value) override {
        Text("FriendInfo " + Str(name) + "|" + Str(group) + "|" + Str(data) + "|" + std::to_string(status) + "|" +
             std::to_string(value));
    }
    void FriendStatus(const char *name, int status) override {
        Text("FriendStatus " + Str(name) + "|" + std::to_string(status));
    }
    void AddPeople(const char *group, const char *name, int value) override {
        Text("AddPeople " + Str(group) + "|" + Str(name) + "|" + std::to_string(value));
    }
    void RemovePeople(const char *name) override { Text("RemovePeople " + Str(name)); }
    // End of chat and friends.
    void UpdateTaskTrack(const char *p) override { calls.push_back(std::string("UpdateTaskTrack ") + p); }
    // With the default bInventoryOpen = false the core gets null, so a test must set the flag
    // before it can expect panel calls. The pointer is valid only while this scene lives.
    iInventoryPanel *GetInventoryPanel() override { return bInventoryOpen ? &m_Inventory : nullptr; }
    void MoveObject(int kind, int i, int sub, bool remove, int x, int y, int z) override {
        Log("MoveObject", kind, i, sub, remove ? 1 : 0, x, y, z);
    }
    // Ground objects: each draw as "DrawPrimitives_Obj index r g b name" (name "-" for null), with the
    // request's fields kept in lastObjImage.
    void DrawPrimitives_Obj(int i, int, KRUImage *pImage, int, int, int, int, int r, int g, int b,
                            const char *pName) override {
        // A copy, because the caller may change its record after the call. A null image leaves the
        // fields of the previous draw in place.
        if (pImage)
            lastObjImage = *pImage;
        // Put together by hand because Log turns its arguments into integers and could not carry
        // the name.
        std::string s = "DrawPrimitives_Obj " + std::to_string(i) + " " + std::to_string(r) + " " + std::to_string(g) +
                        " " + std::to_string(b) + " " + (pName ? pName : "-");
        calls.push_back(s);
        if (m_pLog)
            m_pLog->OnStandInCall(s.c_str(), 0);
    }
    KRUImage lastObjImage;
    void DrawPrimitives_NpcOther(int i, int kind, bool hidden) override {
        Log("DrawPrimitives_NpcOther", i, kind, hidden ? 1 : 0);
    }
    void DrawPrimitives_RolePoint(void *pRequest, int kind, int tag, int order, bool shown) override {
        // The request is reduced to 1 or 0, as its address would differ from run to run.
        Log("DrawPrimitives_RolePoint", pRequest ? 1 : 0, kind, tag, order, shown ? 1 : 0);
    }
    void ClearMapLayers() override { Log("ClearMapLayers"); }
    // NPC sprite composition and display: each call as text in calls and, with its arguments
    // and a copy of the record it points at, in draws.
    struct DrawCall {
        std::string name;
        std::vector<long long> args;
        bool bRecord = false; // a record was handed over
        // A copy of the one element the call pointed at; it means something only while bRecord is
        // true.
        KRUImage record;
        std::string text; // a floating text's text
    };
    void DrawPrimitives_NpcRes(int i, int sub, int rec, KRUImage *p, int kind, int part, int pos, int z) override {
        // p is taken as the start of an array and rec as the index into it. rec also stays among
        // the arguments, so a test can check which element was chosen.
        Draw("DrawPrimitives_NpcRes", p, rec, {i, sub, rec, kind, part, pos, z});
    }
    void DrawPrimitives_NpcBlood(int i, int id, const KFlyChar *p, int x, int y, int rise, bool remove) override {
        // The record here is a KFlyChar, not an image, so Draw gets null and only the presence of
        // p is logged. Its text is added afterwards to the entry Draw has just appended, hence
        // draws.back().
        Draw("DrawPrimitives_NpcBlood", nullptr, 0, {i, id, p ? 1 : 0, x, y, rise, remove ? 1 : 0});
        if (p)
            draws.back().text = p->m_szText;
    }
    void RemoveMenuByIdx(int i, int n) override { Draw("RemoveMenuByIdx", nullptr, 0, {i, n}); }
    void DrawPrimitives_State(int i, int id, int rec, KRUImage *p, int l1, int l2, int a, int b) override {
        Draw("DrawPrimitives_State", p, rec, {i, id, rec, l1, l2, a, b});
    }
    void DrawPrimitives_Shadow(int i, int rec, KRUImage *p) override {
        Draw("DrawPrimitives_Shadow", p, rec, {i, rec});
    }
    void DrawPrimitives_SpecialSpr(int i, int rec, KRUImage *p) override {
        Draw("DrawPrimitives_SpecialSpr", p, rec, {i, rec});
    }
    void DrawPrimitives_MenuState(int i, int a, int rec, KRUImage *p, int l, int b, int c, int d) override {
        Draw("DrawPrimitives_MenuState", p, rec, {i, a, rec, l, b, c, d});
    }
    void DrawPrimitives_Custom(int tag, int rec, KRUImage *p, int kind, int part, int pos, int z) override {
        Draw("DrawPrimitives_Custom", p, rec, {tag, rec, kind, part, pos, z});
    }
    void RemoveSpriteByIdx(int i, int id) override { Draw("RemoveSpriteByIdx", nullptr, 0, {i, id}); }
    // The draw calls with that name, in order.
    std::vector<DrawCall> DrawsNamed(const std::string &name) const {
        // The entries are copied out, so the result stays valid when later draws make the list
        // grow.
        std::vector<DrawCall> out;
        for (auto &d : draws)
            if (d.name == name)
                out.push_back(d);
        return out;
    }
    std::vector<DrawCall> draws;
    void FreeAllSprite(int n) override { Log("FreeAllSprite", n); }
    void RemoveBuildingNodeChildren(uint64_t tag) override {
        // Splits the tag into two 24-bit numbers, the upper one first: (5 << 24) | 7 is logged as
        // "5 7". Bits from 48 up are not shown.
        Text("RemoveBuildingNodeChildren " + std::to_string(tag >> 24 & 0xFFFFFF) + " " +
             std::to_string(tag & 0xFFFFFF));
    }
    void HideAboveNodeChildren(const char *key, int tag) override {
        Text(std::string("HideAboveNodeChildren ") + key + " " + std::to_string(tag));
    }
    void RemoveMapLayerChild(const char *name) override { Text(std::string("RemoveMapLayerChild ") + name); }
    // The image is read without a null check, so p must point at a record, unlike in the calls
    // that go through Draw.
    void DrawPrimitives_MapBackground(KRUImage *p) override {
        Text(std::string("DrawPrimitives_MapBackground ") + p->szImage);
    }
    void BeginIpotBuildinPaint() override { Log("BeginIpotBuildinPaint"); }
    void ResetBigMapSpriteCounters() override { Log("ResetBigMapSpriteCounters"); }
    void DrawAboveHead(int a, int x, int y, int n, KRUImage4 *, int mode, int b) override {
        Log("DrawAboveHead", a, x, y, n, mode, b);
    }
    void DrawIpotBuildinPrimitive(KRUImage4 *p, int mode, int) override {
        Text(std::string("DrawIpotBuildinPrimitive ") + p->szImage + " " + std::to_string(mode));
    }
    void DrawPrimitives_MiniMap(int x, int y, int l, int t, int r, int b, const char *path, void *tex) override {
        // A null path is logged as an empty text, and " tex" is added only when a texture is
        // given. A call with path "a" and a texture therefore ends in " a tex".
        Text("DrawPrimitives_MiniMap " + std::to_string(x) + " " + std::to_string(y) + " " + std::to_string(l) + " " +
             std::to_string(t) + " " + std::to_string(r) + " " + std::to_string(b) + " " + (path ? path : "") +
             (tex ? " tex" : ""));
    }
    // The per-character settings: a load records the file's text; a save writes four fixed
    // sections ("BlackList" only while bChatCentre).
    using iGameWorld::SavePrivateSetting;
    void LoadPrivateSetting(KIniFile *p) override {
        // Logs 1 or 0 for the file, so a load with null still shows in the record while
        // loadedSettings keeps its value.
        Log("LoadPrivateSetting", p ? 1 : 0);
        if (p)
            p->SaveToText(loadedSettings);
    }
    // This overload writes into the file it is given; the one without arguments only counts in
    // nSaves and logs nothing.
    void SavePrivateSetting(KIniFile *p) override {
        Log("SavePrivateSetting", p ? 1 : 0);
        if (!p)
            return;
        p->WriteInteger("AutoConfig", "100", 1);
        // With the flag off no "BlackList" section is written at all, so a test can see what
        // becomes of one the file already had.
        if (bChatCentre) {
            p->WriteString("BlackList", "0", "someone");
            p->WriteInteger("BlackList", "Count", 1);
        }
        p->WriteString("AutoReply", "Text", "busy");
        p->WriteString("Player", "AdvStr", "stall");
    }
    bool IsAutoPlayPanelReady() override { return bAutoPlayReady; }
    bool bAutoPlayReady = false;
    bool bChatCentre = true;
    std::string loadedSettings;
    bool G1CoarseProfileEnabled() override { return bProfile; }
    // The second argument is left out of the text, so a test can compare only s.
    void G1PerfAddSample(int s, double) override { Log("G1PerfAddSample", s); }
    // World synchronisation messages.
    void NotifyToCloseIfVisible() override { Log("NotifyToCloseIfVisible"); }
    void NotifyToSyncWorld() override { Log("NotifyToSyncWorld"); }
    void NotifyToChangeWorld() override { Log("NotifyToChangeWorld"); }
    // Answered from bLoopPerfect; the queries are not recorded (the loading screen asks every frame).
    bool isGameLoopPerfect() override { return bLoopPerfect; }
    bool bLoopPerfect = false;
    // End of the world synchronisation block.

    // Missiles and their effects: each request's fields as they were at the call.
    struct DrawnImage {
        // For an effect nIndex holds the key and nFollow the NPC argument. For a missile nFollow
        // and nRemove are 0.
        int nIndex, nFollow, nRemove;
        std::string sName;
        int nFrame, x, y, z;
    };
    void DrawPrimitives_Miss(int nIndex, int, KRUImage *p) override {
        if (p)
            missiles.push_back(
                {nIndex, 0, 0, p->szImage, p->nFrame, p->oPosition.nX, p->oPosition.nY, p->oPosition.nZ});
    }
    void DrawPrimitives_SkillSpecial(int nKey, int nNpc, int, KRUImage *p, int nRemove) override {
        // A null image is recorded too, with an empty name and zeros, so a removal without an
        // image still leaves an entry. Missile requests without an image are skipped instead.
        effects.push_back({nKey, nNpc, nRemove, p ? p->szImage : "", p ? p->nFrame : 0, p ? p->oPosition.nX : 0,
                           p ? p->oPosition.nY : 0, p ? p->oPosition.nZ : 0});
    }
    // Missiles and effects go only into these two lists, not into calls or the recorder, so their
    // order against other calls cannot be read from there.
    std::vector<DrawnImage> missiles;
    std::vector<DrawnImage> effects;

    // Common path of the sprite calls: adds one entry to draws and one text to calls, and hands
    // the text to the recorder. With a record the text ends in its image name, as in
    // "DrawPrimitives_Shadow 4 0 [a]"; with null it ends in " none". The three names excepted
    // below pass no image record, so for them nothing is added.
    void Draw(const char *name, KRUImage *p, int rec, std::initializer_list<long long> args) {
        DrawCall d;
        d.name = name;
        d.args = args;
        std::string s = name;
        for (long long a : args)
            s += " " + std::to_string(a);
        if (p) {
            d.bRecord = true;
            // Only this element is copied, so rec has to lie within the caller's array.
            d.record = p[rec];
            s += std::string(" [") + d.record.szImage + "]";
        } else if (d.name != "DrawPrimitives_NpcBlood" && d.name != "RemoveMenuByIdx" &&
                   d.name != "RemoveSpriteByIdx") {
            s += " none";
        }
        draws.push_back(d);
        calls.push_back(s);
        if (m_pLog)
            m_pLog->OnStandInCall(s.c_str(), 0);
    }
    // A pointer argument as a number (0 for null), so tests can compare it.
    static long long Ptr(const void *p) { return static_cast<long long>(reinterpret_cast<uintptr_t>(p)); }

    // Casts each argument to long long, so flags become 1 or 0 and fractions are cut off: Log("A",
    // 3, true) gives "A 3 1". Without arguments no space follows the name. The recorder's answer
    // is ignored, so a result set there does not change what the scene returns.
    template <typename... A> void Log(const char *name, A... args) {
        std::string s = name;
        ((s += " " + std::to_string(static_cast<long long>(args))), ...);
        calls.push_back(s);
        if (m_pLog)
            m_pLog->OnStandInCall(s.c_str(), 0);
    }

    // For texts already put together. Keep the name before the first space, since the recorder's
    // Named and IndexOf split there; the rest may hold any characters.
    void Text(const std::string &s) {
        calls.push_back(s);
        if (m_pLog)
            m_pLog->OnStandInCall(s.c_str(), 0);
    }

    // Automatic reconnect: the popup's texts (TCVN3) and kinds, closes, saves and sleeps.
    struct Pad {
        std::string text;
        int kind;
    };
    void OpenReconnectPad(const char *pText, int nKind) override {
        // A null text is stored as an empty one. Entries pile up, so pads shows the whole series
        // of popups and not just the open one.
        pads.push_back({pText ? pText : "", nKind});
        bPadOpen = true;
    }
    void CloseReconnectPad() override {
        // Counts each close, even with no popup open. pads keeps its entries, so LastPad and
        // LastText still give the last popup after it was closed; bPadOpen tells whether it is up.
        ++nPadCloses;
        bPadOpen = false;
    }
    void SavePrivateSetting() override { ++nSaves; }
    bool HasChatListPanel() override { return bChatList; }
    // uNow, or with bRealClock the system clock plus nClockOffset.
    uint32_t WallClockSeconds() override {
        // On the real clock an offset of 60 reads one minute ahead and a negative one reads back
        // in time. uNow is ignored in that mode, and nClockOffset in the other.
        return bRealClock ? static_cast<uint32_t>(std::time(nullptr) + nClockOffset) : uNow;
    }
    // Returns at once and does not move uNow. A test in which time must pass has to raise uNow
    // itself.
    void SleepMs(int nMs) override { sleeps.push_back(nMs); }
    // Points into pads, so the pointer may become invalid when the next popup is added. Null when
    // none was opened.
    const Pad *LastPad() const { return pads.empty() ? nullptr : &pads.back(); }
    std::string LastText() const { return pads.empty() ? std::string() : pads.back().text; }

    uint32_t uNow = 1000000;
    bool bRealClock = false;
    int64_t nClockOffset = 0;
    bool bChatList = true;
    bool bPadOpen = false;
    int nPadCloses = 0;
    int nSaves = 0;
    std::vector<Pad> pads;
    std::vector<int> sleeps;
    // The system messages' texts.
    std::vector<std::string> messages;

    std::vector<std::string> calls;
    bool bInventoryOpen = false;
    bool bProfile = false;

private:
    // Built with a reference to calls, so its texts appear among the scene's own.
    FakeInventoryPanel m_Inventory;
    // May be null; the calls are then kept in this object only.
    StandInRecorder *m_pLog;
};

// Movement tests: answers a scene place's obstacle and trap queries in place of its tables.
class iObstacleSource {
public:
    virtual int Obstacle(int x, int y) = 0;
    virtual int ObstacleMin(int x, int y, int fx, int fy) = 0;
    virtual int Trap(int x, int y) = 0;

protected:
    // Protected and not virtual: a source cannot be deleted through this interface, so whoever
    // made it also ends its life.
    ~iObstacleSource() = default;
};

// Keeps no call list of its own: without a recorder the calls are answered but leave no text. The
// logged names carry the "KScenePlaceC::" prefix, which Named and IndexOf need as well. Replies
// come from the public fields, not from the recorder's results.
class FakeScenePlace final : public iScenePlace {
public:
    explicit FakeScenePlace(StandInRecorder *pLog = nullptr) : m_pLog(pLog) { g_SetScenePlace(this); }
    ~FakeScenePlace() { g_SetScenePlace(nullptr); }
    FakeScenePlace(const FakeScenePlace &) = delete;
    FakeScenePlace &operator=(const FakeScenePlace &) = delete;

    // Note passes its second argument through, so a failing start is arranged with
    // bInitializeResult = false.
    bool Initialize() override { return Note("KScenePlaceC::Initialize", bInitializeResult); }
    void ClosePlace() override { Note("KScenePlaceC::ClosePlace"); }
    void Breathe() override { Note("KScenePlaceC::Breathe"); }
    void GetSceneFocus(int &nId, int &nX, int &nY) override {
        // The place id is fixed at 0; only the position can be set. The query is not logged.
        nId = 0;
        nX = nFocusX;
        nY = nFocusY;
    }
    void SetRepresentAreaSize(int w, int h) override {
        Note(("KScenePlaceC::SetRepresentAreaSize " + std::to_string(w) + " " + std::to_string(h)).c_str());
    }
    void RepresentShellReset() override { Note("KScenePlaceC::RepresentShellReset"); }
    void SetPathFinder(int x, int y) override {
        Note(("KScenePlaceC::SetPathFinder " + std::to_string(x) + " " + std::to_string(y)).c_str());
    }
    void LoadMap(int id) override { Note(("KScenePlaceC::LoadMap " + std::to_string(id)).c_str()); }
    // Note's default result makes this report success, as do AddObstacle and ClearObstacle.
    bool OpenPlace(int id) override { return Note(("KScenePlaceC::OpenPlace " + std::to_string(id)).c_str()); }
    void LoadObstacle(int w, int x, int y) override { Note(Text("KScenePlaceC::LoadObstacle", {w, x, y}).c_str()); }
    void SetFocusPosition(int x, int y, int z, bool clear) override {
        Note(Text("KScenePlaceC::SetFocusPosition", {x, y, z, clear ? 1 : 0}).c_str());
    }
    void SetPaintEnabled(bool on) override {
        // The field keeps the latest state, so it can be checked without a recorder.
        bPaintEnabled = on;
        Note(Text("KScenePlaceC::SetPaintEnabled", {on ? 1 : 0}).c_str());
    }
    // Obstacle answers come from the table of points (0 elsewhere); the queries are not recorded.
    int GetObstacleInfo(int x, int y) override { return pSource ? pSource->Obstacle(x, y) : Value(obstacles, x, y); }
    int GetObstacleInfoMin(int x, int y, int fx, int fy) override {
        // The order decides who answers: first pSource, then minPredicate, then the table. Queries
        // answered by pSource return before the line that fills minQueries, so that list stays
        // empty while a source is set.
        if (pSource)
            return pSource->ObstacleMin(x, y, fx, fy);
        minQueries.push_back(Text("GetObstacleInfoMin", {x, y, fx, fy}));
        if (minPredicate)
            return minPredicate(x, y);
        return Value(obstaclesMin, x, y);
    }
    int GetTrapInfo(int x, int y) override { return pSource ? pSource->Trap(x, y) : Value(traps, x, y); }
    bool AddObstacle(int x, int y, int kind) override {
        return Note(Text("KScenePlaceC::AddObstacle", {x, y, kind}).c_str());
    }
    bool ClearObstacle(int x, int y) override { return Note(Text("KScenePlaceC::ClearObstacle", {x, y}).c_str()); }
    // Handles are numbered from 1 (never dereferenced); layers 0 removes.
    KIpotRuntimeObj *AddObject(unsigned kind, int i, int x, int y, int z, int layers) override {
        // The handle is only a number in pointer form and must not be dereferenced. Zero layers
        // give null and use up no number.
        Note(Text("KScenePlaceC::AddObject", {int(kind), i, x, y, z, layers}).c_str());
        return layers ? reinterpret_cast<KIpotRuntimeObj *>(static_cast<uintptr_t>(++nLastHandle)) : nullptr;
    }
    uint64_t MoveObject(unsigned kind, int i, int x, int y, int z, uint64_t &handle, int layers) override {
        Note(Text("KScenePlaceC::MoveObject", {int(kind), i, x, y, z, layers}).c_str());
        // Zero layers clear the caller's handle, a zero handle gets the next number, and any other
        // is kept. After one AddObject returned 1, a move with handle 0 sets it to 2, and a
        // further move leaves it at 2.
        if (!layers)
            handle = 0;
        else if (!handle)
            handle = ++nLastHandle;
        return handle;
    }
    void RemoveObject(unsigned kind, int i, uint64_t &handle) override {
        Note(Text("KScenePlaceC::RemoveObject", {int(kind), i}).c_str());
        // Cleared through the reference, so a later MoveObject with layers treats the object as
        // new and gives it a fresh number.
        handle = 0;
    }
    // Only counted; no text goes to the recorder.
    void RaiseRefresh() override { ++nRefreshes; }

    bool bInitializeResult = true;
    // Shared by AddObject and MoveObject, so the two do not hand out the same number.
    uint64_t nLastHandle = 0;
    int nRefreshes = 0;
    int nFocusX = 0;
    int nFocusY = 0;
    bool bPaintEnabled = false;
    std::map<std::pair<int, int>, int> obstacles;    // map point -> GetObstacleInfo
    std::map<std::pair<int, int>, int> obstaclesMin; // map point -> GetObstacleInfoMin
    std::map<std::pair<int, int>, int> traps;
    std::vector<std::string> minQueries;
    // Steering cases without a picture: when set, answers GetObstacleInfoMin instead of the table.
    std::function<int(int, int)> minPredicate;
    // When set, answers the obstacle and trap queries (movement tests).
    iObstacleSource *pSource = nullptr;

private:
    // Text("A", {4, 7}) gives "A 4 7". Callers pass c_str() of the returned temporary straight to
    // Note, which is valid because the temporary lives until that full expression ends.
    static std::string Text(const char *name, std::initializer_list<int> args) {
        std::string s = name;
        for (int a : args)
            s += " " + std::to_string(a);
        return s;
    }
    static int Value(const std::map<std::pair<int, int>, int> &table, int x, int y) {
        // find leaves the table as it is; a point that was not entered answers 0.
        auto it = table.find({x, y});
        return it == table.end() ? 0 : it->second;
    }
    // Calls join the stand-in record, so their order against the other stand-ins shows.
    bool Note(const char *call, bool result = true) {
        // The recorder's return value is dropped; the result handed in is what the caller gets.
        if (m_pLog)
            m_pLog->OnStandInCall(call, 0);
        return result;
    }
    StandInRecorder *m_pLog;
};

class FakeNetClient final : public iNetClient {
public:
    explicit FakeNetClient(StandInRecorder *pLog = nullptr) : m_pLog(pLog) {
        // Gives every entry its own value, so a test can tell which index was read: entry 5 holds
        // 1005.
        for (int i = 0; i < PROTOCOL_SIZE_COUNT; ++i)
            sizes[i] = 1000 + i;
        g_SetNetClient(this);
    }
    ~FakeNetClient() { g_SetNetClient(nullptr); }
    FakeNetClient(const FakeNetClient &) = delete;
    FakeNetClient &operator=(const FakeNetClient &) = delete;

    void InitProtocol() override { Note("g_InitProtocol"); }
    const int *ProtocolSizeTable() override { return sizes; }
    bool SendPackToServer(const void *p, unsigned long n) override {
        // Logged before the connection check, so a refused send appears in the recorder but not in
        // packets.
        Note("SendPackToServer " + std::to_string(n));
        if (!connected)
            return false;
        // The bytes are copied, since the caller may reuse its buffer after the call.
        const unsigned char *b = static_cast<const unsigned char *>(p);
        packets.emplace_back(b, b + n);
        return true;
    }
    // Reads the first byte only, so p must point at one byte at least. The message is not
    // processed any further.
    void ProcessNetMsg(unsigned char *p) override { Note("ProcessNetMsg " + std::to_string(p[0])); }
    // Commands like this one are logged as text only: they add no bytes to packets and do not look
    // at connected.
    void SendClientCmdWalk(int x, int y) override {
        Note("SendClientCmdWalk " + std::to_string(x) + " " + std::to_string(y));
    }
    void SendClientCmdRun(int x, int y) override {
        Note("SendClientCmdRun " + std::to_string(x) + " " + std::to_string(y));
    }
    void SendClientCmdSit(int nSit) override { Note("SendClientCmdSit " + std::to_string(nSit)); }
    void SendClientCmdSkill(int x, int y, int word, int tx, int ty) override {
        Note("SendClientCmdSkill " + std::to_string(x) + " " + std::to_string(y) + " " + std::to_string(word) + " " +
             std::to_string(tx) + " " + std::to_string(ty));
    }
    void SendClientCmdMoveItem(int a, int b, int c, int d, int e) override {
        Note("SendClientCmdMoveItem " + std::to_string(a) + " " + std::to_string(b) + " " + std::to_string(c) + " " +
             std::to_string(d) + " " + std::to_string(e));
    }
    void SendClientCmdRide() override { Note("SendClientCmdRide"); }
    void SendClientCmdRevive(int nMode) override { Note("SendClientCmdRevive " + std::to_string(nMode)); }
    int SendClientCmdSell(int nItemId) override {
        Note("SendClientCmdSell " + std::to_string(nItemId));
        // Success is reported whatever the item, as in the other commands here that return a plain
        // 1.
        return 1;
    }
    int SendClientCmdRepair(unsigned int uItemId) override {
        Note("SendClientCmdRepair " + std::to_string(uItemId));
        return 1;
    }
    void SendClientCmdSeparate(unsigned int uItemId, int nCount) override {
        Note("SendClientCmdSeparate " + std::to_string(uItemId) + " " + std::to_string(nCount));
    }
    // Facade operations.
    int SendClientCmdBuy(int nShop, int nIndex, int nCount) override {
        Note("SendClientCmdBuy " + std::to_string(nShop) + " " + std::to_string(nIndex) + " " + std::to_string(nCount));
        return 1;
    }
    void SendClientCmdQueryLadder(unsigned int uLadderId) override {
        Note("SendClientCmdQueryLadder " + std::to_string(uLadderId));
    }
    void SendClientCmdSetPrice(unsigned int uItemId, int nPrice) override {
        Note("SendClientCmdSetPrice " + std::to_string(uItemId) + " " + std::to_string(nPrice));
    }
    void SendClientCmdBind(unsigned int uItemId, int nValue) override {
        Note("SendClientCmdBind " + std::to_string(uItemId) + " " + std::to_string(nValue));
    }
    int SendClientCmdBuyStore(unsigned int uOwnerId, int nValue, unsigned int uItemId, int nCount, int nX,
                              int nY) override {
        Note("SendClientCmdBuyStore " + std::to_string(uOwnerId) + " " + std::to_string(nValue) + " " +
             std::to_string(uItemId) + " " + std::to_string(nCount) + " " + std::to_string(nX) + " " +
             std::to_string(nY));
        return 1;
    }
    void SendClientCmdSetTask(int nTaskId, int nValue) override {
        Note("SendClientCmdSetTask " + std::to_string(nTaskId) + " " + std::to_string(nValue));
    }
    int SendClientCmdNotify(int nCode, int nValue) override {
        Note("SendClientCmdNotify " + std::to_string(nCode) + " " + std::to_string(nValue));
        // A negative limit means no limit. With a limit of 2 the first two notifies are accepted,
        // and the third returns 0 and is not stored; with 0 the first is already refused. Refused
        // ones still show in the recorder. Clearing notifies makes room again.
        if (notifyLimit >= 0 && static_cast<int>(notifies.size()) >= notifyLimit)
            return 0;
        notifies.push_back({nCode, nValue});
        return 1;
    }
    int SendClientCmdStoreMoney(int nDir, int nMoney) override {
        Note("SendClientCmdStoreMoney " + std::to_string(nDir) + " " + std::to_string(nMoney));
        return 1;
    }

    void SendObjMouseClick(int nObjID, unsigned int nRegionID) override {
        Note("SendObjMouseClick " + std::to_string(nObjID) + " " + std::to_string(nRegionID));
    }
    // The same flag makes SendPackToServer fail, so both agree on the connection.
    bool HasGameConnection() override { return connected; }
    bool IsPlayerInGame() override { return inGame; }

    int sizes[PROTOCOL_SIZE_COUNT];
    // Set apart from connected: a new fake is connected but not yet in the game.
    bool inGame = false;
    // The bytes of each accepted SendPackToServer; with connected false every send fails.
    std::vector<std::vector<unsigned char>> packets;
    bool connected = true;
    // Each accepted notify as {code, value}; from notifyLimit accepted ones on, notifies fail.
    std::vector<std::pair<int, int>> notifies;
    int notifyLimit = -1;

private:
    // Without a recorder the texts are lost, and only packets and notifies tell what was sent.
    void Note(const std::string &call) {
        if (m_pLog)
            m_pLog->OnStandInCall(call.c_str(), 0);
    }
    StandInRecorder *m_pLog;
};

} // namespace testsupport
