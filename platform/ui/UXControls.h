#pragma once

// Controls with actions per event: switches, sliders and text fields. An
// action is a callable run on the main thread when its event fires; setting
// a value from code fires nothing, as on the platform.

#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/ui/UXAttributedString.h"
#include "platform/ui/UXColor.h"
#include "platform/ui/UXView.h"

enum class UXControlEvents : uint64_t {
    TouchDown = 1 << 0,
    TouchDragExit = 1 << 5,
    TouchUpInside = 1 << 6,
    TouchUpOutside = 1 << 7,
    ValueChanged = 1 << 12,
    EditingChanged = 1 << 17,
    EditingDidEnd = 1 << 18,
    AllEvents = 0xFFFFFFFF,
};

// Where a control puts its content across its width.
enum class UXControlContentHorizontalAlignment : int64_t { Center = 0, Left = 1, Right = 2 };

class UXControl : public UXView {
    KQ_CLASS(UXControl, UXView)

public:
    using Action = std::function<void(UXControl& sender)>;

    void addActionForControlEvents(Action action, UXControlEvents events);
    void removeAllActions() { actions_.clear(); }
    // Every action drops these events; one left with none goes.
    void removeActionsForControlEvents(UXControlEvents events);
    // Runs every action added for the event, in the order added.
    void sendActionsForControlEvents(UXControlEvents events);
    bool isEnabled() const { return enabled_; }
    virtual void setEnabled(bool enabled) { enabled_ = enabled; }
    // Data only: which state's image and title a button shows.
    bool isSelected() const { return selected_; }
    virtual void setSelected(bool selected) { selected_ = selected; }
    UXControlContentHorizontalAlignment contentHorizontalAlignment() const { return horizontalAlignment_; }
    void setContentHorizontalAlignment(UXControlContentHorizontalAlignment alignment) { horizontalAlignment_ = alignment; }

protected:
    UXControl() = default;

private:
    std::vector<std::pair<UXControlEvents, Action>> actions_;
    UXControlContentHorizontalAlignment horizontalAlignment_ = UXControlContentHorizontalAlignment::Center;
    bool enabled_ = true;
    bool selected_ = false;
};

class UXSwitch : public UXControl {
    KQ_CLASS(UXSwitch, UXControl)

public:
    static std::shared_ptr<UXSwitch> init();
    bool isOn() const { return on_; }
    void setOnAnimated(bool on, bool animated);
    // The track's colour while on (green unless set) and the knob's (white unless set); the view's own tint
    // colour is the track's border while off.
    const UXColorRef& onTintColor() const { return onTint_; }
    void setOnTintColor(UXColorRef color)
    {
        _noteAppearanceKeySet(UXAppearanceKey::OnTintColor);
        onTint_ = std::move(color);
    }
    const UXColorRef& thumbTintColor() const { return thumbTint_; }
    void setThumbTintColor(UXColorRef color)
    {
        _noteAppearanceKeySet(UXAppearanceKey::ThumbTintColor);
        thumbTint_ = std::move(color);
    }
    // Pictures: the rounded track, in the on tint while on, and its knob.
    void _drawAppearanceInContext(UXGraphicsContext& context) override;

protected:
    UXSwitch() = default;

private:
    bool on_ = false;
    UXColorRef onTint_;
    UXColorRef thumbTint_;
};

class UXImageView;
enum class UXControlState : uint64_t;

