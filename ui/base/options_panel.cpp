/*
 * Builds a settings panel from three tables of buttons, check boxes and sliders, and applies each
 * change as it is made. The option number of a row becomes the tag of its widget, so one handler
 * per widget type can tell from the tag which option to set in the core and which key to write.
 * Slider labels carry the same number under the backdrop and are found again by it. The frame rate
 * goes its own way: its slider picks a mode, and the per-frame update refreshes its label. Opening
 * runs init first, then addDialogData, which needs the backdrop init made.
 */
#include "ui/base/options_panel.h"

#include <algorithm>
#include <cctype>
#include <string>

#include "base/code_page.h"
#include "base/file_path.h"
#include "base/get_ini_data.h"
#include "base/ini_file.h"
#include "base/spr_texture_cache.h"
#include "base/sprintf.h"
#include "core/world/core_option.h"
#include "core/world/core_shell.h"
#include "core/world/core_shell_ids.h"
#include "core/world/game_world.h"
#include "core/world/sound.h"
#include "platform/engine/audio_engine.h"
#include "platform/engine/button.h"
#include "platform/engine/check_box.h"
#include "platform/engine/director.h"
#include "platform/engine/label.h"
#include "platform/engine/slider.h"
#include "platform/engine/touch_dispatcher.h"
#include "platform/engine/widget_layer.h"
#include "ui/base/frame_rate.h"
#include "ui/base/game_globals.h"
#include "ui/base/layout.h"
#include "ui/base/panel_colours.h"
#include "ui/base/panel_frame.h"
#include "ui/base/popup_layer.h"
#include "ui/base/spr_frames.h"
#include "ui/base/ui_base.h"

