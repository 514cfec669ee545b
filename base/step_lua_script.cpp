/*
 * Runs story scripts as cooperative tasks: the body of main is fed to Lua one line at a time, so a
 * script can stop at a line and go on in a later activation. g_NewStoryScript loads and lists a
 * script, and KScriptList::Activate calls Active on each listed one. The script words are C
 * functions that find their script from the lua_State and change its state or position, which
 * Active reads after each line. Messages are queued on the target and delivered at the start of
 * its activation.
 */
#include "base/step_lua_script.h"

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "base/lub_blocker.h"
#include "base/script_file.h"
#include "base/script_services.h"
#include "base/script_value_set.h"
#include "base/sprintf.h"

KScriptList g_StoryScriptList;

namespace {

constexpr int kMaxLine = 103;
constexpr int kMaxLabel = 45;
constexpr int kStoryGcKBytes = 200;

char *CopyText(const char *s) {
    size_t n = s ? std::strlen(s) : 0;
    char *p = new char[n + 1];
    if (n)
        std::memcpy(p, s, n);
    p[n] = 0;
    return p;
}

} // namespace

KStepLuaScript::KStepLuaScript() : KLuaScript() {
    m_szFileName[0] = 0;
    m_szEventName[0] = 0;
}

KStepLuaScript::KStepLuaScript(int nStackSize) : KLuaScript(nStackSize) {
    m_szFileName[0] = 0;
    m_szEventName[0] = 0;
}

KStepLuaScript::KStepLuaScript(KLuaScript::NoState) : KLuaScript(KLuaScript::NoState()) {
    m_szFileName[0] = 0;
    m_szEventName[0] = 0;
}

KStepLuaScript::~KStepLuaScript() { ClearMessages(); }

void KStepLuaScript::ClearMessages() {
    while (m_pMessages) {
        KMessage *m = m_pMessages;
        m_pMessages = m->pNext;
        delete[] m->pName;
        delete[] m->pData;
        delete m;
    }
}

double KStepLuaScript::GetHandle() const {
    // User-space addresses stay below 2^48, exact in a double.
    return static_cast<double>(reinterpret_cast<uintptr_t>(m_LuaState));
}

void KStepLuaScript::SetEventName(const char *pName) {
    // Null clears the name, and a longer one is cut to 39 characters.
    size_t n = pName ? strnlen(pName, sizeof(m_szEventName) - 1) : 0;
    if (n)
        std::memcpy(m_szEventName, pName, n);
    m_szEventName[n] = 0;
}

int KStepLuaScript::Load(const char *pPath) {
    if (!pPath)
        return 0;
    size_t n = strnlen(pPath, sizeof(m_szFileName) - 1);
    std::memcpy(m_szFileName, pPath, n);
    m_szFileName[n] = 0;
    SetScriptName(pPath);
    KLubCmpl_Blocker blocker;
    if (!blocker.Load(pPath))
        return 0;
    char *text = nullptr;
    int len = blocker.GetBuffer(text);
    int ok = GetExeBuffer(text, len);
    delete[] text;
    if (!ok)
        return 0;
    // Running the whole text once defines its functions. The body of main is later stepped by
    // Active from the text, not called.
    if (!LoadBuffer(static_cast<const unsigned char *>(m_Memory.GetMemPtr()), static_cast<size_t>(m_nBufLen)))
        return 0;
    return ExecuteCode();
}

// Copies the text and marks the body of main by offsets, from the line after "function main()" to
// the start of the line with "end;--main". Both markers must match exactly, or the text is
// refused. With "Wait();" as the only line between them and "function main()" at offset 0, the
// body runs from 16 to 24.
int KStepLuaScript::GetExeBuffer(const void *pBuffer, int nLen) {
    if (!pBuffer || nLen <= 0)
        return 0;
    char *p = static_cast<char *>(m_Memory.Alloc(static_cast<uint32_t>(nLen) + 1));
    if (!p)
        return 0;
    std::memcpy(p, pBuffer, nLen);
    p[nLen] = 0;
    m_nBufLen = static_cast<int64_t>(strnlen(p, nLen));
    m_nCurPos = m_nMainStart = m_nMainEnd = 0;
    const char *main = std::strstr(p, "function main()");
    if (!main)
        return 0;
    const char *eol = std::strchr(main, '\n');
    if (!eol)
        return 0;
    m_nMainStart = eol + 1 - p;
    const char *end = std::strstr(eol + 1, "end;--main");
    if (!end)
        return 0;
    // Backs up over indentation, so that the closing line lies wholly outside the body and isn't
    // run.
    while (end > eol + 1 && end[-1] != '\n')
        --end;
    m_nMainEnd = end - p;
    return 1;
}

