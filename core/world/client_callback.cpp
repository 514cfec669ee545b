/*
 * Carries numbered notifications from the core to the main scene. CoreDataChanged hands an id and
 * two untyped parameters to the registered IClientCallback; KClientCallback passes them to
 * CoreDataChangedCallback, whose switch casts the parameters to the types that id implies and
 * calls the matching scene method. Nothing checks those types at run time, so the code that raises
 * an id and its case here must be changed together. Nothing is queued on the way.
 */
#include "core/world/client_callback.h"

#include <string>

#include "base/code_page.h"
#include "core/world/core_shell.h"
#include "core/world/game_world.h"

KClientCallback g_ClientCallback;
// Null until a callback is registered; notifications raised before that are lost, not kept for
// later.
IClientCallback *l_pDataChangedNotifyFunc = nullptr;

void KClientCallback::CoreDataChanged(unsigned int uDataId, uintptr_t uParam, intptr_t nParam) {
    // The dispatcher's name differs from this method's; an unqualified CoreDataChanged here would
    // call the method itself and recurse without end.
    CoreDataChangedCallback(uDataId, uParam, nParam);
}

void CoreDataChanged(unsigned int uDataId, uintptr_t uParam, intptr_t nParam) {
    if (l_pDataChangedNotifyFunc)
        l_pDataChangedNotifyFunc->CoreDataChanged(uDataId, uParam, nParam);
}

namespace {

// The two overloads accept the unsigned uParam and the signed nParam alike. A parameter of 0
// becomes a null pointer, and cases that do not test for it pass that null on to the scene method.
template <typename T> T *As(uintptr_t u) {
    return reinterpret_cast<T *>(u);
}
template <typename T> T *As(intptr_t n) {
    return reinterpret_cast<T *>(n);
}

} // namespace

