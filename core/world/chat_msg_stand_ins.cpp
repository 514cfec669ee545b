/*
 * Three name lookups that report each call through g_StandInCall and return an empty string
 * literal, so the pointer is never null.
 */
#include "core/world/chat_msg_stand_ins.h"

#include "core/world/stand_in.h"

const char *g_TeamRecordName(int nRecord) {
    g_StandInCall(0, "KTeam::RecordName %d", nRecord);
    return "";
}

const char *g_TradePartnerName() {
    g_StandInCall(0, "KTrade::PartnerName");
    return "";
}

const char *g_TongMasterName() {
    g_StandInCall(0, "KPlayerTong::MasterName");
    return "";
}