// A slider. Touches on it are tracked as on the platform: a touch going
// down asks beginTrackingWithTouch (true keeps tracking), each move
// continueTrackingWithTouch (false stops), lifting endTrackingWithTouch and
// a cancelled touch cancelTrackingWithEvent; subclasses override these.
// The plain slider tracks every touch and sets nothing from it. Its thumb
// and track images are kept per control state; the thumb view is made on
// the first thumb image (createThumbView) and shows the current one.
class UXSlider : public UXControl {
    KQ_CLASS(UXSlider, UXControl)

public:
    static std::shared_ptr<UXSlider> init();
    double value() const { return value_; }
    // Clamped to [minimum, maximum]; a value that is not a number counts as the minimum.
    virtual void setValueAnimated(double value, bool animated);
    double minimumValue() const { return minimum_; }
    void setMinimumValue(double value);
    double maximumValue() const { return maximum_; }
    void setMaximumValue(double value);
    // While a finger drags the thumb.
    // The track below the value (the tint unless set) and above it (grey unless set), and the thumb (white unless set).
    const UXColorRef& minimumTrackTintColor() const { return minimumTrackTint_; }
    void setMinimumTrackTintColor(UXColorRef color)
    {
        _noteAppearanceKeySet(UXAppearanceKey::MinimumTrackTintColor);
        minimumTrackTint_ = std::move(color);
    }
    const UXColorRef& maximumTrackTintColor() const { return maximumTrackTint_; }
    void setMaximumTrackTintColor(UXColorRef color)
    {
        _noteAppearanceKeySet(UXAppearanceKey::MaximumTrackTintColor);
        maximumTrackTint_ = std::move(color);
    }
    const UXColorRef& thumbTintColor() const { return thumbTint_; }
    void setThumbTintColor(UXColorRef color)
    {
        _noteAppearanceKeySet(UXAppearanceKey::ThumbTintColor);
        thumbTint_ = std::move(color);
    }
    bool isTracking() const { return tracking_; }
    void _setTracking(bool tracking) { tracking_ = tracking; }
    // Off: value changes are sent only when the drag ends.
    bool isContinuous() const { return continuous_; }
    void setContinuous(bool continuous) { continuous_ = continuous; }

    virtual bool beginTrackingWithTouch(const UXTouch& touch, const UXEvent* event);
    virtual bool continueTrackingWithTouch(const UXTouch& touch, const UXEvent* event);
    virtual void endTrackingWithTouch(const UXTouch* touch, const UXEvent* event);
    virtual void cancelTrackingWithEvent(const UXEvent* event);
    void touchesBeganWithEvent(const UXTouchSet& touches, const UXEvent* event) override;
    void touchesMovedWithEvent(const UXTouchSet& touches, const UXEvent* event) override;
    void touchesEndedWithEvent(const UXTouchSet& touches, const UXEvent* event) override;
    void touchesCancelledWithEvent(const UXTouchSet& touches, const UXEvent* event) override;

    void setThumbImageForState(UXImageRef image, UXControlState state);
    UXImageRef thumbImageForState(UXControlState state) const;
    void setMinimumTrackImageForState(UXImageRef image, UXControlState state);
    UXImageRef minimumTrackImageForState(UXControlState state) const;
    void setMaximumTrackImageForState(UXImageRef image, UXControlState state);
    UXImageRef maximumTrackImageForState(UXControlState state) const;
    // The image for the normal state (the only one the slider shows).
    UXImageRef currentThumbImage() const;
    // The images at the two ends, beside the track (a speaker, a letter): the minimum's at the leading
    // edge, the maximum's at the trailing one, each at its size and centred on the slider's height.
    const UXImageRef& minimumValueImage() const { return minimumValueImage_; }
    void setMinimumValueImage(UXImageRef image);
    const UXImageRef& maximumValueImage() const { return maximumValueImage_; }
    void setMaximumValueImage(UXImageRef image);
    virtual GRRect minimumValueImageRectForBounds(GRRect bounds) const;
    virtual GRRect maximumValueImageRectForBounds(GRRect bounds) const;
    // As tall as its thumb (31 without an image); its width is the constraints'.
    std::optional<GRSize> _layoutContentSize() const override;
    // The width between the end images (8 from each), the whole width without them, as tall as the minimum
    // track image (2 without one), centred.
    virtual GRRect trackRectForBounds(GRRect bounds) const;
    // The thumb image's size (31 × 31 without one), from the track's start to
    // its end as the value goes from minimum to maximum, centred on the track.
    virtual GRRect thumbRectForBoundsTrackRectValue(GRRect bounds, GRRect rect, double value) const;
    virtual std::shared_ptr<UXImageView> createThumbView();
    const std::shared_ptr<UXImageView>& _thumbView() const { return thumbView_; }
    void layoutSubviews() override;
    // Pictures: the end images, the track, tinted up to the value, and the thumb (a thumb view draws its own image).
    void _drawAppearanceInContext(UXGraphicsContext& context) override;

protected:
    UXSlider() = default;

private:
    UXColorRef minimumTrackTint_;
    UXColorRef maximumTrackTint_;
    UXColorRef thumbTint_;
    double value_ = 0;
    double minimum_ = 0;
    double maximum_ = 1;
    bool tracking_ = false;
    bool continuous_ = true;
    std::vector<std::pair<UXControlState, UXImageRef>> thumbImages_, minimumTrackImages_, maximumTrackImages_;
    UXImageRef minimumValueImage_, maximumValueImage_;
    std::shared_ptr<UXImageView> thumbView_;
};

