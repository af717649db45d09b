/*
 * Lays out a section header that serves two forms from one set of labels. Initialization creates
 * the labels, adds them to the content view and then constrains them; setDateTypeDetailText later
 * picks the form. The forms differ in the date label's width constraint: the year form switches it
 * on to line up the column titles, the month form switches it off so the date can take its natural
 * width. Since headers are reused, each form has to set that constraint itself and cannot rely on
 * the state it finds.
 */
#include "fitness/workouts/QYWorkoutListTableHeaderView.h"

#include "fitness/shell/FitnessConstants.h"
#include "fitness/shell/FitnessTextHelpers.h"
#include "fitness/shell/UXFont+QYLargeDynamicFontExtensions.h"
#include "platform/intl/KQLocaleCapitalization.h"
#include "platform/ui/UXColor.h"
#include "platform/ui/UXFont.h"

KQ_REGISTER_CLASS(QYWorkoutListTableHeaderView)

namespace {

std::shared_ptr<UXLabel> headerLabel(const char* textStyle, UXColorRef color) {
    auto label = UXLabel::initWithFrame({});
    // Needed because constrainViews positions these labels; constraints derived from the empty
    // frame would conflict with it.
    label->setTranslatesAutoresizingMaskIntoConstraints(false);
    label->setAdjustsFontSizeToFitWidth(true);
    label->setBackgroundColor(UXColor::clearColor());
    label->setFont(qy_largeFontForTextStyle(textStyle));
    label->setTextColor(std::move(color));
    return label;
}

std::shared_ptr<KQDateFormatter> formatterFromTemplate(const char* dateTemplate) {
    auto formatter = KQDateFormatter::init();
    formatter->setLocalizedDateFormatFromTemplate(dateTemplate);
    return formatter;
}

}  // namespace

std::shared_ptr<QYWorkoutListTableHeaderView> QYWorkoutListTableHeaderView::initWithReuseIdentifier(std::string reuseIdentifier) {
    auto header = std::shared_ptr<QYWorkoutListTableHeaderView>(new QYWorkoutListTableHeaderView());
    header->_initWithReuseIdentifier(std::move(reuseIdentifier));
    header->_commonInit();
    return header;
}

std::shared_ptr<QYWorkoutListTableHeaderView> QYWorkoutListTableHeaderView::initWithFrame(GRRect frame) {
    // Goes through the other initializer with an empty identifier, so both ways of making a header
    // share the same setup.
    auto header = initWithReuseIdentifier("");
    header->setFrame(frame);
    return header;
}

const std::shared_ptr<KQDateFormatter>& QYWorkoutListTableHeaderView::_monthYearDateFormatter() {
    // Created on the first call and then shared by all headers, which avoids building a formatter
    // for each one. C++ guarantees that this initialization runs once.
    static const auto formatter = formatterFromTemplate("MMMM yyyy");
    return formatter;
}

const std::shared_ptr<KQDateFormatter>& QYWorkoutListTableHeaderView::_yearDateFormatter() {
    static const auto formatter = formatterFromTemplate("yyyy");
    return formatter;
}

void QYWorkoutListTableHeaderView::_commonInit() {
    setBackgroundColor(UXColor::clearColor());
    // The toolkit puts a view made later underneath: the content first, so the blur stays below it.
    const auto& content = contentView();
    blurView_ = UXVisualEffectView::initWithEffect(UXBlurEffect::effectWithStyle(UXBlurEffectStyle::Dark));
    setBackgroundView(blurView_);

    dividerView_ = UXView::initWithFrame({});
    dividerView_->setTranslatesAutoresizingMaskIntoConstraints(false);
    dividerView_->setBackgroundColor(ZedurivIdavAdudArudo());
    dateLabel_ = headerLabel(UXFontTextStyleTitle2, UXColor::whiteColor());
    totalHeaderLabel_ = headerLabel(UXFontTextStyleBody, UXColor::systemGrayColor());
    averageHeaderLabel_ = headerLabel(UXFontTextStyleBody, UXColor::systemGrayColor());
    detailLabel_ = headerLabel(UXFontTextStyleBody, UXColor::whiteColor());
    // The views must be in the content view before constrainViews runs, because activating a
    // constraint between views without a common ancestor fails.
    for (const auto& view : std::initializer_list<std::shared_ptr<UXView>>{dividerView_, dateLabel_, totalHeaderLabel_, averageHeaderLabel_, detailLabel_})
        content->addSubview(view);
    constrainViews();
}

