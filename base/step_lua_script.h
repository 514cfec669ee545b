#pragma once

#include <cstdint>

#include "base/list.h"
#include "base/lua_script.h"
#include "base/mem_class.h"

// A story script: main is stepped line by line, a few lines per activation, so that a script can
// wait across frames, jump to labels and react to messages of other scripts.
class KStepLuaScript : public KLuaScript {
public:
    enum { STATE_DONE = 0, STATE_RUNNING = 1, STATE_WAIT_LINE = 2, STATE_YIELD = 3, STATE_WAIT_EVENT = 4 };

    KStepLuaScript();
    explicit KStepLuaScript(int nStackSize);
    explicit KStepLuaScript(KLuaScript::NoState);
    ~KStepLuaScript() override;

    int Load(const char *pPath) override;
    int GetExeBuffer(const void *pBuffer, int nLen);
    int GetExeBufferFromFile(const char *pPath);
    // The next non-empty line from the current position into a buffer of 104 bytes.
    int GetNextLine(const char *pText, char *pLine);
    bool ExeLine(const char *pLine);
    int CheckLine(const char *) { return 1; }
    void PosUp() { m_nCurPos = m_nLineStart; }
    void GotoLabel(const char *pLabel);
    void AddMessage(KStepLuaScript *pSender, const char *pName, const char *pData);
    void SendMessage(KStepLuaScript *pTarget, const char *pName, const char *pData);
    // One activation: 1 when the script has finished.
    int Active();

    int GetState() const { return m_nState; }
    void SetState(int nState) { m_nState = nState; }
    void SetEventName(const char *pName);
    const char *GetEventName() const { return m_szEventName; }
    void SetPosToMainStart() { m_nCurPos = m_nMainStart; }
    const char *GetExeText() const { return static_cast<const char *>(m_Memory.GetMemPtr()); }
    int64_t GetMainStart() const { return m_nMainStart; }
    int64_t GetMainEnd() const { return m_nMainEnd; }
    // The handle scripts use: the state's address as a number.
    double GetHandle() const;

private:
    struct KMessage {
        char *pName;
        char *pData;
        double dSender;
        KMessage *pNext;
    };

    KMemClass m_Memory;
    KMessage *m_pMessages = nullptr;
    int m_nState = STATE_DONE;
    int64_t m_nBufLen = 0;
    int64_t m_nCurPos = 0;
    int64_t m_nMainStart = 0;
    int64_t m_nMainEnd = 0;
    char m_szFileName[32];
    char m_szEventName[40];
    int64_t m_nLineStart = 0;

    void ClearMessages();
};

class KScriptNode : public KNode {
public:
    KStepLuaScript *m_pScript = nullptr;
    ~KScriptNode() override { delete m_pScript; }
};

class KScriptList : public KList {
public:
    ~KScriptList() override;
    KStepLuaScript *GetScript(lua_State *L);
    KStepLuaScript *GetScriptByHandle(double dHandle);
    void SendMessage(const char *pName, const char *pData);
    // Activates every script in order; finished ones are deleted.
    void Activate();
    void Clear();
};

extern KScriptList g_StoryScriptList;
extern TLua_Funcs SysFuns[];
extern TLua_Funcs LuaFuns[];
int g_GetLuaFunsCount();

// What "NewScript" does: a story script from a name under "\script", started and listed. Its
// handle, or 0 when the name is empty or the load fails.
double g_NewStoryScript(const char *pName);
