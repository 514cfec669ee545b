#pragma once

// The market holder. Minimal for now: the two requests of the facade.
class KAuctionItem {
public:
    void SearchRequest(int nKind, const char *pText);
    void ActionRequest(void *pRecord, int nAction);
};

extern KAuctionItem g_cAuctionItem;