void QYWorkoutListTableHeaderView::constrainViews() {
    const auto& content = contentView();
    // Kept in its own member as well as in the list, because the two forms toggle it later. It
    // starts active, with the others.
    dateLabelWidthConstraint_ = dateLabel_->widthAnchor().constraintEqualToConstant(WorkoutCellTitleTabStopWidth());
    // The columns chain from left to right: the date label starts 15 points in, the total title
    // starts where the date label ends, and the average title where the total ends. The date
    // label's width therefore decides where both titles stand. All the text shares the date
    // label's first baseline, so the differing font sizes still sit on one line.
    constraints_ = {
        dateLabel_->leadingAnchor().constraintEqualToAnchor(content->leadingAnchor(), 15),
        dateLabel_->centerYAnchor().constraintEqualToAnchor(content->centerYAnchor()),
        dateLabelWidthConstraint_,
        totalHeaderLabel_->leadingAnchor().constraintEqualToAnchor(dateLabel_->trailingAnchor()),
        totalHeaderLabel_->firstBaselineAnchor().constraintEqualToAnchor(dateLabel_->firstBaselineAnchor()),
        totalHeaderLabel_->widthAnchor().constraintEqualToConstant(WorkoutCellTabStopWidth()),
        averageHeaderLabel_->leadingAnchor().constraintEqualToAnchor(totalHeaderLabel_->trailingAnchor()),
        averageHeaderLabel_->firstBaselineAnchor().constraintEqualToAnchor(dateLabel_->firstBaselineAnchor()),
        averageHeaderLabel_->widthAnchor().constraintEqualToConstant(WorkoutCellTabStopWidth()),
        detailLabel_->trailingAnchor().constraintEqualToAnchor(content->trailingAnchor(), -15),
        detailLabel_->firstBaselineAnchor().constraintEqualToAnchor(dateLabel_->firstBaselineAnchor()),
        detailLabel_->leadingAnchor().constraintGreaterThanOrEqualToAnchor(dateLabel_->trailingAnchor(), 4),
        dividerView_->leadingAnchor().constraintEqualToAnchor(content->leadingAnchor()),
        dividerView_->trailingAnchor().constraintEqualToAnchor(content->trailingAnchor()),
        dividerView_->bottomAnchor().constraintEqualToAnchor(content->bottomAnchor()),
        dividerView_->heightAnchor().constraintEqualToConstant(qy::detail::onePixel()),
    };
    // Axis 0 is horizontal. When the date and the detail do not both fit, the lower priority makes
    // the detail give way first; a date priority of 750, for instance, gives the detail 740.
    detailLabel_->setContentCompressionResistancePriorityForAxis(dateLabel_->contentCompressionResistancePriorityForAxis(0) - 10, 0);
    UXLayoutConstraint::activateConstraints(constraints_);
}

void QYWorkoutListTableHeaderView::prepareForReuse() {
    // The month form never writes the two column titles, so a header last used for a year would
    // still show them if they were not cleared here. The detail text is overwritten by every
    // setDateTypeDetailText call.
    dateLabel_->setText(std::nullopt);
    totalHeaderLabel_->setText(std::nullopt);
    averageHeaderLabel_->setText(std::nullopt);
}

void QYWorkoutListTableHeaderView::setDateTypeDetailText(const KQDate& date, int64_t type, std::optional<std::string> detailText) {
    // Stored before the branches below, because both text methods read date_ and not an argument.
    date_ = date;
    type_ = type;
    detailLabel_->setText(std::move(detailText));
    if (type == kMonthType) _setDateTextForMonthView();
    else if (type == kYearType) _setDateTextForYearView();
    setNeedsLayout();
}

void QYWorkoutListTableHeaderView::_setDateTextForMonthView() {
    // A long month name with its year may be wider than the title column, so the fixed width is
    // lifted.
    dateLabelWidthConstraint_->setActive(false);
    auto text = _monthYearDateFormatter()->stringFromDate(date_);
    // Some locales write month names in lower case; French "juin" becomes "Juin" here. If the
    // formatter returns no text, the label is cleared.
    dateLabel_->setText(text ? std::optional(KQCapitalizedStringWithLocale(*text, *KQLocale::currentLocale())) : std::nullopt);
}

void QYWorkoutListTableHeaderView::_setDateTextForYearView() {
    // Brings back the fixed width that the month form removes; without it the titles would start
    // right after the short year text and miss their columns.
    dateLabelWidthConstraint_->setActive(true);
    dateLabel_->setText(_yearDateFormatter()->stringFromDate(date_));
    totalHeaderLabel_->setText(qy::detail::localizedAppString("WORKOUT_MONTH_HEADER_TOTAL"));
    averageHeaderLabel_->setText(qy::detail::localizedAppString("WORKOUT_MONTH_HEADER_AVERAGE"));
}
