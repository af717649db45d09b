/*
 * Runs the app's built-in tests by name: scrolling a tab's list, switching between tabs and adding
 * a favourite. PhoneApplication::runTestOptions stores the name and options in PhoneProcessState
 * and picks the test from words in the name; the later steps read them back from there. The
 * interface work happens on the main queue, spread over delayed blocks, commit callbacks or
 * synchronous hops from a background queue. The UXViewControllerTesting functions serve tests
 * aimed at a single screen and keep their name apart, in switchTestName.
 */
#include "phone/PhoneApplication.h"
#include "phone/PhoneApplicationState.h"
#include "phone/PhoneRootViewController.h"
#include "phone/PhoneTabBarController.h"
#include "phone/shared/PHApplicationServices.h"
#include "phone/shared/PHTableViewController.h"
#include "platform/core/KQException.h"
#include "platform/core/KQSelector.h"
#include "platform/stores/telephony/QYRecentCall.h"
#include "platform/device/KQDeviceAnswers.h"
#include "platform/dispatch/KQOperationQueue.h"
#include "platform/dispatch/KQSemaphore.h"
#include "platform/kits/telephonyinterface/KJFavoritesController.h"
#include "platform/stores/contacts/PCFavorites.h"
#include "platform/stores/telephony/WXTelephonyUtilities.h"
#include "platform/ui/UXNavigationController.h"
#include "platform/ui/UXScrollView.h"

namespace {

bool contains(const std::string& text, const char* part) { return text.find(part) != std::string::npos; }

// Accepts whatever base controller implements PhoneTabBarControlling, one from a test's maker
// included, and gives null for others. tabScreen() is stricter: it needs the concrete
// PhoneTabBarController.
std::shared_ptr<PhoneTabBarControlling> tabBarOf(PhoneApplication& app) {
    return std::dynamic_pointer_cast<PhoneTabBarControlling>(app.rootViewController()->baseViewController());
}

// The screen of a tab; none without the tab bar.
std::shared_ptr<UXViewController> tabScreen(PhoneApplication& app, int64_t type) {
    auto tabs = kq::as<PhoneTabBarController>(app.rootViewController()->baseViewController());
    return tabs ? tabs->viewControllerForTabViewType(type) : nullptr;
}

// The first screen of the voicemail tab's navigation; none without one.
std::shared_ptr<UXViewController> voicemailScreen(PhoneApplication& app) {
    auto navigation = kq::as<UXNavigationController>(tabScreen(app, PhoneTabViewTypeVoicemail));
    return navigation && !navigation->viewControllers().empty() ? navigation->viewControllers().front() : nullptr;
}

// The list a screen scrolls: a tab screen's own, else the table of a table screen.
std::shared_ptr<UXScrollView> scrollViewOf(const std::shared_ptr<UXViewController>& screen) {
    // A tab screen's answer is final even when it is null; the table check below is reached only
    // by screens that are not PhoneTabViewControllers.
    if (auto* tab = dynamic_cast<PhoneTabViewController*>(screen.get())) return tab->scrollViewForTesting();
    if (auto table = kq::as<PHTableViewController>(screen)) return table->tableView();
    return nullptr;
}

}  // namespace

bool PhoneApplication::runTestOptions(const std::string& name, const KQDictionary& options) {
    // Test hooks switch tabs and add favourites: never on a customer's install.
    if (!KQDeviceAnswers::isInternalInstall()) return UXApplication::runTestOptions(name, options);
    // Name and options are stored before a test is chosen, because startScrollTest(), _scroll()
    // and startSwitchTest() take them from the state rather than as arguments.
    auto& s = phoneProcessState();
    s.testName = name;
    s.testOptions = options;
    // The order matters for names holding both words: one with "Scroll" and "Switch" in it runs
    // the scroll test. The favourite test below must match its full name instead.
    if (contains(name, "Scroll")) {
        startScrollTest();
        return true;
    }
    if (contains(name, "Switch")) {
        startSwitchTest(options.get(KQValue("iterations")).integerValue());
        return true;
    }
    if (name == "TestAddUnknownFavorite") {
        TestAddUnknownFavorite();
        return true;
    }
    return UXApplication::runTestOptions(name, options);
}

