/*
 * Formats one night's sleep figures into header and detail texts. The factories go through a
 * shared helper that stores the analysis with its first day and that day's primary period;
 * afterwards the sources only read those fields and build a new section on each call. A null
 * section marks a row or column with nothing to show. Apart from the summary, the sources read a
 * missing period through a shared empty one, so they need no null checks of their own.
 */
#include "health/Models/Data/QVSleepDetailDataSources.h"

#include <cmath>

#include "health/Utilities/QVUtilities.h"
#include "platform/core/KQFormat.h"
#include "platform/intl/KQLocalizedPercent.h"
#include "platform/intl/KQTimeZone.h"
#include "platform/kits/healthinterface/XJClinicalRecordsUI.h"
#include "platform/kits/healthinterface/XJTimePeriodStrings.h"

KQ_REGISTER_CLASS(QVSleepDetailViewSummaryDataSource)
KQ_REGISTER_CLASS(QVSleepDetailViewConsistencyDataSource)
KQ_REGISTER_CLASS(QVSleepDetailViewEfficiencyDataSource)
KQ_REGISTER_CLASS(QVSleepDetailViewInterruptionsDataSource)
KQ_REGISTER_CLASS(QVSleepDetailViewDurationDataSource)

namespace {
constexpr int64_t kTimeTemplate = 19;

// A night without a primary period reads as one with every figure 0.
const XJSleepPeriod& periodOf(const XJSleepPeriodRef& period) {
    // Static, so the reference handed back for a null period stays valid after the call; for a
    // real one it lasts as long as the source's own pointer.
    static const XJSleepPeriodRef empty = XJSleepPeriod::periodWithFields({});
    return period ? *period : *empty;
}

QVSleepDetailSectionRef plain(const char* header, const std::string& detail) {
    return QVSleepDetailSection::sectionWithHeaderTextDetailText(QVLocalizedString(header), detail);
}

// The seconds are optional so that a blank summary can pass none and still get its header; the two
// fonts set the number apart from its unit.
QVSleepDetailSectionRef mainWith(const char* header, std::optional<double> seconds, int64_t style) {
    return QVSleepDetailSection::sectionWithHeaderTextAttributedDetailText(
        QVLocalizedString(header), XJTimePeriodStringWithFonts(QVSleepDetailViewAppearance::mainSectionDetailFont(),
                                                               QVSleepDetailViewAppearance::mainSectionUnitDetailFont(), seconds, style));
}

std::string timeText(const KQDate& date) { return XJLocalizedStringForDateAndTemplate(date, kTimeTemplate); }

template <class T>
std::shared_ptr<T> made(const XJSleepAnalysisRef& analysis) {
    // The sources' constructors are protected, which std::make_shared can't reach; a local
    // subclass can, and its pointer converts back to T.
    struct Made : T {};
    auto source = std::make_shared<Made>();
    source->_initWithSleepAnalysis(analysis);
    return source;
}
}  // namespace

void QVSleepDetailDataSource::_initWithSleepAnalysis(const XJSleepAnalysisRef& analysis) {
    // The pointers are null from the first gap in the chain onwards: no analysis or no days clears
    // both, a day without a primary period clears only the second.
    sleepAnalysis_ = analysis;
    sleepDay_ = analysis && !analysis->sleepDays().empty() ? analysis->sleepDays().front() : nullptr;
    sleepPeriod_ = sleepDay_ ? sleepDay_->primarySleepPeriod() : nullptr;
}

// ---- summary

std::shared_ptr<QVSleepDetailViewSummaryDataSource> QVSleepDetailViewSummaryDataSource::initWithSleepAnalysis(
    const XJSleepAnalysisRef& analysis) {
    // An analysis without days is dropped just like a null one, so sleepAnalysis() is null
    // whenever the source is blank.
    const bool blank = !analysis || analysis->sleepDays().empty();
    auto source = made<QVSleepDetailViewSummaryDataSource>(blank ? nullptr : analysis);
    source->isBlank_ = blank;
    return source;
}

QVSleepDetailSectionRef QVSleepDetailViewSummaryDataSource::mainSection() const {
    // The blank test must come first, because sleepDay() is null then and the next lines read
    // through it.
    if (isBlank_) return mainWith("TIME_IN_BED_HEADER", std::nullopt, 0);
    // These are the day's totals, not the primary period's; a day with no time asleep falls back
    // to its time in bed.
    if (sleepDay()->asleepDuration() > QVSleepDurationEpsilon) return mainWith("TIME_ASLEEP_HEADER", sleepDay()->asleepDuration(), 0);
    return mainWith("TIME_IN_BED_HEADER", sleepDay()->inBedDuration(), 0);
}

