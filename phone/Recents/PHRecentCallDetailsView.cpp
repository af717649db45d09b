/*
 * Lists the occurrences of a recent call as rows with a time, a status and a duration, under a
 * heading with the newest date. Setting a call removes all subviews and rebuilds them from the
 * sorted occurrences, adding up the content height on the way. The date, time and number
 * formatters are shared by every view and made on first use; a locale or time-zone change drops
 * them and then posts a notification on which each view with a call rebuilds itself. Rows ask the
 * list about text conversations, and the list passes the questions to its own delegate. Everything
 * here runs on the main thread.
 */
#include "phone/Recents/PHRecentCallDetailsView.h"

#include <algorithm>
#include <cmath>

#include "phone/shared/UXFont+CallwrightAdditions.h"
#include "phone/shared/UXImage+CallwrightAdditions.h"
#include "platform/core/KQFormat.h"
#include "platform/core/KQShared.h"
#include "platform/dispatch/KQQueue.h"
#include "platform/fs/KQBundle.h"
#include "platform/intl/KQByteCountFormatter.h"
#include "platform/intl/KQDateFormatter.h"
#include "platform/intl/KQLocale.h"
#include "platform/intl/KQNumberFormatter.h"
#include "platform/notify/KQNotificationCenter.h"
#include "platform/notify/KQSystemTimeNotifications.h"
#include "platform/ui/UXGestureRecognizer.h"
#include "platform/ui/UXGraphics.h"
#include "platform/ui/UXImageFlat.h"

KQ_REGISTER_CLASS(PHRecentCallDetailsItemView)
KQ_REGISTER_CLASS(PHRecentCallDetailsView)

namespace {

constexpr int kHorizontal = 0, kVertical = 1;

// The three formatters every details view shares, dropped on a locale or time-zone change.
struct Formatters {
    // A null formatter means "make it on next use"; each accessor below configures its own when it
    // finds none.
    std::shared_ptr<KQDateFormatter> date, time;
    std::shared_ptr<KQNumberFormatter> number;
    KQObserverToken locale, timeZone;
};
Formatters& formatters() {
    return *KQShared<Formatters>::get([] { return std::make_shared<Formatters>(); });
}

void formattersDidChange() {
    auto& f = formatters();
    f.date = nullptr;
    f.time = nullptr;
    f.number = nullptr;
    // Posted in a later turn of the main queue, after all three formatters are cleared, so views
    // that rebuild on it get formatters made under the new settings.
    KQQueue::main()->async([] {
        KQNotificationCenter::defaultCenter().postNotificationName(PHRecentCallDetailsViewFormattersDidChangeNotification);
    });
}

// The observers that drop the formatters, once per process.
void observeFormatterChanges() {
    auto& f = formatters();
    // The locale token doubles as the "already registered" mark, so each new view can call this
    // without adding observers twice.
    if (f.locale) return;
    auto& centre = KQNotificationCenter::defaultCenter();
    // A change may be posted from any thread; the formatters are only ever touched on the main one.
    f.locale = centre.addObserverForName(KQCurrentLocaleDidChangeNotification, nullptr, KQQueue::main(),
                                         [](const KQNotification&) { formattersDidChange(); });
    f.timeZone = centre.addObserverForName(KQSystemTimeZoneDidChangeNotification, nullptr, KQQueue::main(),
                                           [](const KQNotification&) { formattersDidChange(); });
}

KQDateFormatter& dateFormatter() {
    auto& f = formatters();
    if (!f.date) {
        f.date = KQDateFormatter::init();
        f.date->setDateStyle(KQDateFormatterStyle::Long);
        f.date->setTimeStyle(KQDateFormatterStyle::None);
        // Lets the heading use words such as "Today" for days near the current one instead of the
        // full date.
        f.date->setDoesRelativeDateFormatting(true);
    }
    return *f.date;
}

KQDateFormatter& timeFormatter() {
    auto& f = formatters();
    if (!f.time) {
        f.time = KQDateFormatter::init();
        f.time->setDateStyle(KQDateFormatterStyle::None);
        f.time->setTimeStyle(KQDateFormatterStyle::Short);
    }
    return *f.time;
}

std::string numberText(int64_t n) {
    auto& f = formatters();
    if (!f.number) f.number = KQNumberFormatter::init();
    // The formatter gives the digits and grouping of the locale; plain decimal digits stand in if
    // it returns nothing.
    return f.number->stringFromNumber(KQDecimalNumber::fromInteger(n)).value_or(std::to_string(n));
}

std::string historyText(const std::string& key) {
    return KQBundle::mainBundle()->localizedStringForKey(key, {}, "PHCallHistory");
}

std::string countText(const char* key, int64_t n) {
    // The number goes in as finished text, which is why the format keys take %@ and not an integer
    // placeholder.
    return KQBundle::mainBundle()->localizedStringWithFormat(key, "PHCallHistory", numberText(n));
}

// Scales a length with the heading's font, then rounds up to a whole point so that larger text is
// not cut short.
double scaledUp(double value) { return std::ceil(UXFontRingset::preferredSubheadline1Font()->_scaledValueForValue(value)); }

UXImageRef tinted(const UXImageRef& image) { return UXImageFlatImageWithColor(image, UXColor::colorWithWhiteAlpha(0.8, 1)); }

// The table's "next" chevron; there is no artwork headlessly, so a plain shape stands in.
UXImageRef disclosureGlyph() {
    UXGraphicsBeginImageContextWithOptions({8, 13}, false, 0);
    if (auto* context = UXGraphicsGetCurrentContext()) context->fillPath(UXBezierPath::bezierPathWithRect({{0, 0}, {8, 13}}));
    auto image = UXGraphicsGetImageFromCurrentImageContext();
    UXGraphicsEndImageContext();
    return image;
}

KQValue valueOf(const KQDictionary& occurrence, const char* key) { return occurrence.get(KQValue(key)); }

}  // namespace