namespace {

const char *const kFile = kPanelsLayoutFile;
const eng::Color3B kLabelColour(169, 211, 190);
using namespace KuiColour;

struct ButtonRow {
    int nTag;
    const char *pCaption;
    const char *pSection;
};
// The tags here are the cases oktouchEvent switches on, so a new row needs a case there as well or
// its button does nothing.
const ButtonRow kButtons[] = {
    {KuiOptions::BUTTON_DEPUTE, "Rời mạng ủy thác", "Options.Button.Depute"},
    {KuiOptions::BUTTON_LOGOUT, "Đăng xuất", "Options.Button.Logout"},
    {KuiOptions::BUTTON_RESET_SKILL, "Xóa bỏ thiết lập kỹ năng", "Options.Button.ResetSkill"},
    {KuiOptions::BUTTON_CLOSE, "Đóng", "Options.Button.Close"},
};

struct ControlRow {
    int nOption;
    const char *pCaption;
    const char *pSection;
    const char *pAnchorSection;
};
// The anchor section supplies only the label's anchor point; the label's position is worked out
// from its box. The option number is also the key the value is saved under, so renumbering an
// option detaches it from the values already saved.
const ControlRow kCheckBoxes[] = {
    {CORE_OPTION_HIDE_TITLES, "Tất cả danh hiệu bị ẩn", "Options.Check.TitleHide",
     "KuiOptions.AutoLayout.Anchor.165.0"},
    {CORE_OPTION_SAME_PLAYERS, "Tất cả người chơi giống nhau", "Options.Check.PlayerSame",
     "KuiOptions.AutoLayout.Anchor.183.0"},
    {CORE_OPTION_HIDE_PLAYERS, "Tất cả người chơi bị ẩn", "Options.Check.PlayerHide",
     "KuiOptions.AutoLayout.Anchor.201.0"},
    {CORE_OPTION_SAME_SKILLS, "Tất cả kỹ năng giống nhau", "Options.Check.MagicSame",
     "KuiOptions.AutoLayout.Anchor.219.0"},
    {CORE_OPTION_HIDE_SKILLS, "Tất cả kỹ năng bị ẩn", "Options.Check.MagicHide", "KuiOptions.AutoLayout.Anchor.237.0"},
    {CORE_OPTION_ANIMATED_BUILDINGS, "Mở hoạt cảnh (Cần cấu hình cao)", "Options.Check.BuildingMultiFrame",
     "KuiOptions.AutoLayout.Anchor.255.0"},
    {CORE_OPTION_SHOW_SKILL_RANGE, "Hiển thị tầm đánh", "Options.Check.Scope", "KuiOptions.AutoLayout.Anchor.273.0"},
    {CORE_OPTION_EQUIP_COMPARE, "Mở so sánh trang bị", "Options.Check.CompareEquip",
     "KuiOptions.AutoLayout.Anchor.291.0"},
    {CORE_OPTION_HIDE_SCENERY, "Tất cả ngoại cảnh bị ẩn", "Options.Check.SceneHide",
     "KuiOptions.AutoLayout.Anchor.309.0"},
    {CORE_OPTION_HIDE_NPCS, "Tất cả NPC bị ẩn", "Options.Check.NpcHide", "KuiOptions.AutoLayout.Anchor.327.0"},
    {CORE_OPTION_ALL_DAMAGE, "Tất cả sát thương hiển thị", "Options.Check.FlyChar",
     "KuiOptions.AutoLayout.Anchor.345.0"},
};

struct SliderRow {
    int nOption;
    const char *pSection;
    const char *pLabelSection;
    const char *pAnchorSection;
};
// A new row needs its option in SliderText and in the switch of sliderEvent too: without the first
// its label starts empty, without the second its moves are ignored.
const SliderRow kSliders[] = {
    {CORE_OPTION_MUSIC_VOLUME, "Options.Slider.Music", "Options.Slider.Music.Label",
     "KuiOptions.AutoLayout.Anchor.352.0"},
    {CORE_OPTION_EFFECT_VOLUME, "Options.Slider.Sound", "Options.Slider.Sound.Label",
     "KuiOptions.AutoLayout.Anchor.371.0"},
    {CORE_OPTION_FRAME_RATE, "Options.Slider.Fps", "Options.Slider.Fps.Label", "KuiOptions.AutoLayout.Anchor.390.0"},
    {CORE_OPTION_SHOWN_PLAYERS, "Options.Slider.PlayerAround", "Options.Slider.PlayerAround.Label",
     "KuiOptions.AutoLayout.Anchor.412.0"},
    {CORE_OPTION_ZOOM, "Options.Slider.Zoom", "Options.Slider.Zoom.Label", "KuiOptions.AutoLayout.Anchor.431.0"},
    {CORE_OPTION_SKILL_RADIUS, "Options.Slider.UseRadius", "Options.Slider.UseRadius.Label",
     "KuiOptions.AutoLayout.Anchor.450.0"},
};

// Map scale = 0.6 + 0.019 * percent: 0 gives 0.6, 50 gives 1.55 and 100 gives 2.5. The step is the
// range divided by 100, so changing either end means changing the step.
constexpr float kMapScaleMin = 0.6f;
constexpr float kMapScaleMax = 2.5f;
constexpr float kMapScaleStep = 0.019f;
constexpr float kHintBelow = 20;

// The slider's label text for a percentage (empty: the label is left alone).
std::string SliderText(int nOption, int p) {
    char text[KuiOptions::TEXT_MAX];
    switch (nOption) {
    case CORE_OPTION_MUSIC_VOLUME:
        t_snprintf(text, sizeof(text), "Nhạc nền(%d)", p);
        break;
    case CORE_OPTION_EFFECT_VOLUME:
        t_snprintf(text, sizeof(text), "Âm thanh(%d)", p);
        break;
    case CORE_OPTION_SHOWN_PLAYERS:
        // The slider counts in tens by integer division: 37 shows 3 and 100 shows 10. Below 10 the
        // quotient would be 0, so a dash is shown instead.
        if (p > 9)
            t_snprintf(text, sizeof(text), "Người chơi(%d)", p / 10);
        else
            t_snprintf(text, sizeof(text), "Người chơi(-)");
        break;
    case CORE_OPTION_ZOOM:
        t_snprintf(text, sizeof(text), "Thu phóng(%d)", p);
        break;
    case CORE_OPTION_SKILL_RADIUS:
        t_snprintf(text, sizeof(text), "Phạm vi(%d)", p);
        break;
    // The frame rate also lands here, as its text depends on the policy and not on a percentage;
    // RateText makes it.
    default:
        return std::string();
    }
    return text;
}

// At a rate of 60 a fixed mode reads "FPS(60)" and the automatic mode "FPS(Auto/60)", so the
// player sees the current rate in both.
std::string RateText(const G1FrameRate &policy) {
    char text[KuiOptions::TEXT_MAX];
    if (policy.nMode != G1FrameRate::MODE_AUTO)
        t_snprintf(text, sizeof(text), "FPS(%d)", policy.nRate);
    else
        t_snprintf(text, sizeof(text), "FPS(Auto/%d)", policy.nRate);
    return text;
}

} // namespace

