#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "base/ini_file.h"
#include "core/world/link_struct.h"
#include "core/world/rank_records.h"
#include "platform/engine/fwd.h"
#include "platform/engine/list_view.h"
#include "ui/base/kui_callback.h"
#include "ui/base/modal_panel.h"

// One ladder of the index.
struct KRankIndexNode {
    uint8_t bValueAppened;
    uint8_t bSortFlag;
    uint16_t usIndexId; // mapped
    char szName[128];
    int nNameLen;
    char szUnit[16];
    int nNode;
};
using KRankNode = KRankMessage;

// The ladders: an index of ladders (from "\Ui\ladderid.ini", a server description or the server's
// list) and the entries of the selected ladder, or the own battle card. Index and entries live in
// static lists that outlive each panel; the views follow one frame after their data changed.
// Every ladder result is kept in the ladder cache. Main thread only.
class KuiRankInfo : public KuiModalPanel {
public:
    enum {
        TOUCH_PRIORITY = -128,
        CLOSE_TAG = 1,
        CAPTION_ID = 65535,
        BATTLE_CARD_ID = 10000,
        ROW_BUTTON_TAG = 0,
        NAME_SHOWN_BYTES = 22,
        PLACE_SHOWN_BYTES = 15,
    };
    // Battle card task values.
    enum { TASK_PORTRAIT = 162, TASK_MERIT = 250, TASK_TITLE = 251, TASK_POINTS = 252, TASK_PLACE = 254 };
    static constexpr const char *kBackground = "\\Spr\\Ui3\\排名\\排名.spr";
    static constexpr const char *kCloseSprite = "\\Spr\\Ui3\\帮助\\复杂帮助2-关闭.spr";
    static constexpr const char *kLadderFile = "\\Ui\\ladderid.ini";
    static constexpr const char *kUnknownIcon = "\\spr\\skill\\unknownskill.spr";

    // The default index; null without the background.
    static KuiRankInfo *create(eng::Ref *pTarget, KuiCallbackN pCallback);
    // The index of a server description (TCVN3), or none.
    static KuiRankInfo *create(const char *pDescription, eng::Ref *pTarget, KuiCallbackN pCallback);

    bool init() override;
    void update(float dt) override;
    bool ccTouchBegan(eng::Touch *pTouch, eng::TouchEvent *pEvent) override;

    void NewIndexArrive(int nCount, const KRankIndex *pIndex, bool bFromServer);
    void AddIndex(int nCount, const KRankIndex *pIndex, bool bFromServer);
    void NewRankArrive(unsigned int uParam, KRankMessage *pRecords);
    void AddRank(unsigned int uParam, const KRankMessage *pRecords);
    void UpdateRankData(int nLadderId);
    void SendGetRankToCore(int nLadderId);
    void ArrangeDefaultData();
    void ArrangeCustomData(const char *pText);
    void ConstructIndexView();
    void ConstructRankView();
    void UpdateSelfBattleData();
    void selectedMainListItemEvent(eng::Ref *pSender, eng::ListViewEventType type);
    // The selection of index row nRow, as a tap on it ends.
    void SelectIndexRow(int nRow);
    void closePopLayer(eng::Node *pSender);
    void buttonCallBackFunc(eng::Ref *pSender);

    // Texts (TCVN3): an entry's value under the current ladder, a shown name, the battle card's.
    static std::string ValueText(const KRankIndexNode *pLadder, int nValue);
    static std::string ShownName(const char *pName, size_t nSize);
    static std::string BattleNameLine(int nValue);
    static std::string BattlePlaceText(int nValue);
    // A ladder id of the data file as the server knows it.
    static int MapLadderId(int nId);

    static KLinkStruct<KRankIndexNode> m_IndexData;
    static KLinkStruct<KRankNode> m_RankData;
    static KIniFile m_IndexIDIni;
    static int m_bIsIndexDataChange;
    static int m_bIsRankDataChange;

    eng::ListView *indexList() const { return m_pIndexList; }
    eng::ListView *rankList() const { return m_pRankList; }
    KRankIndexNode *currentLadder() const { return m_pCurrent; }
    int selectedRow() const { return m_nSelected; }
    eng::Button *IndexButton(int nRow) const;

private:
    void addDialogData();

    eng::Sprite *m_pBackground = nullptr;
    KRankIndexNode *m_pCurrent = nullptr;
    int m_nSelected = -1;
    std::vector<uint32_t> m_Stamps;
    bool m_bHasStamps = false;
    eng::WidgetLayer *m_pWidgets = nullptr;
    eng::ListView *m_pRankList = nullptr;
    eng::ListView *m_pIndexList = nullptr;
    eng::Size m_RowSize;
};