QVSleepDetailSectionRef QVSleepDetailViewSummaryDataSource::detailSectionForRowColumn(int64_t row, int64_t) const {
    if (row != 0 && row != 1) return nullptr;
    const char* header = row == 0 ? "SLEEP_FROM_HEADER" : "SLEEP_TO_HEADER";
    const auto& period = sleepPeriod();
    if (!period) return plain(header, QVLocalizedString("NO_DATA"));
    const KQDate& date = row == 0 ? period->startDate() : period->endDate();
    // A night recorded in another zone keeps that zone's clock: one from Asia/Tokyo read on a
    // device set to Europe/Paris shows Tokyo times. A missing zone name, or the device's own,
    // takes the plain template. If the formatter yields nothing, the header stands over an empty
    // detail.
    const auto& zone = period->timeZoneName();
    if (!zone || *zone == KQTimeZone::systemTimeZone()->name()) return plain(header, timeText(date));
    return plain(header, XJHourMinuteDateFormatterWithTimeZone(*zone)->stringFromDate(date).value_or(""));
}

// ---- consistency

std::shared_ptr<QVSleepDetailViewConsistencyDataSource> QVSleepDetailViewConsistencyDataSource::initWithSleepAnalysis(
    const XJSleepAnalysisRef& analysis) {
    return made<QVSleepDetailViewConsistencyDataSource>(analysis);
}

QVSleepDetailSectionRef QVSleepDetailViewConsistencyDataSource::mainSection() const {
    const XJSleepPeriod& period = periodOf(sleepPeriod());
    const char* regularity = period.isConsistent() ? "BEDTIME_CONSISTENCY_REGULAR" : "BEDTIME_CONSISTENCY_IRREGULAR";
    // Type 0 reports no bedtime whatever the regularity says; a type other than 0 and 1 keeps the
    // regularity wording but moves it under the inferred header.
    switch (period.intendedBedtimeType()) {
        case 0: return plain("BEDTIME_CONSISTENCY_HEADER", QVLocalizedString("BEDTIME_CONSISTENCY_NONE"));
        case 1: return plain("BEDTIME_CONSISTENCY_HEADER", QVLocalizedString(regularity));
        default: return plain("BEDTIME_CONSISTENCY_INFERRED_HEADER", QVLocalizedString(regularity));
    }
}

QVSleepDetailSectionRef QVSleepDetailViewConsistencyDataSource::detailSectionForRowColumn(int64_t row, int64_t) const {
    if (row != 0 && row != 1) return nullptr;
    const XJSleepPeriod& period = periodOf(sleepPeriod());
    const auto headed = [](const char* key, const KQDate& date) { return KQFormat("%@ %@", QVLocalizedString(key), timeText(date)); };
    const auto& intended = period.intendedBedtime();
    if (!intended) return QVSleepDetailSection::sectionWithHeaderTextDetailText(headed("BEDTIME_HEADER", period.startDate()), "");
    const bool start = row == 0;
    const bool conforms = start ? period.startDateConformsToIntendedBedtime() : period.endDateConformsToIntendedBedtime();
    const double offset = start ? period.startDateOffsetFromIntendedBedtime() : period.endDateOffsetFromIntendedBedtime();
    std::string detail = QVLocalizedString("BEDTIME_CONSISTENCY_ON_TIME");
    // The localized text is itself the format and takes the duration as its one argument, so
    // translations must keep that placeholder. The sign only picks the wording: offsets of -600
    // and 600 seconds show the same length.
    if (!conforms)
        detail = KQFormat(QVLocalizedString(offset < 0 ? "BEDTIME_CONSISTENCY_LATE" : "BEDTIME_CONSISTENCY_EARLY"),
                          XJTimePeriodString(std::fabs(offset), 0));
    // The header carries the intended time, not the recorded one; the detail tells how far the
    // night departed from it.
    return QVSleepDetailSection::sectionWithHeaderTextDetailText(
        headed(start ? "BEDTIME_HEADER" : "WAKETIME_HEADER", start ? intended->startDate : intended->endDate), detail);
}

// ---- efficiency

std::shared_ptr<QVSleepDetailViewEfficiencyDataSource> QVSleepDetailViewEfficiencyDataSource::initWithSleepAnalysis(
    const XJSleepAnalysisRef& analysis) {
    return made<QVSleepDetailViewEfficiencyDataSource>(analysis);
}

QVSleepDetailSectionRef QVSleepDetailViewEfficiencyDataSource::mainSection() const {
    return plain("EFFICIENCY_HEADER", KQLocalizedPercentString(periodOf(sleepPeriod()).efficiency()));
}

QVSleepDetailSectionRef QVSleepDetailViewEfficiencyDataSource::detailSectionForRowColumn(int64_t row, int64_t) const {
    const XJSleepPeriod& period = periodOf(sleepPeriod());
    if (row == 0) return plain("TIME_ASLEEP_HEADER", XJTimePeriodString(period.asleepDuration(), 0));
    if (row == 1) return plain("TIME_IN_BED_HEADER", XJTimePeriodString(period.inBedDuration(), 0));
    return nullptr;
}

