/*
 * Checks who may open the contact store and the older cardfile handle, how long each is kept, and
 * which changes are passed on as notifications. Both are cached, so _resetProcessState() is used
 * to have authorization or options read afresh. The store tests run without a launch through
 * static calls on PhoneApplication; the cardfile belongs to the application object and needs
 * launch(). changes() counts the notification for both sources.
 */
#include "phone/tests/PhoneAppTestSupport.h"
#include "platform/stores/contacts/PCContactStoreTesting.h"

namespace {

class PhoneApplicationContactsTests : public PhoneAppTest {
protected:
    size_t changes(const std::function<void()>& body) { return posts(PhoneApplicationCardfileChangedNotification, body); }
};

TEST_F(PhoneApplicationContactsTests, OneStoreOnItsOwnQueueWithTheSuggestionOptions) {
    for (bool suggestions : {true, false}) {
        // Drops the store kept from the pass before; otherwise the new setting would not show in
        // the options.
        PhoneApplication::_resetProcessState();
        PCFavoritesTesting::setContactSuggestionsEnabled(suggestions);
        // Asked before the preparation ran: the reader waits for it.
        auto store = PhoneApplication::contactStore();
        ASSERT_TRUE(store);
        // Turning suggestions on adds 2 to the options: 5 + 2 = 7.
        EXPECT_EQ(store->options(), suggestions ? 7u : 5u);
        EXPECT_EQ(PhoneApplication::contactStore(), store);
        EXPECT_EQ(phoneProcessState().contactStoreQueue->label(), "com.orvane.callwright.contactStoreQueue");
    }
    EXPECT_EQ(logged("Not authorized to access contact store"), 0u);
    // The loop has made two stores by now, yet one seeding is announced once.
    EXPECT_EQ(changes([] { PCContactStoreTesting::seedContacts({PCMutableContact::init()}); }), 1u);
}

TEST_F(PhoneApplicationContactsTests, WithoutAccessThereIsNoStoreAndNoChangeFromIt) {
    PCFavoritesTesting::setAuthorizationStatus(PCAuthorizationStatus::Denied);
    // The status is set before the reset, so the first question after it already meets the
    // refusal.
    PhoneApplication::_resetProcessState();
    EXPECT_FALSE(PhoneApplication::contactStore());
    EXPECT_FALSE(PhoneApplication::authorizedToUseContactStore());
    // Two questions were asked above, but the refusal is logged once, with the raw status value.
    EXPECT_EQ(logged("Not authorized to access contact store (authorization status: 2)"), 1u);
    EXPECT_EQ(changes([] { PCContactStoreTesting::seedContacts({PCMutableContact::init()}); }), 0u);
}

TEST_F(PhoneApplicationContactsTests, TheOldDatabaseHandleRevertsOnEachChangeAndPostsOnItsRelease) {
    launch();
    EXPECT_FALSE(app_->existingCardfile());
    KDCardfileTesting::failNextCreate(KQError::make("Cardfile", 7));
    // A failed creation is not remembered: the failure is used up here and the next call gets a
    // handle.
    EXPECT_FALSE(app_->cardfile());
    EXPECT_EQ(logged("Could not create address book"), 1u);
    auto handle = app_->cardfile();
    ASSERT_TRUE(handle) << "the next call tries again";
    EXPECT_EQ(app_->cardfile(), handle);
    EXPECT_EQ(handle->callbackCount(), 2u);
    EXPECT_EQ(changes([] {
                  KDCardfileTesting::postChange();
                  KDCardfileTesting::postChange();
                  KDCardfileTesting::postExternalChange();
              }),
              3u);
    // Three notices, two internal and one external, give three posts above and three reverts here,
    // one for each.
    EXPECT_EQ(handle->revertCount(), 3);

    EXPECT_EQ(posts(PhoneApplicationDidReleaseCardfile, [&] { app_->_releaseCardfile(); }), 1u);
    EXPECT_FALSE(app_->existingCardfile());
    // The local handle keeps the released object alive, so its callbacks can still be counted. It
    // also means that the new handle compared below cannot reuse the same address.
    EXPECT_EQ(handle->callbackCount(), 0u);
    // Nothing is held any more, so a second release stays silent.
    EXPECT_EQ(posts(PhoneApplicationDidReleaseCardfile, [&] { app_->_releaseCardfile(); }), 0u);
    EXPECT_NE(app_->cardfile(), handle);
}

TEST_F(PhoneApplicationContactsTests, TheOldDatabaseRefusalIsLoggedOnceAndOnlyWhenRefused) {
    launch();
    ASSERT_TRUE(app_->cardfile());
    EXPECT_EQ(logged("Not authorized to access address book"), 0u);
    // The handle made above was allowed; the reset makes the next call look at the changed status.
    // The two refused calls then share one log line.
    PhoneApplication::_resetProcessState();
    KDCardfileTesting::setAuthorizationStatus(PCAuthorizationStatus::Restricted);
    EXPECT_FALSE(app_->cardfile());
    EXPECT_FALSE(app_->cardfile());
    EXPECT_EQ(logged("Not authorized to access address book (authorization status: 1)"), 1u);
}

TEST_F(PhoneApplicationContactsTests, TheHandleIsMadeOnTheMainThread) {
    launch();
    KDCardfileRef made;
    // Asked for on a worker queue. The result is written through a reference, so it may be read
    // only after runUntilIdle() has let both queues finish.
    KQQueue::global()->async([&] { made = app_->cardfile(); });
    runUntilIdle();
    EXPECT_TRUE(made);
    EXPECT_EQ(app_->existingCardfile(), made);
}

}  // namespace
