/*
 * Builds two views of sleep: a card that stacks a large main section over rows of smaller ones,
 * and a timeline that draws one row of bars per night above a line of hour labels. The card is
 * held by constraints and content hugging priorities, so it needs no layout code of its own. The
 * timeline creates its bars and labels once, when it is made, and places them by frame in each
 * layout pass, walking the nights in the same order.
 */
#include "health/Models/Data/QVSleepDetailView.h"

#include <algorithm>
#include <cmath>

#include "platform/core/KQException.h"
#include "platform/kits/healthinterface/XJHealthInterfaceFormatters.h"
#include "platform/kits/healthinterface/XJDisplayType.h"
#include "platform/kits/healthinterface/XJDisplayTypeController.h"
#include "platform/kits/healthinterface/charts/XJSleepCharts.h"
#include "platform/ui/UXLabel.h"
#include "platform/ui/UXLayoutConstraint.h"
#include "platform/ui/UXLayoutFitting.h"
#include "platform/ui/UXPageViewController.h"

KQ_REGISTER_CLASS(QVSleepDetailSection)
KQ_REGISTER_CLASS(QVSleepDetailView)
KQ_REGISTER_CLASS(QVSleepNightTimelineView)

namespace {
constexpr int kHorizontal = 0, kVertical = 1;
// The stack's bottom alignment; the toolkit's enumeration stops before it.
constexpr auto kAlignmentBottom = static_cast<UXStackViewAlignment>(4);

UXColorRef sleepColor() {
    auto category = XJDisplayCategoryController::sharedInstance()->categoryWithID(XJDisplayCategoryIdentifierSleep);
    return category ? category->seriesColor() : xj_sleepKeyColor();
}

std::shared_ptr<UXLabel> label() {
    auto made = UXLabel::initWithFrame({});
    // These labels are placed by constraints; left on, the autoresizing mask would add constraints
    // of its own that clash with the stack's.
    made->setTranslatesAutoresizingMaskIntoConstraints(false);
    return made;
}

std::shared_ptr<UXLabel> headerLabel(const std::string& text) {
    auto made = label();
    made->setText(text);
    made->setTextColor(QVSleepDetailViewAppearance::headerColor());
    made->setFont(QVSleepDetailViewAppearance::headerFont());
    return made;
}

std::shared_ptr<UXStackView> stack(std::vector<std::shared_ptr<UXView>> views, UXLayoutConstraintAxis axis, double spacing) {
    auto made = UXStackView::initWithArrangedSubviews(std::move(views));
    made->setTranslatesAutoresizingMaskIntoConstraints(false);
    made->setAxis(axis);
    made->setSpacing(spacing);
    return made;
}
}  // namespace

QVSleepDetailSectionRef QVSleepDetailSection::sectionWithHeaderTextDetailText(std::string headerText, std::string detailText) {
    return initWithHeaderTextAttributedDetailText(std::move(headerText), UXAttributedString::initWithString(std::move(detailText)));
}

QVSleepDetailSectionRef QVSleepDetailSection::sectionWithHeaderTextAttributedDetailText(std::string headerText,
                                                                                        UXAttributedStringRef detailText) {
    return initWithHeaderTextAttributedDetailText(std::move(headerText), std::move(detailText));
}

// A null detail becomes an empty string here, so readers of a section needn't test its text.
QVSleepDetailSectionRef QVSleepDetailSection::initWithHeaderTextAttributedDetailText(std::string headerText,
                                                                                     UXAttributedStringRef detailText) {
    std::shared_ptr<QVSleepDetailSection> section(new QVSleepDetailSection());
    section->headerText_ = std::move(headerText);
    // Attributed strings are immutable here; a mutable one is copied.
    section->attributedDetailText_ = detailText ? UXMutableAttributedString::mutableCopyOf(*detailText)->immutableCopy()
                                                : UXAttributedString::initWithString("");
    return section;
}

