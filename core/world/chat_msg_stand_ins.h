#pragma once

// Names the numbered system texts read from records still being completed elsewhere: the team
// record's names (record 0 the captain, k + 1 member slot k), the trade partner's name and the
// guild master's name. Each is a terminated TCVN3 text, "" when not known; valid until the next
// call.
const char *g_TeamRecordName(int nRecord);
const char *g_TradePartnerName();
const char *g_TongMasterName();
