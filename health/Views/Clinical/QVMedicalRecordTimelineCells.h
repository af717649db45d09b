/*
 * Gives each kind of record row its own cell class on top of QVMedicalRecordGroupableCell, so that
 * what the rows share stays in the base. The timeline rows keep the strings they were given beside
 * their labels, because a shown text may be composed from two of them. The detail rows keep no
 * such copy and go through the label itself. The label accessors hand out the cell's own views, so
 * a change made through them shows in the row but bypasses the setters and the stored strings.
 */
#pragma once

// The rows that stand for one record: on the timeline a content line with
// detail and a short value, a title with a subtitle, and a result's value
// with its unit sized from the cell's width; on the detail page the record's
// title with its date and one detail field. Composed texts are rebuilt only
// when a string changes. Main thread.

#include <memory>
#include <optional>
#include <string>

#include "health/Views/Clinical/QVMedicalRecordSimpleCells.h"

class QVMedicalRecordTimelineContentDetailCell : public QVMedicalRecordGroupableCell {
    QV_RECORD_CELL(QVMedicalRecordTimelineContentDetailCell)
    void setupSubviews() override;
    void setContent(std::optional<std::string> content);
    // Refers to the cell's own member: it follows later changes and ends with the cell, so copy it
    // to keep it.
    const std::optional<std::string>& content() const { return contentString_; }
    void setContentDetail(std::optional<std::string> detail);
    const std::optional<std::string>& contentDetail() const { return contentDetailString_; }
    // Goes straight to the label, with no stored string and no check for an equal text. The label
    // must already exist, since both this and contentValue() dereference it.
    void setContentValue(std::optional<std::string> value) { contentValueLabel_->setText(std::move(value)); }
    std::optional<std::string> contentValue() const { return contentValueLabel_->text(); }
    // Static, so the fonts can be had without a cell.
    static UXFontRef _contentFont();
    static UXFontRef _contentDetailFont();
    const std::shared_ptr<UXLabel>& contentLabel() const { return contentLabel_; }
    const std::shared_ptr<UXLabel>& contentValueLabel() const { return contentValueLabel_; }
    const std::shared_ptr<UXImageView>& disclosureChevronView() const { return chevron_; }

private:
    void _generateDisplayAttributedString();
    // Kept apart because neither string could be read back reliably from a text composed of both.
    std::optional<std::string> contentString_, contentDetailString_;
    std::shared_ptr<UXLabel> contentLabel_, contentValueLabel_;
    std::shared_ptr<UXImageView> chevron_;
};

class QVMedicalRecordTimelineContentSubtitleCell : public QVMedicalRecordGroupableCell {
    QV_RECORD_CELL(QVMedicalRecordTimelineContentSubtitleCell)
    void setupSubviews() override;
    void setTitle(std::optional<std::string> title);
    const std::optional<std::string>& title() const { return titleString_; }
    void setSubtitle(std::optional<std::string> subtitle);
    const std::optional<std::string>& subtitle() const { return subtitleString_; }
    const std::shared_ptr<UXLabel>& titleLabel() const { return titleLabel_; }
    const std::shared_ptr<UXLabel>& subtitleLabel() const { return subtitleLabel_; }
    const std::shared_ptr<UXImageView>& disclosureChevronView() const { return chevron_; }

private:
    // A missing string and an empty one are different values here: std::nullopt does not compare
    // equal to "".
    std::optional<std::string> titleString_, subtitleString_;
    std::shared_ptr<UXLabel> titleLabel_, subtitleLabel_;
    std::shared_ptr<UXImageView> chevron_;
};