void WriteOptionsValue(const char *pKey, int nValue) {
    KIniFile *pIni = g_UiBase.GetCommSettingFile();
    if (!pIni)
        return;
    pIni->WriteInteger("Options", pKey, nValue);
    g_UiBase.CloseCommSettingFile(true);
}

// The build step returns nothing, so Open takes its void branch: the panel opens even when
// addDialogData stops early. Only a failed init gives null.
KuiOptions *KuiOptions::create(eng::Ref *pTarget, DialogCallback pCallback) {
    return Open<KuiOptions>(pTarget, pCallback, true, [&](KuiOptions *q) { q->addDialogData(); });
}

// Success guarantees a backdrop, which addDialogData, setLabel and update then use without testing
// it.
bool KuiOptions::init() {
    if (!eng::Layer::init())
        return false;
    m_winSize = eng::Director::instance().winSize();
    m_pBackdrop = eng::ColorLayer::create(eng::Color4B(112, 128, 144, 150), m_winSize.width, m_winSize.height);
    if (!m_pBackdrop)
        return false;
    m_pBackdrop->setPosition(0, 0);
    addChild(m_pBackdrop);
    TakeTouches(TOUCH_PRIORITY);
    return true;
}

// Runs once, before the panel is marked open. Each early return keeps what was built so far, so
// the order of the blocks decides what a partly built panel still offers.
void KuiOptions::addDialogData() {
    if (!g_pCoreShell)
        return;
    // The widgets get priority -129, next to the panel's own -128. The panel accepts every touch
    // that reaches it, so the two values must stay apart and move together.
    m_pWidgets = KuiAddWidgetLayer(m_pBackdrop, TOUCH_PRIORITY - 1);
    if (!m_pWidgets)
        return;

    // The buttons come first and always: without them the player could not close the panel.
    for (const ButtonRow &row : kButtons) {
        eng::Button *pButton = eng::Button::create("ui/btn_sel_1_long.png", "ui/btn_sel_2_long.png");
        // Without its pictures the button is made plain; the title and the listener set below
        // still make it usable.
        if (!pButton)
            pButton = eng::Button::create();
        if (!pButton)
            continue;
        pButton->setTouchEnabled(true);
        pButton->setTitleFontSize(LABEL_FONT_SIZE);
        pButton->setTitleText(tcvn2utf8(row.pCaption, 1));
        if (row.nTag == BUTTON_RESET_SKILL)
            pButton->setTitleColor(kWhite);
        pButton->setTag(row.nTag);
        // The place is computed against the backdrop although the button is added to the widget
        // layer, so the layout numbers hold only while that layer shares the backdrop's origin.
        ApplyLayoutInParent(pButton, m_pBackdrop, kFile, row.pSection);
        pButton->addTouchEventListener([this](eng::Ref *s, eng::TouchEventType t) { oktouchEvent(s, t); });
        m_pWidgets->addWidget(pButton);
    }

    // The cache key is built from the id of this converted, lower-cased name, so the load and the
    // id must both use this same string.
    const std::string sprite = g_LowerAscii(utf2gbk(kCheckBoxSprite));
    int w = 0, h = 0, frames = 0;
    if (!_getinidata.getinidata_new(sprite.c_str(), 0, &w, &h, &frames))
        return;
    char key[KGetIniData::KEY_SIZE];
    const uint32_t id = g_FileName2Id(sprite.c_str());
    // Keys have the form id-frame: an id of 1234 gives "1234-0" for the empty box and "1234-1" for
    // the ticked one. Both frames are needed, and returning without them skips the sliders as
    // well.
    t_snprintf(key, sizeof(key), "%u-%d", id, 0);
    eng::Texture *pEmpty = g_GetSprTextureCache()->Find(key);
    t_snprintf(key, sizeof(key), "%u-%d", id, 1);
    eng::Texture *pTicked = g_GetSprTextureCache()->Find(key);
    if (!pEmpty || !pTicked)
        return;

    const float boxScale = static_cast<float>(KuiLayout::Float(kFile, "Options.CheckBox", "Scale"));
    const eng::Vec2 labelOffset = KuiLayout::Point(kFile, "Options.CheckLabel", "Offset");
    const double labelAlignX = KuiLayout::Float(kFile, "Options.CheckLabel", "ContentAlignX");
    for (const ControlRow &row : kCheckBoxes) {
        eng::CheckBox *pBox = eng::CheckBox::create();
        if (!pBox)
            continue;
        pBox->loadTextures(pEmpty, pTicked, pTicked, pEmpty, pTicked);
        ApplyLayoutInParent(pBox, m_pBackdrop, kFile, row.pSection);
        pBox->setScale(boxScale);
        // This option is held off: its box takes no touches and shows unticked whatever value the
        // core has. checkBoxStateEvent keeps the same rule by forcing it to 0.
        const bool bFixed = row.nOption == CORE_OPTION_ANIMATED_BUILDINGS;
        pBox->setTouchEnabled(!bFixed);
        pBox->setSelected(!bFixed && GetCoreOption(row.nOption) != 0);
        pBox->setTag(row.nOption);
        pBox->addEventListener([this](eng::Ref *s, eng::CheckBoxEventType t) { checkBoxStateEvent(s, t); });
        m_pWidgets->addWidget(pBox);

        eng::Label *pLabel = eng::Label::create(tcvn2utf8(row.pCaption, 1), kLabelFont, LABEL_FONT_SIZE);
        if (!pLabel)
            continue;
        pLabel->setAnchorPoint(KuiLayout::Point(kFile, row.pAnchorSection, "AnchorPoint"));
        pLabel->setColor(kLabelColour);
        // Needs the box already laid out. With the box at x 100, a content width of 40, an
        // alignment of 0.5 and an offset of 6, the label stands at 100 + 20 + 6 = 126. The sum is
        // made in double and narrowed once at the end.
        pLabel->setPosition(
            static_cast<float>(pBox->position().x + labelAlignX * pBox->contentSize().width + labelOffset.x),
            pBox->position().y + labelOffset.y);
        // No tag is given, since a check box's caption does not change after this.
        m_pBackdrop->addChild(pLabel);
    }

    const float sliderScale = static_cast<float>(KuiLayout::Float(kFile, "Options.Slider", "Scale"));
    const G1FrameRate &policy = G1FrameRate::Instance();
    for (const SliderRow &row : kSliders) {
        const bool bRate = row.nOption == CORE_OPTION_FRAME_RATE;
        // The policy holds a mode, not a percentage, so it is mapped to a slider position; the
        // other options hold the percentage itself.
        const int percent = bRate ? FrameRateSliderPercent(policy.nMode) : GetCoreOption(row.nOption);
        std::string text = bRate ? RateText(policy) : SliderText(row.nOption, percent);
        eng::Label *pLabel = eng::Label::create(tcvn2utf8(text, 1), kLabelFont, LABEL_FONT_SIZE);
        if (pLabel) {
            pLabel->setAnchorPoint(KuiLayout::Point(kFile, row.pAnchorSection, "AnchorPoint"));
            pLabel->setColor(kLabelColour);
            ApplyLayoutInParent(pLabel, m_pBackdrop, kFile, row.pLabelSection);
            // The tag lets setLabel find the label. The slider has the same tag but sits in the
            // widget layer, so a search among the backdrop's children does not meet it.
            m_pBackdrop->addChild(pLabel, 0, row.nOption);
            // Mode and rate are packed into one number for update to compare: mode 1 at rate 60
            // gives 160. Pairs stay distinct while the rate is below 100.
            if (bRate)
                m_nShownRateKey = policy.nMode * 100 + policy.nRate;
        }
        eng::Slider *pSlider = eng::Slider::create();
        if (!pSlider)
            continue;
        pSlider->setTouchEnabled(true);
        pSlider->loadSlidBallTextures("ui/slider/slider2.png", "ui/slider/slider2.png", "ui/slider/slider2.png");
        pSlider->loadProgressBarTexture("ui/slider/slider1.png");
        pSlider->loadBarTexture("ui/slider/slider3.png");
        ApplyLayoutInParent(pSlider, m_pBackdrop, kFile, row.pSection);
        // Set before the listener is attached, so showing the stored value does not run
        // sliderEvent and write the settings again.
        pSlider->setPercent(percent);
        pSlider->setScale(sliderScale);
        pSlider->setTag(row.nOption);
        pSlider->addEventListener([this](eng::Ref *s, eng::SliderEventType t) { sliderEvent(s, t); });
        m_pWidgets->addWidget(pSlider);
        // The hint copies the label's anchor and stands 20 units below it, so it can only be
        // placed once the label exists and has been laid out.
        if (bRate && pLabel) {
            eng::Label *pHint = eng::Label::create("Auto | 30 - 60", kLabelFont, HINT_FONT_SIZE);
            if (pHint) {
                pHint->setAnchorPoint(pLabel->anchorPoint());
                pHint->setColor(kLabelColour);
                pHint->setPosition(pLabel->position().x, pLabel->position().y - kHintBelow);
                m_pBackdrop->addChild(pHint);
            }
        }
    }
}

