/*
 * Builds a summary once and compares it by type code, sample date and value; the calendar takes no
 * part in equality. The latest-summaries query relies on that comparison to tell a real change
 * from a repeated result.
 */
#include "platform/kits/healthinterface/_XJSummary.h"

#include "platform/core/KQFormat.h"

KQ_REGISTER_CLASS(_XJSummary)

std::shared_ptr<const _XJSummary> _XJSummary::initWithTypeCodeValueSampleDateUsingCalendar(
    int64_t typeCode, std::shared_ptr<const KQObject> value, KQDate sampleDate, std::shared_ptr<KQGregorianCalendar> calendar) {
    auto summary = std::shared_ptr<_XJSummary>(new _XJSummary());
    summary->typeCode_ = typeCode;
    summary->value_ = std::move(value);
    summary->sampleDate_ = sampleDate;
    summary->calendar_ = calendar ? std::move(calendar) : KQGregorianCalendar::currentCalendar();
    return summary;
}

KQDateComponents _XJSummary::dateComponentsForCalendar(const KQGregorianCalendar& calendar) const {
    return calendar.componentsFromDate(KQCalendarUnitYear | KQCalendarUnitMonth | KQCalendarUnitDay, sampleDate_);
}

bool _XJSummary::isEqual(const KQObject& other) const {
    auto* summary = dynamic_cast<const _XJSummary*>(&other);
    if (!summary || summary->typeCode_ != typeCode_ || summary->sampleDate_ != sampleDate_) return false;
    // If either value is missing, the two are equal only when both are, and the null is never
    // dereferenced.
    if (!value_ || !summary->value_) return value_ == summary->value_;
    return value_->isEqual(*summary->value_);
}

uint64_t _XJSummary::hash() const {
    // The value is left out, so summaries differing only in value share a hash; equal ones still
    // hash alike, as lookup needs.
    return uint64_t(typeCode_) * 31u + std::hash<double>()(sampleDate_.timeIntervalSinceReferenceDate());
}

std::string _XJSummary::description() const {
    return KQFormat("<_XJSummary %lld %@>", static_cast<long long>(typeCode_), sampleDate_.description());
}
