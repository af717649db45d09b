// The sample-type update controller: saves and deletions reach the
// observers of that type only, on the controller's queue, and a released
// observer is skipped.

#include <gtest/gtest.h>

#include "platform/kits/healthinterface/XJSampleTypeUpdateController.h"
#include "platform/stores/health/XJHealthStoreTesting.h"
#include "platform/testing/KQTestEnvironment.h"

namespace {

// Collects totals over its calls. The list of types grows by one entry per call, so its size also
// counts the calls.
struct Observer : XJSampleTypeUpdateControllerObserver {
    std::vector<std::string> types;
    size_t added = 0, removed = 0;
    bool offMain = true;
    void updateControllerDidReceiveUpdateForTypeSamplesAddedObjectsRemoved(XJSampleTypeUpdateController& controller,
                                                                          const XJObjectTypeRef& type,
                                                                          const std::vector<XJSampleRef>& samplesAdded,
                                                                          const std::vector<KQUUID>& objectsRemoved) override {
        // Being off the main queue is not enough: the call must come on the queue the controller
        // itself names. One call elsewhere turns the flag false for good.
        offMain = offMain && !KQQueue::main()->isCurrent() && controller.queue()->isCurrent();
        types.push_back(type->identifier());
        added += samplesAdded.size();
        removed += objectsRemoved.size();
    }
};

class XJSampleTypeUpdateControllerTest : public KQTestEnvironment {
protected:
    std::shared_ptr<XJHealthStore> store = XJHealthStore::init();
    // Declared after store because members are initialised in the order of their declaration, and
    // this one needs the store.
    std::shared_ptr<XJSampleTypeUpdateController> controller = XJSampleTypeUpdateController::initWithHealthStore(store);
    XJObjectTypeRef heart = XJObjectType::typeForIdentifier(XJQuantityTypeIdentifierHeartRate);
    XJObjectTypeRef steps = XJObjectType::typeForIdentifier(XJQuantityTypeIdentifierStepCount);

    XJObjectRef sample(const XJObjectTypeRef& type, const char* unit, double value) {
        KQDate now = KQDate::now();
        // The static cast is not checked at run time, so type must really be a quantity type, as
        // heart and steps are. Start and end are the same instant.
        return XJQuantitySample::quantitySampleWithTypeQuantityStartDateEndDate(
            std::static_pointer_cast<const XJQuantityType>(type),
            XJQuantity::quantityWithUnitDoubleValue(XJUnit::unitFromString(unit), value), now, now);
    }
    // Runs the queues until idle, so that the save and the observer calls it causes are over
    // before a test looks at the results.
    void save(const XJObjectRef& object) {
        store->saveObjectsWithCompletion({object}, nullptr);
        runUntilIdle();
    }
};

TEST_F(XJSampleTypeUpdateControllerTest, ChangesReachTheObserversOfThatTypeOnlyOffTheMainQueue) {
    auto heartObserver = std::make_shared<Observer>(), stepsObserver = std::make_shared<Observer>();
    auto released = std::make_shared<Observer>();
    controller->addObserverForType(heartObserver, heart);
    // Registering the same observer twice for one type must not double its calls.
    controller->addObserverForType(heartObserver, heart);
    controller->addObserverForType(released, heart);
    controller->addObserverForType(stepsObserver, steps);
    // Drops the test's only reference while the registration still stands. The save below has to
    // pass over this entry and still reach heartObserver.
    released.reset();

    auto beat = sample(heart, "count/min", 72);
    save(beat);
    EXPECT_EQ(heartObserver->types, std::vector<std::string>{XJQuantityTypeIdentifierHeartRate}) << "once, though added twice";
    EXPECT_EQ(heartObserver->added, 1u);
    EXPECT_TRUE(stepsObserver->types.empty());
    EXPECT_TRUE(heartObserver->offMain);

    // The same object that was saved is deleted, and the deletion arrives through the same
    // callback, under objectsRemoved. It is the second entry in heartObserver's types.
    store->deleteObjectsOptionsCompletion({beat}, 0, nullptr);
    runUntilIdle();
    EXPECT_EQ(heartObserver->removed, 1u);

    controller->removeObserverForType(heartObserver, heart);
    save(sample(heart, "count/min", 80));
    save(sample(steps, "count", 100));
    // The two calls are the first save and the deletion. The save of 80 came after the removal and
    // adds none.
    EXPECT_EQ(heartObserver->types.size(), 2u) << "removed";
    // Steps saw one sample in the whole test, so the heart rate changes did not leak to it.
    EXPECT_EQ(stepsObserver->added, 1u);
}

TEST_F(XJSampleTypeUpdateControllerTest, NothingArrivesOnceTheControllerIsGone) {
    auto observer = std::make_shared<Observer>();
    controller->addObserverForType(observer, heart);
    // Gives up the fixture's reference before anything is saved. The store and the observer live
    // on, so a call could still arrive if the controller's link to the store outlasted it.
    controller.reset();
    save(sample(heart, "count/min", 72));
    EXPECT_TRUE(observer->types.empty());
}

}  // namespace