void PhoneApplication::startScrollTest() {
    auto& s = phoneProcessState();
    s.scrollDelta = static_cast<int32_t>(s.testOptions.get(KQValue("offset")).integerValue());
    s.scrollIterations = static_cast<int32_t>(s.testOptions.get(KQValue("iterations")).integerValue());
    // Without a tab bar the switch is skipped but _scroll() is still scheduled; it then finds no
    // scroll view for these tabs and logs the warning.
    if (auto tabBar = tabBarOf(*this)) {
        if (contains(s.testName, "ScrollFavorites")) tabBar->switchToTab(PhoneTabViewTypeFavorites);
        if (contains(s.testName, "ScrollRecents")) tabBar->switchToTab(PhoneTabViewTypeRecents);
        if (contains(s.testName, "ScrollVoicemail")) tabBar->switchToTab(PhoneTabViewTypeVoicemail);
    }
    std::weak_ptr<PhoneApplication> weak = kq::weakSelf(this);
    // The half second lets the main queue carry on with the tab switch before _scroll() looks for
    // the list. The weak pointer keeps the pending block from prolonging the application's life.
    KQQueue::main()->after(0.5, [weak] {
        if (auto self = weak.lock()) self->_scroll();
    });
}

// Looks the screen up afresh with the same words and in the same order as startScrollTest(), so
// both settle on the same tab. A name with none of the three words leaves the screen null and ends
// in the warning, before the test is reported as started.
void PhoneApplication::_scroll() {
    auto& s = phoneProcessState();
    std::shared_ptr<UXViewController> screen;
    if (contains(s.testName, "ScrollFavorites")) screen = tabScreen(*this, PhoneTabViewTypeFavorites);
    if (contains(s.testName, "ScrollRecents")) screen = tabScreen(*this, PhoneTabViewTypeRecents);
    // Voicemail needs the extra step because its tab holds a navigation controller, and the list
    // belongs to the first screen inside it.
    if (contains(s.testName, "ScrollVoicemail")) screen = voicemailScreen(*this);
    auto scrollView = scrollViewOf(screen);
    if (!scrollView) {
        KQLogDefault(PHDefaultLog(),
                     "[WARN] Could not perform the scroll test, a scroll view does not exist for view controller (%{public}@).",
                     screen ? screen->className() : std::string("(null)"));
        return;
    }
    startedTest(s.testName);
    runScrollTestIterationsDelta(s.testName, s.scrollIterations, s.scrollDelta);
}

// Turns a word in the test name into a start tab and a target tab. "SwitchRecents" matches the
// second row and goes from 4 (Keypad) to 2 (Recents) on each round.
void PhoneApplication::startSwitchTest(int64_t iterations) {
    const std::string name = phoneProcessState().testName;
    struct Pair {
        const char* word;
        int64_t from, to;
    };
    // Each row starts on a tab other than its target, so that every round is a real change. That
    // is why Keypad, the start for the other rows, itself starts from 2. The first matching row
    // wins, so order counts for a name holding two of the words.
    static const Pair pairs[] = {{"Favorites", 4, 1}, {"Recents", 4, 2}, {"Voicemail", 4, 5}, {"Keypad", 2, 4}, {"Contacts", 4, 3}};
    const Pair* found = nullptr;
    for (const auto& pair : pairs)
        if (contains(name, pair.word)) {
            found = &pair;
            break;
        }
    if (!found) {
        KQLogDefault(PHDefaultLog(), "[WARN] Could not find a valid view type for test name \"%{public}@\"", name);
        return;
    }
    if (found->to == PhoneTabViewTypeRecents) KQLogDefault(PHDefaultLog(), "startSwitchTest - switch to recents");
    startedTest(name);
    runSwitchTabTest(tabBarOf(*this), found->from, found->to, iterations);
}

// Each call plays one round and then calls itself with one less. With 2 iterations it runs for 2,
// 1 and 0, and the call with 0 reports the test finished after two timed switches. The return to
// the start tab lies outside the timing: the sub-test starts once that change has been committed
// and ends at the commit after the switch to the target.
void PhoneApplication::runSwitchTabTest(const std::shared_ptr<PhoneTabBarControlling>& tabBar, int64_t fromTab,
                                        int64_t toTab, int64_t iterations) {
    const std::string name = phoneProcessState().testName;
    // This is both the normal end of the countdown and the exit for a count of zero or less, or
    // for no tab bar. In those last cases the test finishes without a single sub-test.
    if (iterations <= 0 || !tabBar) {
        finishedTestWaitForCommitExtraResults(name, true, {});
        return;
    }
    tabBar->switchToTab(fromTab);
    std::weak_ptr<PhoneApplication> weak = kq::weakSelf(this);
    // One tab change per interface commit.
    installLayerCommitCompletionBlock([weak, tabBar, fromTab, toTab, iterations, name] {
        // If the application is gone the chain simply stops: no further round is scheduled and no
        // finish is reported.
        auto self = weak.lock();
        if (!self) return;
        self->startedSubTestForTest("SwitchTab", name);
        tabBar->switchToTab(toTab);
        installLayerCommitCompletionBlock([weak, tabBar, fromTab, toTab, iterations, name] {
            auto again = weak.lock();
            if (!again) return;
            again->finishedSubTestForTest("SwitchTab", name);
            again->runSwitchTabTest(tabBar, fromTab, toTab, iterations - 1);
        });
    });
}

