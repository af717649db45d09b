#pragma once

// The app launched on a test registry whose active watch the test shapes,
// and an engine stand-in that records how each page finishes.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "companion/setup/ZEBPathmateController.h"
#include "companion/shell/tests/ZEBAppTestFixture.h"
#include "platform/kits/setupsupport/QDRZizazi.h"
#include "platform/settingskit/XKTSetupOptinViewController.h"
#include "platform/ui/UXAlertController.h"
#include "platform/ui/UXTestDriver.h"

struct ZEBRecordingEngine : ZEBPathmateControllerDelegate {
    std::vector<std::string> calls;
    std::function<void()> onDone;
    void pathmateControllerDone(const std::shared_ptr<KQObject>&) override {
        if (onDone) onDone();
        calls.push_back("done");
    }
    void pathmateControllerReleaseHold(const std::shared_ptr<KQObject>&) override { calls.push_back("release"); }
    void pathmateControllerReleaseHoldAndSkip(const std::shared_ptr<KQObject>&) override { calls.push_back("skip"); }
    void pathmateControllerDoneNextControllerClass(const std::shared_ptr<KQObject>&, const KQClass* next) override {
        calls.push_back(std::string("done ") + (next ? next->name() : "nil"));
    }
    void pathmateControllerDoneTransitionToMode(const std::shared_ptr<KQObject>&, uint64_t) override {}
    void pathmateControllerHoldBeforePresentingPathmateController(const std::shared_ptr<KQObject>&,
                                                                  const std::shared_ptr<KQObject>&) override {}
    void pathmateControllerCancelAnyHold() override {}
    std::shared_ptr<KQObject> topPathmateController() const override { return nullptr; }
    std::shared_ptr<KQObject> nextControllerAfterHold() const override { return nullptr; }
    bool pathmateControllerIsBeingHeldOff(const std::shared_ptr<KQObject>&) const override { return false; }
};

class ZEBOptinTest : public ZEBAppTest {
protected:
    void SetUp() override {
        ZEBAppTest::SetUp();
        registry = VXTestRegistry::initListeningWithWatch(watch);
        launch();
    }
    template <class Page>
    std::shared_ptr<Page> show() {
        auto page = Page::init();
        page->setDelegate(engine);
        page->view()->setFrame({0, 0, 375, 667});
        page->viewDidLayoutSubviews();
        return page;
    }
    // What the page asked of the watch over the setup link, beyond the app's own requests.
    std::vector<std::string> watchChoices() {
        std::vector<std::string> choices;
        for (const auto& r : app->zizaziController()->requests())
            if (r.starts_with("locationChoice ") || r.starts_with("diagnosticsChoice ")) choices.push_back(r);
        return choices;
    }
    // How often the pages had the phone's passcode restrictions sent to the watch.
    size_t restrictionsSent() {
        size_t sent = 0;
        for (const auto& r : app->zizaziController()->requests()) sent += r == "passcodeRestrictions";
        return sent;
    }
    // The image is there and is a shipped picture, not the missing image's crossed box.
    static ::testing::AssertionResult shipped(const UXImageRef& image) {
        if (!image) return ::testing::AssertionFailure() << "no image";
        if (image->isPlaceholder()) return ::testing::AssertionFailure() << "placeholder for " << image->placeholderName();
        return ::testing::AssertionSuccess();
    }
    static std::shared_ptr<UXAlertController> alertOver(const std::shared_ptr<UXViewController>& page) {
        return std::dynamic_pointer_cast<UXAlertController>(page->presentedViewController());
    }
    // Accepting goes through the confirmation alert, as a person does: its OK (the second action) makes the write;
    // declining has no alert.
    void choose(const std::shared_ptr<XKTSetupOptinViewController>& page, bool choice) {
        if (!choice) {
            page->alternateChoiceButton()->sendActionsForControlEvents(UXControlEvents::TouchUpInside);
            return;
        }
        page->suggestedChoiceButton()->sendActionsForControlEvents(UXControlEvents::TouchUpInside);
        confirm(page);
    }
    void confirm(const std::shared_ptr<XKTSetupOptinViewController>& page) {
        auto alert = alertOver(page);
        ASSERT_TRUE(alert);
        ASSERT_EQ(alert->actions().size(), 2u);
        ASSERT_TRUE(UXTestDriver::tapAlertAction(*alert, alert->actions()[1]->title()));
        runUntilIdle();
    }

    KQUUID watch;
    std::shared_ptr<ZEBRecordingEngine> engine = std::make_shared<ZEBRecordingEngine>();
};
