/*
 * Holds the protocol as two row lists that other files expand with a macro of their own, so ids,
 * sizes and handlers come from one place. The handled rows become enumerators, size entries,
 * handler declarations and the slots of the dispatch array; the ignored rows become only
 * enumerators and size entries. A fixed size counts the id byte: id 98 with size 2 is the id and
 * one more byte. For a variable message of 20 bytes, the uint16 holds 19. A new handled row also
 * needs a KProtocolProcess member function defined under its handler name.
 */
#pragma once

// Every server message of the game protocol, once: X(id, name, size, handler) for the ids that
// have a handler, N(id, name, size) for those that are cut by their size and then ignored.
// A size of -1 is a variable length: the uint16 at offset 1 holds the total length - 1.
// Ids 165..239 and 245..247 are not messages of this protocol.

#define K_S2C_HANDLED(X)                                                                                               \
    X(67, S2C_SYNC_END, 1, SyncEnd)                                                                                    \
    X(68, S2C_SYNC_CUR_PLAYER, 83, SyncCurPlayer)                                                                      \
    X(69, S2C_SYNC_ALL_SKILL, -1, s2cSyncAllSkill)                                                                     \
    X(70, S2C_SYNC_CUR_NORMAL_DATA, 18, SyncCurNormalData)                                                             \
    X(73, S2C_SYNC_WORLD, 98, SyncWorld)                                                                               \
    X(74, S2C_SYNC_PLAYER, 100, SyncPlayer)                                                                            \
    X(75, S2C_SYNC_PLAYER_MIN, 127, SyncPlayerMin)                                                                     \
    X(76, S2C_SYNC_NPC, -1, SyncNpc)                                                                                   \
    X(77, S2C_SYNC_NPC_MIN, 87, SyncNpcMin)                                                                            \
    X(78, S2C_SYNC_NPC_MIN_PLAYER, 17, SyncNpcMinPlayer)                                                               \
    X(79, S2C_SYNC_OBJECT_ADD, -1, SyncObjectAdd)                                                                      \
    X(80, S2C_SYNC_OBJECT_STATE, 6, SyncObjectState)                                                                   \
    X(81, S2C_SYNC_OBJECT_DIR, 6, SyncObjectDir)                                                                       \
    X(82, S2C_SYNC_OBJECT_REMOVE, 6, SyncObjectRemove)                                                                 \
    X(83, S2C_SYNC_MISSLE_STATUS, 14, SyncMissleStatus)                                                                \
    X(84, S2C_NET_COMMAND_REMOVE_NPC, 5, NetCommandRemoveNpc)                                                          \
    X(85, S2C_NET_COMMAND_WALK, 13, NetCommandWalk)                                                                    \
    X(86, S2C_NET_COMMAND_RUN, 13, NetCommandRun)                                                                      \
    X(87, S2C_NET_COMMAND_JUMP, 13, NetCommandJump)                                                                    \
    X(88, S2C_NET_COMMAND_HURT, 18, NetCommandHurt)                                                                    \
    X(89, S2C_NET_COMMAND_DEATH, 5, NetCommandDeath)                                                                   \
    X(90, S2C_NET_COMMAND_SKILL_FAILED, 17, NetCommandSkillFailed)                                                     \
    X(91, S2C_NET_COMMAND_FLY_CHAR, 13, NetCommandFlyChar)                                                             \
    X(92, S2C_NET_COMMAND_SKILL, 21, NetCommandSkill)                                                                  \
    X(93, S2C_PLAYER_EXP, 9, s2cPlayerExp)                                                                             \
    X(94, S2C_SHOW_TEAM_INFO, 37, s2cShowTeamInfo)                                                                     \
    X(95, S2C_UPDATA_SELF_TEAM_INFO, 293, s2cUpdataSelfTeamInfo)                                                       \
    X(96, S2C_APPLY_TEAM_INFO_FALSE, 1, s2cApplyTeamInfoFalse)                                                         \
    X(97, S2C_CREATE_TEAM, 5, s2cCreateTeam)                                                                           \
    X(98, S2C_APPLY_CREATE_TEAM_FALSE, 2, s2cApplyCreateTeamFalse)                                                     \
    X(99, S2C_SET_TEAM_STATE, 3, s2cSetTeamState)                                                                      \
    X(100, S2C_APPLY_ADD_TEAM, 5, s2cApplyAddTeam)                                                                     \
    X(101, S2C_TEAM_ADD_MEMBER, 38, s2cTeamAddMember)                                                                  \
    X(102, S2C_LEAVE_TEAM, 5, s2cLeaveTeam)                                                                            \
    X(103, S2C_TEAM_CHANGE_CAPTAIN, 13, s2cTeamChangeCaptain)                                                          \
    X(104, S2C_SET_FACTION_DATA, 8, s2cSetFactionData)                                                                 \
    X(105, S2C_LEAVE_FACTION, 1, s2cLeaveFaction)                                                                      \
    X(106, S2C_LEVEL_UP, 34, s2cLevelUp)                                                                               \
    X(107, S2C_GET_CUR_ATTRIBUTE, 14, s2cGetCurAttribute)                                                              \
    X(108, S2C_GET_SKILL_LEVEL, 26, s2cGetSkillLevel)                                                                  \
    X(109, S2C_SYNC_ITEM, 154, s2cSyncItem)                                                                            \
    X(110, S2C_REMOVE_ITEM, 5, s2cRemoveItem)                                                                          \
    X(111, S2C_SYNC_MONEY, 13, s2cSyncMoney)                                                                           \
    X(112, S2C_MOVE_ITEM, 7, s2cMoveItem)                                                                              \
    X(113, S2C_SYNC_SCRIPT_ACTION, -1, SyncScriptAction)                                                               \
    X(114, S2C_SYNC_ROLE_LIST, 265, s2cSyncRoleList)                                                                   \
    X(115, S2C_TRADE_CHANGE_STATE, 10, s2cTradeChangeState)                                                            \
    X(116, S2C_NPC_SET_MENU_STATE, 6, s2cNpcSetMenuState)                                                              \
    X(117, S2C_TRADE_MONEY_SYNC, 5, s2cTradeMoneySync)                                                                 \
    X(118, S2C_TRADE_DECISION, 2, s2cTradeDecision)                                                                    \
    X(119, S2C_TEAM_INVITE_ADD, -1, s2cTeamInviteAdd)                                                                  \
    X(120, S2C_TRADE_PRESS_OK_SYNC, 6, s2cTradePressOkSync)                                                            \
    X(121, S2C_PING, 9, s2cPing)                                                                                       \
    X(122, S2C_NET_COMMAND_SIT, 9, NetCommandSit)                                                                      \
    X(123, S2C_NET_COMMAND_SET_POS, 17, NetCommandSetPos)                                                              \
    X(124, S2C_OPEN_SALE_BOX, 25, OpenSaleBox)                                                                         \
    X(125, S2C_OPEN_STORE_BOX, 5, OpenStoreBox)                                                                        \
    X(126, S2C_DIRECTLY_CAST_SKILL, 21, s2cDirectlyCastSkill)                                                          \
    X(127, S2C_SHOW_MSG, -1, s2cShowMsg)                                                                               \
    X(128, S2C_SYNC_STATE_EFFECT, -1, SyncStateEffect)                                                                 \
    X(129, S2C_SYNC_STATE_CLEAR, 6, SyncStateClear)                                                                    \
    X(130, S2C_PLAYER_REVIVE, 6, PlayerRevive)                                                                         \
    X(131, S2C_REQUEST_NPC_FAIL, 5, RequestNpcFail)                                                                    \
    X(132, S2C_TRADE_APPLY_START, 13, s2cTradeApplyStart)                                                              \
    X(133, S2C_JOIN_TONG, 33, s2cJoinTong)                                                                             \
    X(134, S2C_JOIN_TONG_REPLY, 9, s2cJoinTongReply)                                                                   \
    X(136, S2C_ITEM_AUTO_MOVE, 7, s2cItemAutoMove)                                                                     \
    X(137, S2C_CHANGE_WEATHER, 2, s2cChangeWeather)                                                                    \
    X(138, S2C_PK_SYNC_NORMAL_FLAG, 2, s2cPKSyncNormalFlag)                                                            \
    X(139, S2C_PK_SYNC_ENMITY_STATE, -1, s2cPKSyncEnmityState)                                                         \
    X(140, S2C_PK_SYNC_EXERCISE_STATE, -1, s2cPKSyncExerciseState)                                                     \
    X(141, S2C_PK_VALUE_SYNC, 5, s2cPKValueSync)                                                                       \
    X(142, S2C_NPC_SLEEP_SYNC, 6, NpcSleepSync)                                                                        \
    X(143, S2C_VIEW_ITEM, 109, s2cViewItem)                                                                            \
    X(144, S2C_VIEW_DATA, 2101, s2cViewData)                                                                           \
    X(145, S2C_LADDER_RESULT, 745, LadderResult)                                                                       \
    X(146, S2C_LADDER_LIST, -1, LadderList)                                                                            \
    X(147, S2C_TONG_CREATE, 39, s2cTongCreate)                                                                         \
    X(148, S2C_SERVER_REPLY_CLIENT_PING, 5, ServerReplyClientPing)                                                     \
    X(149, S2C_ITEM_CHANGE_DURABILITY, 9, ItemChangeDurability)                                                        \
    X(150, S2C_NET_COMMAND_SET_HORSE, 9, NetCommandSetHorse)                                                           \
    X(151, S2C_SYNC_TASK_VALUE, 7, s2cSyncTaskValue)                                                                   \
    X(152, S2C_NOTIFY_CLIENT, 6, s2cNotifyClient)                                                                      \
    X(153, S2C_QUERY_CHANNEL, 1, s2cQueryChannel)                                                                      \
    X(154, S2C_SPRING_GAME, 141, s2cSpringGame)                                                                        \
    X(155, S2C_SPRING_GAME_RESULT, 6, s2cSpringGameResult)                                                             \
    X(156, S2C_SYNC_STORE_ITEM, 149, s2cSyncStoreItem)                                                                 \
    X(157, S2C_VIEW_STORE_ITEM, 5, s2cViewStoreItem)                                                                   \
    X(158, S2C_BUY_STORE_ITEM, 7, s2cBuyStoreItem)                                                                     \
    X(159, S2C_SET_RUN_ATTACK_TAG, 89, s2cSetRunAttackTag)                                                             \
    X(160, S2C_AUCTION_ITEM, 277, s2cAuctionItem)                                                                      \
    X(161, S2C_PARTNER_INFO, 53, s2cPartnerInfo)                                                                       \
    X(162, S2C_TEAM_MEMBER_INFO, 385, s2cTeamMemberInfo)                                                               \
    X(163, S2C_SYNC_WORLD_FRAME, 5, S2C_SyncWorldFrame)                                                                \
    X(240, S2C_NEW_TONG, -1, s2cNewTong)                                                                               \
    X(241, S2C_TONG_BASE_INFO_SYNC, 78, S2C_TongBaseInfoSync)                                                          \
    X(248, S2C_INVENTORY_SORT_REPLY, 324, s2cInventorySortReply)                                                       \
    X(249, S2C_AUTO_MONEY_REPLY, 40, s2cAutoMoneyReply)                                                                \
    X(250, S2C_EXTEND, -1, s2cExtend)                                                                                  \
    X(251, S2C_EXTEND_CHAT, -1, s2cExtendChat)                                                                         \
    X(252, S2C_EXTEND_FRIEND, -1, s2cExtendFriend)                                                                     \
    X(253, S2C_EXTEND_TONG, -1, s2cExtendTong)

// These rows have three arguments, so a macro used on both lists must take the rest as variadic,
// as the enum and size expansions do. The size still matters without a handler, because a wrong
// one would misplace the start of whatever follows in the same payload. Id 135 puts 39 at index
// 135 - 65 = 70 at load, while id 242 puts 61 at index 177 only once g_InitProtocol has run. Keep
// an id in one list only: the size entries are written in order, handled rows first, so a repeated
// id would silently take its size from here.
#define K_S2C_IGNORED(N)                                                                                               \
    N(65, S2C_65, -1)                                                                                                  \
    N(66, S2C_66, -1)                                                                                                  \
    N(71, S2C_71, -1)                                                                                                  \
    N(72, S2C_72, -1)                                                                                                  \
    N(135, S2C_135, 39)                                                                                                \
    N(164, S2C_164, -1)                                                                                                \
    N(242, S2C_242, 61)                                                                                                \
    N(243, S2C_243, 721)                                                                                               \
    N(244, S2C_244, 721)