void CoreDataChangedCallback(unsigned int uDataId, uintptr_t uParam, intptr_t nParam) {
    iGameWorld *w = g_pGameWorld;
    if (!w)
        return;
    switch (uDataId) {
    case CORE_NOTIFY_CHANNELS_CHANGED: {
        KUiNpcSummary summary{};
        // Preset to -1 so that the channels are not queried if GetGameData leaves the faction
        // unfilled.
        summary.nFaction = -1;
        g_CoreShell.GetGameData(CORE_DATA_NPC_INFO, reinterpret_cast<uintptr_t>(&summary), 0);
        if (summary.nFaction >= 0)
            w->QueryAllChannel();
        break;
    }
    case CORE_NOTIFY_LEFT_SKILL:
        // Only nParam 0 is acted on; a notification with another value changes nothing here.
        if (uParam && nParam == 0)
            w->SetSubSkillInfo(0, As<KUiSkillData>(uParam)->nId, 0);
        break;
    case CORE_NOTIFY_ITEM_CHANGED:
        if (uParam)
            w->UpdateItem(As<KUiObjAtContRegion>(uParam), static_cast<int>(nParam));
        break;
    case CORE_NOTIFY_ITEM_REMOVED:
        // Here uParam is a plain number, not a pointer, and only 5 is handled. A nonzero nParam
        // names the single item to remove; 0 calls UpdateItem with no record instead.
        if (uParam == 5) {
            if (iInventoryPanel *pItems = w->GetInventoryPanel()) {
                if (nParam)
                    pItems->RemoveConfirmedItem(static_cast<uint32_t>(nParam));
                else
                    pItems->UpdateItem(nullptr, 0);
            }
        }
        break;
    case CORE_NOTIFY_SKILL_CHANGED:
        w->UpdateSkill(As<KUiSkillData>(uParam));
        break;
    case CORE_NOTIFY_TEAM_CHANGED:
        // A null team still reaches UpdateDataTeam, but the channels are queried again only when
        // there is a team record.
        w->UpdateDataTeam(As<KUiPlayerTeam>(uParam));
        if (uParam)
            w->QueryAllChannel();
        break;
    case CORE_NOTIFY_TRADE_OPEN:
        if (uParam)
            w->OpenPlayerTrade(As<KUiPlayerItem>(uParam), static_cast<int>(nParam));
        break;
    case CORE_NOTIFY_TRADE_PEER_CHANGED:
        w->OnTarChangedItem(As<KUiObjAtRegion>(uParam), static_cast<int>(nParam));
        break;
    case CORE_NOTIFY_TRADE_STATE:
        // The state travels as a 32-bit pattern: the high half of a 64-bit uParam is dropped and
        // the rest read as signed, so 0xFFFFFFFF arrives as -1.
        w->UpdateTradeOperData(static_cast<int32_t>(static_cast<uint32_t>(uParam)));
        break;
    case CORE_NOTIFY_TRADE_END:
        w->UpdateTradeEnd(static_cast<int>(nParam));
        break;
    case CORE_NOTIFY_NPC_SHOP_OPEN:
        // Both shop ids share OpenNpcShop; the argument tells them apart, 0 here and 1 for the
        // currency shop.
        w->OpenNpcShop(0);
        break;
    case CORE_NOTIFY_CURRENCY_SHOP_OPEN:
        w->OpenNpcShop(1);
        break;
    case CORE_NOTIFY_GAME_START:
        w->NotifyToStartGame();
        break;
    case CORE_NOTIFY_GAME_QUIT:
        w->NotifyToQuitGame();
        break;
    case CORE_NOTIFY_SCRIPT_QUESTION:
        if (uParam)
            w->CreatDialog(As<KUiQuestionAndAnswer>(uParam));
        break;
    case CORE_NOTIFY_SCRIPT_INFO:
        if (uParam && nParam)
            w->CreatDialog2(As<KUiInformationParam>(uParam), static_cast<int>(nParam));
        break;
    case CORE_NOTIFY_SYSTEM_MESSAGE:
        // Only the message itself is required. nParam may be 0, which the scene receives as a null
        // parameter record.
        if (uParam)
            w->AMessageArrival(As<KSystemMessage>(uParam), As<void>(nParam));
        break;
    case CORE_NOTIFY_NEWS_MESSAGE:
        w->ANewsMessageArrival(As<KNewsMessage>(uParam), As<_SYSTEMTIME>(nParam));
        break;
    case CORE_NOTIFY_NEWS_MESSAGE2:
        w->ANewsMessage2Arrival(As<KNewsMessage>(uParam), As<_SYSTEMTIME>(nParam));
        break;
    case CORE_NOTIFY_STORE_BOX_OPEN:
        w->OpenStoreBox();
        break;
    case CORE_NOTIFY_LADDER_INDEX:
        // uParam is a number passed by value here, while nParam points to the record; the ladder
        // result below uses the same split.
        w->NewIndexArrive(static_cast<unsigned int>(uParam), As<KRankIndex>(nParam), true);
        break;
    case CORE_NOTIFY_LADDER_RESULT:
        w->NewRankArrive(static_cast<unsigned int>(uParam), As<KRankMessage>(nParam));
        break;
    case CORE_NOTIFY_TONG_INFO:
        w->TongInfoArrive(As<KUiPlayerRelationWithOther>(uParam), As<KTongInfo>(nParam));
        break;
    case CORE_NOTIFY_TONG_MEMBERS:
        w->NewDataArrive(As<KUiGameObjectWithName>(uParam), As<KTongMemberItem>(nParam));
        break;
    case CORE_NOTIFY_TONG_RESULT:
        w->ResponseResult(As<KUiGameObjectWithName>(uParam), static_cast<int>(nParam));
        break;
    case CORE_NOTIFY_TONG_CREATE_SHEET:
        w->OpenTongCreateSheet();
        break;
    case CORE_NOTIFY_TASK_INDEX:
        w->UpdateTaskIndex(As<KTaskIndex>(uParam));
        break;
    case CORE_NOTIFY_TASK_INFO:
        w->UpdateTaskInfo(As<KTaskInfo>(uParam));
        break;
    case CORE_NOTIFY_TASK_TRACK:
        // A missing text has nothing to track.
        if (uParam) {
            // The scene gets a pointer into this local string, which is destroyed at the end of
            // the block, so the pointer must not be kept after UpdateTaskTrack returns.
            std::string text = tcvn2utf8(As<const char>(uParam), 1);
            w->UpdateTaskTrack(text.c_str());
        }
        break;
    case CORE_NOTIFY_VIEW_EQUIP:
        w->OpenParadeItem(As<KUiPlayerParade>(uParam));
        break;
    case CORE_NOTIFY_MOUSE_GET_OPEN:
        w->OpenMouseGet();
        break;
    case CORE_NOTIFY_STRING_BOX_OPEN:
        // Unlike the task track text, this one is passed on unconverted and without a null test,
        // as are the progress bar, exchange item and treasure chest texts.
        w->OpenStringBox(As<const char>(uParam), static_cast<int>(nParam));
        break;
    case CORE_NOTIFY_SUB_SKILL_CHANGED:
        w->SubSkillChanged();
        break;
    case CORE_NOTIFY_PROGRESS_BAR_OPEN:
        w->OpenProgressBar(As<const char>(uParam), static_cast<int>(nParam));
        break;
    case CORE_NOTIFY_STALL_OPEN:
        w->OpenPlayerShop(As<KUiPlayerItem>(uParam));
        break;
    case CORE_NOTIFY_EXCHANGE_ITEM_OPEN:
        w->OpenExchangeItem(As<const char>(uParam), static_cast<int>(nParam));
        break;
    case CORE_NOTIFY_TREASURE_CHEST_OPEN:
        w->OpenTreasureChest(As<const char>(uParam));
        break;
    case CORE_NOTIFY_TREASURE_CHEST_POS:
        w->SetTreasureChestSlidePos(static_cast<int>(nParam));
        break;
    case CORE_NOTIFY_ENCHASE_OPEN:
        w->OpenEnchase();
        break;
    case CORE_NOTIFY_CAPTCHA:
        w->showCaptchaView(static_cast<int>(nParam));
        break;
    case CORE_NOTIFY_MARKET_DATA:
        w->UpdateMarketData();
        break;
    case CORE_NOTIFY_MARKET_GOODS:
        w->UpdateMarketGoods();
        break;
    case CORE_NOTIFY_SELECT_COLOR_OPEN:
        w->OpenSelColor(static_cast<int>(nParam));
        break;
    case CORE_NOTIFY_TASK_VALUE:
        w->UpdateMaxGetExp();
        break;
    case CORE_NOTIFY_TASK_RELOAD:
        w->ReloadAllTask();
        break;
    // Some named ids have no case and end here without effect: CORE_NOTIFY_MOUSE_ITEM,
    // CORE_NOTIFY_ATTRIBUTES_CHANGED and CORE_NOTIFY_SKILL_POINTS.
    default:
        break;
    }
}
