// The authorization view service in process: the sheet sequence with early
// show, skipped sheets, two requests, host watching, broken preconditions,
// the store's refusal of another host's session and late callbacks; the
// document picker's statuses, refused prompt sessions and host termination.

#include <gtest/gtest.h>

#include "health-extensions/CareAccessService/XJCareAccessServiceAuthorizationViewController.h"
#include "health-extensions/CareAccessService/XJCareAccessServiceDocumentPickerViewController.h"
#include "health-extensions/CareAccessService/XJCareAccessServiceTestHost.h"
#include "platform/launch/KQApplicationTesting.h"
#include "platform/stores/health/XJAuthorizationDelegateTransaction.h"
#include "platform/stores/health/XJHealthStoreTesting.h"
#include "platform/testing/KQTestEnvironment.h"

namespace {

namespace T = XJHealthStoreTesting;
using Auth = XJCareAccessServiceAuthorizationViewController;
using Picker = XJCareAccessServiceDocumentPickerViewController;
using Request = XJAuthorizationPresentationRequest;

// One identifier plays three parts: the installed app, the verified host of each connection and
// the default owner of a session. The refusal tests make just one of them differ.
constexpr const char kHost[] = "com.example.runner";

// The identifiers go into the reading list only, so refusing such a request leaves nothing
// allowed. An empty list gives a request with nothing to ask, which the service skips.
XJAuthorizationPresentationRequestRef healthRequest(std::vector<const char*> read, bool dismissWhenBackgrounded = false) {
    Request::Fields fields;
    fields.type = XJAuthorizationPresentationTypeZeroruZata;
    for (const char* id : read) fields.typesRequiringReadAuthorization.push_back(XJObjectType::typeForIdentifier(id));
    fields.readUsageDescription = "To chart your runs";
    fields.shareUsageDescription = "To save your runs";
    fields.shouldDismissWhenBackgrounded = dismissWhenBackgrounded;
    return Request::initWithFields(std::move(fields));
}

// Sets the type and leaves every other field at its default, so a test can pass a number the
// service does not accept.
XJAuthorizationPresentationRequestRef typed(int64_t type) {
    Request::Fields fields;
    fields.type = type;
    return Request::initWithFields(std::move(fields));
}

// Each test gets its own host controller in a visible window. A test that connects several
// services to that one host checks the last call or the growth of the list, because the whole list
// may hold endings of earlier services.
class XJCareAccessServiceTest : public KQTestEnvironment {
protected:
    void SetUp() override {
        KQTestEnvironment::SetUp();
        KQApplicationTesting::installApplication(kHost);
        // The host starts in the foreground, so that a session ends on its state only when a test
        // changes that state.
        KQApplicationTesting::setApplicationState(kHost, KQApplicationState::Foreground);
        window->setRootViewController(host);
        window->makeKeyAndVisible();
    }
    // The store records the app's session; the container brings up the service for the verified host.
    KQUUID session(const std::string& owner = kHost) {
        const KQUUID id = KQUUID::UUID();
        // The owner recorded here is what the store holds the verified host against. With another
        // owner the transaction is refused, even though the connection itself names the right
        // host.
        XJRegisterAuthorizationSession(id, owner);
        return id;
    }
    // Connects before any request is set, the ordinary order. A test that needs show() to come
    // before the view loads has to build the service itself.
    std::shared_ptr<Auth> authorization() {
        auto service = Auth::initWithLayoutNameBundle(std::nullopt, nullptr);
        host->connectService(service, kHost);
        return service;
    }
    // Looks at the root of the presented navigation controller. The result is null both when
    // nothing is presented and when the root is some other kind of controller, so a null check
    // stands for "no sheet". The navigation controller must have at least one controller, since
    // front() needs one.
    std::shared_ptr<XJCareAccessServicePromptController> sheet(Auth& service) {
        auto navigation = std::dynamic_pointer_cast<UXNavigationController>(service.presentedViewController());
        return navigation ? std::dynamic_pointer_cast<XJCareAccessServicePromptController>(navigation->viewControllers().front()) : nullptr;
    }
    std::vector<std::string> calls() const { return host->calls(); }