class UXTextField;

// Posted with the field as object after an edit through the field's own
// editing calls (insertText, replaceRangeWithText, deleteBackward); setText posts nothing.
inline constexpr const char* UXTextFieldTextDidChangeNotification = "UXTextFieldTextDidChangeNotification";

// A run of UTF-8 bytes of a field's text; length 0 is a cursor.
struct UXTextRange {
    size_t location = 0;
    size_t length = 0;
    bool operator==(const UXTextRange&) const = default;
};

// Optional questions a text field asks before the user edits it.
class UXTextFieldDelegate {
public:
    virtual ~UXTextFieldDelegate() = default;
    virtual bool textFieldShouldBeginEditing(UXTextField&) { return true; }
    // The user's edit replaces `length` bytes at `location` with `replacement`.
    virtual bool textFieldShouldChangeCharactersInRangeReplacementString(UXTextField&, size_t location, size_t length,
                                                                         const std::string& replacement) {
        (void)location, (void)length, (void)replacement;
        return true;
    }
    // A tap on the clear button empties the field unless this answers false.
    virtual bool textFieldShouldClear(UXTextField&) { return true; }
};

// The keyboard of digits only, for codes.
inline constexpr int64_t UXKeyboardTypeNumberPad = 4;

class UXTextField : public UXControl {
    KQ_CLASS(UXTextField, UXControl)

public:
    static std::shared_ptr<UXTextField> init();
    std::shared_ptr<UXTextFieldDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(std::weak_ptr<UXTextFieldDelegate> delegate) { delegate_ = std::move(delegate); }
    // Shown in place of the keyboard while editing (a picker); data only.
    const std::shared_ptr<UXView>& inputView() const { return inputView_; }
    void setInputView(std::shared_ptr<UXView> view) { inputView_ = std::move(view); }
    UXTextAlignment textAlignment() const { return alignment_; }
    void setTextAlignment(UXTextAlignment alignment) { alignment_ = alignment; }
    const std::shared_ptr<const class UXFont>& font() const { return font_; }
    void setFont(std::shared_ptr<const class UXFont> font)
    {
        _noteAppearanceKeySet(UXAppearanceKey::Font);
        font_ = std::move(font);
    }
    // With adjustsFontSizeToFitWidth on, a text wider than the field is drawn in its font shrunk
    // to fit the width, not below the minimum font size (0: no minimum); what still does not fit
    // ends in an ellipsis.
    bool adjustsFontSizeToFitWidth() const { return adjustsFontSize_; }
    void setAdjustsFontSizeToFitWidth(bool adjusts) { adjustsFontSize_ = adjusts; }
    double minimumFontSize() const { return minimumFontSize_; }
    void setMinimumFontSize(double size) { minimumFontSize_ = std::max(0.0, size); }
    // The font the shown text is drawn in now.
    UXFontRef _drawnFont() const;
    const UXColorRef& tintColor() const { return tintColor_; }
    void setTintColor(UXColorRef color)
    {
        _noteAppearanceKeySet(UXAppearanceKey::TintColor);
        tintColor_ = std::move(color);
    }
    // Editing: the field is the first responder. It can become it while it takes touches and its delegate agrees.
    bool canBecomeFirstResponder() const override;
    bool becomeFirstResponder() override;
    bool resignFirstResponder() override;
    bool isEditing() const { return editing_; }
    // What the keyboard does: the user replaces the whole text; the delegate
    // may refuse; then the editing-changed actions run. False when refused or not editing.
    bool _userReplaceText(const std::string& text);
    const std::string& text() const { return text_; }
    // Puts the cursor at the end of the new text.
    virtual void setText(std::string text);
    // Clamped to the text, and widened to whole characters.
    UXTextRange selectedRange() const { return selection_; }
    void setSelectedRange(UXTextRange range);
    // The range becomes `replacement` with the cursor after it; did-change posts.
    virtual void replaceRangeWithText(UXTextRange range, const std::string& replacement);
    void insertText(const std::string& text) { replaceRangeWithText(selection_, text); }
    // Removes the selection, or the character before a cursor; did-change
    // posts when something went. Nothing before the cursor: nothing happens.
    virtual void deleteBackward();
    const std::string& placeholder() const { return placeholder_; }
    void setPlaceholder(std::string placeholder) { placeholder_ = std::move(placeholder); }
    // The frame the field draws around its text (the platform's numbers): none, a line, a bezel, a rounded box.
    enum class BorderStyle : int64_t { None = 0, Line = 1, Bezel = 2, RoundedRect = 3 };
    BorderStyle borderStyle() const { return borderStyle_; }
    void setBorderStyle(BorderStyle style) { borderStyle_ = style; }
    bool isSecureTextEntry() const { return secure_; }
    void setSecureTextEntry(bool secure) { secure_ = secure; }
    int64_t keyboardType() const { return keyboardType_; }
    void setKeyboardType(int64_t type) { keyboardType_ = type; }
    const UXColorRef& textColor() const { return textColor_; }
    void setTextColor(UXColorRef color)
    {
        _noteAppearanceKeySet(UXAppearanceKey::TextColor);
        textColor_ = std::move(color);
    }
    // The placeholder's colour (grey unless set).
    const UXColorRef& placeholderColor() const { return placeholderColor_; }
    void setPlaceholderColor(UXColorRef color)
    {
        _noteAppearanceKeySet(UXAppearanceKey::PlaceholderColor);
        placeholderColor_ = std::move(color);
    }
    // How a text too wide for the field is cut while the field is not editing (while editing, at its end).
    UXLineBreakMode nonEditingLineBreakMode() const { return nonEditingLineBreakMode_; }
    void setNonEditingLineBreakMode(UXLineBreakMode mode) { nonEditingLineBreakMode_ = mode; }
    // When the clear button shows (the platform's numbers). It shows only over a text, at the trailing edge,
    // and takes that room from the text; a tap on it empties the field.
    enum class ViewMode : int64_t { Never = 0, WhileEditing = 1, UnlessEditing = 2, Always = 3 };
    ViewMode clearButtonMode() const { return clearButtonMode_; }
    void setClearButtonMode(ViewMode mode);
    // The clear button, made at the first ask (a grey disc with a cross cut out); a page may set its images.
    const std::shared_ptr<class UXButton>& _clearButton();
    bool _showsClearButton() const;
    // The button's tap: asks the delegate, then empties the text as an edit would (editing-changed actions run).
    void _clearButtonTapped();
    void layoutSubviews() override;
    // What the field shows: its text (a dot a character for secure entry), else its placeholder in grey.
    std::string _shownText() const;
    // Pictures: the shown text in `rect` of the field.
    void _drawTextInRect(UXGraphicsContext& context, GRRect rect) const;
    void _drawAppearanceInContext(UXGraphicsContext& context) override;

protected:
    UXTextField() = default;

private:
    std::string text_;
    UXTextRange selection_;
    std::string placeholder_;
    bool secure_ = false;
    BorderStyle borderStyle_ = BorderStyle::None;
    int64_t keyboardType_ = 0;
    UXColorRef textColor_;
    UXColorRef placeholderColor_;
    std::weak_ptr<UXTextFieldDelegate> delegate_;
    std::shared_ptr<UXView> inputView_;
    UXTextAlignment alignment_ = UXTextAlignment::Natural;
    std::shared_ptr<const class UXFont> font_;
    bool adjustsFontSize_ = false;
    double minimumFontSize_ = 0;
    UXColorRef tintColor_;
    bool editing_ = false;
    UXLineBreakMode nonEditingLineBreakMode_ = UXLineBreakMode::ByTruncatingTail;
    ViewMode clearButtonMode_ = ViewMode::Never;
    std::shared_ptr<class UXButton> clearButton_;
};
