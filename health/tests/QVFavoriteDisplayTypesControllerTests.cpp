// Favourite display types: loaded once from the daemon-held defaults,
// written back whole after each change, retried after a failed load, and
// reported (at most 20) to the metrics collection.

#include <gtest/gtest.h>

#include "health/ViewControllers/Today/QVFavoriteDisplayTypesController.h"
#include "platform/diagnostics/KQDiagnosticsTesting.h"
#include "platform/stores/health/XJHealthStoreTesting.h"
#include "platform/testing/KQTestEnvironment.h"

namespace {

using DisplayTypeRef = QVFavoriteDisplayTypesController::DisplayTypeRef;

// Keeps each callback as a word in order of arrival, so a single vector comparison checks which
// callbacks came, how often and in what order.
struct Observer : QVFavoriteDisplayTypesControllerObserver {
    std::vector<std::string> heard;
    void favoriteDisplayTypesControllerReady(QVFavoriteDisplayTypesController&) override { heard.push_back("ready"); }
    void favoriteDisplayTypesControllerDidUpdate(QVFavoriteDisplayTypesController&) override { heard.push_back("update"); }
    void favoriteDisplayTypesControllerDidFail(QVFavoriteDisplayTypesController&) override { heard.push_back("fail"); }
    void favoriteDisplayTypesControllerDidSuccessfullyPersist(QVFavoriteDisplayTypesController&) override {
        heard.push_back("persist");
    }
};

// A display type the registry does not hold, for counts beyond it.
struct MadeUpType : XJDisplayType {
    explicit MadeUpType(int64_t identifier) : XJDisplayType(identifier) {}
};

// The members are initialised in the order they are declared. The store must stay first, because
// the initialiser of the defaults reads it.
class QVFavoriteDisplayTypesControllerTest : public KQTestEnvironment {
protected:
    std::shared_ptr<XJHealthStore> store = XJHealthStore::init();
    std::shared_ptr<QVUserDefaults> defaults = QVUserDefaults::initWithHealthStore(store);
    std::shared_ptr<Observer> observer = std::make_shared<Observer>();