// Does nothing when no label has this tag, as when its creation failed. The text is converted
// here, so callers pass it unconverted.
void KuiOptions::setLabel(int nTag, const char *pText) {
    if (eng::Label *pLabel = dynamic_cast<eng::Label *>(m_pBackdrop->childByTag(nTag)))
        pLabel->setString(tcvn2utf8(pText, 1));
}

// Polls the policy, because the rate can change without the slider being moved and sliderEvent
// leaves this label alone. The text is rebuilt only when the packed key differs from the one
// shown.
void KuiOptions::update(float) {
    if (!m_bOpen || !g_pCoreShell)
        return;
    const G1FrameRate &policy = G1FrameRate::Instance();
    const int key = policy.nMode * 100 + policy.nRate;
    if (key == m_nShownRateKey || !m_pBackdrop->childByTag(CORE_OPTION_FRAME_RATE))
        return;
    setLabel(CORE_OPTION_FRAME_RATE, RateText(policy).c_str());
    m_nShownRateKey = key;
}

void KuiOptions::checkBoxStateEvent(eng::Ref *pSender, eng::CheckBoxEventType) {
    eng::CheckBox *pBox = dynamic_cast<eng::CheckBox *>(pSender);
    if (!g_pCoreShell || !g_pGameWorld || !pBox)
        return;
    const int option = pBox->tag();
    // Puts both the core and the box back to off and returns before the save, so the settings file
    // is not touched.
    if (option == CORE_OPTION_ANIMATED_BUILDINGS) {
        SetCoreOption(option, 0);
        pBox->setSelected(false);
        return;
    }
    // The new value is the opposite of what the core holds, not what the box shows; the box is
    // then set to match. Box and core therefore agree after each event, whatever the event type
    // was.
    const int value = GetCoreOption(option) == 0 ? 1 : 0;
    SetCoreOption(option, value);
    pBox->setSelected(value != 0);
    // Twelve bytes hold the longest int, "-2147483648" with 11 characters, and the terminator.
    char key[12];
    t_snprintf(key, sizeof(key), "%d", option);
    // The value is read back from the core, so the file gets what the core kept, even if it
    // adjusted the value.
    WriteOptionsValue(key, GetCoreOption(option));
}