int KStepLuaScript::GetExeBufferFromFile(const char *pPath) {
    std::vector<unsigned char> buf;
    if (!pPath || !g_ScriptReadFile(pPath, buf))
        return 0;
    buf.push_back('\r');
    buf.push_back('\n');
    return GetExeBuffer(buf.data(), static_cast<int>(buf.size()));
}

int KStepLuaScript::GetNextLine(const char *pText, char *pLine) {
    if (!pText || !pLine)
        return 0;
    while (m_nCurPos < m_nBufLen) {
        m_nLineStart = m_nCurPos;
        const char *start = pText + m_nCurPos;
        const char *eol = static_cast<const char *>(std::memchr(start, '\n', static_cast<size_t>(m_nBufLen - m_nCurPos)));
        int64_t len = eol ? eol - start : m_nBufLen - m_nCurPos;
        // The position passes the whole line before the line runs. What lies beyond 103 characters
        // is therefore skipped, and a Goto in the line can still set its own position.
        m_nCurPos += len + (eol ? 1 : 0);
        if (len == 0)
            continue;
        if (eol) {
            int n = static_cast<int>(len > kMaxLine ? kMaxLine : len);
            std::memcpy(pLine, start, n);
            pLine[n] = 0;
        } else {
            // 101 characters plus "\r\n" and the terminator fill the 104 bytes.
            int n = static_cast<int>(len > kMaxLine - 2 ? kMaxLine - 2 : len);
            std::memcpy(pLine, start, n);
            std::memcpy(pLine + n, "\r\n", 3);
        }
        return 1;
    }
    return 0;
}

// Compiles the line as a chunk of its own, so a local is gone on the next line and a block must
// open and close on one line.
bool KStepLuaScript::ExeLine(const char *pLine) {
    if (!pLine)
        return false;
    return LoadBuffer(reinterpret_cast<const unsigned char *>(pLine), std::strlen(pLine)) && ExecuteCode();
}

void KStepLuaScript::GotoLabel(const char *pLabel) {
    const char *text = GetExeText();
    if (!pLabel || !text)
        return;
    char label[kMaxLabel + 1];
    size_t n = strnlen(pLabel, kMaxLabel);
    std::memcpy(label, pLabel, n);
    label[n] = 0;
    // This exact spelling is searched in the whole text, not just in main, and the first match
    // wins. Without a match the script goes on with its next line.
    std::string key = std::string("Label(\"") + label + "\")";
    const char *at = std::strstr(text, key.c_str());
    if (!at)
        return;
    const char *eol = std::strchr(at, '\n');
    m_nCurPos = eol ? eol + 1 - text : m_nBufLen;
}

// Copies both strings, so the sender's may go away before delivery, and appends at the tail to
// keep the order of sending. Null data becomes an empty string; a message without a name is
// dropped.
void KStepLuaScript::AddMessage(KStepLuaScript *pSender, const char *pName, const char *pData) {
    if (!pName || !*pName)
        return;
    KMessage *m = new KMessage;
    m->pName = CopyText(pName);
    m->pData = CopyText(pData);
    m->dSender = pSender ? pSender->GetHandle() : 0;
    m->pNext = nullptr;
    KMessage **tail = &m_pMessages;
    while (*tail)
        tail = &(*tail)->pNext;
    *tail = m;
}

void KStepLuaScript::SendMessage(KStepLuaScript *pTarget, const char *pName, const char *pData) {
    if (pTarget)
        pTarget->AddMessage(this, pName, pData);
}

