#pragma once

// A search bar: a text field with its looks kept as data, a delegate, and
// the keyboard it brings up. Typing (UXTestDriver::typeText while it is the
// first responder) changes the text and posts the text field's
// text-did-change notification with the search field as object; setting the
// text from code posts nothing. Becoming the first responder (when the
// delegate allows editing) posts the keyboard's will-show notification,
// resigning its did-hide notification, all on the default centre.

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>

#include "platform/ui/UXControls.h"
#include "platform/ui/UXResponder.h"
#include "platform/ui/UXView.h"

inline constexpr const char* UXKeyboardWillShowNotification = "UXKeyboardWillShowNotification";
inline constexpr const char* UXKeyboardDidHideNotification = "UXKeyboardDidHideNotification";

class UXSearchBar;

class UXSearchBarDelegate {
public:
    virtual ~UXSearchBarDelegate() = default;
    // Asked before the field begins editing (becomes the first responder).
    virtual bool textFieldShouldBeginEditing(UXSearchBar&) { return true; }
    // The keyboard's search button.
    virtual void searchBarSearchButtonClicked(UXSearchBar&) {}
};

enum class UXSearchBarStyle : int64_t { Default = 0, Prominent = 1, Minimal = 2 };

class UXSearchBar : public UXView, public UXKeyInput {
    KQ_CLASS(UXSearchBar, UXView)

public:
    static std::shared_ptr<UXSearchBar> initWithFrame(GRRect frame);

    std::shared_ptr<UXSearchBarDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(std::weak_ptr<UXSearchBarDelegate> delegate) { delegate_ = std::move(delegate); }
    const std::string& text() const { return field_->text(); }
    void setText(std::string text) { field_->setText(std::move(text)); }
    const std::string& placeholder() const { return field_->placeholder(); }
    void setPlaceholder(std::string placeholder) { field_->setPlaceholder(std::move(placeholder)); }
    // The bar's colour in place of its grey.
    const UXColorRef& barTintColor() const { return barTintColor_; }
    void setBarTintColor(UXColorRef color)
    {
        _noteAppearanceKeySet(UXAppearanceKey::BarTintColor);
        barTintColor_ = std::move(color);
    }
    // Told by a navigation controller that shows the bar across its own bar (drawn as part of it).
    void _setShownInNavigationBar(bool shown) { inNavigationBar_ = shown; }
    // The field inside the bar, placed 8 points in from each side.
    const std::shared_ptr<UXTextField>& searchField() const { return field_; }
    // Where text starts and ends in the field, in the field's coordinates:
    // 28 points in on the leading side (the magnifier), the trailing padding on the other.
    GRRect editingRectForBounds(GRRect bounds) const;
    // The room the field leaves after its text, on its right in left-to-right layout; 8 points unless set.
    double searchTextTrailingPadding() const { return trailingTextInset_; }
    void setSearchTextTrailingPadding(double padding) { trailingTextInset_ = std::max(0.0, padding); }

    // Looks and keyboard settings, data only.
    struct Traits {
        bool translucent = true;
        UXSearchBarStyle style = UXSearchBarStyle::Default;
        bool clearBackgroundImage = false;
        int64_t backdropStyle = 0;
        int64_t autocapitalizationType = 0;  // 1 words
        int64_t keyboardType = 0;
        int64_t keyboardAppearance = 0;      // 1 dark
        int64_t autocorrectionType = 0;      // 1 no
        std::string textContentType;
        bool centersPlaceholder = true;
    };
    Traits& traits() { return traits_; }
    const Traits& traits() const { return traits_; }

    bool canBecomeFirstResponder() const override { return true; }
    bool becomeFirstResponder() override;
    bool resignFirstResponder() override;
    bool hasText() const override { return !text().empty(); }
    void insertText(const std::string& text) override;
    void deleteBackward() override;
    // The keyboard's search button.
    void _clickSearchButton();

    void layoutSubviews() override;
    // Pictures: the bar's grey (none in the minimal style), the field's rounded
    // box with its magnifier and its text or placeholder; the field is drawn here.
    void _drawAppearanceInContext(UXGraphicsContext& context) override;
    bool _drawsSubviewItself(const UXView& subview) const override { return &subview == field_.get(); }

protected:
    UXSearchBar() = default;

private:
    void textChanged();

    std::weak_ptr<UXSearchBarDelegate> delegate_;
    std::shared_ptr<UXTextField> field_;
    Traits traits_;
    UXColorRef barTintColor_;
    bool inNavigationBar_ = false;
    double trailingTextInset_ = 8;
};
