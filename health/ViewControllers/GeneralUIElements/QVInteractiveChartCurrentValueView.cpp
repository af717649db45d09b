/*
 * Fills a value line and a smaller second line from a data source that is held weakly. A reload
 * either asks the source for a last recorded date, which is answered through a completion, or
 * joins the texts of its columns into one string. Both paths end in the same update method, which
 * sets text and colour of both labels, and with no columns the no-data text takes that way too. A
 * deferred reload waits on a timer that the next reload cancels.
 */
#include "health/ViewControllers/GeneralUIElements/QVInteractiveChartCurrentValueView.h"

#include <cmath>
#include <vector>

#include "platform/dispatch/KQQueue.h"
#include "platform/fs/KQBundle.h"
#include "platform/stores/health/XJLogs.h"
#include "platform/ui/UXLayoutConstraint.h"
#include "platform/ui/UXScreen.h"

KQ_REGISTER_CLASS(QVInteractiveChartCurrentValueView)

namespace {
// These numbers are the argument of the public _fontForType, so they must stay in step with its
// switch and with the list in the header.
constexpr int64_t kPrefixFont = 0, kValueFont = 1, kGapFont = 2, kSecondaryFont = 3;
constexpr double kDeferredReloadDelay = 0.1;
constexpr double kTopMargin = 2;

std::string localized(const std::string& key) {
    return KQBundle::mainBundle()->localizedStringForKey(key, {}, "Quillmere-Localizable");
}

UXAttributedStringRef text(const std::string& string, int64_t fontType) {
    return UXAttributedString::initWithString(string, UXTextAttributes::withFont(QVInteractiveChartCurrentValueView::_fontForType(fontType)));
}
}  // namespace

std::shared_ptr<QVInteractiveChartCurrentValueView> QVInteractiveChartCurrentValueView::init() {
    // The view has to be owned by a shared_ptr from the start, since the reload methods call
    // shared_from_this().
    auto view = std::shared_ptr<QVInteractiveChartCurrentValueView>(new QVInteractiveChartCurrentValueView());
    view->_initWithFrame(UXScreen::mainScreen()->bounds());
    // Creates the labels once, before the view is handed out; the update method uses them without
    // a null check.
    view->_setupSubviews();
    return view;
}

// The value gets 25 points, the three other kinds 13. _setupSubviews calls lineHeight() on the
// result unchecked, so a kind used there needs a case here.
UXFontRef QVInteractiveChartCurrentValueView::_fontForType(int64_t type) {
    switch (type) {
        case kPrefixFont:
        case kGapFont:
        case kSecondaryFont: return UXFont::systemFontOfSizeWeight(13, UXFontWeight::Semibold);
        case kValueFont: return UXFont::systemFontOfSizeWeight(25, UXFontWeight::Semibold);
        default: return nullptr;
    }
}

void QVInteractiveChartCurrentValueView::_setupSubviews() {
    setBackgroundColor(UXColor::whiteColor());
    valueLabel_ = UXLabel::initWithFrame(GRRect::zero());
    secondaryLabel_ = UXLabel::initWithFrame(GRRect::zero());
    secondaryLabel_->setFont(_fontForType(kSecondaryFont));
    // Several columns can be wider than the line; the text then shrinks to fit the width.
    valueLabel_->setAdjustsFontSizeToFitWidth(true);
    for (const auto& label : {valueLabel_, secondaryLabel_}) {
        // Left on, this would add constraints made from the zero frame, which conflict with the
        // ones below.
        label->setTranslatesAutoresizingMaskIntoConstraints(false);
        // The labels must be subviews before the constraints are activated, because a constraint
        // between two views needs a common ancestor.
        addSubview(label);
    }
    // The first line is as high as the value font's line: the value texts are set in it, never in the label's own font.
    // The chart gives the header 52 points, where the two lines and the 2 above them leave under 5 below: the lines
    // keep their fonts' heights and the margin below takes what remains.
    UXLayoutConstraint::activateConstraints({
        valueLabel_->leadingAnchor().constraintEqualToAnchor(leadingAnchor(), 16),
        valueLabel_->trailingAnchor().constraintEqualToAnchor(trailingAnchor(), -10),
        valueLabel_->topAnchor().constraintEqualToAnchor(topAnchor(), kTopMargin),
        valueLabel_->heightAnchor().constraintEqualToConstant(_fontForType(kValueFont)->lineHeight()),
        secondaryLabel_->leadingAnchor().constraintEqualToAnchor(valueLabel_->leadingAnchor()),
        secondaryLabel_->trailingAnchor().constraintEqualToAnchor(valueLabel_->trailingAnchor()),
        secondaryLabel_->topAnchor().constraintEqualToAnchor(valueLabel_->bottomAnchor()),
        secondaryLabel_->heightAnchor().constraintEqualToConstant(_fontForType(kSecondaryFont)->lineHeight()),
        secondaryLabel_->bottomAnchor().constraintLessThanOrEqualToAnchor(bottomAnchor()),
    });
}

