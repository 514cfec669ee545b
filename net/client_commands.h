#pragma once

// The player's simple commands, one client message each, built on the stack and sent through
// the game connection g_pClient at once. Every builder sends nothing (and returns 0 where it
// returns a result) without a game connection.
//
// Sell, buy, store purchase and move are item requests: they refuse while the item list is
// locked, and leave it locked once sent, until the server answers (see item_guard.h).

void SendClientCmdRequestNpc(int nNpcID);
void SendClientCmdWalk(int nMpsX, int nMpsY);
void SendClientCmdRun(int nMpsX, int nMpsY);
// The skill word goes first on the wire. nTargetX -1 aims at the NPC whose server id is nTargetY.
void SendClientCmdSkill(int nMpsX, int nMpsY, int nSkillID, int nTargetX, int nTargetY);
// Sets move-waiting once sent.
void SendClientCmdMoveItem(int nPlace, int nFromX, int nFromY, int nToX, int nToY);
// 1 when sent; refuses id 0. Locks the item operations once sent.
int SendClientCmdSell(int nItemID);
// 1 when sent; refuses a negative shop or index and a count below 1. Locks once sent.
int SendClientCmdBuy(int nShop, int nIndex, int nCount);
void SendClientCmdSit(int nSit);
// The region id goes first on the wire.
void SendObjMouseClick(int nObjID, unsigned int nRegionID);
// The send result; refuses a direction other than 0 (to the store box) or 1 (back) and an
// amount below 1. Always traces (direction, amount, outcome), outcome -1 when refused.
int SendClientCmdStoreMoney(int nDir, int nMoney);
void SendClientCmdRevive(int nMode);
// Nothing for ladder 0.
void SendClientCmdQueryLadder(unsigned int nLadderID);
// The send result; 0 for id 0.
int SendClientCmdRepair(unsigned int nItemID);
void SendClientCmdRide();
// The send result.
int SendClientCmdNotify(int nCode, int nValue);
void SendClientCmdSeparate(unsigned int nItemID, int nCount);
void SendClientCmdSetPrice(unsigned int nItemID, int nPrice);
void SendClientCmdBind(unsigned int nItemID, int nValue);
// The send result. Locks the item operations only when the request left.
int SendClientCmdBuyStore(unsigned int nOwnerID, int nValue, unsigned int nItemID, int nCount, int nX, int nY);
void SendClientCmdSetTask(int nTaskID, int nValue);

// The drag captcha's result: the Java side's captcha page and the captcha panel call these.
int onCaptchaSuccess();
int onCaptchaFailed();