// ---- interruptions

std::shared_ptr<QVSleepDetailViewInterruptionsDataSource> QVSleepDetailViewInterruptionsDataSource::initWithSleepAnalysis(
    const XJSleepAnalysisRef& analysis) {
    return made<QVSleepDetailViewInterruptionsDataSource>(analysis);
}

QVSleepDetailSectionRef QVSleepDetailViewInterruptionsDataSource::mainSection() const {
    // Zero and below read as the text for none, so a number appears only from 1 up; the cast
    // matches the %ld format.
    const int64_t count = periodOf(sleepPeriod()).numberOfInterruptions();
    return plain("SLEEP_INTERRUPTIONS_HEADER",
                 count <= 0 ? QVLocalizedString("SLEEP_INTERRUPTIONS_NONE") : KQFormat("%ld", static_cast<long>(count)));
}

QVSleepDetailSectionRef QVSleepDetailViewInterruptionsDataSource::detailSectionForRowColumn(int64_t row, int64_t) const {
    const XJSleepPeriod& period = periodOf(sleepPeriod());
    if (row == 0) return plain("TIME_AWAKE_DURING_NIGHT_HEADER", XJTimePeriodString(period.timeAwakeDuringIntendedSleepPeriod(), 0));
    if (row == 1) return plain("TIME_TO_FALL_ASLEEP_HEADER", XJTimePeriodString(period.timeToFallAsleep(), 0));
    return nullptr;
}

// ---- duration

std::shared_ptr<QVSleepDetailViewDurationDataSource> QVSleepDetailViewDurationDataSource::initWithSleepAnalysis(
    const XJSleepAnalysisRef& analysis) {
    return made<QVSleepDetailViewDurationDataSource>(analysis);
}

// Strictly above zero, so a night without a primary period has neither duration.
bool QVSleepDetailViewDurationDataSource::_hasAsleep() const { return periodOf(sleepPeriod()).asleepDuration() > 0; }
bool QVSleepDetailViewDurationDataSource::_hasInBed() const { return periodOf(sleepPeriod()).inBedDuration() > 0; }

int64_t QVSleepDetailViewDurationDataSource::numberOfRows() const { return _hasAsleep() ? 3 : 2; }

// The counts must follow the layout in detailSectionForRowColumn: with both durations the from and
// to pair sits on row 2, otherwise it moves up to row 1.
int64_t QVSleepDetailViewDurationDataSource::numberOfColumnsForRow(int64_t row) const {
    const bool both = _hasAsleep() && _hasInBed();
    switch (row) {
        case 0: return 1;
        case 1: return both ? 1 : 2;
        case 2: return both ? 2 : 0;
        default: return 0;
    }
}

QVSleepDetailSectionRef QVSleepDetailViewDurationDataSource::mainSection() const {
    const XJSleepPeriod& period = periodOf(sleepPeriod());
    // The same condition as _hasAsleep, so when both durations exist the time in bed is left for
    // the first detail row.
    if (period.asleepDuration() > 0) return mainWith("TIME_ASLEEP_HEADER", period.asleepDuration(), 6);
    return mainWith("TIME_IN_BED_HEADER", period.inBedDuration(), 6);
}

QVSleepDetailSectionRef QVSleepDetailViewDurationDataSource::_fromTo(int64_t column) const {
    const XJSleepPeriod& period = periodOf(sleepPeriod());
    if (column == 0) return plain("SLEEP_FROM_HEADER", timeText(period.startDate()));
    if (column == 1) return plain("SLEEP_TO_HEADER", timeText(period.endDate()));
    return nullptr;
}

QVSleepDetailSectionRef QVSleepDetailViewDurationDataSource::detailSectionForRowColumn(int64_t row, int64_t column) const {
    const XJSleepPeriod& period = periodOf(sleepPeriod());
    const bool both = _hasAsleep() && _hasInBed();
    const std::string goal = XJTimePeriodString(period.asleepDurationGoal(), 8);
    if (both) {
        if (row == 0) return plain("TIME_IN_BED_HEADER", XJTimePeriodString(period.inBedDuration(), 4));
        if (row == 1) return plain("SLEEP_GOAL_HEADER", goal);
        if (row == 2) return _fromTo(column);
        return nullptr;
    }
    // Only a night in bed without time asleep names the goal as such.
    if (row == 0) return plain(!_hasAsleep() && _hasInBed() ? "SLEEP_GOAL_HEADER" : "SLEEP_RECOMMENDED_MIN_HEADER", goal);
    // Without both durations there is no separate row for time in bed, as the main section already
    // shows the one duration there may be, and the pair moves up.
    if (row == 1) return _fromTo(column);
    return nullptr;
}
