/*
 * Implements three immutable chart entries: a quantity over a time span, a stand state at a time
 * stamp, and a workout with an optional source. Each is built by a static initializer, written
 * field by field to a keyed coder, and rebuilt by an initWithCoder that goes back through that
 * same initializer, so decoded objects keep the same rules as fresh ones. Dates travel as seconds
 * since the reference date. The key strings in each encode and decode pair must stay identical,
 * and changing one makes existing archives unreadable for that field.
 */
#include "platform/stores/health/XJActivityStatistics.h"

#include "platform/core/KQException.h"
#include "platform/core/KQFormat.h"

KQ_REGISTER_CLASS(_XJActivityStatisticsQuantityInfo)
KQ_REGISTER_CLASS(_XJActivityStatisticsStandHourInfo)
KQ_REGISTER_CLASS(_XJActivityStatisticsWorkoutInfo)
KQ_REGISTER_SECURE_CODING(_XJActivityStatisticsQuantityInfo)
KQ_REGISTER_SECURE_CODING(_XJActivityStatisticsStandHourInfo)
KQ_REGISTER_SECURE_CODING(_XJActivityStatisticsWorkoutInfo)

namespace {

// Counterpart of the encoders' timeIntervalSinceReferenceDate() calls; both sides must use the
// same epoch, or decoded dates shift.
KQDate decodeDate(KQCoder& coder, std::string_view key) {
    return KQDate::dateWithTimeIntervalSinceReferenceDate(coder.decodeDoubleForKey(key));
}

}  // namespace

std::shared_ptr<_XJActivityStatisticsQuantityInfo> _XJActivityStatisticsQuantityInfo::initWithStartDateEndDateQuantity(
    KQDate startDate, KQDate endDate, XJQuantityRef quantity) {
    // make_shared needs a public constructor, and the class's own is protected. This local
    // subclass has an implicit public one that may call it; the other initializers here use the
    // same device.
    struct Made : _XJActivityStatisticsQuantityInfo {};
    auto info = std::make_shared<Made>();
    info->start_ = startDate;
    info->end_ = endDate;
    // A null quantity becomes a count of 0. The encoder, isEqual and description rely on this,
    // since they use quantity_ without a null check.
    info->quantity_ = quantity ? std::move(quantity) : XJQuantity::quantityWithUnitDoubleValue(XJUnit::countUnit(), 0);
    return info;
}

std::shared_ptr<_XJActivityStatisticsQuantityInfo> _XJActivityStatisticsQuantityInfo::initWithCoder(KQCoder& coder) {
    auto unit = XJUnit::unitFromString(coder.decodeStringForKey("unit"));
    // Without a unit the stored number has no meaning, so decoding throws rather than falling back
    // to the count unit that the initializer uses for a null quantity.
    if (!unit) throw KQException(KQInvalidUnarchiveOperationException, "quantity info names no unit");
    return initWithStartDateEndDateQuantity(decodeDate(coder, "startDate"), decodeDate(coder, "endDate"),
                                            XJQuantity::quantityWithUnitDoubleValue(unit, coder.decodeDoubleForKey("value")));
}

void _XJActivityStatisticsQuantityInfo::encodeWithCoder(KQCoder& coder) const {
    coder.encodeDoubleForKey(start_.timeIntervalSinceReferenceDate(), "startDate");
    coder.encodeDoubleForKey(end_.timeIntervalSinceReferenceDate(), "endDate");
    coder.encodeObjectForKey(quantity_->unit()->unitString(), "unit");
    // The value is written in the quantity's own unit, the one named under "unit" just above, so
    // the decoder can pair the two without converting.
    coder.encodeDoubleForKey(quantity_->doubleValueForUnit(*quantity_->unit()), "value");
}

bool _XJActivityStatisticsQuantityInfo::isEqual(const KQObject& other) const {
    auto o = dynamic_cast<const _XJActivityStatisticsQuantityInfo*>(&other);
    // The cast yields null for an object of another class, which then compares unequal. Dates must
    // match exactly, with no tolerance.
    return o && o->start_ == start_ && o->end_ == end_ && o->quantity_->isEqual(*quantity_);
}

std::string _XJActivityStatisticsQuantityInfo::description() const {
    return KQFormat("<_XJActivityStatisticsQuantityInfo %@ - %@: %@>", start_, end_, quantity_);
}

std::shared_ptr<_XJActivityStatisticsStandHourInfo> _XJActivityStatisticsStandHourInfo::initWithTimeStampState(double timeStamp,
                                                                                                               int64_t state) {
    struct Made : _XJActivityStatisticsStandHourInfo {};
    auto info = std::make_shared<Made>();
    info->timeStamp_ = timeStamp;
    info->state_ = state;
    return info;
}