// Delivers the queued messages, then runs lines of main until one waits, yields or finishes.
// Nothing else stops the loop, so a script that jumps back with Goto needs a Wait, Resume or
// WaitForEvent on the way.
int KStepLuaScript::Active() {
    KMessage *m = m_pMessages;
    // The queue is detached first, so a message that a handler sends to its own script waits for
    // the next activation.
    m_pMessages = nullptr;
    while (m) {
        char handler[kMaxLine + 1];
        t_snprintf(handler, sizeof(handler), "On%s", m->pName);
        int top = SafeCallBegin();
        CallFunction(handler, 0, "ns", m->dSender, m->pData);
        if (m_LuaState)
            lua_settop(m_LuaState, top);
        // Tested after the handler has run. Main then goes on in this same activation, with the
        // line after the one that called WaitForEvent.
        if (m_nState == STATE_WAIT_EVENT && std::strcmp(m->pName, m_szEventName) == 0)
            m_nState = STATE_RUNNING;
        KMessage *next = m->pNext;
        delete[] m->pName;
        delete[] m->pData;
        delete m;
        m = next;
    }
    const char *text = GetExeText();
    while (m_nState != STATE_DONE) {
        if (!text || m_nCurPos < m_nMainStart || m_nCurPos >= m_nMainEnd) {
            m_nState = STATE_DONE;
            return 1;
        }
        if (m_nState == STATE_WAIT_EVENT)
            return 0;
        // The waiting line runs again and waits again only by calling Wait again.
        if (m_nState == STATE_WAIT_LINE)
            m_nState = STATE_RUNNING;
        // Kept so that a line that calls Wait is read again next time; after a yield or an event
        // the script goes on behind the line.
        int64_t remembered = m_nCurPos;
        char line[kMaxLine + 1];
        // GetNextLine skips empty lines and may so reach the line that closes main, hence the
        // second test on where the line starts.
        if (!GetNextLine(text, line) || m_nLineStart >= m_nMainEnd) {
            m_nState = STATE_DONE;
            return 1;
        }
        ExeLine(line);
        if (m_LuaState)
            lua_settop(m_LuaState, 0);
        if (m_nState == STATE_WAIT_LINE) {
            m_nCurPos = remembered;
            return 0;
        }
        if (m_nState == STATE_YIELD) {
            m_nState = STATE_RUNNING;
            return 0;
        }
        // A script that finished by running a line ("Exit();" ends every main) stays listed, in
        // state 0, until the list's next activation.
        if (m_nState == STATE_DONE)
            return 0;
    }
    return 1;
}

// ---- the list ----

KScriptList::~KScriptList() { Clear(); }

void KScriptList::Clear() {
    while (KNode *p = RemoveHead())
        delete p;
}

// Lua hands the script words only its state, and this finds the object behind it. Null for a state
// not listed, such as one still in Load.
KStepLuaScript *KScriptList::GetScript(lua_State *L) {
    if (!L)
        return nullptr;
    for (KNode *p = GetHead(); p; p = p->GetNext()) {
        KStepLuaScript *s = static_cast<KScriptNode *>(p)->m_pScript;
        if (s && s->GetLuaState() == L)
            return s;
    }
    return nullptr;
}

KStepLuaScript *KScriptList::GetScriptByHandle(double dHandle) {
    // Written this way round to reject NaN along with 0 and negative numbers.
    if (!(dHandle > 0))
        return nullptr;
    for (KNode *p = GetHead(); p; p = p->GetNext()) {
        KStepLuaScript *s = static_cast<KScriptNode *>(p)->m_pScript;
        // The handle is compared as a number and not turned back into a pointer, so that of a
        // deleted script finds nothing unless a newer state has the same address.
        if (s && s->GetLuaState() && s->GetHandle() == dHandle)
            return s;
    }
    return nullptr;
}

