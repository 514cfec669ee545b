#include "base/script_cache.h"

int KScriptCache::LoadNode(KScriptCacheNode *pNode) {
    if (!pNode)
        return 0;
    KLuaScript *s = new KLuaScript;
    if (!s->Init() || !s->Load(pNode->m_Name.c_str())) {
        delete s;
        pNode->m_pPayload = nullptr;
        return 0;
    }
    pNode->m_pPayload = s;
    return 1;
}

void KScriptCache::FreeNode(KScriptCacheNode *pNode) {
    if (!pNode || !pNode->m_pPayload)
        return;
    pNode->m_pPayload->Exit();
    delete pNode->m_pPayload;
    pNode->m_pPayload = nullptr;
}
