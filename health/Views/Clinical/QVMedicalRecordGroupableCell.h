#pragma once

// The base of every health-records row: its content sits on a pill inset from
// the cell's sides and rounded at the corners its placement in a group asks
// for, so runs of First, Middle, Last (or one Single) rows form one rounded
// block; it draws its own one-point separator along the pill's bottom.
// Constraints are made once in set-up; configuration changes only their
// constants, texts and colours. Main thread.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "health/Models/Clinical/QVMedicalRecordDisplayItem.h"
#include "platform/kits/healthinterface/XJClinicalRecordsUI.h"
#include "platform/ui/UXLabel.h"
#include "platform/ui/UXTableView.h"

class QVMedicalRecordGroupableCell : public UXTableViewCell {
    KQ_CLASS(QVMedicalRecordGroupableCell, UXTableViewCell)

public:
    static std::string defaultReuseIdentifier() { return "QVMedicalRecordGroupableCell"; }
    static constexpr double defaultGap() { return QVMedicalRecordCellDefaultGap; }
    static std::shared_ptr<QVMedicalRecordGroupableCell> initWithStyleReuseIdentifier(UXTableViewCellStyle style,
                                                                                      std::string reuseIdentifier);
    // A new cell of a member class, set up as the base's initialiser does.
    template <class T>
    static std::shared_ptr<T> make(std::string reuseIdentifier) {
        auto cell = std::shared_ptr<T>(new T());
        cell->_initGroupableCell(UXTableViewCellStyle::Default, std::move(reuseIdentifier));
        return cell;
    }

    virtual void setupSubviews();
    virtual void setUpConstraints();
    void setSeparatorDashStyleHidden(int64_t style, bool hidden);
    void setSeparatorInsets(QVMedicalRecordSeparatorInsets insets);
    const QVMedicalRecordSeparatorInsets& separatorInsets() const { return separatorInsets_; }
    void setExtraTopPadding(bool padding);
    bool extraTopPadding() const { return extraTopPadding_; }
    virtual double _cornerRadius() const { return 12; }
    double _topPadding() const { return sectionTopPadding_; }
    virtual void setHighlightedAnimated(bool highlighted, bool animated);
    bool isHighlighted() const { return highlighted_; }
    void setIntendedPlacement(QVMedicalRecordCellPlacement placement);
    QVMedicalRecordCellPlacement intendedPlacement() const { return intendedPlacement_; }
    void _updateForCurrentSizeCategory() override;
    // Hooks for members: the capped text-size category, and whether it is an accessibility size.
    virtual void _updateBasedOnAccessibilityCategory(bool accessibility) { (void)accessibility; }
    virtual void _updateForContentSizeCategory(const std::string& category) { (void)category; }
    void traitCollectionDidChange(const UXTraitCollection& previous) override;

    const std::shared_ptr<UXView>& pillBackgroundView() const { return pill_; }
    const UXColorRef& pillBackgroundColor() const { return pillBackgroundColor_; }
    void setPillBackgroundColor(UXColorRef color) { pillBackgroundColor_ = std::move(color); }
    double sectionTopPadding() const { return sectionTopPadding_; }
    const std::shared_ptr<XJSeparatorLineView>& separatorView() const { return separatorView_; }
    const UXLayoutConstraintRef& separatorLeadingConstant() const { return separatorLeading_; }
    const UXLayoutConstraintRef& separatorTrailingConstraint() const { return separatorTrailing_; }
    const UXLayoutConstraintRef& topConstraint() const { return top_; }
    const UXLayoutConstraintRef& bottomConstraint() const { return bottom_; }
    const UXLayoutConstraintRef& leadingConstraint() const { return leading_; }
    const UXLayoutConstraintRef& trailingConstraint() const { return trailing_; }

protected:
    QVMedicalRecordGroupableCell() = default;
    void _initGroupableCell(UXTableViewCellStyle style, std::string reuseIdentifier);

    // Shared layout of the members: a label or view laid out by constraints on the pill.
    std::shared_ptr<UXLabel> _makeLabel(UXFontRef font, UXColorRef color, int64_t lines);
    // The chevron: 16 in from the pill's trailing side, centred on it.
    std::shared_ptr<UXImageView> _makeDisclosureChevron();
    // first baseline = pill top + the font's scaled `points`.
    UXLayoutConstraintRef _baselineBelowPillTop(UXLabel& label, double points);
    // pill bottom = last baseline + the font's scaled `points`.
    UXLayoutConstraintRef _pillBottomBelowBaseline(UXLabel& label, double points);

private:
    bool extraTopPadding_ = false;
    QVMedicalRecordCellPlacement intendedPlacement_ = QVMedicalRecordCellPlacementPlain;
    std::shared_ptr<UXView> pill_;
    UXColorRef pillBackgroundColor_;
    double sectionTopPadding_ = 0;
    std::shared_ptr<XJSeparatorLineView> separatorView_;
    UXLayoutConstraintRef separatorLeading_, separatorTrailing_;
    UXLayoutConstraintRef top_, bottom_, leading_, trailing_;
    QVMedicalRecordSeparatorInsets separatorInsets_;
    bool highlighted_ = false;
};

// The declarations every member class shares: its reuse identifier (the
// class name), its factory and a constructor the base can reach.
// A text property one of the cell's labels keeps.
#define QV_LABEL_TEXT_PROPERTY(getter, setter, label)                        \
    std::optional<std::string> getter() const { return label->text(); }       \
    void setter(std::optional<std::string> text) { label->setText(std::move(text)); }

#define QV_RECORD_CELL(Name)                                                  \
    KQ_CLASS(Name, QVMedicalRecordGroupableCell)                              \
                                                                              \
public:                                                                       \
    static std::string defaultReuseIdentifier() { return #Name; }             \
    static std::shared_ptr<Name> init() { return make<Name>(#Name); }         \
                                                                              \
protected:                                                                    \
    Name() = default;                                                         \
    friend class QVMedicalRecordGroupableCell;                                \
                                                                              \
public:

