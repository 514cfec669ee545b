#pragma once

#include <string>

#include "platform/engine/touch.h"
#include "platform/engine/widget.h"

namespace eng {

class EditBox;
class Label;
class Scale9Sprite;

// Told of an edit box's editing; game windows implement it.
class EditBoxDelegate {
public:
    virtual ~EditBoxDelegate() = default;
    virtual void editBoxEditingDidBegin(EditBox *) {}
    virtual void editBoxEditingDidEnd(EditBox *) {}
    virtual void editBoxTextChanged(EditBox *, const std::string &) {}
    virtual void editBoxReturn(EditBox *) {}
};

enum class EditBoxInputMode {
    Any = 0,
    EmailAddress = 1,
    Numeric = 2,
    PhoneNumber = 3,
    Url = 4,
    Decimal = 5,
    SingleLine = 6
};
// Flags other than the password one are kept as given; on Linux they change nothing.
constexpr int kEditBoxFlagPassword = 0;
// Return key types are kept as given (1 "done", 2); on Linux they change nothing.
constexpr int kEditBoxReturnDefault = 0;
constexpr int kEditBoxReturnDone = 1;

// A one-line text box. A tap (began and ended inside, touch on) begins editing; one box edits at a
// time. Typed entries (insert, delete backward, return, escape) come from the host through the
// free functions below. Return ends editing with editBoxEditingDidEnd then editBoxReturn; escape
// or a touch outside the box ends it with editBoxEditingDidEnd only. Each change made by typing
// calls editBoxTextChanged. The maximum length counts code points.
class EditBox : public Widget, public TouchDelegate {
public:
    // An empty background file gives no background.
    static EditBox *create(const Size &size, const std::string &backgroundFile = "");
    bool initWithSize(const Size &size, const std::string &backgroundFile);
    ~EditBox() override;

    // Cut to the maximum length at a code-point boundary.
    void setText(const std::string &text);
    const std::string &text() const { return m_text; }
    // The leading decimal integer after blanks (optional sign), clamped to the int range; 0 when none.
    int intValue() const;
    void setIntValue(int value);
    static int parseInt(const std::string &text);

    void setPlaceHolder(const std::string &text);
    const std::string &placeHolder() const { return m_placeholder; }
    void setPlaceholderFontColor(const Color3B &color);
    void setPlaceholderFontSize(float size);
    void setFontColor(const Color3B &color);
    void setFontSize(float size);
    void setFontName(const std::string &name);
    // Code points; 0 or below: no limit.
    void setMaxLength(int length);
    int maxLength() const { return m_maxLength; }
    void setInputMode(EditBoxInputMode mode) { m_mode = mode; }
    EditBoxInputMode inputMode() const { return m_mode; }
    void setInputFlag(int flag);
    int inputFlag() const { return m_flag; }
    void setReturnType(int type) { m_returnType = type; }
    int returnType() const { return m_returnType; }
    void setAllowEmoji(bool on) { m_allowEmoji = on; }
    bool isAllowEmoji() const { return m_allowEmoji; }
    void setDelegate(EditBoxDelegate *delegate) { m_delegate = delegate; }
    EditBoxDelegate *delegate() const { return m_delegate; }
    void setTouchPriority(int priority);
    int touchPriority() const { return m_priority; }

    // What is drawn: bullets for a password, the placeholder, or the text.
    std::string shownText() const;
    bool isEditing() const { return s_editing == this; }
    static EditBox *editingBox() { return s_editing; }
    void beginEditing();
    // Return: true sends editBoxReturn after editBoxEditingDidEnd.
    void endEditing(bool returned = false);

    // Typed entries for the box being edited.
    void insertText(const std::string &utf8);
    void deleteBackward();

    bool ccTouchBegan(Touch *touch, TouchEvent *event) override;
    void ccTouchEnded(Touch *touch, TouchEvent *event) override;
    void ccTouchCancelled(Touch *touch, TouchEvent *event) override;
    void onEnter() override;
    void onExit() override;
    void setContentSize(const Size &size) override;
    bool takesLayerTouches() const override { return false; }

    EditBox();

private:
    void refresh();
    static EditBox *s_editing;

    std::string m_text, m_placeholder;
    Label *m_label = nullptr, *m_placeholderLabel = nullptr;
    Scale9Sprite *m_background = nullptr;
    int m_maxLength = -1;
    EditBoxInputMode m_mode = EditBoxInputMode::Any;
    int m_flag = -1;
    int m_returnType = kEditBoxReturnDefault;
    bool m_allowEmoji = true;
    EditBoxDelegate *m_delegate = nullptr;
    int m_priority = 0;
    bool m_registered = false;
    bool m_pressed = false;
};

// The host's key entries, fed to the box being edited (nothing when none is).
void textInputInsert(const std::string &utf8);
void textInputDeleteBackward();
void textInputReturn();
void textInputEscape();
// Points the host's text-input handlers at the entries above.
void installTextInputHandlers();

} // namespace eng