// One row.

UXImageRef PHRecentCallDetailsItemView::sharedTTYDirectImage() {
    // Tinted once and kept for the life of the process, as the colour is fixed and many rows can
    // share the image.
    static const UXImageRef image = tinted(UXImageRingset::recentsTTYDirectGlyphImage());
    return image;
}

UXImageRef PHRecentCallDetailsItemView::sharedTTYRelayImage() {
    static const UXImageRef image = tinted(UXImageRingset::recentsTTYRelayGlyphImage());
    return image;
}

UXImageRef PHRecentCallDetailsItemView::sharedDetailDisclosureImage() {
    static const UXImageRef image = tinted(disclosureGlyph());
    return image;
}

std::shared_ptr<PHRecentCallDetailsItemView> PHRecentCallDetailsItemView::initWithFrameCallUUIDAndDelegate(
    GRRect frame, std::optional<std::string> callUUID, std::weak_ptr<PHRecentCallDetailsItemViewDelegate> delegate) {
    auto row = std::shared_ptr<PHRecentCallDetailsItemView>(new PHRecentCallDetailsItemView());
    // Initialised only after the shared pointer exists, since the tap action below needs a weak
    // reference to the row.
    row->_initWithFrame(frame);
    row->callUUID_ = std::move(callUUID);
    row->delegate_ = std::move(delegate);
    row->timeLabel_ = UXLabel::initWithFrame({});
    row->timeLabel_->setFont(UXFontRingset::preferredCaption1Font());
    row->timeLabel_->setTextAlignment(UXTextAlignment::Natural);
    row->statusLabel_ = UXLabel::initWithFrame({});
    row->statusLabel_->setFont(UXFontRingset::preferredCaption1BoldFont());
    row->durationAndDataLabel_ = UXLabel::initWithFrame({});
    row->durationAndDataLabel_->setFont(UXFontRingset::preferredCaption1Font());
    // Two lines leave room for a data amount beside or below the duration.
    row->durationAndDataLabel_->setNumberOfLines(2);
    for (const auto& label : {row->timeLabel_, row->statusLabel_, row->durationAndDataLabel_}) {
        // The labels are placed by constraints alone; with this left on, their zero frames would
        // become constraints that conflict with them.
        label->setTranslatesAutoresizingMaskIntoConstraints(false);
        row->addSubview(label);
    }

    auto owner = row->delegate_.lock();
    // Decided once, when the row is made. The list's own delegate must therefore be set before its
    // call, or rows with a conversation are built without the glyph and the tap action.
    bool linked = owner && row->callUUID_ && !row->callUUID_->empty() && owner->rttConversationForUUID(*row->callUUID_);
    std::vector<UXLayoutConstraintRef> constraints{
        row->timeLabel_->leadingAnchor().constraintEqualToAnchor(row->leadingAnchor()),
        row->timeLabel_->topAnchor().constraintEqualToAnchor(row->topAnchor()),
        row->statusLabel_->leadingAnchor().constraintEqualToAnchor(row->leadingAnchor(), 70),
        row->statusLabel_->firstBaselineAnchor().constraintEqualToAnchor(row->timeLabel_->firstBaselineAnchor()),
        row->durationAndDataLabel_->firstBaselineAnchor().constraintEqualToAnchor(row->statusLabel_->firstBaselineAnchor())};
    if (linked) {
        // Type 1 picks the direct glyph and every other value the relay glyph.
        row->ttyIndicatorImageView_ =
            UXImageView::initWithImage(owner->recentCallTTYType() == 1 ? sharedTTYDirectImage() : sharedTTYRelayImage());
        row->ttyDetailDisclosureImageView_ = UXImageView::initWithImage(sharedDetailDisclosureImage());
        row->ttyIndicatorImageView_->setTranslatesAutoresizingMaskIntoConstraints(false);
        row->ttyDetailDisclosureImageView_->setTranslatesAutoresizingMaskIntoConstraints(false);
        for (int axis : {kHorizontal, kVertical}) {
            // Priority 1000 is the required level, so the chevron keeps its natural size and the
            // labels give way when space is short.
            row->ttyDetailDisclosureImageView_->setContentCompressionResistancePriorityForAxis(1000, axis);
            row->ttyDetailDisclosureImageView_->setContentHuggingPriorityForAxis(1000, axis);
        }
        row->addSubview(row->ttyIndicatorImageView_);
        row->addSubview(row->ttyDetailDisclosureImageView_);
        // The row owns the recognizer and the recognizer owns this closure, so a strong reference
        // would form a cycle and keep the row alive.
        std::weak_ptr<PHRecentCallDetailsItemView> weak = row;
        row->addGestureRecognizer(UXTapGestureRecognizer::initWithAction([weak](UXGestureRecognizer&) {
            if (auto self = weak.lock()) self->handleTTYTranscriptAction();
        }));
        auto& tty = row->ttyIndicatorImageView_;
        auto& disclosure = row->ttyDetailDisclosureImageView_;
        // Laid out from the right edge: 20 points of margin, the chevron, a gap of 8, the
        // duration, a gap of 10, then the glyph, which stays at least 16 points clear of the
        // status.
        constraints.push_back(tty->leadingAnchor().constraintGreaterThanOrEqualToAnchor(row->statusLabel_->trailingAnchor(), 16));
        constraints.push_back(row->durationAndDataLabel_->leadingAnchor().constraintEqualToAnchor(tty->trailingAnchor(), 10));
        constraints.push_back(disclosure->leadingAnchor().constraintEqualToAnchor(row->durationAndDataLabel_->trailingAnchor(), 8));
        constraints.push_back(row->trailingAnchor().constraintEqualToAnchor(disclosure->trailingAnchor(), 20));
        constraints.push_back(tty->centerYAnchor().constraintEqualToAnchor(row->timeLabel_->centerYAnchor()));
        constraints.push_back(disclosure->centerYAnchor().constraintEqualToAnchor(row->timeLabel_->centerYAnchor()));
    } else {
        // Without a conversation the duration starts 92 points before the right edge and may not
        // pass it. In a row 320 points wide it begins at 228, so durations form a column.
        constraints.push_back(row->durationAndDataLabel_->leadingAnchor().constraintEqualToAnchor(row->trailingAnchor(), -92));
        constraints.push_back(
            row->durationAndDataLabel_->trailingAnchor().constraintLessThanOrEqualToAnchor(row->trailingAnchor()));
    }
    UXLayoutConstraint::activateConstraints(constraints);
    return row;
}

