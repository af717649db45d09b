#pragma once

// The day the history tab's screens show (a moment within it; now at
// creation), shared by those screens. Each change is announced with
// FitnessCurrentDateChangedNotification, its object the component that made
// it (none when the clock did: at a significant time change, a selected
// yesterday moves to now). Main thread.

#include <memory>
#include <string>

#include "platform/core/KQDate.h"
#include "platform/core/KQObject.h"
#include "platform/intl/KQGregorianCalendar.h"
#include "platform/kits/healthinterface/XJDateCache.h"

class FitnessDateCache : public KQObject, public XJDateCacheObserver {
    KQ_CLASS(FitnessDateCache, KQObject)

public:
    static std::shared_ptr<FitnessDateCache> init();
    ~FitnessDateCache() override;

    void dateCacheDidUpdateOnNotification(XJDateCache& cache, const std::string& notificationName) override;
    void timeChanged();
    // Stores and announces only a date that differs from the current one.
    void setCurrentDateFrom(const KQDate& date, const KQObject* sender);

    const KQDate& currentDate() const { return currentDate_; }
    const std::shared_ptr<XJDateCache>& dateCache() const { return dateCache_; }
    // The user's current calendar, following zone and locale changes.
    const std::shared_ptr<KQGregorianCalendar>& calendar() const { return dateCache_->calendar(); }

protected:
    FitnessDateCache() = default;

private:
    KQDate currentDate_;
    std::shared_ptr<XJDateCache> dateCache_;
};
