/*
 * Holds the selected time scope and passes each assignment on to weakly held observers, which get
 * the controller itself and read the value from it.
 */
#include "health/InteractiveCharts/QVSelectedTimeScopeController.h"

KQ_REGISTER_CLASS(QVSelectedTimeScopeController)

std::shared_ptr<QVSelectedTimeScopeController> QVSelectedTimeScopeController::init() {
    return std::shared_ptr<QVSelectedTimeScopeController>(new QVSelectedTimeScopeController());
}

void QVSelectedTimeScopeController::setSelectedTimeScope(XJTimeScope timeScope) {
    // Stored before the observers are told, so one that reads the scope during its callback sees
    // the new value, not the previous one.
    selectedTimeScope_ = timeScope;
    _notifyObservers();
}

void QVSelectedTimeScopeController::addObserver(const std::shared_ptr<QVSelectedTimeScopeObserver>& observer) {
    observers_.add(observer);
}

void QVSelectedTimeScopeController::removeObserver(const std::shared_ptr<QVSelectedTimeScopeObserver>& observer) {
    observers_.remove(observer);
}

void QVSelectedTimeScopeController::_notifyObservers() {
    // A copy: an observer may add or remove observers while it is told.
    for (const auto& observer : observers_.allObjects()) observer->timeScopeControllerDidUpdateSelectedTimeScope(*this);
}
