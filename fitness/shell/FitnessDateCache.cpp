#include "fitness/shell/FitnessDateCache.h"

#include "fitness/shell/FitnessConstants.h"
#include "platform/dispatch/KQQueue.h"
#include "platform/notify/KQNotificationCenter.h"
#include "platform/notify/KQSystemTimeNotifications.h"

KQ_REGISTER_CLASS(FitnessDateCache)

std::shared_ptr<FitnessDateCache> FitnessDateCache::init() {
    struct Made : FitnessDateCache {};
    auto cache = std::make_shared<Made>();
    cache->currentDate_ = KQDate::now();
    // The platform cache reads the current calendar again at each change, so a new zone moves "yesterday" with it.
    cache->dateCache_ = XJDateCache::init();
    cache->dateCache_->registerObserver(cache);
    return cache;
}

FitnessDateCache::~FitnessDateCache() {
    // The platform cache holds its observers weakly; it goes with this object.
    dateCache_.reset();
}

void FitnessDateCache::dateCacheDidUpdateOnNotification(XJDateCache&, const std::string& notificationName) {
    if (notificationName == KQSignificantTimeChangeNotification) timeChanged();
}

void FitnessDateCache::timeChanged() {
    std::weak_ptr<FitnessDateCache> weak = std::static_pointer_cast<FitnessDateCache>(shared_from_this());
    KQQueue::main()->async([weak] {
        auto self = weak.lock();
        if (!self || !self->dateCache_) return;
        const auto& calendar = *self->calendar();
        const KQDate now = KQDate::now();
        auto yesterday = calendar.dateByAddingUnit(KQCalendarUnitDay, -1, now);
        // The screens showed the day that has just ended: follow the clock.
        if (yesterday && calendar.isDateInSameDayAsDate(self->currentDate_, *yesterday))
            self->setCurrentDateFrom(now, nullptr);
    });
}

void FitnessDateCache::setCurrentDateFrom(const KQDate& date, const KQObject* sender) {
    if (date == currentDate_) return;
    currentDate_ = date;
    KQNotificationCenter::defaultCenter().postNotificationName(FitnessCurrentDateChangedNotification, sender);
}