void KuiOptions::sliderEvent(eng::Ref *pSender, eng::SliderEventType) {
    eng::Slider *pSlider = dynamic_cast<eng::Slider *>(pSender);
    if (!g_pCoreShell || !g_pGameWorld || !pSlider)
        return;
    const int option = pSlider->tag();
    const int p = pSlider->percent();
    // Lets through only the options that share the path below. An unknown tag leaves here before
    // anything is set or saved.
    switch (option) {
    case CORE_OPTION_MUSIC_VOLUME:
    case CORE_OPTION_EFFECT_VOLUME:
    case CORE_OPTION_SHOWN_PLAYERS:
    case CORE_OPTION_ZOOM:
    case CORE_OPTION_SKILL_RADIUS:
        break;
    case CORE_OPTION_FRAME_RATE: {
        G1FrameRate &policy = G1FrameRate::Instance();
        const int mode = FrameRateModeFromPercent(p);
        // Many slider positions map to one mode, so moving within the same mode neither resets the
        // policy nor writes the file.
        if (mode == policy.nMode)
            return;
        policy.SetMode(mode);
        // Saved under a name rather than an option number, and as the mode rather than the
        // percentage. The label follows in the next update.
        WriteOptionsValue("FrameRateMode", mode);
        return;
    }
    default:
        return;
    }
    SetCoreOption(option, p);
    // The sound system takes 0 to 1, so 35 becomes 0.35. Without a sound system the volume is
    // still stored in the core, shown and saved.
    if (option == CORE_OPTION_MUSIC_VOLUME && g_pSound)
        g_pSound->setMusicVolume(p * 0.01f);
    else if (option == CORE_OPTION_EFFECT_VOLUME && g_pSound)
        g_pSound->setEffectsVolume(p * 0.01f);
    else if (option == CORE_OPTION_ZOOM)
        g_pGameWorld->setMapScale(std::clamp(kMapScaleMin + kMapScaleStep * p, kMapScaleMin, kMapScaleMax));
    setLabel(option, SliderText(option, p).c_str());
    char key[12];
    t_snprintf(key, sizeof(key), "%d", option);
    WriteOptionsValue(key, p);
}