void QVInteractiveChartCurrentValueView::reloadData() {
    // This reload does the work the waiting timer was meant for. Clearing the reference as well
    // makes a timer that still fires fail the comparison in scheduleDeferredDataReload.
    if (auto timer = deferredNoDataTimer_.lock()) timer->invalidate();
    deferredNoDataTimer_.reset();
    auto source = dataSource();
    // Without a source both lines keep what they show, though the timer is already cancelled.
    if (!source) return;
    if (!source->shouldUseLastRecordedDate()) {
        _updateCurrentValueViewWithNumberOfColumns(source->numberOfColumnsForCurrentValueView(*this));
        return;
    }
    // The completion may outlive the view, so it holds only a weak reference and does not extend
    // the view's life.
    std::weak_ptr<QVInteractiveChartCurrentValueView> weak = std::static_pointer_cast<QVInteractiveChartCurrentValueView>(shared_from_this());
    source->loadLastRecordedDateStringForMenstrualCycleStartWithCompletion(
        [weak](std::optional<std::string> answer, KQErrorRef error) {
            // After an error nothing is queued and the previous text stays.
            if (error) {
                KQLogError(XJLogDatabase(), "Failed to load last recorded start date for menstruation with error %@", error);
                return;
            }
            KQQueue::main()->async([weak, answer = std::move(answer)] {
                auto view = weak.lock();
                if (!view) return;
                // A missing date and an empty one are treated alike: both give the localized text
                // for an unknown start date.
                const std::string shown = answer && !answer->empty() ? *answer : localized("UNKNOWN_START_DATE_OF_LAST_MENSTRUATION");
                view->updateCurrentValueTextWithAttributedString(text(shown, kValueFont));
            });
        });
}

void QVInteractiveChartCurrentValueView::_updateCurrentValueViewWithNumberOfColumns(int64_t columns) {
    // Zero or a negative count means there is nothing to join. While data is pending,
    // showNoDataStatus leaves the old text in place.
    if (columns <= 0) {
        showNoDataStatus();
        return;
    }
    // Not checked for null here, because reloadData holds the source strongly during this call.
    // Another caller would have to do the same.
    auto source = dataSource();
    const UXColorRef color = source->textColorForCurrentValueView(*this);
    const auto separator = text("  ", kValueFont), gap = text(" ", kGapFont);
    std::vector<UXAttributedStringRef> parts;
    for (int64_t column = 0; column < columns; ++column) {
        auto data = source->selectedRangeDataForColumnAtIndex(column);
        if (data) {
            // The prefix is optional, and the gap is added only together with it, so a column
            // without a prefix starts directly with its value.
            if (auto prefix = XJSelectedRangeLabel::labelTextForSelectedRangeData(*data, _fontForType(kPrefixFont), color, true)) {
                parts.push_back(prefix);
                parts.push_back(gap);
            }
            parts.push_back(data->attributedString());
        }
        // The separator goes by position, after each column but the last, whether or not the
        // column had data. Two columns with prefixes give seven parts: prefix, gap, value,
        // separator, prefix, gap, value.
        if (column + 1 < columns) parts.push_back(separator);
    }
    updateCurrentValueTextWithAttributedString(XJUIJoinAttributedStringsForLocale(parts));
}

// Colour and second line are asked from the source anew on each call, so a caller passes only the
// value text and both lines still change together.
void QVInteractiveChartCurrentValueView::updateCurrentValueTextWithAttributedString(const UXAttributedStringRef& value) {
    auto source = dataSource();
    if (!source) return;
    const UXColorRef color = source->textColorForCurrentValueView(*this);
    valueLabel_->setTextColor(color);
    valueLabel_->setAttributedText(value);
    // The second line takes the same colour at 60 percent of its alpha: an alpha of 0.5 becomes
    // 0.3. A null colour is passed on as null to both labels.
    secondaryLabel_->setTextColor(color ? UXColor::colorWithRedGreenBlueAlpha(color->red(), color->green(), color->blue(), color->alpha() * 0.6)
                                        : nullptr);
    secondaryLabel_->setText(source->secondaryStringForCurrentValueView(*this));
}

void QVInteractiveChartCurrentValueView::showNoDataStatus() {
    auto source = dataSource();
    if (!source) return;
    if (source->pendingData()) return;
    updateCurrentValueTextWithAttributedString(text(localized("CHART_NO_DATA"), kValueFont));
}

void QVInteractiveChartCurrentValueView::scheduleDeferredDataReload() {
    std::weak_ptr<QVInteractiveChartCurrentValueView> weak = std::static_pointer_cast<QVInteractiveChartCurrentValueView>(shared_from_this());
    auto timer = KQTimer::scheduledTimer(kDeferredReloadDelay, false, [weak](const KQTimerRef& fired) {
        auto view = weak.lock();
        // Only the timer stored last may reload. Scheduled at 0 s and again at 0.05 s, the first
        // fires at 0.1 s, no longer matches and does nothing; the second reloads at 0.15 s.
        if (!view || view->deferredNoDataTimer_.lock() != fired) return;
        // The reload runs as a block of its own on the main queue, after the timer's callback. The
        // block is weak too, so a view released in between is skipped.
        KQQueue::main()->async([weak] {
            if (auto strong = weak.lock()) strong->reloadData();
        });
    });
    deferredNoDataTimer_ = timer;
}