void PHRecentCallDetailsItemView::handleTTYTranscriptAction() {
    // The delegate is held weakly, so a tap after the list has gone does nothing.
    auto delegate = delegate_.lock();
    if (delegate && callUUID_) delegate->presentConversationForUUID(*callUUID_);
}

double PHRecentCallDetailsItemView::intrinsicContentHeight() const {
    double height = statusLabel_->sizeThatFits({}).height;
    // The chevron's presence marks a row with a conversation, and only there is the duration
    // label's height added to the status height.
    if (ttyDetailDisclosureImageView_) height += durationAndDataLabel_->sizeThatFits({}).height;
    return height;
}

// The list.

std::shared_ptr<PHRecentCallDetailsView> PHRecentCallDetailsView::init() {
    auto view = std::shared_ptr<PHRecentCallDetailsView>(new PHRecentCallDetailsView());
    // Kept apart from the constructor because shared_from_this works only once a shared pointer
    // owns the view.
    view->_initDetailsView();
    return view;
}

void PHRecentCallDetailsView::_initDetailsView() {
    _initWithFrame({});
    observeFormatterChanges();
    // The notification centre keeps the closure, so a strong reference here would stop the view
    // from ever being destroyed and its observer from being removed.
    std::weak_ptr<PHRecentCallDetailsView> weak = kq::as<PHRecentCallDetailsView>(shared_from_this());
    formattersObserver_ = KQNotificationCenter::defaultCenter().addObserverForName(
        PHRecentCallDetailsViewFormattersDidChangeNotification, nullptr, nullptr, [weak](const KQNotification&) {
            auto self = weak.lock();
            // A view without a call has no rows to reformat and is left as it is.
            if (!self || !self->recentCall_) return;
            for (auto subviews = self->subviews(); const auto& view : subviews) view->removeFromSuperview();
            self->loadSubviews();
        });
}