// Reaches every listed script, the sending one too, with 0 as the sender. During Activate, scripts
// further down the list get it in the same pass, the others in the next.
void KScriptList::SendMessage(const char *pName, const char *pData) {
    for (KNode *p = GetHead(); p; p = p->GetNext())
        if (KStepLuaScript *s = static_cast<KScriptNode *>(p)->m_pScript)
            s->AddMessage(nullptr, pName, pData);
}

void KScriptList::Activate() {
    KNode *p = GetHead();
    while (p) {
        KScriptNode *node = static_cast<KScriptNode *>(p);
        int done = node->m_pScript ? node->m_pScript->Active() : 1;
        // Read after Active, so a script that this one just appended is reached in the same pass,
        // but before the node is deleted.
        KNode *next = p->GetNext();
        if (done) {
            p->Remove();
            delete node;
        } else {
            lua4_SetGCThreshold(node->m_pScript->GetLuaState(), kStoryGcKBytes);
        }
        p = next;
    }
}

double g_NewStoryScript(const char *pName) {
    if (!pName || !*pName)
        return 0;
    // A name with a leading slash of either kind is used as it is; "a.lua" becomes
    // "\script\a.lua".
    std::string path = (pName[0] == '\\' || pName[0] == '/') ? std::string(pName) : std::string("\\script\\") + pName;
    if (path.size() > 255)
        return 0;
    KScriptNode *node = new KScriptNode;
    node->m_pScript = new KStepLuaScript;
    KStepLuaScript *s = node->m_pScript;
    if (!s->Init() || !s->Load(path.c_str())) {
        // Frees the script too, through the node's destructor.
        delete node;
        return 0;
    }
    s->RegisterFunctions(SysFuns, g_GetLuaFunsCount());
    s->SetPosToMainStart();
    // A new script starts in STATE_DONE, and its first activation would remove it without this.
    s->SetState(KStepLuaScript::STATE_RUNNING);
    g_StoryScriptList.AddTail(node);
    return s->GetHandle();
}

// ---- the story-script functions ----