    // Both members are built before SetUp runs, which puts the host into the window.
    std::shared_ptr<XJCareAccessTestHostViewController> host = XJCareAccessTestHostViewController::init();
    std::shared_ptr<UXWindow> window = UXWindow::init();
};

TEST_F(XJCareAccessServiceTest, AnEarlyShowPresentsTheFirstSheetOnceAfterViewAndSource) {
    // The sources call stays unanswered until releaseHeld, which makes the wait for the source a
    // state of its own that the test can look at.
    T::setCallAnswer(XJStoreCall::Sources, XJCallAnswer::Hold);
    auto service = Auth::initWithLayoutNameBundle(std::nullopt, nullptr);
    // The host is connected by hand, without embedding the view, so that the request and show()
    // can arrive while the view is still not loaded.
    service->_connectHost(kHost, host);
    service->setRequestRecordPresentationRequests(XJAuthorizationRequestRecord::initWithSessionIdentifier(session()),
                                                  {healthRequest({XJQuantityTypeIdentifierHeartRate})});
    service->show();
    // The wish to show is kept and handed on: first it waits for the view, then, once the view is
    // loaded but the source is still held, for the source fetch. Only when both are there does a
    // sheet appear.
    EXPECT_TRUE(service->showAtViewLoad());
    host->connectService(service, kHost);  // loads the view
    runUntilIdle();
    EXPECT_TRUE(service->showAtNextSourceFetch());
    EXPECT_FALSE(sheet(*service));
    T::releaseHeld(XJStoreCall::Sources);
    runUntilIdle();
    auto shown = std::dynamic_pointer_cast<XJAuthorizationSheetViewController>(sheet(*service));
    ASSERT_TRUE(shown);
    EXPECT_EQ(shown->source->bundleIdentifier(), kHost);
    // The sheet's share words give the reason for reading, its update words the reason for writing.
    EXPECT_EQ(shown->shareDescription, "To chart your runs");
    EXPECT_EQ(shown->updateDescription, "To save your runs");
    EXPECT_EQ(shown->style(), 1);
    // Presenting uses up both marks. If one stayed set, a later view load or source fetch could
    // present the sheet again.
    EXPECT_FALSE(service->showAtViewLoad() || service->showAtNextSourceFetch());
    service->show();
    runUntilIdle();
    // Compares the controller itself, not its contents: a new sheet with the same texts would fail
    // here.
    EXPECT_EQ(sheet(*service), shown) << "shown once";
}

// A health-records request: the intro sheet's context carries the requesting app and the request's words.
TEST_F(XJCareAccessServiceTest, AClinicalRequestShowsTheIntroWithTheSourceAndTheReadingWords) {
    // The request names no types at all, and the intro is presented all the same, unlike a health
    // data request with empty lists.
    auto service = authorization();
    Request::Fields fields;
    fields.type = XJAuthorizationPresentationTypeClinicalHealthRecords;
    fields.readUsageDescription = "To keep your records";
    service->setRequestRecordPresentationRequests(XJAuthorizationRequestRecord::initWithSessionIdentifier(session()),
                                                  {Request::initWithFields(std::move(fields))});
    service->show();
    runUntilIdle();
    auto intro = std::dynamic_pointer_cast<XJClinicalAuthorizationIntroViewController>(sheet(*service));
    ASSERT_TRUE(intro);
    ASSERT_TRUE(intro->context());
    ASSERT_TRUE(intro->context()->source());
    EXPECT_EQ(intro->context()->source()->bundleIdentifier(), kHost);
    EXPECT_EQ(intro->context()->readUsageDescription(), std::optional<std::string>("To keep your records"));
    // The cast gives both sides the same pointer type. With several base classes the address of
    // the delegate part can differ from that of the whole object, and the cast adjusts for it.
    EXPECT_EQ(intro->delegate().get(), static_cast<XJCareAccessServicePromptControllerDelegate*>(service.get()));
}

// Finishing off the main queue is reported; the transaction is ended on the main queue, not on the caller's.
TEST_F(XJCareAccessServiceTest, FinishingOffTheMainQueueIsReportedAndHappensOnTheMainQueue) {
    auto service = authorization();
    service->setRequestRecordPresentationRequests(XJAuthorizationRequestRecord::initWithSessionIdentifier(session()),
                                                  {healthRequest({XJQuantityTypeIdentifierHeartRate})});
    service->show();
    runUntilIdle();
    // Makes sure a transaction is open before the call, since otherwise the later check that none
    // is current would prove nothing.
    ASSERT_TRUE(service->currentTransactionSessionIdentifier());
    log().clear();
    // Starts as true so that the test also fails if the block never runs. The block holds
    // references to locals, so it has to run within runUntilIdle, before the test returns.
    bool endedThere = true;
    KQQueue::serial("test.background")->async([&] {
        service->_finishWithError(nullptr);
        // Read on the background queue straight after the call: false means that the ending was
        // left to the main queue and not done in place.
        endedThere = !T::transactions().empty() && T::transactions().back().ended;
    });
    runUntilIdle();
    EXPECT_FALSE(endedThere);
    EXPECT_EQ(log().count("Invalid parameter not satisfying: the main queue"), 1u);
    ASSERT_FALSE(T::transactions().empty());
    EXPECT_TRUE(T::transactions().back().ended);
    EXPECT_FALSE(service->currentTransactionSessionIdentifier());
    EXPECT_EQ(calls(), std::vector<std::string>{"didFinishWithError: none"});
}

// One record with two requests makes one transaction and one call to the host, but two status
// writes. The second sheet comes up only after the first has finished.
TEST_F(XJCareAccessServiceTest, TwoRequestsInTurnThenTheHostIsToldOnceAndStatusesGoToTheVerifiedHost) {
    auto service = authorization();
    const KQUUID id = session();
    service->setRequestRecordPresentationRequests(
        XJAuthorizationRequestRecord::initWithSessionIdentifier(id),
        {healthRequest({XJQuantityTypeIdentifierHeartRate}), healthRequest({XJQuantityTypeIdentifierStepCount})});
    service->show();
    runUntilIdle();
    auto first = std::dynamic_pointer_cast<XJAuthorizationSheetViewController>(sheet(*service));
    ASSERT_TRUE(first);
    first->_userSetAllAndFinish(true);
    runUntilIdle();
    auto second = std::dynamic_pointer_cast<XJAuthorizationSheetViewController>(sheet(*service));
    ASSERT_TRUE(second);
    EXPECT_NE(second, first);
    // The host must not hear anything between the sheets, since a call here would tell it that the
    // whole session is over.
    EXPECT_TRUE(calls().empty());
    // Refusing everything is an answer, not a failure: the host still hears "none" and the
    // transaction ends without an error.
    second->_userSetAllAndFinish(false);
    runUntilIdle();
    EXPECT_EQ(calls(), std::vector<std::string>{"didFinishWithError: none"});
    EXPECT_EQ(service->presentedViewController(), nullptr);
    ASSERT_EQ(T::transactions().size(), 1u);
    EXPECT_TRUE(T::transactions()[0].ended);
    EXPECT_FALSE(T::transactions()[0].error);
    ASSERT_EQ(T::statusWrites().size(), 2u);
    EXPECT_EQ(T::statusWrites()[0].bundleIdentifier, kHost);
    // Writes are kept in the order of the sheets, so index 0 is heart rate, allowed, and index 1
    // is steps, refused. Steps were asked for reading alone, and the refusal is still written as a
    // status.
    EXPECT_EQ(T::statusWrites()[1].statuses.at(XJQuantityTypeIdentifierStepCount), XJAuthorizationStatusNeitherAllowed);
}

TEST_F(XJCareAccessServiceTest, ASkippedLastSheetFinishesWithoutErrorAndASheetErrorEndsTheSequence) {
    auto service = authorization();
    // With no types to read or share the only sheet is skipped. The sequence then has to finish by
    // itself, because no user action will come to end it.
    service->setRequestRecordPresentationRequests(XJAuthorizationRequestRecord::initWithSessionIdentifier(session()), {healthRequest({})});
    service->show();
    runUntilIdle();
    EXPECT_FALSE(sheet(*service)) << "nothing to ask";
    EXPECT_EQ(calls(), std::vector<std::string>{"didFinishWithError: none"});

    service = authorization();
    service->setRequestRecordPresentationRequests(
        XJAuthorizationRequestRecord::initWithSessionIdentifier(session()),
        {healthRequest({XJQuantityTypeIdentifierHeartRate}), healthRequest({XJQuantityTypeIdentifierStepCount})});
    service->show();
    runUntilIdle();
    // Fails the first of two sheets. The error goes to the host with its own domain and code, and
    // the request that remains is dropped.
    sheet(*service)->_userFinish(KQError::make("com.example", 9, {}));
    runUntilIdle();
    EXPECT_EQ(calls().back(), "didFinishWithError: com.example 9");
    EXPECT_FALSE(sheet(*service)) << "the second request is never shown";
}

// The bound depends on the request. Suspension ends the session only with dismissWhenBackgrounded,
// termination ends it without the flag too, and running in the background does not end it even
// with the flag set.
TEST_F(XJCareAccessServiceTest, TheHostsStateEndsTheSessionBelowItsBound) {
    struct Case {
        bool dismissWhenBackgrounded;
        KQApplicationState state;
        bool ends;
    } cases[] = {
        {true, KQApplicationState::BackgroundTaskSuspended, true},
        {false, KQApplicationState::BackgroundTaskSuspended, false},
        {false, KQApplicationState::Terminated, true},
        {true, KQApplicationState::BackgroundRunning, false},
    };
    for (const auto& c : cases) {
        // The case before may have left the host suspended or terminated, so it is brought back
        // and the queues are drained before the next service starts to watch it.
        KQApplicationTesting::setApplicationState(kHost, KQApplicationState::Foreground);
        runUntilIdle();
        auto service = authorization();
        service->setRequestRecordPresentationRequests(XJAuthorizationRequestRecord::initWithSessionIdentifier(session()),
                                                      {healthRequest({XJQuantityTypeIdentifierHeartRate}, c.dismissWhenBackgrounded)});
        service->show();
        runUntilIdle();
        // Taken after the sheet is up, so only the change of state can add a call. For the first
        // case the count must grow by 1, for the second by 0.
        const size_t before = calls().size();
        KQApplicationTesting::setApplicationState(kHost, c.state);
        runUntilIdle();
        EXPECT_EQ(calls().size(), before + (c.ends ? 1 : 0)) << int(c.state) << " " << c.dismissWhenBackgrounded;
        if (c.ends) {
            EXPECT_EQ(calls().back(), "didFinishWithError: " + std::string(XJErrorDomain) + " 5");
            EXPECT_EQ(T::transactions().back().error->code(), XJErrorCodeHostTerminated) << "the transaction ends with it";
        }
        // In the cases that do not end, the session is still open here. Closing the service keeps
        // it from hearing the state changes of the next round.
        host->closeService();
    }
}

TEST_F(XJCareAccessServiceTest, BrokenPreconditionsEndTheSessionWithAnErrorInsteadOfAborting) {
    const std::string invalid = "didFinishWithError: " + std::string(XJErrorDomain) + " " + std::to_string(XJErrorCodeInvalidArgument);
    // The condition is the text expected in the log, and the requests are the input that breaks
    // it: an empty list, two requests with equal contents, and a type of 7. The equal requests are
    // separate objects, so uniqueness goes by value and not by identity.
    struct Case {
        const char* condition;
        std::vector<XJAuthorizationPresentationRequestRef> requests;
    } cases[] = {
        {"presentationRequests.count > 0", {}},
        {"[presentationRequests xj_allElementsUnique]", {healthRequest({XJQuantityTypeIdentifierHeartRate}), healthRequest({XJQuantityTypeIdentifierHeartRate})}},
        {"request.type == XJAuthorizationPresentationTypeZeroruZata", {typed(7)}},
    };
    for (const auto& c : cases) {
        // Cleared in each round, so that a count of 1 belongs to this case alone and shows that
        // the condition was reported once.
        log().clear();
        auto service = authorization();
        service->setRequestRecordPresentationRequests(XJAuthorizationRequestRecord::initWithSessionIdentifier(session()), c.requests);
        service->show();
        runUntilIdle();
        EXPECT_EQ(calls().back(), invalid) << c.condition;
        EXPECT_EQ(log().count("Invalid parameter not satisfying: " + std::string(c.condition)), 1u) << c.condition;
        EXPECT_FALSE(service->currentTransactionSessionIdentifier());
    }

    auto service = authorization();
    service->setRequestRecordPresentationRequests(XJAuthorizationRequestRecord::initWithSessionIdentifier(session()),
                                                  {healthRequest({XJQuantityTypeIdentifierHeartRate})});
    const size_t before = calls().size();
    // The first session is still open, as nothing has finished it. The new record is not queued
    // behind it: it breaks a precondition and ends the open session as well.
    service->setRequestRecordPresentationRequests(XJAuthorizationRequestRecord::initWithSessionIdentifier(session()),
                                                  {healthRequest({XJQuantityTypeIdentifierHeartRate})});
    // Checked before the queues run, so the host must be told within the call itself. The end of
    // the transaction is looked at only after runUntilIdle.
    EXPECT_EQ(calls().size(), before + 1) << "a second record while a session is open";
    EXPECT_EQ(calls().back(), invalid);
    runUntilIdle();
    EXPECT_TRUE(T::transactions().back().ended) << "and the open transaction is ended";
}

TEST_F(XJCareAccessServiceTest, TheStoreRefusesAnotherHostsSessionAndLateCallbacksAreIgnored) {
    auto service = authorization();
    // The connection is verified for one app and the session belongs to another. No show() is
    // needed for the refusal, since it comes from opening the transaction, and the store keeps no
    // transaction for it.
    service->setRequestRecordPresentationRequests(XJAuthorizationRequestRecord::initWithSessionIdentifier(session("com.example.other")),
                                                  {healthRequest({XJQuantityTypeIdentifierHeartRate})});
    runUntilIdle();
    EXPECT_EQ(calls().back(), "didFinishWithError: " + std::string(XJErrorDomain) + " " + std::to_string(XJErrorCodeAuthorizationDenied));
    EXPECT_TRUE(T::transactions().empty());

    // Holds the source fetch so that it is still under way when the transaction fails. Its answer
    // then reaches a service whose session is already over.
    T::setCallAnswer(XJStoreCall::Sources, XJCallAnswer::Hold);
    service = authorization();
    const KQUUID first = session();
    service->setRequestRecordPresentationRequests(XJAuthorizationRequestRecord::initWithSessionIdentifier(first),
                                                  {healthRequest({XJQuantityTypeIdentifierHeartRate})});
    T::failTransaction(first, KQError::make(XJErrorDomain, 6, {}));
    runUntilIdle();
    EXPECT_FALSE(service->currentTransactionSessionIdentifier());
    T::releaseHeld(XJStoreCall::Sources);
    runUntilIdle();
    // Taking the late source would leave the service with the state of a session that has ended,
    // which a following session could then pick up.
    EXPECT_FALSE(service->currentTransactionSource()) << "the ended session's late source is ignored";
}

// The picker ends in two steps, unlike the sheets: finishing writes the statuses and tells the
// host, and the transaction stays open until the service's view is gone.
TEST_F(XJCareAccessServiceTest, TheDocumentPickerWritesOneOrTwoForTheHostThenEndsTheTransactionWhenItsViewGoes) {
    auto heart = XJQuantityType::quantityTypeForIdentifier(XJQuantityTypeIdentifierHeartRate);
    std::vector<XJSampleRef> samples;
    for (double v : {60.0, 70.0})
        samples.push_back(XJQuantitySample::quantitySampleWithTypeQuantityStartDateEndDate(
            heart, XJQuantity::quantityWithUnitDoubleValue(XJUnit::unitFromString("count/min"), v), KQDate::now(), KQDate::now()));
    auto service = Picker::initWithLayoutNameBundle(std::nullopt, nullptr);
    host->connectService(service, kHost);
    service->setPromptSession(XJObjectAuthorizationPromptSession::initWithSessionIdentifierSamplesBundleIdentifier(session(), samples, kHost));
    runUntilIdle();
    ASSERT_TRUE(service->documentPickerController());
    // The picker is embedded as a child of the service's controller, so sheet(), which looks for a
    // presented controller, would not find it.
    EXPECT_EQ(service->navigationControllerOfPicker()->parentViewController(), service);
    EXPECT_EQ(service->documentPickerController()->source()->bundleIdentifier(), kHost);
    // The numbers are positions in the sample list, counted from 0. With {1} the second sample is
    // enabled and gets status 2, and the first is left off and gets status 1. Both are written,
    // keyed by the sample's UUID.
    service->documentPickerController()->_userEnableAndFinish({1});
    runUntilIdle();
    ASSERT_EQ(T::statusWrites().size(), 1u);
    const auto write = T::statusWrites()[0];
    EXPECT_EQ(write.bundleIdentifier, kHost);
    EXPECT_EQ(write.statuses.at(samples[0]->UUID().UUIDString()), 1);
    EXPECT_EQ(write.statuses.at(samples[1]->UUID().UUIDString()), 2);
    EXPECT_EQ(calls(), std::vector<std::string>{"didFinishWithError: none"});
    EXPECT_FALSE(T::transactions().back().ended) << "the host is told first";
    // Closing takes the view away, and the transaction is ended within this call: the check below
    // does not drain the queues first.
    host->closeService();
    EXPECT_TRUE(T::transactions().back().ended);
}

// A picker that fails, or statuses the store cannot save: the host hears the error, and the transaction ends
// with that same error once the picker's view goes.
TEST_F(XJCareAccessServiceTest, APickerOrSavingErrorReachesTheHostAndEndsTheTransactionWhenTheViewGoes) {
    struct Case {
        const char* name;
        bool storeFails;
    } cases[] = {{"the picker fails", false}, {"the statuses cannot be saved", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The two cases use different codes, 42 and 41, so an error left over from the first round
        // cannot satisfy the checks of the second.
        auto failure = KQError::errorWithDomain("test", c.storeFails ? 41 : 42);
        auto service = Picker::initWithLayoutNameBundle(std::nullopt, nullptr);
        host->connectService(service, kHost);
        // An empty sample list still brings up a picker, which is enough here, because only the
        // way it ends matters.
        service->setPromptSession(XJObjectAuthorizationPromptSession::initWithSessionIdentifierSamplesBundleIdentifier(session(), {}, kHost));
        runUntilIdle();
        ASSERT_TRUE(service->documentPickerController());
        if (c.storeFails) {
            // Set just before the picker finishes, so that the failure falls on saving the
            // statuses and not on setting up the session.
            T::failNext(XJStoreCall::Authorization, failure);
            service->documentPickerController()->_userEnableAndFinish({});
        } else {
            service->documentPickerController()->_userFail(failure);
        }
        runUntilIdle();
        EXPECT_TRUE(T::statusWrites().empty());
        EXPECT_EQ(calls().back(), "didFinishWithError: test " + std::to_string(failure->code()));
        // An error keeps the same order as a good ending: the host knows it already while the
        // transaction waits for the view to go. The service has to keep the error until then.
        EXPECT_FALSE(T::transactions().back().ended);
        host->closeService();
        ASSERT_TRUE(T::transactions().back().ended);
        ASSERT_TRUE(T::transactions().back().error);
        EXPECT_EQ(T::transactions().back().error->code(), failure->code());
    }
}

TEST_F(XJCareAccessServiceTest, APromptSessionForAnotherAppIsRefusedAndATerminatedHostEndsThePicker) {
    auto service = Picker::initWithLayoutNameBundle(std::nullopt, nullptr);
    host->connectService(service, kHost);
    // The session is registered for the verified host, and only the bundle identifier inside the
    // prompt session differs. That mismatch alone is refused, before a picker or a transaction
    // exists.
    service->setPromptSession(XJObjectAuthorizationPromptSession::initWithSessionIdentifierSamplesBundleIdentifier(session(), {}, "com.example.other"));
    runUntilIdle();
    EXPECT_EQ(calls().back(), "didFinishWithError: " + std::string(XJErrorDomain) + " " + std::to_string(XJErrorCodeAuthorizationDenied));
    EXPECT_FALSE(service->documentPickerController());
    EXPECT_TRUE(T::transactions().empty());

    service = Picker::initWithLayoutNameBundle(std::nullopt, nullptr);
    host->connectService(service, kHost);
    service->setPromptSession(XJObjectAuthorizationPromptSession::initWithSessionIdentifierSamplesBundleIdentifier(session(), {}, kHost));
    runUntilIdle();
    KQApplicationTesting::setApplicationState(kHost, KQApplicationState::Terminated);
    runUntilIdle();
    EXPECT_EQ(calls().back(), "didFinishWithError: " + std::string(XJErrorDomain) + " 5");
    // Termination ends the transaction at once, without closeService: this is the one picker
    // ending here that does not wait for the view to go.
    EXPECT_TRUE(T::transactions().back().ended);
    EXPECT_EQ(T::transactions().back().error->code(), XJErrorCodeHostTerminated);
}

}  // namespace

#include "platform/ui/UXControls.h"
#include "platform/ui/UXTestDriver.h"

namespace {

// The health-data sheet through its own controls: a switch per type to write and to read, a row that turns them
// all on, and "Allow" writing what the switches say (they all start off).
TEST_F(XJCareAccessServiceTest, TheSheetsSwitchesAndItsAllowButtonDecideWhatIsWritten) {
    installLibraryBundles();
    auto service = authorization();
    Request::Fields fields;
    fields.type = XJAuthorizationPresentationTypeZeroruZata;
    // Steps is asked for both reading and writing, heart rate for reading only. So steps has a row
    // in section 1 and another in section 2, and the two rows have switches of their own.
    fields.typesRequiringReadAuthorization = {XJObjectType::typeForIdentifier(XJQuantityTypeIdentifierHeartRate),
                                              XJObjectType::typeForIdentifier(XJQuantityTypeIdentifierStepCount)};
    fields.typesRequiringShareAuthorization = {XJObjectType::typeForIdentifier(XJQuantityTypeIdentifierStepCount)};
    service->setRequestRecordPresentationRequests(XJAuthorizationRequestRecord::initWithSessionIdentifier(session()),
                                                  {Request::initWithFields(std::move(fields))});
    service->show();
    runUntilIdle();
    auto shown = std::dynamic_pointer_cast<XJAuthorizationSheetViewController>(sheet(*service));
    ASSERT_TRUE(shown && shown->tableView());
    auto& table = *shown->tableView();
    ASSERT_EQ(table.numberOfSections(), 3) << "the turn-all row, the types to write, the types to read";
    EXPECT_EQ(table.cellForRowAtIndexPath({0, 0})->textLabel()->text(), "Turn On All");
    // The factory takes the row first and the section second, so (0, 1) is the first row of the
    // types to write. The braces above hide this, both numbers being 0.
    EXPECT_EQ(table.cellForRowAtIndexPath(UXIndexPath::indexPathForRowInSection(0, 1))->textLabel()->text(), "Steps");
    EXPECT_EQ(table.numberOfRowsInSection(2), 2);
    // The person turns on reading heart rate alone.
    auto heart = table.cellForRowAtIndexPath(UXIndexPath::indexPathForRowInSection(0, 2));
    EXPECT_EQ(heart->textLabel()->text(), "Heart Rate");
    auto toggle = std::dynamic_pointer_cast<UXSwitch>(heart->accessoryView());
    ASSERT_TRUE(toggle);
    EXPECT_FALSE(toggle->isOn()) << "every switch starts off";
    toggle->setOnAnimated(true, false);
    // Setting the switch in code is followed by sending the event by hand, as a person's tap would
    // send it, so that the sheet hears of the new value.
    toggle->sendActionsForControlEvents(UXControlEvents::ValueChanged);
    ASSERT_TRUE(shown->navigationItem()->rightBarButtonItem());
    EXPECT_EQ(shown->navigationItem()->rightBarButtonItem()->title(), "Allow");
    ASSERT_TRUE(UXTestDriver::tapBarButton(*shown->navigationItem()->rightBarButtonItem()));
    runUntilIdle();
    ASSERT_EQ(T::statusWrites().size(), 1u);
    const auto written = T::statusWrites()[0].statuses;
    EXPECT_EQ(written.at(XJQuantityTypeIdentifierHeartRate), XJAuthorizationStatusReadingAllowed);
    // One write carries every type asked for, not just the ones switched on. Heart rate has its
    // reading switch on and becomes ReadingAllowed, while steps, with both switches off, gets the
    // status for neither sharing nor reading.
    EXPECT_EQ(written.at(XJQuantityTypeIdentifierStepCount), XJAuthorizationStatusWithSharingReading(false, false));
    EXPECT_EQ(calls(), std::vector<std::string>{"didFinishWithError: none"});
}

TEST_F(XJCareAccessServiceTest, TheTurnOnAllRowTurnsEverySwitchOnThenOff) {
    installLibraryBundles();
    // The sheet is built alone, with no store and no service, which is enough because the row only
    // changes switches and nothing is saved before the sheet finishes.
    auto shown = XJAuthorizationSheetViewController::initWithHealthStoreStyle(nullptr, 1);
    shown->typesToRead = {XJObjectType::typeForIdentifier(XJQuantityTypeIdentifierHeartRate)};
    shown->typesToShare = {XJObjectType::typeForIdentifier(XJQuantityTypeIdentifierStepCount)};
    shown->loadViewIfNeeded();
    ASSERT_TRUE(UXTestDriver::selectRow(*shown->tableView(), {0, 0}));
    // The second argument picks the switch: false is the one for reading, true the one for
    // sharing. One tap has to reach both sections.
    EXPECT_TRUE(shown->isOnForTypeSharing(shown->typesToRead[0], false) && shown->isOnForTypeSharing(shown->typesToShare[0], true));
    EXPECT_EQ(shown->tableView()->cellForRowAtIndexPath({0, 0})->textLabel()->text(), "Turn Off All");
    // The same row now turns everything off, as its title says. The number of sections must stay
    // at 3, since the tap changes values and not the layout.
    ASSERT_TRUE(UXTestDriver::selectRow(*shown->tableView(), {0, 0}));
    EXPECT_FALSE(shown->isOnForTypeSharing(shown->typesToRead[0], false));
    EXPECT_EQ(shown->tableView()->numberOfSections(), 3);
}

}  // namespace
