#pragma once

#include "base/list.h"

// A list node with a name of at most 79 bytes (always terminated).
class KStrNode : public KNode {
public:
    enum { NAME_SIZE = 80 };
    KStrNode();
    ~KStrNode() override {}
    virtual const char *GetName() const { return m_Name; }
    virtual void SetName(const char *pszName);

private:
    char m_Name[NAME_SIZE];
};

class KCacheNode : public KStrNode {
public:
    void *m_lpData = nullptr;
    int m_bUsed = 0;
};

class KStrList : public KList {
public:
    // First node from the head carrying the name, or null.
    KStrNode *Find(const char *pszName) const;
};

// Most-recently-used list of named nodes; a derived cache loads and frees payloads.
class KCache {
public:
    enum { DEFAULT_SIZE = 256 };
    KCache() = default;
    virtual ~KCache() {}
    KCache(const KCache &) = delete;
    KCache &operator=(const KCache &) = delete;

    virtual void Init(int nMaxNode);
    virtual KCacheNode *NewNode(const char *pszName);
    virtual KCacheNode *GetNode(const char *pszName, KCacheNode *pNode);
    virtual int LoadNode(KCacheNode *) { return 0; }
    virtual void FreeNode(KCacheNode *) {}
    virtual void Release();

    void Prepare();
    void ClearNode(const char *pszName);

    int GetMaxNode() const { return m_nMaxNode; }
    int GetLimitNode() const { return m_nLimitNode; }
    long GetNodeCount() const { return m_HashList.GetNodeCount(); }
    KCacheNode *GetHead() const { return static_cast<KCacheNode *>(m_HashList.GetHead()); }
    KCacheNode *GetTail() const { return static_cast<KCacheNode *>(m_HashList.GetTail()); }

private:
    KCacheNode *MakeNode(const char *pszName);

    int m_nMaxNode = DEFAULT_SIZE;
    int m_nLimitNode = DEFAULT_SIZE; // keep count
    KStrList m_HashList;
};