class QVMedicalRecordTimelineValueCell : public QVMedicalRecordGroupableCell {
    QV_RECORD_CELL(QVMedicalRecordTimelineValueCell)
    void setupSubviews() override;
    // Sizes both labels from the content view's width.
    void updateConstraints() override;
    void setTitle(std::optional<std::string> title);
    const std::optional<std::string>& title() const { return titleString_; }
    const std::optional<std::string>& value() const { return valueString_; }
    const std::optional<std::string>& unit() const { return unitString_; }
    // Value and unit arrive in one call, so a new value is never paired with the previous unit
    // halfway through an update.
    void setValueUnit(std::optional<std::string> value, std::optional<std::string> unit);
    UXAttributedStringRef _generateValueDisplayAttributedString();
    // Takes the fonts as arguments and is const, so the same value and unit can be composed in the
    // single-line and in the multiple-line fonts without touching the cell's state.
    UXAttributedStringRef _generateValueDisplayAttributedStringWithValueFontUnitFont(const UXFontRef& valueFont,
                                                                                    const UXFontRef& unitFont) const;
    static UXFontRef _titleLabelFont();
    // The value and unit fonts come in pairs, one for a single line and one for multiple lines;
    // take both from the same pair.
    static UXFontRef _valueLabelFontSingleLine();
    static UXFontRef _unitLabelFontSingleLine();
    static UXFontRef _valueLabelFontMultipleLines();
    static UXFontRef _unitLabelFontMultipleLines();
    // The widths the labels may take in a content view `width` wide, never negative.
    static double _valueFittingWidth(double width);
    // The value's width is an input here, so it has to be settled before the title's.
    static double _titleFittingWidth(double width, double valueWidth);

    const std::shared_ptr<UXLabel>& titleLabel() const { return titleLabel_; }
    const std::shared_ptr<UXLabel>& valueLabel() const { return valueLabel_; }
    const UXLayoutConstraintRef& titleWidthConstraint() const { return titleWidth_; }
    const UXLayoutConstraintRef& valueWidthConstraint() const { return valueWidth_; }
    const UXLayoutConstraintRef& titleHeightConstraint() const { return titleHeight_; }
    const UXLayoutConstraintRef& valueHeightConstraint() const { return valueHeight_; }

private:
    std::optional<std::string> titleString_, valueString_, unitString_;
    std::shared_ptr<UXLabel> titleLabel_, valueLabel_;
    // Held as members so that the widths and heights can be adjusted on the existing constraints
    // when the content view's width changes.
    UXLayoutConstraintRef titleWidth_, valueWidth_, titleHeight_, valueHeight_;
};

// The fonts and baseline distances both detail rows lay their two labels out with.
#define QV_DETAIL_CELL_METRICS                         \
    static UXFontRef _titleLabelFont();                \
    static UXFontRef _subtitleLabelFont();             \
    static double _titleLabelTopToFirstBaseline();     \
    static double _subtitleLabelTopToFirstBaseline();  \
    static double _subtitleLabelLastBaselineToBottom();

// The record's title over its date.
class QVMedicalRecordDetailTitleCell : public QVMedicalRecordGroupableCell {
    QV_RECORD_CELL(QVMedicalRecordDetailTitleCell)
    void setupSubviews() override;
    // The text lives in the label named here; unlike the timeline rows, the class has no string
    // member that could drift from what is shown.
    QV_LABEL_TEXT_PROPERTY(title, setTitle, titleLabel_)
    QV_LABEL_TEXT_PROPERTY(dateSubtitle, setDateSubtitle, dateSubtitleLabel_)
    QV_DETAIL_CELL_METRICS
    const std::shared_ptr<UXLabel>& titleLabel() const { return titleLabel_; }
    const std::shared_ptr<UXLabel>& dateSubtitleLabel() const { return dateSubtitleLabel_; }
    const UXLayoutConstraintRef& titleTopConstraint() const { return titleTop_; }

private:
    std::shared_ptr<UXLabel> titleLabel_, dateSubtitleLabel_;
    UXLayoutConstraintRef titleTop_;
};

// One detail field: a grey name over its value.
class QVMedicalRecordDetailSubtitleCell : public QVMedicalRecordGroupableCell {
    QV_RECORD_CELL(QVMedicalRecordDetailSubtitleCell)
    void setupSubviews() override;
    // Name and value are separate labels, so either can change without composing the other again.
    QV_LABEL_TEXT_PROPERTY(title, setTitle, titleLabel_)
    QV_LABEL_TEXT_PROPERTY(subtitle, setSubtitle, subtitleLabel_)
    QV_DETAIL_CELL_METRICS
    const std::shared_ptr<UXLabel>& titleLabel() const { return titleLabel_; }
    const std::shared_ptr<UXLabel>& subtitleLabel() const { return subtitleLabel_; }
    const UXLayoutConstraintRef& titleBaselineConstraint() const { return titleBaseline_; }

private:
    std::shared_ptr<UXLabel> titleLabel_, subtitleLabel_;
    UXLayoutConstraintRef titleBaseline_;
};