PHRecentCallDetailsView::~PHRecentCallDetailsView() { KQNotificationCenter::defaultCenter().removeObserver(formattersObserver_); }

void PHRecentCallDetailsView::setRecentCall(const QYRecentCallRef& call) {
    // Compares references, so setting the same call object again does not rebuild the rows.
    if (call == recentCall_) return;
    recentCall_ = call;
    // Loops over its own copy of the list, as each removal changes the view's subviews. Clearing
    // must come first, because loadSubviews only adds views.
    for (auto subviews = this->subviews(); const auto& view : subviews) view->removeFromSuperview();
    loadSubviews();
}

std::vector<KQDictionary> PHRecentCallDetailsView::callOccurrences() const {
    if (!recentCall_) return {};
    std::vector<KQDictionary> occurrences = recentCall_->callOccurrences();
    // A call that lists no occurrences is shown as a single one made from the call itself, so it
    // still gets a row.
    if (occurrences.empty()) occurrences.push_back(recentCall_->occurrence());
    auto dateOf = [](const KQDictionary& o) {
        KQValue date = valueOf(o, kQYCallOccurrenceDateKey);
        return date.isDate() ? std::optional<KQDate>(date.dateValue()) : std::nullopt;
    };
    // Undated ones go last; they are skipped when the rows are made.
    std::stable_sort(occurrences.begin(), occurrences.end(), [&](const KQDictionary& a, const KQDictionary& b) {
        auto da = dateOf(a), db = dateOf(b);
        // A dated entry goes before an undated one, and two undated ones count as equal, which
        // keeps the ordering consistent as the sort requires. Equal entries stay in their original
        // order.
        if (!da || !db) return da.has_value() && !db.has_value();
        // The operands are swapped to put the newest first: occurrences at 9:00, 11:00 and 10:00
        // on one day come out as 11:00, 10:00, 9:00.
        return *db < *da;
    });
    return occurrences;
}