namespace {

KStepLuaScript *Self(lua_State *L) { return g_StoryScriptList.GetScript(L); }

// lua_isstring accepts numbers too, so Goto(5) looks for Label("5").
const char *StringArg(lua_State *L, int i) { return lua_gettop(L) >= i && lua_isstring(L, i) ? lua_tostring(L, i) : nullptr; }

// The whole line runs again on the next activation, so the condition and its Wait belong on one
// line.
int LuaWait(lua_State *L) {
    if (KStepLuaScript *s = Self(L)) {
        s->PosUp();
        s->SetState(KStepLuaScript::STATE_WAIT_LINE);
    }
    return 0;
}

int LuaEndWait(lua_State *L) {
    if (KStepLuaScript *s = Self(L))
        s->SetState(KStepLuaScript::STATE_RUNNING);
    return 0;
}

// Scripts call this as Exit. It only sets the state, so the rest of the line still runs before
// Active stops.
int LuaReturn(lua_State *L) {
    if (KStepLuaScript *s = Self(L))
        s->SetState(KStepLuaScript::STATE_DONE);
    return 0;
}

// Scripts call this as Resume. It gives up the rest of this activation, and the next one starts at
// the following line.
int LuaResume(lua_State *L) {
    if (KStepLuaScript *s = Self(L))
        s->SetState(KStepLuaScript::STATE_YIELD);
    return 0;
}

int LuaGotoLabel(lua_State *L) {
    KStepLuaScript *s = Self(L);
    if (s && StringArg(L, 1))
        s->GotoLabel(StringArg(L, 1));
    return 0;
}

// Does nothing when run; the call is a mark that GotoLabel finds in the text.
int LuaLabel(lua_State *) { return 0; }

int LuaWaitForEvent(lua_State *L) {
    KStepLuaScript *s = Self(L);
    if (s && StringArg(L, 1)) {
        s->SetEventName(StringArg(L, 1));
        s->SetState(KStepLuaScript::STATE_WAIT_EVENT);
    }
    return 0;
}

int LuaSendMessage(lua_State *L) {
    if (Self(L) && StringArg(L, 1))
        g_StoryScriptList.SendMessage(StringArg(L, 1), StringArg(L, 2));
    return 0;
}

int LuaSendScriptMessage(lua_State *L) {
    KStepLuaScript *s = Self(L);
    if (!s || lua_gettop(L) < 2)
        return 0;
    KStepLuaScript *target = g_StoryScriptList.GetScriptByHandle(lua_tonumber(L, 1));
    if (target)
        s->SendMessage(target, StringArg(L, 2), StringArg(L, 3));
    return 0;
}

int LuaGetScriptState(lua_State *L) {
    if (!Self(L) || lua_gettop(L) < 1)
        return 0;
    KStepLuaScript *target = g_StoryScriptList.GetScriptByHandle(lua_tonumber(L, 1));
    // -1 means that no listed script has this handle; one that has finished but is still listed
    // gives 0.
    lua_pushnumber(L, target ? target->GetState() : -1);
    return 1;
}

int LuaNewScript(lua_State *L) {
    if (!Self(L))
        return 0;
    const char *name = StringArg(L, 1);
    double h = name && *name ? g_NewStoryScript(name) : 0;
    if (h == 0)
        lua_pushnil(L);
    else
        lua_pushnumber(L, h);
    return 1;
}

int LuaSetValue(lua_State *L) {
    const char *name = StringArg(L, 1);
    if (!Self(L) || !name || !*name || lua_gettop(L) < 2)
        return 0;
    // Goes by the actual type, so 5 is stored as an int and "5" as text; other types are ignored.
    if (lua_type(L, 2) == LUA_TNUMBER)
        g_ScriptValueSet.SetValue(name, g_LuaToInt(L, 2));
    else if (lua_type(L, 2) == LUA_TSTRING)
        g_ScriptValueSet.SetValue(name, lua_tostring(L, 2));
    return 0;
}

int LuaGetValue(lua_State *L) {
    const char *name = StringArg(L, 1);
    if (!Self(L) || !name)
        return 0;
    int v = 0;
    // The number is tried first. A second argument, whatever its value, makes the answer a number
    // even when none is stored.
    if (g_ScriptValueSet.GetValue(name, &v) || lua_gettop(L) >= 2) {
        lua_pushnumber(L, v);
        return 1;
    }
    char text[104];
    if (g_ScriptValueSet.GetValue(name, text))
        lua_pushstring(L, text);
    else
        lua_pushnumber(L, 0);
    return 1;
}

// Doesn't look up Self, so it also works from a state outside the story list.
int LuaSetGoToPos(lua_State *L) {
    if (lua_gettop(L) < 2)
        return 0;
    g_GetScriptServices().SetPathFinder(g_LuaToInt(L, 1), g_LuaToInt(L, 2));
    return 0;
}

} // namespace

// Story scripts get the shared words; the main script also steers the walk.
#define STORY_SCRIPT_FUNS                                                                                              \
    {"Wait", LuaWait},                                                                                                 \
    {"EndWait", LuaEndWait},                                                                                           \
    {"GetScriptState", LuaGetScriptState},                                                                             \
    {"NewScript", LuaNewScript},                                                                                       \
    {"Goto", LuaGotoLabel},                                                                                            \
    {"Label", LuaLabel},                                                                                               \
    {"SendScriptMessage", LuaSendScriptMessage},                                                                       \
    {"WaitForEvent", LuaWaitForEvent},                                                                                 \
    {"SendMessage", LuaSendMessage},                                                                                   \
    {"SetValue", LuaSetValue},                                                                                         \
    {"GetValue", LuaGetValue},                                                                                         \
    {"Exit", LuaReturn},                                                                                               \
    {"Resume", LuaResume}

TLua_Funcs SysFuns[] = {STORY_SCRIPT_FUNS};

TLua_Funcs LuaFuns[] = {STORY_SCRIPT_FUNS, {"SetGoToPos", LuaSetGoToPos}};

#undef STORY_SCRIPT_FUNS

// Counts SysFuns, 13 entries. LuaFuns has one more, so this count doesn't cover it.
int g_GetLuaFunsCount() { return static_cast<int>(sizeof(SysFuns) / sizeof(SysFuns[0])); }
