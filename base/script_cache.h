#pragma once

#include <string>

#include "base/lua_script.h"

// A named cache node whose payload is a script. Stand-in for the node of the image store's named
// cache (KCacheNode), which the script cache derives from once that cache is in this tree.
struct KScriptCacheNode {
    explicit KScriptCacheNode(const std::string &name) : m_Name(name) {}
    std::string m_Name;
    KLuaScript *m_pPayload = nullptr;
    int m_bUsed = 0;
};

// The script specialisation of the named-node cache: a node's payload is a loaded KLuaScript.
class KScriptCache {
public:
    virtual ~KScriptCache() {}
    // Makes, inits and loads the node's script; the payload stays empty on failure (0).
    virtual int LoadNode(KScriptCacheNode *pNode);
    // Exits and deletes the node's script.
    virtual void FreeNode(KScriptCacheNode *pNode);
};
