#pragma once

#include "core/world/tong_info.h"

// The client's guild state beside the player's guild part: the information cache the guild
// panel reads and the name of the guild master remembered across refreshes. Main thread only.
struct KTongInfoCache {
    KTongInfo info;
    int bValid;            // 0 = the cache holds nothing
    char szMasterName[32]; // copied into the cache whenever it is refreshed
};
extern KTongInfoCache g_TongInfoCache;

// Empties the cache and the guild list paging table (start of a session, tests).
void g_ResetTongMessageState();

// At most nSize - 1 characters, always terminated; a null source gives an empty text.
void CopyBoundedText(char *pDest, int nSize, const char *pSrc);

void ClearOwnTongState();
void SetOwnTongState(const char *pName, int nLevel, int nMemberCount, int nFigureIndex, const char *pTitle,
                     int nValue);
// Only for the player's own record; returns whether the player's member values changed.
bool UpdateOwnTongMemberValues(const char *pName, int nFirst, int nSecond);
void RefreshTongInfo(bool bWithRelation);
void NotifyTongInfoWithRelation();
void RaiseTongResult(int nKind, const char *pName, int nArgument);
void RaiseTongRefresh();
// Sends the armed page request of list kind 0..6 and disarms it; nothing without a game connection.
void RequestNextTongListPage(int nKind);

// The figure of a 1-based figure index: 3 master, 2 and 1 lower duties, 0 ordinary.
int g_TongFigureOfIndex(int nIndex);
