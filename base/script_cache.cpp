/*
 * Fills and empties the script payload of cache nodes; a script is stored only after both its init
 * and its load succeeded.
 */
#include "base/script_cache.h"

int KScriptCache::LoadNode(KCacheNode *pNode) {
    if (!pNode)
        return 0;
    KLuaScript *s = new KLuaScript;
    if (!s->Init() || !s->Load(pNode->GetName())) {
        delete s;
        pNode->m_lpData = nullptr;
        return 0;
    }
    pNode->m_lpData = s;
    return 1;
}

void KScriptCache::FreeNode(KCacheNode *pNode) {
    KLuaScript *s = Script(pNode);
    if (!s)
        return;
    s->Exit();
    delete s;
    pNode->m_lpData = nullptr;
}
