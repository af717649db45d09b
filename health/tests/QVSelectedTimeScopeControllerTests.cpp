// The app-wide chart time scope: the week at first, every write told to
// every living observer, changed or not.

#include <gtest/gtest.h>

#include "health/InteractiveCharts/QVSelectedTimeScopeController.h"
#include "platform/testing/KQTestEnvironment.h"

namespace {

struct Observer : QVSelectedTimeScopeObserver {
    std::vector<XJTimeScope> heard;
    // The call carries no value, so the observer reads it from the controller. The new scope
    // therefore has to be stored before anyone is told, or the old one would be recorded.
    void timeScopeControllerDidUpdateSelectedTimeScope(QVSelectedTimeScopeController& controller) override {
        heard.push_back(controller.selectedTimeScope());
    }
};

class QVSelectedTimeScopeControllerTest : public KQTestEnvironment {
protected:
    // A controller of its own for each test, so a scope chosen in one test cannot leak into the
    // next.
    std::shared_ptr<QVSelectedTimeScopeController> controller = QVSelectedTimeScopeController::init();
};

TEST_F(QVSelectedTimeScopeControllerTest, EveryWriteTellsEachLivingObserverOnce) {
    EXPECT_EQ(controller->selectedTimeScope(), XJTimeScopeWeek);
    auto kept = std::make_shared<Observer>(), removed = std::make_shared<Observer>();
    auto released = std::make_shared<Observer>();
    controller->addObserver(kept);
    // Added twice on purpose: two writes below still give two entries, not four.
    controller->addObserver(kept);
    controller->addObserver(removed);
    controller->addObserver(released);
    // Drops the last owner while the observer is still registered. The controller may not keep it
    // alive and has to skip it at the next write.
    released.reset();

    controller->setSelectedTimeScope(XJTimeScopeDay);
    controller->setSelectedTimeScope(XJTimeScopeDay);
    EXPECT_EQ(kept->heard, (std::vector<XJTimeScope>{XJTimeScopeDay, XJTimeScopeDay})) << "unchanged values are told too";
    EXPECT_EQ(removed->heard.size(), 2u);

    controller->removeObserver(removed);
    controller->setSelectedTimeScope(XJTimeScopeYear);
    EXPECT_EQ(kept->heard.back(), XJTimeScopeYear);
    // Day, Day and Year make three; the removed observer stays at the two it heard before.
    EXPECT_EQ(kept->heard.size(), 3u);
    EXPECT_EQ(removed->heard.size(), 2u);
    EXPECT_EQ(controller->selectedTimeScope(), XJTimeScopeYear);
}

}  // namespace
