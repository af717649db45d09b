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
    cache->calendar_ = KQGregorianCalendar::currentCalendar();
    cache->dateCache_ = XJDateCache::initWithCalendar(cache->calendar_);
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
        if (!self || !self->calendar_) return;
        const KQDate now = KQDate::now();
        auto yesterday = self->calendar_->dateByAddingUnit(KQCalendarUnitDay, -1, now);
        // The screens showed the day that has just ended: follow the clock.
        if (yesterday && self->calendar_->isDateInSameDayAsDate(self->currentDate_, *yesterday))
            self->setCurrentDateFrom(now, nullptr);
    });
}

void FitnessDateCache::setCurrentDateFrom(const KQDate& date, const KQObject* sender) {
    if (date == currentDate_) return;
    currentDate_ = date;
    KQNotificationCenter::defaultCenter().postNotificationName(FitnessCurrentDateChangedNotification, sender);
}
