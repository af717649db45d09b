/*
 * Declares table rows that own their subviews through shared pointers and take their content
 * through setters. Some values are forwarded straight to a subview, which then holds the only
 * state the row has for them; others, such as the minimized header's gradient and the panel
 * title's text and colour, have a member in the row itself. The subview pointers start out null
 * and the forwarding accessors follow them directly, so setupSubviews has to run before content is
 * set or read.
 */
#pragma once

// The simple members of the records row family: section and category
// headers, the standalone rows, the provider title, the show-more row, the
// reference-range row and the panel title. Each lays its content out against
// the pill once, in set-up. Main thread.

#include <memory>
#include <optional>
#include <string>

#include "health/Views/Clinical/QVMedicalRecordGroupableCell.h"
#include "health/Views/Clinical/QVReferenceRangeView.h"

// A footnote title over a dashed-off group.
class QVMedicalRecordSectionHeaderCell : public QVMedicalRecordGroupableCell {
    QV_RECORD_CELL(QVMedicalRecordSectionHeaderCell)
    void setupSubviews() override;
    QV_LABEL_TEXT_PROPERTY(title, setTitle, titleLabel_)
    const std::shared_ptr<UXLabel>& titleLabel() const { return titleLabel_; }

private:
    std::shared_ptr<UXLabel> titleLabel_;
};

// A bold title with a chevron that can be hidden.
class QVMedicalRecordStandaloneCell : public QVMedicalRecordGroupableCell {
    QV_RECORD_CELL(QVMedicalRecordStandaloneCell)
    void setupSubviews() override;
    QV_LABEL_TEXT_PROPERTY(title, setTitle, titleLabel_)
    bool showDisclosureIndicator() const { return showDisclosureIndicator_; }
    void setShowDisclosureIndicator(bool show);
    const std::shared_ptr<UXLabel>& titleLabel() const { return titleLabel_; }
    const std::shared_ptr<UXImageView>& disclosureChevronView() const { return chevron_; }

private:
    std::shared_ptr<UXLabel> titleLabel_;
    std::shared_ptr<UXImageView> chevron_;
    // Starts true. The record cell factory sets only the title on this row, so rows made there
    // keep whatever value the flag already has.
    bool showDisclosureIndicator_ = true;
};

// An image, a title and a detail, with a chevron.
class QVMedicalRecordStandaloneImageCell : public QVMedicalRecordGroupableCell {
    QV_RECORD_CELL(QVMedicalRecordStandaloneImageCell)
    void setupSubviews() override;
    void _updateForCurrentSizeCategory() override;
    QV_LABEL_TEXT_PROPERTY(title, setTitle, titleLabel_)
    QV_LABEL_TEXT_PROPERTY(detail, setDetail, detailLabel_)
    UXImageRef titleImage() const { return titleImageView_->image(); }
    // Taken by value and moved on to the view, which is the only holder: titleImage() reads the
    // image back from there.
    void setTitleImage(UXImageRef image) { titleImageView_->setImage(std::move(image)); }
    bool showDisclosureIndicator() const { return showDisclosureIndicator_; }
    void setShowDisclosureIndicator(bool show);
    const std::shared_ptr<UXLabel>& titleLabel() const { return titleLabel_; }
    const std::shared_ptr<UXLabel>& detailLabel() const { return detailLabel_; }
    const std::shared_ptr<UXImageView>& disclosureChevronView() const { return chevron_; }

private:
    std::shared_ptr<UXLabel> titleLabel_, detailLabel_;
    // Only the chevron has an accessor; the title image view is reached through titleImage() and
    // setTitleImage() alone.
    std::shared_ptr<UXImageView> titleImageView_, chevron_;
    bool showDisclosureIndicator_ = true;
};

// The provider's name over its records, always floating.
class QVMedicalRecordTimelineProviderTitleCell : public QVMedicalRecordGroupableCell {
    // Nothing in this declaration fixes the floating placement. The record cell factory sets it
    // while filling the row, in place of the placement the item carries.
    QV_RECORD_CELL(QVMedicalRecordTimelineProviderTitleCell)
    void setupSubviews() override;
    QV_LABEL_TEXT_PROPERTY(title, setTitle, titleLabel_)
    const std::shared_ptr<UXLabel>& titleLabel() const { return titleLabel_; }

private:
    std::shared_ptr<UXLabel> titleLabel_;
};

