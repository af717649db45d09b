/*
 * Starts each test with a FakeTabBar ready to be handed out as the base view controller, and
 * leaves the launch to the test, so that a test can prepare settings first. After launch() the
 * application's requests pile up in FakeTabBar::calls in the order they were made, and app_ may be
 * used. logged() and posts() then count log lines and notifications. A subclass that overrides
 * SetUp or TearDown has to call the one here as well.
 */
#pragma once

// The phone app on a fresh root, launched as its program does, with a
// recording tab bar in the base-controller seam.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "phone/PhoneApplication.h"
#include "phone/PhoneApplicationState.h"
#include "phone/PhoneRootViewController.h"
#include "phone/shared/tests/PhoneTestBundle.h"
#include "platform/ui/UXScreenTesting.h"
#include "platform/ui/UXTestDriver.h"

// The tab bar's stand-in: it records what the application asks of it.
class FakeTabBar : public UXViewController,
                   public PhoneBaseViewController,
                   public PhoneTabBarControlling,
                   public PhoneContactsScreen {
    KQ_CLASS(FakeTabBar, UXViewController)

public:
    static std::shared_ptr<FakeTabBar> init() {
        // The constructor is protected, so std::make_shared cannot reach it. The object must be
        // owned by a shared_ptr in any case, because contactsScreen() uses shared_from_this().
        auto made = std::shared_ptr<FakeTabBar>(new FakeTabBar());
        made->_initWithLayoutNameBundle(std::nullopt, nullptr);
        return made;
    }
    std::vector<std::string> calls;
    int64_t tab = 0;
    // The answer handleUserActivityContinuation() gives; the request is recorded whichever it is.
    bool continues = false;
    std::optional<std::string> pngName;
    std::shared_ptr<UXTableView> table;
    std::shared_ptr<UXViewController> selected;

    void resetViewController() override { calls.push_back("reset"); }
    bool respondsToHandleURL() const override { return true; }
    void handleURL(const KQURL& url) override { calls.push_back("url " + url.absoluteString()); }
    bool handleUserActivityContinuation(const UXUserActivity& activity) override {
        calls.push_back("continue " + activity.activityType);
        return continues;
    }
    bool shouldSnapshot() const override { return true; }
    std::optional<std::string> defaultPNGName() const override { return pngName; }
    int64_t currentTabViewType() const override { return tab; }
    // Stores the type as well as recording it, so currentTabViewType() answers with the last tab
    // asked for. There is no range check.
    void switchToTab(int64_t type) override {
        tab = type;
        calls.push_back("tab " + std::to_string(type));
    }
    std::shared_ptr<UXViewController> selectedViewController() const override { return selected; }
    std::shared_ptr<PhoneContactsScreen> contactsScreen() const override {
        // In a const method shared_from_this() yields a pointer to const of the base type, so it
        // is cast down to FakeTabBar and then freed of const. The fake is its own contacts screen.
        return std::const_pointer_cast<FakeTabBar>(std::static_pointer_cast<const FakeTabBar>(shared_from_this()));
    }
    std::shared_ptr<UXTableView> recentsTableView() const override { return table; }
    void addContactAnimated(const PCContactRef& contact, bool animated) override {
        // Records whether there was a contact, not which one: a null contact without animation
        // gives "add contact none".
        calls.push_back(std::string("add contact ") + (contact ? "some" : "none") + (animated ? " animated" : ""));
    }
    void popToRootViewControllerAnimated(bool animated) override {
        calls.push_back(std::string("pop") + (animated ? " animated" : ""));
    }
    void startSearching() override { calls.push_back("search"); }

protected:
    FakeTabBar() = default;
};

class PhoneAppTest : public PhoneTest {
protected:
    void SetUp() override {
        PhoneTest::SetUp();
        UXScreenTesting::configureMainScreen({375, 667}, 2);
        tabBar_ = FakeTabBar::init();
        // The lambda reads tabBar_ when it is called, not now, so a test may still swap the fake
        // before launch(). It holds the fixture's address and so must not outlive it.
        PhoneSetBaseViewControllerMaker([this] { return tabBar_; });
    }
    void TearDown() override {
        // The maker goes first, as it points into this fixture; then the app and the tab bar are
        // let go before the base class tears down.
        PhoneSetBaseViewControllerMaker({});
        app_ = nullptr;
        tabBar_ = nullptr;
        PhoneTest::TearDown();
    }

    void launch() {
        // Set before the shared application is asked for, since the next line needs a
        // CallwrightApplication. The ASSERTs leave this helper only, so a test goes on after a
        // failed launch.
        UXApplication::_setPrincipalClass(CallwrightApplication::kqClass());
        app_ = kq::as<CallwrightApplication>(UXApplication::sharedApplication());
        ASSERT_NE(app_, nullptr);
        ASSERT_TRUE(UXTestDriver::launch(app_));
        runUntilIdle();
    }

    // The log lines holding `text`.
    // The log lines holding `text`, in their full or their public form.
    size_t logged(const std::string& text) {
        // Counts lines, not hits: a line with the text in both forms, or twice in one, adds 1.
        size_t n = 0;
        for (const auto& line : log().lines())
            if (line.fullText.find(text) != std::string::npos || line.publicText.find(text) != std::string::npos) ++n;
        return n;
    }
    // Posts on the default centre counted while `body` runs (and the main queue drains).
    size_t posts(const std::string& name, const std::function<void()>& body) {
        size_t count = 0;
        auto token = KQNotificationCenter::defaultCenter().addObserverForName(name, nullptr, nullptr,
                                                                            [&](const KQNotification&) { ++count; });
        body();
        // Posts that body has only queued are delivered here, so the observer has to stay until
        // the drain is over. It must then be removed before returning, because its block writes to
        // a local variable.
        runUntilIdle();
        KQNotificationCenter::defaultCenter().removeObserver(token);
        return count;
    }

    // Null until launch() has run.
    std::shared_ptr<CallwrightApplication> app_;
    std::shared_ptr<FakeTabBar> tabBar_;
};
