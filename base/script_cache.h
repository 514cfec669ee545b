#pragma once

#include "base/cache.h"
#include "base/lua_script.h"

// The script specialisation of the named-node cache: a node's payload (m_lpData) is a loaded
// KLuaScript.
class KScriptCache : public KCache {
public:
    ~KScriptCache() override { Release(); }
    // Makes, inits and loads the node's script; the payload stays empty on failure (0).
    int LoadNode(KCacheNode *pNode) override;
    // Exits and deletes the node's script.
    void FreeNode(KCacheNode *pNode) override;

    static KLuaScript *Script(const KCacheNode *pNode) {
        return pNode ? static_cast<KLuaScript *>(pNode->m_lpData) : nullptr;
    }
};
