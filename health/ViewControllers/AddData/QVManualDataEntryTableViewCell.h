#pragma once

// The row of one entry of an add-data form: the name on the leading side,
// the entered value in a text field and an optional unit after it. Typed
// numbers are kept a valid number of the current locale while the user
// types (one decimal separator, a zero before a leading one, whole numbers
// for integer entry; an edit that does not parse is undone) and the
// delegate hears the cleaned text after every edit. One line at ordinary
// text sizes, name above value at accessibility sizes. Main thread.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "platform/intl/KQNumberFormatter.h"
#include "platform/notify/KQNotificationCenter.h"
#include "platform/ui/UXControls.h"
#include "platform/ui/UXFont.h"
#include "platform/ui/UXLabel.h"
#include "platform/ui/UXTableView.h"

using QVManualDataEntryType = uint64_t;
inline constexpr QVManualDataEntryType QVManualDataEntryTypeNone = 0;
inline constexpr QVManualDataEntryType QVManualDataEntryTypeInteger = 1;
inline constexpr QVManualDataEntryType QVManualDataEntryTypeDecimal = 2;
inline constexpr QVManualDataEntryType QVManualDataEntryTypePicker = 3;

// Keyboard kinds of the value field.
inline constexpr int64_t QVKeyboardTypeNumberPad = 4;
inline constexpr int64_t QVKeyboardTypeDecimalPad = 8;

class QVManualDataEntryTableViewCell;

class QVManualDataEntryTableViewCellDelegate {
public:
    virtual ~QVManualDataEntryTableViewCellDelegate() = default;
    virtual void manualDataEntryTableViewCellValueDidChangeToValue(QVManualDataEntryTableViewCell& cell, const std::string& value) = 0;
};

class QVManualDataEntryTableViewCell : public UXTableViewCell, public UXTextFieldDelegate {
    KQ_CLASS(QVManualDataEntryTableViewCell, UXTableViewCell)
public:
    static std::shared_ptr<QVManualDataEntryTableViewCell> initWithDisplayNameUnitNameDataEntryType(std::string displayName,
                                                                                                    std::optional<std::string> unitName,
                                                                                                    QVManualDataEntryType type);
    // Raises: the cell is made with its name, unit and entry type.
    static std::shared_ptr<QVManualDataEntryTableViewCell> initWithStyleReuseIdentifier(UXTableViewCellStyle style,
                                                                                        std::string reuseIdentifier);
    ~QVManualDataEntryTableViewCell() override;

    QVManualDataEntryType dataEntryType() const { return type_; }
    void beginEditing();
    void endEditing();
    const std::shared_ptr<UXView>& inputView() const { return valueField_->inputView(); }
    void setInputView(std::shared_ptr<UXView> view) { valueField_->setInputView(std::move(view)); }
    std::string displayName() const { return nameLabel_->text().value_or(""); }
    void setDisplayName(std::string name);
    const std::string& value() const { return valueField_->text(); }
    // Shown as given: neither cleaned nor told.
    void setValue(std::string value) { valueField_->setText(std::move(value)); }
    bool shouldHighlightWhenEditing() const { return highlight_; }
    void setShouldHighlightWhenEditing(bool highlight) { highlight_ = highlight; }
    std::shared_ptr<QVManualDataEntryTableViewCellDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(std::weak_ptr<QVManualDataEntryTableViewCellDelegate> delegate) { delegate_ = std::move(delegate); }
    const UXFontRef& bodyFont();
    void setBodyFont(UXFontRef font) { bodyFont_ = std::move(font); }

    const std::shared_ptr<UXTextField>& valueField() const { return valueField_; }
    const std::shared_ptr<UXLabel>& nameLabel() const { return nameLabel_; }
    const std::shared_ptr<UXLabel>& unitLabel() const { return unitLabel_; }
    const std::string& decimalSeparator() const { return decimalSeparator_; }
    bool usesLargeTextArrangement() const { return largeText_; }

    bool textFieldShouldBeginEditing(UXTextField&) override { return type_ != QVManualDataEntryTypeNone; }
    void traitCollectionDidChange(const UXTraitCollection& previous) override;
    void layoutSubviews() override;
    // The text the field shows after the user's edit to `text`.
    std::string _sanitizedText(const std::string& text);

protected:
    QVManualDataEntryTableViewCell() = default;

private:
    void _valueFieldDidChange();
    void _valueFieldDidEndEditing();
    void _localeDidChange();
    void _applyTextSize();
    // Applies the text size unless the cell is already at it.
    void _followTextSize();

    QVManualDataEntryType type_ = QVManualDataEntryTypeNone;
    std::shared_ptr<UXTextField> valueField_;
    std::shared_ptr<UXLabel> nameLabel_;
    std::shared_ptr<UXLabel> unitLabel_;
    std::string decimalSeparator_;
    std::shared_ptr<KQNumberFormatter> integerFormatter_;
    std::optional<std::string> lastValidText_;
    bool largeText_ = false;
    std::string textSize_;
    double nameWidth_ = 0, unitWidth_ = 0;
    bool highlight_ = false;
    std::weak_ptr<QVManualDataEntryTableViewCellDelegate> delegate_;
    UXFontRef bodyFont_;
    KQObserverToken localeObserver_;
    KQObserverToken textSizeObserver_;
};
