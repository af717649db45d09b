#pragma once

// The one chart time scope selected app-wide, so a chart opened anywhere
// starts where the user last left one and the time-scope controls on show
// stay in step. Owned by the profile. Main thread only.

#include <memory>

#include "platform/core/KQObject.h"
#include "platform/core/KQWeakContainers.h"
#include "platform/stores/health/XJHealthApp.h"

class QVSelectedTimeScopeController;

class QVSelectedTimeScopeObserver {
public:
    virtual ~QVSelectedTimeScopeObserver() = default;
    virtual void timeScopeControllerDidUpdateSelectedTimeScope(QVSelectedTimeScopeController& controller) = 0;
};

class QVSelectedTimeScopeController : public KQObject {
    KQ_CLASS(QVSelectedTimeScopeController, KQObject)

public:
    // Starts at the week.
    static std::shared_ptr<QVSelectedTimeScopeController> init();

    XJTimeScope selectedTimeScope() const { return selectedTimeScope_; }
    // Tells every living observer, in no set order, also when the value is unchanged.
    void setSelectedTimeScope(XJTimeScope timeScope);
    // Held weakly; adding twice keeps one entry.
    void addObserver(const std::shared_ptr<QVSelectedTimeScopeObserver>& observer);
    void removeObserver(const std::shared_ptr<QVSelectedTimeScopeObserver>& observer);

protected:
    QVSelectedTimeScopeController() = default;

private:
    void _notifyObservers();

    KQWeakSet<QVSelectedTimeScopeObserver> observers_;
    XJTimeScope selectedTimeScope_ = XJTimeScopeWeek;
};