// Adds a favourite for a number with an empty name, waits for the change notification and checks
// that the entry comes first in the Favorites list. The body runs on a background queue because it
// blocks on a semaphore, while the main queue must stay free to deliver the notification that
// signals it.
void PhoneApplication::TestAddUnknownFavorite() {
    static constexpr const char* kName = "TestAddUnknownFavorite";
    std::weak_ptr<PhoneApplication> weak = kq::weakSelf(this);
    KQQueue::global(KQQoS::Default)->async([weak] {
        auto self = weak.lock();
        if (!self) return;
        // This only queues the start report. The synchronous blocks below go to the same main
        // queue and so run after it, which puts the report ahead of the tab switch.
        self->startTestOnMainThread(kName);
        auto main = KQQueue::main();
        std::shared_ptr<UXNavigationController> favorites;
        main->sync([&] {
            if (auto tabs = tabBarOf(*self)) {
                tabs->switchToTab(PhoneTabViewTypeFavorites);
                favorites = kq::as<UXNavigationController>(tabs->selectedViewController());
            }
        });
        auto semaphore = KQSemaphore::create(0);
        KQObserverToken observer;
        // The observer must be in place before addEntry() runs, or the change could be announced
        // unheard. A signal that comes before the wait is not lost, since the semaphore counts it.
        main->sync([&] {
            observer = KQNotificationCenter::defaultCenter().addObserverForNameOperationQueue(
                KJFavoritesControllerFavoritesEntriesDidChangeNotification, nullptr, KQOperationQueue::mainQueue(),
                [semaphore](const KQNotification&) { semaphore->signal(); });
        });
        auto contact = PCMutableContact::init();
        auto number = PCLabeledValue<PCPhoneNumber>::labeledValueWithLabelValue(std::optional<std::string>(), PCPhoneNumber{kTestFavoriteNumber});
        contact->setPhoneNumbers({number});
        // The property refers to the number through number.identifier, the identifier of the
        // labelled value just put into the contact, so both must come from the same `number`
        // object.
        PCContactProperty property{contact->identifier(), PCContactPhoneNumbersKey, number.identifier, kTestFavoriteNumber, std::nullopt};
        auto entry = PCFavoritesEntry::initWithNameProperty("", property, PCActionTypeAudioCall,
                                                            WXBundleIdentifierCallwrightApplication);
        auto controller = XNApplicationServices::sharedInstance()->favoritesController();
        main->sync([&] {
            if (controller) controller->addEntry(entry);
        });
        std::optional<std::string> reason;
        // A wait that runs out skips the list check but not the clean-up below, so the observer
        // and the entry are removed on failure too.
        if (!semaphore->wait(30)) {
            reason = "TimeoutOccured";
        } else {
            main->sync([&] {
                KQNotificationCenter::defaultCenter().postNotificationName(KJFavoritesControllerFavoritesEntriesDidChangeNotification);
                // A missing navigation controller, a top screen that is not a PhoneFavoritesScreen
                // and an empty list all end as "NoFavorites". An entry that was added but is not
                // first gives "IncorrectFavoriteEntry".
                auto* screen = dynamic_cast<PhoneFavoritesScreen*>(favorites ? favorites->topViewController().get() : nullptr);
                auto first = screen ? screen->firstFavoritesEntry() : nullptr;
                if (!first)
                    reason = "NoFavorites";
                else if (!first->isEqual(*entry))
                    reason = "IncorrectFavoriteEntry";
            });
        }
        main->sync([&] {
            KQNotificationCenter::defaultCenter().removeObserver(observer);
            // The test's entry never stays among the user's favourites.
            if (controller) {
                auto entries = controller->favoritesEntries();
                // Going from the end keeps the remaining indexes valid. With matches at 1 and 3,
                // removing 3 first leaves 1 where it was; removing 1 first would move the other
                // match to 2.
                for (size_t i = entries.size(); i-- > 0;)
                    if (entries[i]->isEqual(*entry)) controller->removeEntriesAtIndexes({i});
            }
        });
        if (reason)
            self->failTestOnMainThread(kName, *reason);
        else
            self->finishTestOnMainThread(kName);
    });
}

