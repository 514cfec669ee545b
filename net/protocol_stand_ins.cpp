#include "net/protocol_process.h"

// Handlers whose messages are read by later work. Each is cut, checked and dispatched already;
// its body moves to the file of its message family when that family lands.

void KProtocolProcess::SyncCurPlayer(const unsigned char *) {}
void KProtocolProcess::s2cPlayerExp(const unsigned char *) {}
void KProtocolProcess::s2cSetFactionData(const unsigned char *) {}
void KProtocolProcess::s2cLeaveFaction(const unsigned char *) {}
void KProtocolProcess::s2cLevelUp(const unsigned char *) {}
void KProtocolProcess::s2cGetCurAttribute(const unsigned char *) {}
void KProtocolProcess::s2cSyncMoney(const unsigned char *) {}
void KProtocolProcess::s2cPing(const unsigned char *) {}
void KProtocolProcess::s2cPKSyncNormalFlag(const unsigned char *) {}
void KProtocolProcess::s2cPKSyncEnmityState(const unsigned char *) {}
void KProtocolProcess::s2cPKSyncExerciseState(const unsigned char *) {}
void KProtocolProcess::s2cPKValueSync(const unsigned char *) {}
void KProtocolProcess::s2cPartnerInfo(const unsigned char *) {}
void KProtocolProcess::s2cAutoMoneyReply(const unsigned char *) {}