    static DisplayTypeRef type(int64_t identifier) {
        return XJDisplayTypeController::sharedInstance()->displayTypeWithIdentifier(identifier);
    }
    // Writes the raw value under the favourites key and drains the queue, so it has landed before
    // a controller is made. No shape is enforced here, which lets the tests store malformed data.
    void store_(const KQValue& value) {
        store->setDefaultValueForKeyCompletion(value, QVFavoriteDisplayTypesKey, nullptr);
        runUntilIdle();
    }
    // The observer is added after construction and still hears the outcome of the first load,
    // because that outcome arrives later, once the test runs the queue.
    std::shared_ptr<QVFavoriteDisplayTypesController> make() {
        auto controller = QVFavoriteDisplayTypesController::initWithQVUserDefaults(defaults);
        controller->addObserver(observer);
        return controller;
    }
    // Reads "not loaded" and "loaded but empty" alike as an empty set. A test that cares about the
    // difference has to look at favoritedDisplayTypes() itself.
    static std::set<int64_t> identifiers(QVFavoriteDisplayTypesController& controller) {
        std::set<int64_t> ids;
        // value_or returns a vector by value, and the range-for keeps that temporary alive for the
        // whole loop.
        for (const auto& t : controller.favoritedDisplayTypes().value_or(std::vector<DisplayTypeRef>{}))
            ids.insert(t->displayTypeIdentifier());
        return ids;
    }
    // Takes the identifiers from the newest recorded write. With no write at all it also returns
    // an empty set, so an expected empty set proves a save only where writes are known to exist.
    static std::set<int64_t> lastSaved() {
        auto writes = XJHealthStoreTesting::defaultsWrites();
        std::set<int64_t> ids;
        if (writes.empty()) return ids;
        for (const KQValue& id : writes.back().second.dictionaryValue().get(QVFavoriteDisplayTypesKey).arrayValue())
            ids.insert(id.integerValue());
        return ids;
    }
    static std::optional<int64_t> metric() { return KQDiagnosticsTesting::counterValue(QVNumberOfFavoritesMetric); }
};

TEST_F(QVFavoriteDisplayTypesControllerTest, StoredFavouritesLoadAndWhatIsNotUnderstoodReadsAsNone) {
    struct Case {
        const char* name;
        KQValue stored;
        std::set<int64_t> loaded;
        bool logged;
    };
    // Data of the wrong shape is logged, while an unknown identifier or a missing entry is dropped
    // in silence. A bad element costs just itself: of "6", 7, 2.5 and true, the 7 survives.
    const Case cases[] = {
        {"fresh installation", KQValue(), {}, false},
        {"stored", KQDictionary{{"FavoriteDataUnits", KQArray{6, 16}}}, {6, 16}, false},
        {"unknown identifier dropped", KQDictionary{{"FavoriteDataUnits", KQArray{6, 999}}}, {6}, false},
        {"no entry", KQDictionary{{"Other", 1}}, {}, false},
        {"not a dictionary", KQArray{6}, {}, true},
        {"entry not an array", KQDictionary{{"FavoriteDataUnits", 6}}, {}, true},
        {"elements not integers", KQDictionary{{"FavoriteDataUnits", KQArray{"6", 7, 2.5, true}}}, {7}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        log().clear();
        observer->heard.clear();
        // The store lives through the whole loop, so each case overwrites the value of the one
        // before.
        if (c.stored.isNil()) store->setDefaultValueForKeyCompletion(KQValue(), QVFavoriteDisplayTypesKey, nullptr);
        else store_(c.stored);
        auto controller = make();
        EXPECT_FALSE(controller->favoritedDisplayTypes()) << "nothing before the load";
        runUntilIdle();
        EXPECT_TRUE(controller->hasLoadedInitialState());
        EXPECT_EQ(identifiers(*controller), c.loaded);
        // Malformed data does not count as a failed load: these cases also give "ready" and then
        // "update", with no "fail".
        EXPECT_EQ(observer->heard, (std::vector<std::string>{"ready", "update"}));
        EXPECT_EQ(metric(), int64_t(c.loaded.size()));
        EXPECT_EQ(log().count("Ignoring malformed stored favourites"), c.logged ? 1u : 0u);
    }
    // The dropped identifier also leaves the next save.
    store_(KQDictionary{{"FavoriteDataUnits", KQArray{6, 999}}});
    auto controller = make();
    runUntilIdle();
    controller->setIsFavoritedDisplayType(true, type(7));
    runUntilIdle();
    // {6, 999} loads as {6}. Adding 7 then writes {6, 7}, so 999 is gone from the store as well.
    EXPECT_EQ(lastSaved(), (std::set<int64_t>{6, 7}));
}

// Saved data holds bare numbers. If the registry were renumbered, existing favourites would
// silently turn into other display types, and this test would notice.
TEST_F(QVFavoriteDisplayTypesControllerTest, StoredIdentifiersAreTheRegistrysOwnNumbers) {
    // The stored form is one entry of identifiers as the registry numbers them: 61 is resting energy.
    store_(KQDictionary{{"FavoriteDataUnits", KQArray{61, 6}}});
    auto controller = make();
    runUntilIdle();
    EXPECT_EQ(identifiers(*controller), (std::set<int64_t>{61, 6}));
    EXPECT_EQ(type(61)->objectType()->identifier(), XJQuantityTypeIdentifierBasalEnergyBurned);
    controller->setIsFavoritedDisplayType(true, type(10));
    runUntilIdle();
    ASSERT_FALSE(XJHealthStoreTesting::defaultsWrites().empty());
    EXPECT_EQ(XJHealthStoreTesting::defaultsWrites().back().second.dictionaryValue().count(), 1u) << "one entry, as stored";
    EXPECT_EQ(lastSaved(), (std::set<int64_t>{6, 10, 61}));
}

// The expected values build on each other down the test, both the set and the number of writes, so
// a step inserted in the middle shifts the later ones.
TEST_F(QVFavoriteDisplayTypesControllerTest, EachChangeSavesTheWholeSetAndTellsTheObservers) {
    auto controller = make();
    runUntilIdle();
    observer->heard.clear();
    controller->setIsFavoritedDisplayType(true, type(6));
    // Adding a type that is already there leaves one favourite, yet it still sends an update and a
    // save of its own.
    controller->setIsFavoritedDisplayType(true, type(6));
    runUntilIdle();
    EXPECT_EQ(identifiers(*controller), std::set<int64_t>{6});
    EXPECT_TRUE(controller->displayTypeIsFavorited(type(6))) << "equal by identifier, not by object";
    // Both updates precede both persists: an update is sent with the change, a persist when the
    // write is answered during the idle run.
    EXPECT_EQ(observer->heard, (std::vector<std::string>{"update", "update", "persist", "persist"}));
    EXPECT_EQ(XJHealthStoreTesting::defaultsWrites().size(), 2u);

    controller->setIsFavoritedDisplayTypes(true, {type(7), type(8)});
    // {6} plus 7 and 8 is {6, 7, 8}, and taking away 6 and 8 leaves {7}. Each call writes once
    // however many types it carries, so the count goes from 2 to 4.
    controller->setIsFavoritedDisplayTypes(false, {type(6), type(8)});
    runUntilIdle();
    EXPECT_EQ(lastSaved(), std::set<int64_t>{7}) << "the newest set lands last";
    EXPECT_EQ(XJHealthStoreTesting::defaultsWrites().size(), 4u);

    // Held writes still land in call order.
    XJHealthStoreTesting::setCallAnswer(XJStoreCall::Defaults, XJCallAnswer::Hold);
    controller->setIsFavoritedDisplayType(true, type(9));
    // The two held writes carry {7, 9} and then the empty set. Landing in the wrong order would
    // leave {7, 9} as the last one saved.
    controller->removeAllFavorites();
    XJHealthStoreTesting::releaseHeld(XJStoreCall::Defaults);
    runUntilIdle();
    EXPECT_TRUE(lastSaved().empty());
    EXPECT_EQ(metric(), 0);

    std::vector<DisplayTypeRef> many;
    for (int64_t id = 200; id < 225; ++id) many.push_back(std::make_shared<MadeUpType>(id));
    controller->setIsFavoritedDisplayTypes(true, many);
    // No idle run comes before this check, so the metric has to follow the change itself and not
    // its save.
    EXPECT_EQ(metric(), 20) << "25 favourites report 20";

    observer->heard.clear();
    XJHealthStoreTesting::setCallAnswer(XJStoreCall::Defaults, XJCallAnswer::AtOnce);
    XJHealthStoreTesting::failNext(XJStoreCall::Defaults, XJHealthStoreTesting::databaseInaccessibleError());
    controller->setIsFavoritedDisplayType(false, many[0]);
    runUntilIdle();
    EXPECT_EQ(observer->heard, std::vector<std::string>{"update"}) << "a failed save is only logged";
    EXPECT_TRUE(log().contains("Error persisting display types:"));
    // 25 less the one removed is 24. The failed save does not bring the removed type back in
    // memory.
    EXPECT_EQ(identifiers(*controller).size(), 24u);
}

TEST_F(QVFavoriteDisplayTypesControllerTest, AFailedLoadIsRetriedByTheNextReadOnce) {
    XJHealthStoreTesting::failNext(XJStoreCall::Defaults, XJHealthStoreTesting::databaseInaccessibleError());
    auto controller = make();
    runUntilIdle();
    EXPECT_EQ(observer->heard, std::vector<std::string>{"fail"});
    EXPECT_TRUE(log().contains("Error fetching user defaults"));
    EXPECT_EQ(controller->state(), QVFavoriteDisplayTypesController::FetchFailed);

    // Holding the answers keeps the retry pending during the three reads below, so the held count
    // shows how many loads they started.
    XJHealthStoreTesting::setCallAnswer(XJStoreCall::Defaults, XJCallAnswer::Hold);
    EXPECT_FALSE(controller->hasLoadedInitialState());
    EXPECT_FALSE(controller->displayTypeIsFavorited(type(6)));
    EXPECT_FALSE(controller->favoritedDisplayTypes());
    EXPECT_EQ(XJHealthStoreTesting::heldCount(XJStoreCall::Defaults), 1u) << "one new load, not three";
    XJHealthStoreTesting::releaseHeld(XJStoreCall::Defaults);
    runUntilIdle();
    EXPECT_TRUE(controller->hasLoadedInitialState());

    // Without recovery a failed load stays failed.
    XJHealthStoreTesting::setCallAnswer(XJStoreCall::Defaults, XJCallAnswer::AtOnce);
    XJHealthStoreTesting::failNext(XJStoreCall::Defaults, XJHealthStoreTesting::databaseInaccessibleError());
    auto stubborn = make();
    // Recovery is switched off before the queue runs, so the setting is in place when the failure
    // arrives.
    stubborn->setShouldRecoverFromErrors(false);
    runUntilIdle();
    // This read would start a new load if recovery were on. The state is checked after it for that
    // reason.
    EXPECT_FALSE(stubborn->hasLoadedInitialState());
    EXPECT_EQ(stubborn->state(), QVFavoriteDisplayTypesController::FetchFailed);
}

TEST_F(QVFavoriteDisplayTypesControllerTest, ChangesBeforeTheFirstLoadAreAppliedInOrderAfterItAndSavedOnce) {
    store_(KQDictionary{{"FavoriteDataUnits", KQArray{6, 7}}});
    // Hold comes after the stored value has landed and before the controller is made, so just the
    // controller's load is kept waiting.
    XJHealthStoreTesting::setCallAnswer(XJStoreCall::Defaults, XJCallAnswer::Hold);
    auto controller = make();
    controller->setIsFavoritedDisplayType(false, type(6));
    controller->setIsFavoritedDisplayTypes(true, {type(8), type(6)});
    // Replayed on the stored {6, 7}: without 6 it is {7}, with 8 and 6 it is {6, 7, 8}, without 7
    // it is {6, 8}. Another order could lose the 6, which is removed first and added again later.
    controller->setIsFavoritedDisplayType(false, type(7));
    EXPECT_EQ(observer->heard, (std::vector<std::string>{"update", "update", "update"}));
    const size_t writesBefore = XJHealthStoreTesting::defaultsWrites().size();
    // Answers are set back to AtOnce before the release, so the save that follows the load is not
    // held in its turn.
    XJHealthStoreTesting::setCallAnswer(XJStoreCall::Defaults, XJCallAnswer::AtOnce);
    XJHealthStoreTesting::releaseHeld(XJStoreCall::Defaults);
    runUntilIdle();
    EXPECT_EQ(identifiers(*controller), (std::set<int64_t>{6, 8}));
    EXPECT_EQ(XJHealthStoreTesting::defaultsWrites().size(), writesBefore + 1) << "saved once";
    EXPECT_EQ(lastSaved(), (std::set<int64_t>{6, 8}));
    // The three early updates went out with the calls. After the load the replayed changes share
    // one update and one persist.
    EXPECT_EQ(observer->heard,
              (std::vector<std::string>{"update", "update", "update", "ready", "update", "persist"}));
}

}  // namespace