QVSleepDetailSectionRef QVSleepDetailSection::init() {
    KQ_RAISE(KQInvalidArgumentException, "The -%@ method is not available on %@", "init", "QVSleepDetailSection");
}

UXFontRef QVSleepDetailViewAppearance::headerFont() { return UXFont::systemFontOfSizeWeight(13, UXFontWeight::Medium); }
UXColorRef QVSleepDetailViewAppearance::headerColor() { return xj_chartLightGrayTextColor(); }
UXFontRef QVSleepDetailViewAppearance::mainSectionDetailFont() { return UXFont::systemFontOfSizeWeight(45, UXFontWeight::Light); }
UXFontRef QVSleepDetailViewAppearance::mainSectionUnitDetailFont() { return UXFont::systemFontOfSizeWeight(22, UXFontWeight::Medium); }
UXFontRef QVSleepDetailViewAppearance::detailSectionDetailFont() { return UXFont::systemFontOfSizeWeight(15, UXFontWeight::Medium); }

std::shared_ptr<QVSleepDetailView> QVSleepDetailView::initWithMainSectionDetailSections(
    const QVSleepDetailSectionRef& mainSection, const std::vector<std::vector<QVSleepDetailSectionRef>>& detailSections) {
    std::shared_ptr<QVSleepDetailView> view(new QVSleepDetailView());
    view->_initWithFrame({});
    view->setTranslatesAutoresizingMaskIntoConstraints(false);

    // A null main section leaves both labels empty but in place, so the arrangement is the same
    // with or without one.
    auto mainHeader = headerLabel(mainSection ? mainSection->headerText() : "");
    mainHeader->setNumberOfLines(2);
    auto mainDetail = label();
    mainDetail->setAdjustsFontSizeToFitWidth(true);
    if (mainSection) mainDetail->setAttributedText(mainSection->attributedDetailText());
    mainDetail->setTextColor(sleepColor());
    auto mainStack = stack({mainHeader, mainDetail}, UXLayoutConstraintAxis::Vertical, 45);
    // Spacing is then measured between text baselines, not between the views' edges, so the 45
    // includes the height of the lower text.
    mainStack->setBaselineRelativeArrangement(true);
    // A higher priority resists stretching more: header 751, detail and rows 750, spacer 749.
    // Spare height thus goes to the spacer, which pushes the rows to the bottom of the card.
    mainHeader->setContentHuggingPriorityForAxis(751, kVertical);
    mainDetail->setContentHuggingPriorityForAxis(750, kVertical);

    auto spacer = UXView::initWithFrame({});
    spacer->setTranslatesAutoresizingMaskIntoConstraints(false);
    spacer->setContentHuggingPriorityForAxis(749, kVertical);

    std::vector<std::shared_ptr<UXView>> arranged{mainStack, spacer};
    for (const auto& row : detailSections) arranged.push_back(view->_rowStackWithSections(row));
    view->setBackgroundColor(UXColor::whiteColor());

    auto outer = stack(std::move(arranged), UXLayoutConstraintAxis::Vertical, 26);
    outer->setBaselineRelativeArrangement(true);
    view->addSubview(outer);
    // The stack must already be a subview, since a constraint needs a common ancestor for its two
    // views.
    UXLayoutConstraint::activateConstraints({
        outer->topAnchor().constraintEqualToSystemSpacingBelowAnchorMultiplier(view->topAnchor(), 1),
        view->bottomAnchor().constraintEqualToSystemSpacingBelowAnchorMultiplier(outer->bottomAnchor(), 1),
        UXConstraintWithSystemSpacingAfter(outer->leadingAnchor(), UXLayoutRelation::Equal, view->leadingAnchor()),
        UXConstraintWithSystemSpacingAfter(view->trailingAnchor(), UXLayoutRelation::Equal, outer->trailingAnchor()),
    });
    return view;
}

