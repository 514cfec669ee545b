/*
 * Implements a one-line text field whose typing comes from the host. A tap starts editing, host
 * callbacks reach the textInput functions, and these pass the input to the one box held in
 * s_editing. That box changes m_text, calls refresh() to update its labels, and then tells the
 * delegate. Beginning to edit in one box ends it in another, and leaving the scene ends it too.
 */
#include "platform/engine/edit_box.h"

#include <cctype>
#include <climits>
#include <cstdint>

#include "platform/engine/defaults.h"
#include "platform/engine/label.h"
#include "platform/engine/message_box_overlay.h"
#include "platform/engine/scale9_sprite.h"
#include "platform/engine/touch_dispatcher.h"
#include "platform/engine/utf8.h"
#include "platform/host/host.h"

namespace eng {

EditBox *EditBox::s_editing = nullptr;

EditBox::EditBox() = default;

EditBox *EditBox::create(const Size &size, const std::string &backgroundFile) {
    EditBox *e = new EditBox();
    if (!e->initWithSize(size, backgroundFile)) {
        delete e;
        return nullptr;
    }
    e->autorelease();
    return e;
}

bool EditBox::initWithSize(const Size &size, const std::string &backgroundFile) {
    m_touchEnabled = true;
    m_maxLength = defaults::kEditBoxMaxLength;
    m_background = Scale9Sprite::create(backgroundFile);
    if (!m_background)
        m_background = Scale9Sprite::create("");
    addChild(m_background, -1);
    m_label = Label::create("", "", defaults::kEditBoxFontSize);
    m_placeholderLabel = Label::create("", "", defaults::kEditBoxFontSize);
    m_placeholderLabel->setColor(Color3B(128, 128, 128));
    for (Label *l : {m_label, m_placeholderLabel}) {
        l->setAnchorPoint(Vec2(0, 0.5f));
        addChild(l);
    }
    // Runs after the children exist, because setContentSize() places them and skips that while
    // there is no background.
    setContentSize(size);
    refresh();
    return true;
}

EditBox::~EditBox() {
    // Stops host callbacks from reaching a destroyed box; the delegate is not told on this path.
    if (s_editing == this) {
        s_editing = nullptr;
        host::current().hideTextInput();
    }
}

void EditBox::setContentSize(const Size &size) {
    Widget::setContentSize(size);
    if (!m_background)
        return;
    m_background->setAnchorPoint(Vec2(0, 0));
    m_background->setPosition(0, 0);
    m_background->setContentSize(size);
    // With the anchor at the left middle, a height of 40 puts both texts at y 20, vertically
    // centred.
    for (Label *l : {m_label, m_placeholderLabel})
        l->setPosition(4, size.height / 2);
}

namespace {

bool isEmoji(uint32_t cp) {
    return (cp >= 0x1F000 && cp <= 0x1FAFF) || (cp >= 0x2600 && cp <= 0x27BF);
}

} // namespace

// Reads optional spaces, one sign and the leading digits, ignoring the rest: " -42abc" gives -42
// and "abc" gives 0.
int EditBox::parseInt(const std::string &text) {
    size_t i = 0;
    while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i])))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-'))
        negative = text[i++] == '-';
    int64_t v = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        v = v * 10 + (text[i] - '0');
        // The cap is one above INT_MAX so that -2147483648 survives the sign change; it also keeps
        // v * 10 within 64 bits. 99999999999 ends as INT_MAX.
        if (v > static_cast<int64_t>(INT_MAX) + 1)
            v = static_cast<int64_t>(INT_MAX) + 1; // stays clamped however long the digits run
    }
    v = negative ? -v : v;
    if (v > INT_MAX)
        return INT_MAX;
    if (v < INT_MIN)
        return INT_MIN;
    return static_cast<int>(v);
}

int EditBox::intValue() const {
    return parseInt(m_text);
}

void EditBox::setIntValue(int value) {
    setText(std::to_string(value));
}

void EditBox::setText(const std::string &text) {
    // A limit of 0 or less means none. setMaxLength() passes m_text itself, which works because a
    // new string is built before the assignment. The numeric and emoji filters of insertText() do
    // not apply here.
    m_text = m_maxLength > 0 ? utf8Prefix(text, static_cast<size_t>(m_maxLength)) : text;
    refresh();
}

void EditBox::setPlaceHolder(const std::string &text) {
    m_placeholder = text;
    refresh();
}

void EditBox::setPlaceholderFontColor(const Color3B &color) {
    m_placeholderLabel->setColor(color);
}

void EditBox::setPlaceholderFontSize(float size) {
    m_placeholderLabel->setFontSize(size);
}

void EditBox::setFontColor(const Color3B &color) {
    m_label->setColor(color);
}

void EditBox::setFontSize(float size) {
    m_label->setFontSize(size);
}

void EditBox::setFontName(const std::string &name) {
    m_label->setFontName(name);
    m_placeholderLabel->setFontName(name);
}

void EditBox::setMaxLength(int length) {
    m_maxLength = length;
    setText(m_text);
}

void EditBox::setInputFlag(int flag) {
    m_flag = flag;
    refresh();
}

std::string EditBox::shownText() const {
    if (m_text.empty() && !isEditing())
        return m_placeholder;
    if (m_flag == kEditBoxFlagPassword) {
        std::string bullets;
        for (size_t i = 0, n = utf8Length(m_text); i < n; ++i)
            bullets += "\xE2\x97\x8F"; // U+25CF
        return bullets;
    }
    return m_text;
}

