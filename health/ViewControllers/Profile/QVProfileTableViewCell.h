#pragma once

// The profile screen's rows: a name and a value, the value in a field that
// never edits itself (a picker comes up as the cell's input view), with a
// clear button while editing; the editable kind lets the value be typed.
// The header shows the user's picture above the name. Main thread.

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/intl/KQPersonNameComponentsFormatter.h"
#include "platform/ui/UXButton.h"
#include "platform/ui/UXControls.h"
#include "platform/ui/UXLabel.h"
#include "platform/ui/UXTableView.h"

class QVProfileTableViewCell : public UXTableViewCell, public UXTextFieldDelegate {
    KQ_CLASS(QVProfileTableViewCell, UXTableViewCell)

public:
    static constexpr double kNameLeading = 20, kValueInsetEditing = 15, kValueInset = 5, kSpacing = 5;
    static std::shared_ptr<QVProfileTableViewCell> initWithStyleReuseIdentifier(UXTableViewCellStyle style, std::string reuseIdentifier);

    const std::shared_ptr<UXLabel>& displayNameLabel() const { return displayNameLabel_; }
    const std::shared_ptr<UXButton>& clearButton() const { return clearButton_; }
    const std::shared_ptr<UXTextField>& displayValueTextField() const { return displayValueTextField_; }
    const std::string& displayName() const { return displayName_; }
    const std::string& displayValue() const { return displayValue_; }
    void setDisplayName(std::string name);
    void setDisplayValue(std::string value);
    bool shouldUseSelectedColorForDisplayValue() const { return useSelectedColor_; }
    void setShouldUseSelectedColorForDisplayValue(bool selected);
    bool shouldDisplayClearButtonDuringEditing() const { return displayClearButton_; }
    void setShouldDisplayClearButtonDuringEditing(bool display);
    void addClearButtonAction(std::function<void()> action);
    void removeClearButtonActions();
    const std::shared_ptr<UXView>& inputView() const { return inputView_; }
    void setInputView(std::shared_ptr<UXView> view) { inputView_ = std::move(view); }
    const std::shared_ptr<UXView>& inputAccessoryView() const { return inputAccessoryView_; }
    void setInputAccessoryView(std::shared_ptr<UXView> view) { inputAccessoryView_ = std::move(view); }
    static UXColorRef normalDisplayValueColor();
    static UXColorRef selectedDisplayValueColor();
    bool isClearButtonShown() const { return !clearButton_->isHidden(); }

    bool canBecomeFirstResponder() const override { return true; }
    // With an input view the cell itself (its picker comes up), else its value field.
    bool becomeFirstResponder() override;
    bool resignFirstResponder() override;
    bool textFieldShouldBeginEditing(UXTextField&) override { return false; }
    GRSize sizeThatFits(GRSize size) const override;
    void layoutSubviews() override;
    void setEditingAnimated(bool editing, bool animated) override;
    void _updateForCurrentSizeCategory() override;
    // A text-size change runs `_updateForCurrentSizeCategory`.
    void traitCollectionDidChange(const UXTraitCollection& previous) override;

protected:
    QVProfileTableViewCell() = default;
    void _initProfileCell(UXTableViewCellStyle style, std::string reuseIdentifier);
    bool isAccessibilitySize() const;
    void updateClearButton();

    std::shared_ptr<UXLabel> displayNameLabel_;
    std::shared_ptr<UXButton> clearButton_;
    std::shared_ptr<UXTextField> displayValueTextField_;
    std::string displayName_, displayValue_;
    bool useSelectedColor_ = false, displayClearButton_ = false;
    std::shared_ptr<UXView> inputView_, inputAccessoryView_;
};

class QVProfileEditableTableViewCell : public QVProfileTableViewCell {
    KQ_CLASS(QVProfileEditableTableViewCell, QVProfileTableViewCell)

public:
    static std::shared_ptr<QVProfileEditableTableViewCell> initWithStyleReuseIdentifier(UXTableViewCellStyle style,
                                                                                       std::string reuseIdentifier);
    // Opens the field to touches and starts typing in it.
    bool becomeFirstResponder() override;
    bool textFieldShouldBeginEditing(UXTextField&) override;
    void textFieldDidEndEditing();

protected:
    QVProfileEditableTableViewCell() = default;
};

class QVProfileHeaderView : public UXView {
    KQ_CLASS(QVProfileHeaderView, UXView)

public:
    static constexpr double kAvatarSize = 86, kLabelInset = 10, kBaselineGap = 34, kBottom = 56;
    static std::shared_ptr<QVProfileHeaderView> initWithFrame(GRRect frame);
    const std::shared_ptr<UXView>& avatarView() const { return avatarView_; }
    void setAvatarView(std::shared_ptr<UXView> view);
    const std::shared_ptr<UXLabel>& nameLabel() const { return nameLabel_; }
    void setFirstNameLastName(const std::string& first, const std::string& last);
    bool isNameHidden() const { return nameLabel_->isHidden(); }
    void setNameHidden(bool hidden);
    GRSize sizeThatFits(GRSize size) const override;
    void layoutSubviews() override;
    // Takes the name font again after a text-size change (`traitCollectionDidChange`).
    void _updateForCurrentSizeCategory();
    void traitCollectionDidChange(const UXTraitCollection& previous) override;
    static bool requiresConstraintBasedLayout() { return true; }

protected:
    QVProfileHeaderView() = default;

private:
    GRRect labelFrameForWidth(double width) const;
    std::shared_ptr<UXView> avatarView_;
    std::shared_ptr<UXLabel> nameLabel_;
};

// The header's name font: title 1, but the system font at 28 points scaled as
// the body at accessibility extra-large for larger text sizes.
UXFontRef QVProfileHeaderNameFont();
