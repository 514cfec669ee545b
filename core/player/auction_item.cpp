#include "core/player/auction_item.h"

#include "core/world/stand_in.h"

KAuctionItem g_cAuctionItem;

void KAuctionItem::SearchRequest(int nKind, const char *pText) {
    g_StandInCall(0, "KAuctionItem::SearchRequest %d %s", nKind, pText ? pText : "");
}

void KAuctionItem::ActionRequest(void *, int nAction) {
    g_StandInCall(0, "KAuctionItem::ActionRequest %d", nAction);
}
