// The app's internal performance tests: the welcome page, scrolling the
// settings root (plain and with every row forced) and the device picker.

#include <atomic>

#include "companion/shell/ZEBLog.h"
#include "companion/shell/ZEBPreferencesAppController.h"
#include "companion/shell/ZEBPreferencesListController.h"
#include "platform/dispatch/KQQueue.h"
#include "platform/dispatch/KQRunLoop.h"
#include "platform/settingskit/XTListController.h"
#include "platform/ui/UXScrollView.h"
#include "platform/ui/UXTableView.h"

namespace {
// Set by a test's preparation, read by the tab list and the watch settings list.
std::atomic<bool> gForceWelcome{false};
std::atomic<bool> gForceComplex{false};

// Gives null for a missing controller or one that is not a list. The scroll test accepts null and
// then only lets its time pass.
std::shared_ptr<UXScrollView> tableOf(const std::shared_ptr<UXViewController>& controller) {
    auto list = std::dynamic_pointer_cast<XTListController>(controller);
    return list ? std::static_pointer_cast<UXScrollView>(list->table()) : nullptr;
}
}  // namespace

bool ZEBPreferencesAppController::_forceComplexTopLevel() { return gForceComplex; }
bool ZEBPreferencesAppController::_forceWelcome() { return gForceWelcome; }

// Each name is prepared first, even one that UXApplication handles in the end. The comma
// expressions start the test and then return true.
bool ZEBPreferencesAppController::runTestOptions(const std::string& name, const KQDictionary& options) {
    testPrepOptions(name, options);
    if (name == "WelcomeFPS") return _startWelcomeTest(options), true;
    if (name == "TopLevelFPS") return _startTopLevelScrollTestComplexOptions(false, options), true;
    if (name == "TopLevelFPSComplex") return _startTopLevelScrollTestComplexOptions(true, options), true;
    if (name == "DevicePickerScrolling") return _starDevicePickerRotationTestWithOptions(options), true;
    return UXApplication::runTestOptions(name, options);
}

void ZEBPreferencesAppController::testPrepOptions(const std::string& name, const KQDictionary&) {
    KQLogDefault(zeb_log(), "Preparing test %@", name);
    // Both flags are assigned at each preparation, so a test also clears what the last one forced:
    // "TopLevelFPS" after "TopLevelFPSComplex" sets gForceComplex back to false. They must be set
    // before the reload and the tab refresh below, which would otherwise build the old content.
    gForceWelcome = name == "WelcomeFPS";
    gForceComplex = name == "TopLevelFPSComplex";
    if (settingsController_)
        if (auto list = settingsController_->rootListController()) list->reloadSpecifiers();
    refreshTabBar();
    KQRunLoop::main().runFor(1);
}

void ZEBPreferencesAppController::startedTest(const std::string& name) {
    KQLogDefault(zeb_log(), "Started %@", name);
    UXApplication::startedTest(name);
}

void ZEBPreferencesAppController::finishedTest(const std::string& name) {
    KQLogDefault(zeb_log(), "Finished %@", name);
    UXApplication::finishedTest(name);
}

// Returns at once and finishes from the main queue, unlike the scroll tests, which keep the run
// loop going until they are done.
void ZEBPreferencesAppController::_startWelcomeTest(const KQDictionary&) {
    startedTest("WelcomeFPS");
    std::weak_ptr<ZEBPreferencesAppController> weak = std::static_pointer_cast<ZEBPreferencesAppController>(shared_from_this());
    KQQueue::main()->after(10, [weak] {
        if (auto self = weak.lock()) self->finishedTest("WelcomeFPS");
    });
}

void ZEBPreferencesAppController::_startTopLevelScrollTestComplexOptions(bool complex, const KQDictionary& options) {
    KQRunLoop::main().runFor(1);
    auto root = settingsController_ ? settingsController_->rootListController() : nullptr;
    _testScrollTestOnScrollViewWithIterationsAndOffset(complex ? "TopLevelFPSComplex" : "TopLevelFPS", tableOf(root),
                                                       options.get(KQValue("iterations")).integerValue(),
                                                       complex ? 1500 : 600);
}

void ZEBPreferencesAppController::_prepareForDevicePickerTest() {
    processURL("root=ActiveWatch");
    // Gives the page time to open. The caller reads the root's category controller right
    // afterwards.
    KQRunLoop::main().runFor(0.5);
}

void ZEBPreferencesAppController::_starDevicePickerRotationTestWithOptions(const KQDictionary& options) {
    _prepareForDevicePickerTest();
    auto root = settingsController_ ? settingsController_->rootListController() : nullptr;
    _testScrollTestOnScrollViewWithIterationsAndOffset("DevicePickerScrolling", tableOf(root ? root->categoryController() : nullptr),
                                                       options.get(KQValue("iterations")).integerValue(), 600);
}

// Jumps between the offset and the top, turning the run loop before each jump so that the last one
// can be drawn. Three iterations with an offset of 600 go to 600, 0 and 600, and take 1.5 seconds
// plus the closing second. With zero iterations the test still starts and finishes.
void ZEBPreferencesAppController::_testScrollTestOnScrollViewWithIterationsAndOffset(
    const std::string& name, const std::shared_ptr<UXScrollView>& scrollView, int64_t iterations, double offset) {
    startedTest(name);
    for (int64_t i = 0; i < iterations; ++i) {
        KQRunLoop::main().runFor(0.5);
        if (scrollView) scrollView->setContentOffset({0, i % 2 == 0 ? offset : 0});
    }
    KQRunLoop::main().runFor(1);
    finishedTest(name);
}