void KuiOptions::oktouchEvent(eng::Ref *pSender, eng::TouchEventType type) {
    eng::Button *pButton = dynamic_cast<eng::Button *>(pSender);
    if (!g_pCoreShell || !g_pGameWorld || !pButton)
        return;
    if (!KuiTitleButtonReleased(pButton, type))
        return;
    // Any completed button press drops an open confirmation first. Pressing the reset button again
    // thus replaces the box, and there is never a second one under the same tag.
    if (m_bConfirmOpen) {
        removeChildByTag(TAG_CONFIRM, true);
        m_bConfirmOpen = false;
    }
    pButton->setTitleColor(kWhite);
    switch (pButton->tag()) {
    case BUTTON_DEPUTE:
        g_pCoreShell->OperationRequest(CORE_OP_TRAIN_OFF, 0, 0);
        // Closing may free the panel, so the request is sent first and nothing after the close
        // uses a member. The opener's callback gets a null sender from these buttons.
        closePopLayer(nullptr);
        break;
    case BUTTON_LOGOUT:
        g_pGameWorld->NotifyToQuitGame();
        closePopLayer(nullptr);
        break;
    case BUTTON_RESET_SKILL:
        openConfirmation();
        break;
    case BUTTON_CLOSE:
        closePopLayer(nullptr);
        break;
    default:
        break;
    }
}

// The flag is set only once the box has been added, so it stays false when the box cannot be made.
void KuiOptions::openConfirmation() {
    PopupLayer *pBox = PopupLayer::create("ui/attribute_btn_1.png");
    if (!pBox)
        return;
    pBox->setTitle(tcvn2utf8("Xóa thiết lập kỹ năng", 1).c_str(), 16);
    const eng::Vec2 size = KuiLayout::Point(kFile, "Options.RemoveSkillPopup", "Size");
    pBox->setContentSize(eng::Size(size.x, size.y));
    pBox->setContentText(tcvn2utf8("Bạn chắc chắn muốn xóa bỏ thiết lập các kỹ năng hiện tại?", 1).c_str(), 14, 50,
                         100);
    // The last but one argument is the tag removeSkillSetCallback checks: 0 for cancel,
    // CONFIRM_YES for agreement.
    pBox->addButton("ui/textbg2_1.png", "ui/textbg2_2.png", tcvn2utf8("Hủy bỏ", 1).c_str(), 0, 14);
    pBox->addButton("ui/textbg2_1.png", "ui/textbg2_2.png", tcvn2utf8("Đồng ý", 1).c_str(), CONFIRM_YES, 14);
    pBox->setCallbackFunc(this, static_cast<DialogCallback>(&KuiOptions::removeSkillSetCallback));
    // TAG_CONFIRM equals BUTTON_DEPUTE (both 1000). They do not clash because the box is a direct
    // child of the panel and the buttons belong to the widget layer.
    addChild(pBox, CONFIRM_Z, TAG_CONFIRM);
    m_bConfirmOpen = true;
}

// Only a sender tagged CONFIRM_YES removes the settings; a null sender counts as a refusal. Either
// answer clears the flag, so the next button press does not try to remove the box.
void KuiOptions::removeSkillSetCallback(eng::Node *pNode) {
    if (pNode && pNode->tag() == CONFIRM_YES && g_pGameWorld)
        g_pGameWorld->RemoveSkillSettings();
    m_bConfirmOpen = false;
}

// Has the signature of a dialog callback and relies on CloseModal to ignore repeated calls.
void KuiOptions::closePopLayer(eng::Node *pNode) {
    CloseModal(pNode);
}
