#pragma once

#include <string>

#include "core/world/ui_records.h"
#include "platform/engine/fwd.h"
#include "ui/base/dialog_callback.h"
#include "ui/base/modal_panel.h"

// Another player's eighteen worn items and a card of that player's data, as the server answered
// a view request. Read-only: a tap on a piece opens its description (code 4). Built and filled
// once; a new answer replaces the window. It claims touches on its background or frame picture
// only, and takes no touch from the world. Main thread only.
class KuiParadeItem : public KuiModalPanel {
public:
    enum {
        TOUCH_PRIORITY = -128,
        FONT_SIZE = 14,
        SLOT_COUNT = 18,
        LABEL_COUNT = 9,
        FACE_PATH_SIZE = 128,
        RANK_TEXT_SIZE = 32,
        SLOT_BASE = 55,
        VIEWED_KIND = 11,
        VIEWED_CONTAINER = 9,
    };
    // The record's fields by offset (little-endian).
    enum {
        PARADE_NAME = 0,
        PARADE_NAME_SIZE = 64,
        PARADE_GUILD = 64,
        PARADE_GUILD_SIZE = 36,
        PARADE_BODY = 100,
        PARADE_RANK = 104,
        PARADE_VALUE_108 = 108,
        PARADE_VALUE_112 = 112,
        PARADE_VALUE_116 = 116,
        PARADE_VALUE_120 = 120,
        PARADE_REBIRTH = 124,
        PARADE_PORTRAIT = 128,
        PARADE_VALUE_132 = 132,
    };
    // The nine data labels in their order.
    enum {
        LABEL_NAME,
        LABEL_RANK,
        LABEL_GUILD,
        LABEL_REBIRTH,
        LABEL_112,
        LABEL_108,
        LABEL_116,
        LABEL_120,
        LABEL_132,
    };
    static constexpr const char *kFont = "fonts/SanFranciscoText-BoldG2.otf";
    static constexpr const char *kMale = "ui/male-parade.png";
    static constexpr const char *kFemale = "ui/female-parade.png";
    // Readable forms of the pak paths (GBK in the paks).
    static constexpr const char *kClose = "\\spr\\Ui3\\技能\\技能－关闭.spr";
    static constexpr const char *kFrame = "\\Spr\\Ui3\\状态与装备\\装备和属性.spr";

    // Null for a null record, or when the close button cannot be made: a window that could not
    // be closed is never shown.
    static KuiParadeItem *create(const KUiPlayerParade *pRecord, eng::Ref *pTarget, DialogCallback pCallback);

    bool init() override;
    bool ccTouchBegan(eng::Touch *pTouch, eng::TouchEvent *pEvent) override;

    void UpdateData(const KUiPlayerParade *pRecord);
    void UpdateBaseData(const KUiPlayerParade *pRecord);
    void UpdateAllEquips();
    void UpdateEquip(const KUiObjAtRegion *pRecord, int bShown);
    void AddEquipBox(int nRow, int nIndex, bool bShown);
    static std::string ParadeEquipLayoutKey(int nRow);
    static const char *SlotName(int nRow);
    void closePopLayer(eng::Ref *pSender);

    bool isOpen() const { return m_bOpen; }
    eng::Sprite *background() const { return m_pBackground; }
    eng::Label *label(int n) const { return n >= 0 && n < LABEL_COUNT ? m_pLabels[n] : nullptr; }
    int slotItem(int nRow) const { return nRow >= 0 && nRow < SLOT_COUNT ? m_nSlotItems[nRow] : 0; }
    const std::string &backgroundFile() const { return m_BackgroundFile; }

    KuiParadeItem() = default;
    ~KuiParadeItem() override { m_bOpen = false; }

private:
    // false when the window cannot be closed.
    bool addDialogData();
    eng::Rect getRect(const eng::Node *pNode) const;

    eng::Vec2 m_BgOrigin;
    eng::Size m_BgSize;
    eng::Sprite *m_pBackground = nullptr;
    eng::Sprite *m_pFrame = nullptr;
    eng::Label *m_pLabels[LABEL_COUNT] = {};
    int m_nSlotItems[SLOT_COUNT] = {};
    KUiPlayerParade m_Record = {};
    std::string m_BackgroundFile;
};