// The category's gradient header with its image and title.
class QVMedicalRecordCategorySectionHeaderCell : public QVMedicalRecordGroupableCell {
    QV_RECORD_CELL(QVMedicalRecordCategorySectionHeaderCell)
    void setupSubviews() override;
    // Hands out a reference, not a copy, so it must not be kept beyond the life of the row.
    const XJGradientRef& gradient() const { return headerView_->gradient(); }
    void setGradient(XJGradientRef gradient) { headerView_->setGradient(std::move(gradient)); }
    UXImageRef image() const { return headerView_->image(); }
    void setImage(UXImageRef image) { headerView_->setImage(std::move(image)); }
    // The macro is given the header view, not a label, so the title lives in the same view as the
    // gradient and the image and the row stores none of the three.
    QV_LABEL_TEXT_PROPERTY(title, setTitle, headerView_)
    const std::shared_ptr<XJRoundedHeaderView>& headerView() const { return headerView_; }

private:
    std::shared_ptr<XJRoundedHeaderView> headerView_;
};

// The thin gradient strip of a collapsed category.
class QVMedicalRecordCategoryMinimizedSectionHeaderCell : public QVMedicalRecordGroupableCell {
    QV_RECORD_CELL(QVMedicalRecordCategoryMinimizedSectionHeaderCell)
    void setupSubviews() override;
    // A constant, so the radius depends on neither the placement nor the text size.
    double _cornerRadius() const override { return 16; }
    void _updateForCurrentSizeCategory() override;
    const XJGradientRef& gradient() const { return gradient_; }
    // This row keeps its own gradient_, unlike the full category header, so gradient() answers
    // without asking the gradient view.
    void setGradient(XJGradientRef gradient);
    const std::shared_ptr<XJGradientView>& gradientView() const { return gradientView_; }
    const UXLayoutConstraintRef& pillHeightConstraint() const { return pillHeight_; }

private:
    XJGradientRef gradient_;
    std::shared_ptr<XJGradientView> gradientView_;
    // Held as a member so that its constant can still be reached after set-up, also from outside
    // through pillHeightConstraint().
    UXLayoutConstraintRef pillHeight_;
};

// The show-more row.
class QVMedicalRecordTimelineAppendixCell : public QVMedicalRecordGroupableCell {
    QV_RECORD_CELL(QVMedicalRecordTimelineAppendixCell)
    void setupSubviews() override;
    // Answers from title_, not from the label, so code that writes to titleLabel() directly does
    // not change what this returns.
    const std::optional<std::string>& title() const { return title_; }
    void setTitle(std::optional<std::string> title);
    const std::shared_ptr<UXLabel>& titleLabel() const { return titleLabel_; }

private:
    std::optional<std::string> title_;
    std::shared_ptr<UXLabel> titleLabel_;
};

// A result's value against its reference range.
class QVMedicalRecordReferenceRangeViewCell : public QVMedicalRecordGroupableCell {
    QV_RECORD_CELL(QVMedicalRecordReferenceRangeViewCell)
    void setupSubviews() override;
    // The reference-range view is the single holder of the value. A value set directly on
    // referenceRangeView() is therefore also what this returns.
    const XJInspectableValueInRangeRef& valueInRange() const { return referenceRangeView_->referenceRange(); }
    void setValueInRange(XJInspectableValueInRangeRef value) { referenceRangeView_->setReferenceRange(std::move(value)); }
    const std::shared_ptr<QVReferenceRangeView>& referenceRangeView() const { return referenceRangeView_; }

private:
    std::shared_ptr<QVReferenceRangeView> referenceRangeView_;
};

// A panel's title in capitals on the category's colour.
class QVMedicalRecordTimelinePanelTitleCell : public QVMedicalRecordGroupableCell {
    QV_RECORD_CELL(QVMedicalRecordTimelinePanelTitleCell)
    void setupSubviews() override;
    void _updateForCurrentSizeCategory() override;
    const std::optional<std::string>& title() const { return title_; }
    void setTitle(std::optional<std::string> title);
    const UXColorRef& categoryColor() const { return categoryColor_; }
    void setCategoryColor(UXColorRef color);
    const std::shared_ptr<UXLabel>& titleLabel() const { return titleLabel_; }
    // Returns a reference, so the font needs storage that outlasts the call, as titleFont_ does.
    const UXFontRef& _titleFont();

private:
    // title() and categoryColor() answer from these members and not from what the label shows.
    std::optional<std::string> title_;
    UXColorRef categoryColor_;
    std::shared_ptr<UXLabel> titleLabel_;
    UXFontRef titleFont_;
    UXLayoutConstraintRef bottom_;
};
