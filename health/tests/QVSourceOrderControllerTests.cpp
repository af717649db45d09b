// The source order controller: reads ask the store each time, writes tell
// every living observer once on the main queue, also after a failed write.

#include <algorithm>

#include <gtest/gtest.h>

#include "health/Models/QVSourceOrderController.h"
#include "platform/core/KQException.h"
#include "platform/stores/health/XJHealthStoreTesting.h"
#include "platform/testing/KQTestEnvironment.h"

namespace {

// Runs the controller against a store whose order calls can be held, failed or answered at once,
// and records what reaches its observers. This observer keeps each order it is told, so a test can
// count the calls and look at their contents. A write goes from the controller to the store and
// comes back to the observers only after the queues have run, hence `runUntilIdle` before the
// checks.
struct Observer : QVSourceOrderObserver {
    std::vector<std::vector<XJSourceRef>> orders;
    bool onMain = true;
    void sourceOrderUpdatedWithOrderDataType(const std::vector<XJSourceRef>& order, const XJObjectTypeRef& type) override {
        // Starts true and is only ever narrowed, so a single call off the main queue leaves it
        // false for good.
        onMain = onMain && KQQueue::current() == KQQueue::main();
        EXPECT_EQ(type->identifier(), XJQuantityTypeIdentifierHeartRate);
        orders.push_back(order);
    }
};

class QVSourceOrderControllerTest : public KQTestEnvironment {
protected:
    std::shared_ptr<XJHealthStore> store = XJHealthStore::init();
    std::shared_ptr<QVSourceOrderController> controller = QVSourceOrderController::initWithHealthStore(store);
    XJObjectTypeRef type = XJObjectType::typeForIdentifier(XJQuantityTypeIdentifierHeartRate);
    XJSourceRef watch = XJSource::initWithNameBundleIdentifierIsApplication("Watch", "com.orvane.health.watch", false);
    XJSourceRef app = XJSource::initWithNameBundleIdentifierIsApplication("Runner", "com.example.runner", true);
};

TEST_F(QVSourceOrderControllerTest, ReadsAskTheStoreEveryTimeAndNotWithoutACompletion) {
    // While answers are held, a request that reached the store would be counted as held. A count
    // of 0 therefore shows that the controller did not ask at all.
    XJHealthStoreTesting::setCallAnswer(XJStoreCall::Order, XJCallAnswer::Hold);
    controller->getOrderedSourcesForDataTypeWithCompletion(type, nullptr);
    EXPECT_EQ(XJHealthStoreTesting::heldCount(XJStoreCall::Order), 0u);
    XJHealthStoreTesting::setCallAnswer(XJStoreCall::Order, XJCallAnswer::AtOnce);

    int answers = 0;
    std::optional<std::vector<XJSourceRef>> got;
    auto read = [&] {
        controller->getOrderedSourcesForDataTypeWithCompletion(type, [&](auto sources, const XJObjectTypeRef& t) {
            ++answers;
            got = sources;
            EXPECT_EQ(t, type) << "the same type object";
            EXPECT_NE(KQQueue::current(), KQQueue::main()) << "on the store's queue";
        });
        runUntilIdle();
    };
    read();
    ASSERT_TRUE(got);
    // The optional is filled but its list is empty: a type without an order still gets an answer.
    EXPECT_TRUE(got->empty()) << "never ordered";
    // Written straight to the store, past the controller, so a list kept from the first read would
    // still be empty in the second.
    store->updateOrderedSourcesForObjectTypeCompletion({watch, app}, type, nullptr);
    read();
    EXPECT_EQ(answers, 2);
    ASSERT_EQ(got->size(), 2u);
    EXPECT_EQ((*got)[0], watch) << "no cached answer";
}

TEST_F(QVSourceOrderControllerTest, WritesTellEachLivingObserverOnceOnTheMainQueueEvenAfterAFailure) {
    auto first = std::make_shared<Observer>(), second = std::make_shared<Observer>();
    auto gone = std::make_shared<Observer>();
    controller->addObserver(first);
    controller->addObserver(second);
    controller->addObserver(gone);
    // The test lets go of its only reference before the write, so the controller has to get past
    // this registration on its way through the observers.
    gone.reset();

    // Fails the next order call only. The observers are still handed the order that was asked for,
    // although the store did not keep it, and the later write goes through.
    XJHealthStoreTesting::failNext(XJStoreCall::Order, KQError::make("com.kq.test", 1));
    controller->setOrderedSourcesDataType({app, watch}, type);
    runUntilIdle();
    for (const auto& observer : {first, second}) {
        ASSERT_EQ(observer->orders.size(), 1u);
        EXPECT_EQ(observer->orders[0][0], app);
        EXPECT_TRUE(observer->onMain);
    }
    const auto lines = log().lines();
    EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [](const KQLogLine& line) {
        return line.publicText == "Error saving source order" && line.level == KQLogLevel::Error;
    }));
    EXPECT_TRUE(XJHealthStoreTesting::orderWrites().empty()) << "the store kept nothing";

    // Removed between the two writes, so the second observer stays at one order while the first
    // reaches two.
    controller->removeObserver(second);
    controller->setOrderedSourcesDataType({watch}, type);
    runUntilIdle();
    EXPECT_EQ(first->orders.size(), 2u);
    EXPECT_EQ(second->orders.size(), 1u);
}

TEST_F(QVSourceOrderControllerTest, TheObserversAreNotToldOnceTheControllerIsGone) {
    auto observer = std::make_shared<Observer>();
    controller->addObserver(observer);
    // Holding the answer leaves time to destroy the controller between the write and its
    // completion. A completion that kept the controller alive would still tell the observer.
    XJHealthStoreTesting::setCallAnswer(XJStoreCall::Order, XJCallAnswer::Hold);
    controller->setOrderedSourcesDataType({app}, type);
    controller.reset();
    XJHealthStoreTesting::releaseHeld(XJStoreCall::Order);
    runUntilIdle();
    EXPECT_TRUE(observer->orders.empty());
}

TEST_F(QVSourceOrderControllerTest, ThePlainInitialiserIsUnavailable) {
    try {
        QVSourceOrderController::init();
        FAIL();
    } catch (const KQException& e) {
        EXPECT_EQ(e.name(), KQInvalidArgumentException);
        EXPECT_EQ(e.reason(), "The -init method is not available on QVSourceOrderController");
    }
}

}  // namespace