// Each call gets a fresh UUID, so several calls built for the same caller ID still have distinct
// identifiers.
std::shared_ptr<QYRecentCall> PhoneApplication::_createRecentCallWithCallerId(const std::string& callerId) {
    auto call = QYRecentCall::init();
    call->setUniqueId(KQUUID::random().UUIDString());
    call->setDate(KQDate::now());
    call->setMediaType(QYMediaType::Audio);
    call->setTtyType(0);
    call->setServiceProvider(kQYServiceProviderTelephony);
    call->setDuration(1);
    call->setCallStatus(kQYCallStatusConnectedOutgoing);
    call->setCallerId(callerId);
    call->setRead(true);
    return call;
}

// Asks the screen for "table" by selector, so the screen's type need not be known here. A
// KQException from the request fails the current test and gives null.
std::shared_ptr<UXTableView> PhoneApplication::_tableFromViewController(const std::shared_ptr<UXViewController>& screen) {
    std::shared_ptr<UXTableView> table;
    auto ask = [&] { table = KQSelectors::perform(screen, "table").objectAs<UXTableView>(); };
    try {
        // A synchronous hop onto the main queue from the main queue would wait for itself, so a
        // caller already there runs the block directly.
        if (KQQueue::main()->isCurrent())
            ask();
        else
            KQQueue::main()->sync(ask);
    } catch (const KQException& exception) {
        failedTestWithFailure(phoneProcessState().testName, exception.name());
        return nullptr;
    }
    return table;
}

// Like the finish and fail reports below, this returns before the report is made. Reports queued
// from one thread keep their order on the main queue, so a start queued first is made before its
// finish. The name is captured by value because the block outlives the caller's string.
void PhoneApplication::startTestOnMainThread(const std::string& name) {
    std::weak_ptr<PhoneApplication> weak = kq::weakSelf(this);
    KQQueue::main()->async([weak, name] {
        if (auto self = weak.lock()) self->startedTest(name);
    });
}

void PhoneApplication::finishTestOnMainThread(const std::string& name) {
    std::weak_ptr<PhoneApplication> weak = kq::weakSelf(this);
    KQQueue::main()->async([weak, name] {
        if (auto self = weak.lock()) self->finishedTest(name);
    });
}

void PhoneApplication::failTestOnMainThread(const std::string& name, const std::string& reason) {
    std::weak_ptr<PhoneApplication> weak = kq::weakSelf(this);
    KQQueue::main()->async([weak, name, reason] {
        if (auto self = weak.lock()) self->failedTestWithFailure(name, reason);
    });
}


namespace UXViewControllerTesting {

namespace {
// rfind with position 0 can match only at the start: "ColdSwitchRecents" passes, while
// "MyColdSwitch" does not.
bool isSwitchTest(const std::string& name) { return name.rfind("ColdSwitch", 0) == 0 || name.rfind("WarmSwitch", 0) == 0; }
}  // namespace

// The finish is queued rather than called, so it comes after the current main queue work. It
// reports the name held in switchTestName, not this argument, so runTestOptions() must have stored
// the name by then.
void willStartTest(const std::string& name) {
    if (!isSwitchTest(name)) return;
    UXApplication::sharedApplication()->startedTest(name);
    KQQueue::main()->async([] { _finishSwitchTest(); });
}

// Returns true for a switch test even when there is no tab bar to switch, and false hands other
// names back to the caller. A screen that is not a PhoneTabViewController passes type 0,
// PhoneTabViewTypeNone.
bool runTestOptions(const UXViewController& screen, const std::string& name, const KQDictionary&) {
    if (!isSwitchTest(name)) return false;
    phoneProcessState().switchTestName = name;
    auto* tab = dynamic_cast<const PhoneTabViewController*>(&screen);
    int64_t type = tab ? tab->tabViewType() : 0;
    auto app = kq::as<PhoneApplication>(UXApplication::sharedApplication());
    if (auto tabBar = app ? tabBarOf(*app) : nullptr) tabBar->switchToTab(type);
    return true;
}

void _finishSwitchTest() {
    auto& s = phoneProcessState();
    UXApplication::sharedApplication()->finishedTestExtraResults(s.switchTestName, {});
    s.switchTestName.clear();
}

void transitionCompleted(UXViewController&) {}

}  // namespace UXViewControllerTesting

// The category's answer: every screen answers "transitionCompleted".
KQ_REGISTER_METHOD(UXViewController, "transitionCompleted",
                   [](UXViewController& screen, const KQArray&) { UXViewControllerTesting::transitionCompleted(screen); })