void EditBox::refresh() {
    if (!m_label)
        return;
    // An empty box drops its placeholder once editing starts, so s_editing must change before
    // refresh() is called.
    bool placeholder = m_text.empty() && !isEditing();
    m_placeholderLabel->setVisible(placeholder);
    m_placeholderLabel->setString(m_placeholder);
    m_label->setVisible(!placeholder);
    m_label->setString(placeholder ? std::string() : shownText());
}

void EditBox::beginEditing() {
    if (isEditing())
        return;
    // The other box finishes first, including its delegate call, before this one takes over
    // s_editing.
    if (s_editing)
        s_editing->endEditing(false);
    if (!host::handlers().insertText)
        installTextInputHandlers();
    s_editing = this;
    // Holds the box while the delegate runs, as that call may drop the last other reference.
    retain();
    refresh();
    host::current().showTextInput(m_text.c_str(), static_cast<int>(m_mode), m_flag, m_maxLength);
    if (m_delegate)
        m_delegate->editBoxEditingDidBegin(this);
    release();
}

void EditBox::endEditing(bool returned) {
    if (!isEditing())
        return;
    // Cleared before the host and delegate calls, so a nested endEditing() returns at once.
    s_editing = nullptr;
    retain(); // the delegate may close the window holding the box
    host::current().hideTextInput();
    refresh();
    if (m_delegate)
        m_delegate->editBoxEditingDidEnd(this);
    // Tested again because the previous callback may have cleared the delegate.
    if (returned && m_delegate)
        m_delegate->editBoxReturn(this);
    release();
}

void EditBox::insertText(const std::string &utf8) {
    // Appends at the end, one code point at a time; there is no cursor. Rejected characters are
    // skipped, but a full box stops the loop: with a limit of 5, adding "defg" to "abc" gives
    // "abcde".
    std::vector<uint32_t> cur = utf8Decode(m_text);
    bool changed = false;
    for (uint32_t cp : utf8Decode(utf8)) {
        if (m_mode == EditBoxInputMode::Numeric && !(cp >= '0' && cp <= '9'))
            continue;
        if (!m_allowEmoji && isEmoji(cp))
            continue;
        if (cp < 0x20) // control characters never enter a one-line box
            continue;
        if (m_maxLength > 0 && cur.size() >= static_cast<size_t>(m_maxLength))
            break;
        cur.push_back(cp);
        changed = true;
    }
    if (!changed)
        return;
    m_text = utf8Encode(cur);
    refresh();
    if (m_delegate)
        m_delegate->editBoxTextChanged(this, m_text);
}

void EditBox::deleteBackward() {
    if (m_text.empty())
        return;
    std::vector<uint32_t> cur = utf8Decode(m_text);
    // Removes a whole code point, so a multi-byte character leaves no stray bytes.
    cur.pop_back();
    m_text = utf8Encode(cur);
    refresh();
    if (m_delegate)
        m_delegate->editBoxTextChanged(this, m_text);
}

void EditBox::setTouchPriority(int priority) {
    if (priority == m_priority)
        return;
    m_priority = priority;
    // The dispatcher got the old priority at registration, so a registered box must be added
    // again.
    if (m_registered) {
        TouchDispatcher::instance().removeDelegate(this);
        TouchDispatcher::instance().addTargetedDelegate(this, m_priority, true);
    }
}

void EditBox::onEnter() {
    Widget::onEnter();
    TouchDispatcher::instance().addTargetedDelegate(this, m_priority, true);
    m_registered = true;
}

void EditBox::onExit() {
    if (m_registered)
        TouchDispatcher::instance().removeDelegate(this);
    m_registered = false;
    // Hides the host's text input and notifies the delegate before the base class runs its own
    // exit.
    endEditing(false);
    Widget::onExit();
}

bool EditBox::ccTouchBegan(Touch *touch, TouchEvent *) {
    Vec2 p = touch->location();
    bool inside = canTakeTouch() && hitTest(p) && !isClippedOut(p);
    if (!inside) {
        if (isEditing())
            endEditing(false); // a touch anywhere else ends editing; it goes on to others
        return false;
    }
    m_pressed = true;
    return true;
}

void EditBox::ccTouchEnded(Touch *touch, TouchEvent *) {
    // A tap must begin and end inside; canTakeTouch() is asked again since the state may have
    // changed during the press.
    bool tap = m_pressed && hitTest(touch->location());
    m_pressed = false;
    if (tap && canTakeTouch())
        beginEditing();
}

void EditBox::ccTouchCancelled(Touch *, TouchEvent *) {
    m_pressed = false;
}

void textInputInsert(const std::string &utf8) {
    if (EditBox *e = EditBox::editingBox())
        e->insertText(utf8);
}

void textInputDeleteBackward() {
    if (EditBox *e = EditBox::editingBox())
        e->deleteBackward();
}

void textInputReturn() {
    // A message box may claim Return first, and the edit box then keeps editing.
    if (messageBoxOverlayTakesReturn())
        return;
    if (EditBox *e = EditBox::editingBox())
        e->endEditing(true);
}

void textInputEscape() {
    if (EditBox *e = EditBox::editingBox())
        e->endEditing(false);
}

// Each handler looks up the editing box when it is called, so one installation serves whichever
// box is active.
void installTextInputHandlers() {
    host::Handlers &h = host::handlers();
    h.insertText = [](const std::string &text) { textInputInsert(text); };
    h.deleteBackward = [] { textInputDeleteBackward(); };
    h.textReturn = [] { textInputReturn(); };
}

} // namespace eng