std::shared_ptr<UXView> QVSleepDetailView::_rowStackWithSections(const std::vector<QVSleepDetailSectionRef>& sections) {
    // The first column hugs hardest, so the last takes the spare width.
    int64_t counter = int64_t(sections.size());
    std::vector<std::shared_ptr<UXView>> columns;
    for (const auto& section : sections) {
        auto header = headerLabel(section ? section->headerText() : "");
        auto detail = label();
        if (section) detail->setAttributedText(section->attributedDetailText());
        detail->setTextColor(sleepColor());
        detail->setFont(QVSleepDetailViewAppearance::detailSectionDetailFont());
        // With three sections the columns get 253, 252 and 251, header and detail alike.
        header->setContentHuggingPriorityForAxis(float(250 + counter), kHorizontal);
        detail->setContentHuggingPriorityForAxis(float(250 + counter), kHorizontal);
        --counter;
        auto column = stack({header, detail}, UXLayoutConstraintAxis::Vertical, 19);
        column->setBaselineRelativeArrangement(true);
        column->setContentHuggingPriorityForAxis(750, kVertical);
        columns.push_back(column);
    }
    auto row = stack(std::move(columns), UXLayoutConstraintAxis::Horizontal, 9);
    row->setAlignment(kAlignmentBottom);
    row->setContentHuggingPriorityForAxis(750, kVertical);
    setBackgroundColor(UXColor::whiteColor());
    return row;
}

// ---- the night timeline

std::shared_ptr<QVSleepNightTimelineView> QVSleepNightTimelineView::initWithSleepDays(std::vector<XJSleepDayRef> days) {
    auto view = std::shared_ptr<QVSleepNightTimelineView>(new QVSleepNightTimelineView());
    view->_initWithFrame({});
    view->setBackgroundColor(UXColor::whiteColor());
    // Must come before the sort and all that follows, which read each night's period without a
    // null test.
    std::erase_if(days, [](const XJSleepDayRef& day) { return !day || !day->primarySleepPeriod(); });
    // Oldest first, and the rows are laid out in this order from the top down.
    std::sort(days.begin(), days.end(), [](const XJSleepDayRef& a, const XJSleepDayRef& b) {
        return a->primarySleepPeriod()->startDate() < b->primarySleepPeriod()->startDate();
    });
    view->nights_ = std::move(days);
    // The axis, bars and labels stay unset here; preferredHeight and layoutSubviews make the same
    // test before using them.
    if (view->nights_.empty()) return view;
    constexpr double kHour = 3600;
    double first = view->nights_.front()->primarySleepPeriod()->startDate().timeIntervalSinceReferenceDate(), last = first;
    // A later start doesn't mean a later end, so the ends are compared across the nights rather
    // than taken from the last one.
    for (const auto& night : view->nights_) {
        first = std::min(first, night->primarySleepPeriod()->startDate().timeIntervalSinceReferenceDate());
        last = std::max(last, night->primarySleepPeriod()->endDate().timeIntervalSinceReferenceDate());
    }
    // Whole hours of the clock the nights fall in (the zone's offsets are whole hours here).
    view->axisStart_ = KQDate(std::floor(first / kHour) * kHour);
    // The extra hour covers bounds that round to the same hour, such as a night of no length at
    // exactly 22:00; layoutSubviews divides by this span.
    view->axisEnd_ = KQDate(std::max(std::ceil(last / kHour) * kHour, view->axisStart_.timeIntervalSinceReferenceDate() + kHour));
    const auto inBed = xj_sleepGradientBottomColor(), asleep = xj_sleepAsleepGradientBottomColor();
    const auto bar = [&](UXColorRef color) {
        auto made = UXView::initWithFrame({});
        made->setBackgroundColor(std::move(color));
        made->setCornerRadius(3);
        view->addSubview(made);
        view->bars_.push_back(made);
    };
    // Creation order does two jobs: asleep bars are added after their night's in-bed bar and so
    // draw over it, and layoutSubviews walks bars_ in the same order without checking. Change one
    // loop and the other must follow.
    for (const auto& night : view->nights_) {
        bar(inBed);
        for (size_t i = 0; i < night->primarySleepPeriod()->asleepIntervals().size(); ++i) bar(asleep);
    }
    const double hours = (view->axisEnd_.timeIntervalSinceReferenceDate() - view->axisStart_.timeIntervalSinceReferenceDate()) / kHour;
    // A single night from 22:40 to 06:10 gives an axis from 22:00 to 07:00, nine hours, so the
    // step is 2: labels at 22, 0, 2, 4 and 6, and none at the closing 7.
    const int64_t step = hours <= 6 ? 1 : hours <= 12 ? 2 : 3;
    for (int64_t h = 0; h <= int64_t(hours); h += step) {
        const KQDate at = view->axisStart_.dateByAddingTimeInterval(double(h) * kHour);
        auto label = UXLabel::initWithFrame({});
        // The letter j is the Unicode template for the locale's preferred hour form, so the label
        // follows a 12 or 24 hour clock.
        label->setText(XJDateStringWithTemplate(at, "j"));
        label->setFont(UXFont::systemFontOfSize(11));
        label->setTextColor(xj_chartLightGrayTextColor());
        view->addSubview(label);
        view->hours_.push_back({at, label});
        view->hourLabels_.push_back(label);
    }
    return view;
}