void PHRecentCallDetailsView::loadSubviews() {
    // Everything from the previous load is reset here, so a call without dated occurrences leaves
    // no old rows, heading or height behind.
    summaries_.clear();
    dateLabel_ = nullptr;
    intrinsicContentHeight_ = 0;
    double width = bounds().size.width;
    std::optional<KQDate> newest;
    double headingBottom = scaledUp(40);
    // The first row starts below the heading's baseline area: if scaling leaves lengths unchanged,
    // the heading ends at 40 and the rows begin at 50.
    double top = headingBottom + scaledUp(10);
    double rowsHeight = 0;
    std::vector<UXLayoutConstraintRef> constraints;
    std::shared_ptr<PHRecentCallDetailsItemView> previous;
    // Rows talk to the list through this interface and hold it weakly, since the list already owns
    // the rows.
    std::weak_ptr<PHRecentCallDetailsItemViewDelegate> self =
        std::dynamic_pointer_cast<PHRecentCallDetailsItemViewDelegate>(shared_from_this());
    for (const auto& occurrence : callOccurrences()) {
        KQValue date = valueOf(occurrence, kQYCallOccurrenceDateKey);
        if (!date.isDate()) continue;
        // The occurrences arrive newest first, so the first dated one supplies the heading.
        if (!newest) newest = date.dateValue();
        KQValue statusValue = valueOf(occurrence, kQYCallOccurrenceCallStatusKey);
        // A missing or non-numeric status becomes unknown, which keeps the row but normally leaves
        // its status text empty.
        uint32_t status = statusValue.isNumber() ? static_cast<uint32_t>(statusValue.unsignedValue()) : kQYCallStatusUnknown;
        KQValue durationValue = valueOf(occurrence, kQYCallOccurrenceDurationKey);
        double duration = durationValue.isNumber() ? durationValue.doubleValue() : 0;
        KQValue data = valueOf(occurrence, kQYCallOccurrenceDataUsageKey);
        std::optional<std::string> statusText, durationText;
        if (status == kQYCallStatusAnsweredElsewhere) {
            statusText = historyText("CALL_STATUS_ANSWERED_ELSEWHERE");
        } else if (status == kQYCallStatusCancelled) {
            statusText = historyText("CALL_STATUS_CANCELLED");
        } else if (status == kQYCallStatusMissed) {
            // The exact comparisons come first; the connected test that follows is a bit mask, so
            // one branch covers every connected variant.
            statusText = historyText("CALL_STATUS_MISSED");
        } else if (status & kQYCallStatusConnected) {
            // Any connected status that is not exactly the incoming one is labelled outgoing.
            statusText = historyText(status == kQYCallStatusConnectedIncoming ? "CALL_STATUS_CONNECTED_INCOMING"
                                                                              : "CALL_STATUS_CONNECTED_OUTGOING");
            // Only connected calls get a duration, so a missed or cancelled call shows none even
            // if the occurrence carries a number.
            durationText = stringForTimeInterval(duration);
            if (data.isNumber())
                durationText = KQBundle::mainBundle()->localizedStringWithFormat(
                    "DURATION_DATA_FORMAT_%@_(%@)", "PHCallHistory", durationText.value_or(""),
                    stringForDataUsage(data.integerValue()));
        }
        KQValue uuid = valueOf(occurrence, kQYCallOccurrenceUniqueIdKey);
        // The taller row depends on data usage being recorded, not on the status.
        double height = data.isNumber() ? kRowHeightWithDataUsage : kRowHeight;
        // An occurrence without a string id gives a row with no UUID, which gets neither a
        // conversation glyph nor a tap action.
        auto row = PHRecentCallDetailsItemView::initWithFrameCallUUIDAndDelegate(
            {{0, top}, {width, height}}, uuid.isString() ? std::optional<std::string>(uuid.stringValue()) : std::nullopt, self);
        row->durationAndDataLabel()->setText(durationText.value_or(""));
        row->statusLabel()->setText(statusText.value_or(""));
        row->timeLabel()->setText(timeFormatter().stringFromDate(date.dateValue()).value_or(""));
        row->setTranslatesAutoresizingMaskIntoConstraints(false);
        addSubview(row);
        // The frame above holds until the first layout; the ties keep the rows spanning the list when it is sized later.
        constraints.push_back(row->leadingAnchor().constraintEqualToAnchor(leadingAnchor()));
        constraints.push_back(row->trailingAnchor().constraintEqualToAnchor(trailingAnchor()));
        // Each row hangs from the one above it and only the first is tied to the list's top, so
        // the rows stay stacked without gaps.
        constraints.push_back(previous ? row->topAnchor().constraintEqualToAnchor(previous->bottomAnchor())
                                       : row->topAnchor().constraintEqualToAnchor(topAnchor(), top));
        constraints.push_back(row->heightAnchor().constraintEqualToConstant(height));
        previous = row;
        // Kept in display order, so the summaries match the rows from top to bottom.
        summaries_.push_back(row);
        top += height;
        rowsHeight += height;
    }
    if (newest) {
        dateLabel_ = UXLabel::initWithFrame({});
        dateLabel_->setFont(UXFontRingset::preferredSubheadline1Font());
        dateLabel_->setTextAlignment(UXTextAlignment::Natural);
        for (int axis : {kHorizontal, kVertical}) {
            dateLabel_->setContentCompressionResistancePriorityForAxis(1000, axis);
            dateLabel_->setContentHuggingPriorityForAxis(1000, axis);
        }
        dateLabel_->setText(dateFormatter().stringFromDate(*newest).value_or(""));
        dateLabel_->setTranslatesAutoresizingMaskIntoConstraints(false);
        addSubview(dateLabel_);
        GRSize fitted = dateLabel_->sizeThatFits({});
        // Placed by its bottom edge, so a taller font grows upwards and never into the rows. A
        // label 18 points high with the heading ending at 40 starts at 22.
        dateLabel_->setFrame({{0, headingBottom - fitted.height}, fitted});
        constraints.push_back(dateLabel_->leadingAnchor().constraintEqualToAnchor(leadingAnchor()));
        constraints.push_back(dateLabel_->bottomAnchor().constraintEqualToAnchor(topAnchor(), headingBottom));
    }
    // Activated together at the end, when every view is already in the hierarchy; constraints
    // between views with no common ancestor cannot be activated.
    UXLayoutConstraint::activateConstraints(constraints);
    // Adds the space around the rows to their summed height. With unscaled lengths that is 4 + 48
    // = 52 points, so rows that begin at 50 leave 2 points under the last one. Both parts are
    // added before rounding up, so only one rounding occurs.
    intrinsicContentHeight_ = rowsHeight + std::ceil(UXFontRingset::preferredSubheadline1Font()->_scaledValueForValue(4) +
                                                     UXFontRingset::preferredSubheadline1Font()->_scaledValueForValue(48));
}