std::shared_ptr<_XJActivityStatisticsStandHourInfo> _XJActivityStatisticsStandHourInfo::initWithCoder(KQCoder& coder) {
    return initWithTimeStampState(coder.decodeDoubleForKey("timeStamp"), coder.decodeInt64ForKey("state"));
}

void _XJActivityStatisticsStandHourInfo::encodeWithCoder(KQCoder& coder) const {
    coder.encodeDoubleForKey(timeStamp_, "timeStamp");
    coder.encodeInt64ForKey(state_, "state");
}

bool _XJActivityStatisticsStandHourInfo::isEqual(const KQObject& other) const {
    auto o = dynamic_cast<const _XJActivityStatisticsStandHourInfo*>(&other);
    // The time stamps are compared as plain doubles, so two entries for the same hour that differ
    // by a fraction of a second are unequal.
    return o && o->timeStamp_ == timeStamp_ && o->state_ == state_;
}

std::string _XJActivityStatisticsStandHourInfo::description() const {
    // The cast makes the argument match %lld on platforms where int64_t is long rather than long
    // long.
    return KQFormat("<_XJActivityStatisticsStandHourInfo %@: %lld>",
                    KQDate::dateWithTimeIntervalSinceReferenceDate(timeStamp_), static_cast<long long>(state_));
}

std::shared_ptr<_XJActivityStatisticsWorkoutInfo> _XJActivityStatisticsWorkoutInfo::initWithStartDateEndDateSource(
    KQDate startDate, KQDate endDate, XJSourceRef source) {
    struct Made : _XJActivityStatisticsWorkoutInfo {};
    auto info = std::make_shared<Made>();
    info->start_ = startDate;
    info->end_ = endDate;
    info->source_ = std::move(source);
    return info;
}

std::shared_ptr<_XJActivityStatisticsWorkoutInfo> _XJActivityStatisticsWorkoutInfo::initWithCoder(KQCoder& coder) {
    XJSourceRef source;
    // The presence of this one key decides whether there is a source at all. The encoder writes it
    // for every non-null source, even one whose identifier is empty, so "no source" survives a
    // round trip as null.
    if (coder.containsValueForKey("sourceBundleIdentifier")) {
        source = XJSource::initWithNameBundleIdentifierIsApplication(coder.decodeStringForKey("sourceName"),
                                                                     coder.decodeStringForKey("sourceBundleIdentifier"),
                                                                     coder.decodeBoolForKey("sourceIsApplication"));
        // The watch flag is not an argument of the source's initializer, so it is set separately,
        // before the source is handed to the workout.
        source->_setOrvaneWatch(coder.decodeBoolForKey("sourceIsWatch"));
    }
    return initWithStartDateEndDateSource(decodeDate(coder, "startDate"), decodeDate(coder, "endDate"), std::move(source));
}

void _XJActivityStatisticsWorkoutInfo::encodeWithCoder(KQCoder& coder) const {
    coder.encodeDoubleForKey(start_.timeIntervalSinceReferenceDate(), "startDate");
    coder.encodeDoubleForKey(end_.timeIntervalSinceReferenceDate(), "endDate");
    // Leaves out all four source keys together, which is what initWithCoder reads as no source.
    if (!source_) return;
    coder.encodeObjectForKey(source_->name(), "sourceName");
    coder.encodeObjectForKey(source_->bundleIdentifier(), "sourceBundleIdentifier");
    coder.encodeBoolForKey(source_->_isApplication(), "sourceIsApplication");
    coder.encodeBoolForKey(source_->_isOrvaneWatch(), "sourceIsWatch");
}

std::optional<std::string> _XJActivityStatisticsWorkoutInfo::sourceName() const {
    if (!source_ || source_->name().empty()) return std::nullopt;
    return source_->name();
}

bool _XJActivityStatisticsWorkoutInfo::isEqual(const KQObject& other) const {
    auto o = dynamic_cast<const _XJActivityStatisticsWorkoutInfo*>(&other);
    // Comparing presence first rules out one side having a source and the other none, so the
    // return below can dereference both once source_ is known to be set.
    if (!o || o->start_ != start_ || o->end_ != end_ || bool(o->source_) != bool(source_)) return false;
    // Two workouts without a source are equal here. Otherwise the name and watch flag must match
    // in addition to the sources' own isEqual.
    return !source_ || (source_->isEqual(*o->source_) && source_->name() == o->source_->name() &&
                        source_->_isOrvaneWatch() == o->source_->_isOrvaneWatch());
}

std::string _XJActivityStatisticsWorkoutInfo::description() const {
    return KQFormat("<_XJActivityStatisticsWorkoutInfo %@ - %@: %@>", start_, end_, source_ ? source_->bundleIdentifier() : "none");
}
