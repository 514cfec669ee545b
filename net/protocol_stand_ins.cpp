#include "net/protocol_process.h"

// Handlers whose messages are read by later work. Each is cut, checked and dispatched already;
// its body moves to the file of its message family when that family lands.

void KProtocolProcess::s2cUpdataSelfTeamInfo(const unsigned char *) {}
void KProtocolProcess::s2cCreateTeam(const unsigned char *) {}
void KProtocolProcess::s2cApplyCreateTeamFalse(const unsigned char *) {}
void KProtocolProcess::s2cSetTeamState(const unsigned char *) {}
void KProtocolProcess::s2cApplyAddTeam(const unsigned char *) {}
void KProtocolProcess::s2cTeamAddMember(const unsigned char *) {}
void KProtocolProcess::s2cLeaveTeam(const unsigned char *) {}
void KProtocolProcess::s2cTeamChangeCaptain(const unsigned char *) {}
void KProtocolProcess::s2cTradeChangeState(const unsigned char *) {}
void KProtocolProcess::s2cTradeMoneySync(const unsigned char *) {}
void KProtocolProcess::s2cTradeDecision(const unsigned char *) {}
void KProtocolProcess::s2cTeamInviteAdd(const unsigned char *) {}
void KProtocolProcess::s2cTradePressOkSync(const unsigned char *) {}
void KProtocolProcess::s2cTradeApplyStart(const unsigned char *) {}
void KProtocolProcess::s2cTeamMemberInfo(const unsigned char *) {}