std::optional<std::string> PHRecentCallDetailsView::stringForTimeInterval(double seconds) {
    // Written as a negated comparison so that NaN is rejected together with zero, negative and
    // sub-second durations.
    if (!(seconds >= 1)) return std::nullopt;
    // The cap lies just under the largest int64_t, because converting a double beyond that range
    // is undefined. Fractions are dropped, so 59.9 becomes 59 seconds.
    auto whole = static_cast<int64_t>(std::min(seconds, 9.2e18));
    // Called only with one or more minutes, so "less than 2" means exactly one and picks the
    // singular key.
    auto minutes = [](int64_t m) { return countText(m < 2 ? "%@_MINUTE" : "%@_MINUTES", m); };
    if (whole < 60) return countText(whole < 2 ? "%@_SECOND" : "%@_SECONDS", whole);
    // Seconds are dropped from a minute upwards: 90 seconds gives 1 minute, and 3599 gives 59
    // minutes.
    if (whole < 3600) return minutes(whole / 60);
    int64_t hours = whole / 3600, rest = whole % 3600;
    std::string text = countText(hours < 2 ? "%@_HOUR" : "%@_HOURS", hours);
    // Whole minutes are added only when there is at least one: 3725 seconds gives 1 hour and 2
    // minutes, while 3659 gives just 1 hour.
    if (rest >= 60) text = KQFormat("%@ %@", text, minutes(rest / 60));
    return text;
}

std::string PHRecentCallDetailsView::stringForDataUsage(int64_t bytes) {
    // Negative counts are raised to zero first, as the unsigned cast would turn -1 into an
    // enormous size.
    return KQByteCountFormatter::stringFromByteCount(static_cast<uint64_t>(std::max<int64_t>(bytes, 0)));
}

std::shared_ptr<KQObject> PHRecentCallDetailsView::rttConversationForUUID(const std::string& uuid) {
    auto delegate = delegate_.lock();
    // With no delegate the answer is null, so rows are built in their plain form.
    return delegate ? delegate->rttConversationForUUID(uuid) : nullptr;
}

void PHRecentCallDetailsView::presentConversationForUUID(const std::string& uuid) {
    if (auto delegate = delegate_.lock()) delegate->presentConversationForUUID(uuid);
}

int64_t PHRecentCallDetailsView::recentCallTTYType() {
    auto delegate = delegate_.lock();
    // Zero stands for no delegate; a row asks for the type only after a conversation was found.
    return delegate ? delegate->recentCallTTYType() : 0;
}