double QVSleepNightTimelineView::preferredHeight() const {
    if (nights_.empty()) return 0;
    // Each row counts a gap after it and one is taken back: three nights give three rows and two
    // gaps. The label line is measured with the same 11 point font the hour labels use, so the two
    // sizes must change together.
    return kMargin + double(nights_.size()) * (kRowHeight + kRowSpacing) - kRowSpacing + kLabelGap + UXFont::systemFontOfSize(11)->lineHeight() +
           kMargin;
}

void QVSleepNightTimelineView::layoutSubviews() {
    UXView::layoutSubviews();
    if (nights_.empty()) return;
    const double width = bounds().size.width, span = axisEnd_.timeIntervalSinceDate(axisStart_);
    if (width <= 0 || span <= 0) return;
    // The hours' labels stay inside the view: the first starts at its left, the last ends at its right.
    const double inset = 16;
    // In a view 332 wide, 300 remain between the insets; three hours into a nine hour axis falls
    // at 16 + 3 / 9 * 300 = 116. The axis is absolute time, so a night on a later date lies
    // further right.
    const auto x = [&](const KQDate& date) { return inset + date.timeIntervalSinceDate(axisStart_) / span * (width - 2 * inset); };
    size_t bar = 0;
    double y = kMargin;
    for (const auto& night : nights_) {
        const auto& period = night->primarySleepPeriod();
        bars_[bar++]->setFrame({x(period->startDate()), y, x(period->endDate()) - x(period->startDate()), kRowHeight});
        for (const auto& sleep : period->asleepIntervals())
            bars_[bar++]->setFrame({x(sleep.startDate), y, x(sleep.endDate) - x(sleep.startDate), kRowHeight});
        y += kRowHeight + kRowSpacing;
    }
    for (const auto& [at, label] : hours_) {
        label->sizeToFit();
        const GRSize size = label->frame().size;
        // A label 40 wide at the axis start, where x is 16, would begin at -4 and is moved to 0.
        // The inner max keeps the upper bound from dropping below 0 for a label wider than the
        // view, which std::clamp doesn't allow.
        const double left = std::clamp(x(at) - size.width / 2, 0.0, std::max(0.0, width - size.width));
        // After the loop y stands one gap below the last row, so that gap is taken off before the
        // label's own is added.
        label->setFrame({left, y - kRowSpacing + kLabelGap, size.width, size.height});
    }
}
