// The daemon-held defaults: a thin asynchronous wrapper that forwards every
// read and write to the health store and hands its answers back unchanged.

#include <gtest/gtest.h>

#include "health/Models/Data/QVUserDefaults.h"
#include "platform/core/KQException.h"
#include "platform/stores/health/XJHealthStoreTesting.h"
#include "platform/testing/KQTestEnvironment.h"

namespace {

// Checks a wrapper around the health store's defaults by writing and reading through it, then
// comparing what the store received with what the callbacks were given. A test has its own store
// with a wrapper built on it, and steers the store's answers through static testing hooks that
// hold, answer or fail a call. Answers arrive later on another queue, so runUntilIdle() has to
// come before a look at anything a callback captured by reference.
class QVUserDefaultsTest : public KQTestEnvironment {
protected:
    // Declared before defaults, because members are initialised in declaration order and the
    // wrapper is built from this store.
    std::shared_ptr<XJHealthStore> store = XJHealthStore::init();
    std::shared_ptr<QVUserDefaults> defaults = QVUserDefaults::initWithHealthStore(store);
};

TEST_F(QVUserDefaultsTest, AValueWrittenIsReadBackOnTheStoresQueueAndEveryReadAsksTheStore) {
    const KQValue favourites = KQDictionary{{"FavoriteDataUnits", KQArray{6, 16}}};
    // Stays empty until the completion runs, so the assert below tells a completion that never
    // came from one that reported a failure.
    std::optional<std::pair<bool, KQErrorRef>> written;
    defaults->setValueForKeyCompletion(favourites, "FavoriteDataUnits", [&](bool success, KQErrorRef error) {
        written = {success, error};
        EXPECT_NE(KQQueue::current(), KQQueue::main());
    });
    runUntilIdle();
    ASSERT_TRUE(written);
    EXPECT_TRUE(written->first);
    EXPECT_FALSE(written->second);

    KQValue read;
    // Starts at the value the check rejects, so a callback that never runs cannot pass it.
    bool onMain = true;
    defaults->valueForKeyCallback("FavoriteDataUnits", [&](KQValue value, KQErrorRef) {
        read = value;
        onMain = KQQueue::current() == KQQueue::main();
    });
    runUntilIdle();
    EXPECT_EQ(read, favourites);
    EXPECT_FALSE(onMain) << "answers come on the store's queue, not the caller's";

    // No cache: a value changed behind the wrapper's back is what the next read sees.
    store->setDefaultValueForKeyCompletion(KQValue("other"), "FavoriteDataUnits", nullptr);
    defaults->valueForKeyCallback("FavoriteDataUnits", [&](KQValue value, KQErrorRef) { read = value; });
    runUntilIdle();
    EXPECT_EQ(read, KQValue("other"));
}

TEST_F(QVUserDefaultsTest, AReadWithoutACallbackAsksNothingAndAWriteWithoutACompletionStillWrites) {
    // While answers are held, a request that reached the store would be counted. A read with
    // nobody to answer must leave that count at 0. Answering at once is restored before the write,
    // which has to go through.
    XJHealthStoreTesting::setCallAnswer(XJStoreCall::Defaults, XJCallAnswer::Hold);
    defaults->valueForKeyCallback("CompletedPathmate", nullptr);
    EXPECT_EQ(XJHealthStoreTesting::heldCount(XJStoreCall::Defaults), 0u);

    XJHealthStoreTesting::setCallAnswer(XJStoreCall::Defaults, XJCallAnswer::AtOnce);
    defaults->setValueForKeyCompletion(KQDictionary{{"CompletedPathmate", true}}, "CompletedPathmate", nullptr);
    runUntilIdle();
    const auto writes = XJHealthStoreTesting::defaultsWrites();
    ASSERT_EQ(writes.size(), 1u);
    EXPECT_EQ(writes[0].first, "CompletedPathmate");
    EXPECT_EQ(writes[0].second, KQValue(KQDictionary{{"CompletedPathmate", true}}));
}

TEST_F(QVUserDefaultsTest, WhatTheStoreAnswersReachesTheCallerUnchanged) {
    const KQErrorRef failure = XJHealthStoreTesting::databaseInaccessibleError();
    struct Case {
        const char* name;
        KQErrorRef error;
    };
    // In the first pass nothing was stored under the key: nil comes back with no error. In the
    // second the store is told to fail: nil again, but with the very error it was given.
    for (const Case& c : {Case{"never written", nullptr}, Case{"store failed", failure}}) {
        SCOPED_TRACE(c.name);
        if (c.error) XJHealthStoreTesting::failNext(XJStoreCall::Defaults, c.error);
        bool called = false;
        // A value other than nil to start with, so isNil() below proves that the callback
        // overwrote it.
        KQValue value = "sentinel";
        KQErrorRef error;
        defaults->valueForKeyCallback("NeverWritten", [&](KQValue v, KQErrorRef e) {
            called = true;
            value = v;
            error = e;
        });
        runUntilIdle();
        EXPECT_TRUE(called);
        EXPECT_TRUE(value.isNil());
        EXPECT_EQ(error, c.error);
    }

    XJHealthStoreTesting::failNext(XJStoreCall::Defaults, failure);
    std::optional<std::pair<bool, KQErrorRef>> written;
    defaults->setValueForKeyCompletion(KQValue("Ann"), "Name", [&](bool success, KQErrorRef error) { written = {success, error}; });
    runUntilIdle();
    ASSERT_TRUE(written);
    EXPECT_FALSE(written->first);
    EXPECT_EQ(written->second, failure);
}

TEST_F(QVUserDefaultsTest, AValueThatIsNotAPropertyListIsAProgrammingErrorAndNothingIsWritten) {
    // The last value hides a null in an array inside a dictionary, so the check has to walk into
    // containers and not stop at the outer type.
    const KQValue notPlists[] = {KQValue(), KQValue::null(), KQValue(KQUUID::UUID()),
                                 KQValue(KQDictionary{{"ok", KQArray{1, KQValue::null()}}})};
    for (const KQValue& value : notPlists) {
        SCOPED_TRACE(value.description());
        // The exception leaves the call itself and does not depend on a completion, which is null
        // here. The empty list of writes afterwards shows that the value was refused before
        // anything reached the store.
        EXPECT_THROW(defaults->setValueForKeyCompletion(value, "Key", nullptr), KQAssertionFailure);
    }
    runUntilIdle();
    EXPECT_TRUE(XJHealthStoreTesting::defaultsWrites().empty());
}

}  // namespace
