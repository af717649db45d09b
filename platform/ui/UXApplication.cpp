/*
 * Runs the application object: it starts the program from its command line, passes life-cycle
 * events to the delegate and the notification centre, and answers for windows, text size, status
 * bar and opened URLs. UXApplicationMain sets the application class before the shared object is
 * first made, then finds the delegate, launches, activates, and either plays a session or runs the
 * main loop. The event methods tell the delegate first and post the notification second. Work that
 * finishes later goes through the main queue. The testing methods read and set the same shared
 * object, or statics kept beside it.
 */
#include "platform/ui/UXApplicationTestingDelegate.h"
#include "platform/ui/UXApplication.h"
#include "platform/ui/UXApplicationMemoryWarning.h"

#include <deque>
#include <optional>

#include "platform/fs/KQBundle.h"
#include "platform/ui/UXSystemURLHandlers.h"

#include "platform/device/KQDeviceAnswers.h"

#include "platform/core/KQAssert.h"
#include "platform/core/KQCommandLine.h"
#include "platform/core/KQShared.h"
#include "platform/dispatch/KQRunLoop.h"
#include "platform/log/KQLog.h"
#include "platform/notify/KQSystemTimeNotifications.h"
#include "platform/ui/UXApplicationTesting.h"
#include "platform/ui/UXSession.h"
#include "platform/ui/UXScreen.h"
#include "platform/ui/UXView.h"
#include "platform/ui/UXViewController.h"
#include "platform/notify/KQDistributedNotificationCenter.h"
#include "platform/notify/KQNotificationCenter.h"
#include "platform/dispatch/KQQueue.h"
#include "platform/prefs/KQUserDefaults.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <optional>

namespace {
std::atomic<const KQClass*>& principalClass()
{
    // Made on first use and never freed, so it can still be read while the process exits. The hook
    // captures the pointer itself, because the static is not yet set while its initialiser runs.
    static std::atomic<const KQClass*>* cls = [] {
        auto* made = new std::atomic<const KQClass*>(nullptr);
        kq::detail::addTestResetHook([made] { made->store(nullptr); });
        return made;
    }();
    return *cls;
}
}  // namespace

std::shared_ptr<UXApplication> UXApplication::sharedApplication()
{
    return KQShared<UXApplication>::get([] {
        // Without a principal class, or when what it creates is not a UXApplication, a plain
        // UXApplication is made.
        if (const KQClass* cls = principalClass().load())
            if (auto made = kq::as<UXApplication>(cls->create())) return made;
        return std::shared_ptr<UXApplication>(new UXApplication());
    });
}

void UXApplication::_setPrincipalClass(const KQClass* cls)
{
    // The class is stored before the reset, so that an application made after the reset is already
    // of the new class.
    principalClass() = cls;
    KQShared<UXApplication>::reset();
}

bool UXApplication::runTestOptions(const std::string& name, const KQDictionary& options) {
    // The testing methods are optional for a delegate: one that does not have them, or no delegate
    // at all, answers false.
    auto tester = std::dynamic_pointer_cast<UXApplicationTestingDelegate>(delegate());
    return tester && tester->applicationRunTestOptions(*this, name, options);
}
// These notes are plain strings in the order of the calls, read back by harnessCalls(). A subtest
// "row" of "scroll" reads "started row in scroll".
void UXApplication::startedTest(const std::string& name) { harnessCalls_.push_back("started " + name); }
// Only the name is noted; the extra results are not.
void UXApplication::finishedTestExtraResults(const std::string& name, const KQDictionary&)
{
    harnessCalls_.push_back("finished " + name);
}
void UXApplication::startedSubTestForTest(const std::string& subTest, const std::string& name)
{
    harnessCalls_.push_back("started " + subTest + " in " + name);
}

void UXApplication::finishedSubTestForTest(const std::string& subTest, const std::string& name)
{
    harnessCalls_.push_back("finished " + subTest + " in " + name);
}

void UXApplication::finishedTestWaitForCommitExtraResults(const std::string& name, bool waitForCommit,
                                                          const KQDictionary& results)
{
    if (!waitForCommit) return finishedTestExtraResults(name, results);
    // The block holds the application weakly, so waiting does not keep it alive; if it is gone by
    // then, nothing is noted. The name and results are copied, as the caller's may be gone when
    // the block runs.
    std::weak_ptr<UXApplication> weak = kq::weakSelf(this);
    installLayerCommitCompletionBlock([weak, name, results] {
        if (auto self = weak.lock()) self->finishedTestExtraResults(name, results);
    });
}

void UXApplication::runScrollTestIterationsDelta(const std::string& name, int64_t iterations, int64_t delta)
{
    harnessCalls_.push_back("scroll " + name + " iterations=" + std::to_string(iterations) + " delta=" + std::to_string(delta));
}

void UXApplication::installLayerCommitCompletionBlock(std::function<void()> block)
{
    // The block runs on a later turn of the main queue, never inside this call, so a finish that
    // waits is noted after whatever the caller notes next in the same turn.
    KQQueue::main()->async(std::move(block));
}

std::vector<std::string> UXApplicationTesting::harnessCalls() { return UXApplication::sharedApplication()->harnessCalls_; }

void UXApplication::failedTestWithFailure(const std::string& name, const std::string& failure)
{
    harnessCalls_.push_back("failed " + name + ": " + failure);
}

namespace {
std::atomic<bool>& refusesBackgroundTasks()
{
    static std::atomic<bool> refuses{false};
    // A static initialised once, so the reset hook is added a single time however often this
    // function is called.
    static const bool hooked = [] {
        kq::detail::addTestResetHook([] { refuses = false; });
        return true;
    }();
    (void)hooked;
    return refuses;
}
}  // namespace

void UXApplicationTesting::setRefusesBackgroundTasks(bool refuses) { refusesBackgroundTasks() = refuses; }

UXBackgroundTaskIdentifier UXApplication::beginBackgroundTaskWithNameExpirationHandler(const std::string& name,
                                                                                       std::function<void()> expiration)
{
    // A refused task is not listed and its expiration handler is dropped, so
    // expireBackgroundTasks() will not run it.
    if (refusesBackgroundTasks()) return UXBackgroundTaskInvalid;
    const UXBackgroundTaskIdentifier identifier = nextBackgroundTask_++;
    backgroundTasks_.push_back({identifier, name, std::move(expiration)});
    return identifier;
}

void UXApplication::endBackgroundTask(UXBackgroundTaskIdentifier identifier)
{
    // An identifier that is not in the list removes nothing, so ending a task a second time has no
    // effect.
    std::erase_if(backgroundTasks_, [&](const BackgroundTask& t) { return t.identifier == identifier; });
}

std::vector<std::string> UXApplicationTesting::backgroundTasks()
{
    std::vector<std::string> names;
    for (const auto& t : UXApplication::sharedApplication()->backgroundTasks_) names.push_back(t.name);
    return names;
}

void UXApplicationTesting::expireBackgroundTasks()
{
    auto app = UXApplication::sharedApplication();
    // The handlers are copied out before any runs, because a handler usually ends its own task,
    // and that erases from the list being walked. Expiring does not remove a task itself: it stays
    // listed until endBackgroundTask().
    std::vector<std::function<void()>> handlers;
    for (const auto& t : app->backgroundTasks_)
        if (t.expiration) handlers.push_back(t.expiration);
    for (auto& h : handlers) h();
}

void UXApplication::_performFetch(std::function<void(int64_t result)> completion)
{
    auto d = delegate();
    // With no delegate there is nobody to fetch, and the completion is not called.
    if (!d) return;
    // The flag is shared because a std::function may be copied: a bool captured by value would be
    // separate in each copy, and a second call through another copy would go unnoticed.
    auto called = std::make_shared<bool>(false);
    d->applicationPerformFetchWithCompletionHandler(*this, [called, completion = std::move(completion)](int64_t value) {
        KQ_ASSERT_MSG(!*called, "the fetch completion ran twice");
        *called = true;
        if (completion) completion(value);
    });
}

void UXApplication::_receiveMemoryWarning()
{
    if (auto d = delegate()) d->applicationDidReceiveMemoryWarning(*this);
    KQNotificationCenter::defaultCenter().postNotificationName(UXApplicationDidReceiveMemoryWarningNotification, this);
}

void UXApplication::_significantTimeChange()
{
    if (auto d = delegate()) d->applicationSignificantTimeChange(*this);
    KQNotificationCenter::defaultCenter().postNotificationName(KQSignificantTimeChangeNotification, this);
}

std::vector<std::shared_ptr<UXWindow>> UXApplication::windows() const
{
    std::vector<std::shared_ptr<UXWindow>> out;
    // The list holds windows weakly. Those that are gone are passed over here and taken out by the
    // next _setKeyWindow().
    for (const auto& weak : windows_)
        if (auto window = weak.lock()) out.push_back(window);
    return out;
}

void UXApplication::endIgnoringInteractionEvents()
{
    // Begin and end are counted, so two begins need two ends. An end too many is logged and leaves
    // the count at 0, so the next begin still works.
    if (ignoringInteractionEvents_ == 0) {
        KQLogError(KQLogCreate("ux", "application"), "endIgnoringInteractionEvents without a matching begin");
        return;
    }
    --ignoringInteractionEvents_;
}

bool UXApplication::isRunningInStoreDemoMode() const { return KQDeviceAnswers::boolAnswer("StoreDemoMode"); }

bool UXApplication::shouldMakeUIForDefaultPNG() { return sharedApplication()->launchImageMode_; }

void UXApplicationTesting::setShouldMakeUIForDefaultPNG(bool launchImageMode)
{
    UXApplication::sharedApplication()->launchImageMode_ = launchImageMode;
}

std::vector<std::string> UXApplicationTesting::openedURLs() { return UXApplication::sharedApplication()->openedURLs_; }

namespace {
// Answers for coming openURL calls, first in, first out; each call uses up one.
std::deque<bool>& scriptedOpenResults() {
    static std::deque<bool> results;
    return results;
}
}  // namespace

void UXApplicationTesting::scriptOpenURLResults(std::vector<bool> results) {
    // Replaces the answers still waiting rather than adding to them.
    scriptedOpenResults().assign(results.begin(), results.end());
}

void UXApplication::openURLOptionsCompletionHandler(const KQURL& url, const KQDictionary& options,
                                                    std::function<void(bool)> completion)
{
    (void)options;
    // Noted at once and whatever the outcome, so openedURLs() also lists URLs that nothing
    // handled.
    openedURLs_.push_back(url.absoluteString());
    UXSystemURLHandler handler = kq::detail::systemURLHandlerForScheme(url.scheme());
    std::optional<bool> scripted;
    // The answer is taken now and not in the block below, so the answers match the order of the
    // calls. It is used up even when there is nobody to tell.
    if (!scriptedOpenResults().empty()) {
        scripted = scriptedOpenResults().front();
        scriptedOpenResults().pop_front();
    }
    if (!handler && !completion) return;
    KQQueue::main()->async([url, handler = std::move(handler), completion = std::move(completion), scripted] {
        // A scripted answer wins, and the handler is then not run at all. Without one the handler
        // decides, and without a handler the URL counts as opened. With the script {false}, the
        // first call reports false and a second one without a handler reports true.
        bool opened = scripted ? *scripted : handler ? handler(url) : true;
        if (completion) completion(opened);
    });
}

namespace {

// The defaults of this process tell the app's observers on the default centre.
const bool kUserDefaultsNotificationInstalled = [] {
    // Set up as this file's statics are initialised; the constant exists only to make that happen.
    KQUserDefaults::setChangeHandler(
        [] { KQNotificationCenter::defaultCenter().postNotificationName(KQUserDefaultsDidChangeNotification); });
    return true;
}();

}  // namespace

std::shared_ptr<UXApplicationShortcutIcon> UXApplicationShortcutIcon::iconWithType(Type type)
{
    // An icon is made either from a type or from an image name; the factory used fills in its own
    // field and leaves the other at its default.
    auto icon = std::shared_ptr<UXApplicationShortcutIcon>(new UXApplicationShortcutIcon());
    icon->type_ = type;
    return icon;
}

std::shared_ptr<UXApplicationShortcutIcon> UXApplicationShortcutIcon::iconWithTemplateImageName(std::string name)
{
    auto icon = std::shared_ptr<UXApplicationShortcutIcon>(new UXApplicationShortcutIcon());
    icon->name_ = std::move(name);
    return icon;
}

std::shared_ptr<UXApplicationShortcutItem> UXApplicationShortcutItem::initWithTypeLocalizedTitle(
    std::string type, std::string title, std::optional<std::string> subtitle,
    std::shared_ptr<UXApplicationShortcutIcon> icon, std::optional<KQDictionary> userInfo)
{
    // The arguments are taken by value and moved in, so the item has its own copies of them.
    auto item = std::shared_ptr<UXApplicationShortcutItem>(new UXApplicationShortcutItem());
    item->type_ = std::move(type);
    item->title_ = std::move(title);
    item->subtitle_ = std::move(subtitle);
    item->icon_ = std::move(icon);
    item->userInfo_ = std::move(userInfo);
    return item;
}

const std::vector<std::string>& UXContentSizeCategories()
{
    // From the smallest to the largest, with the five accessibility sizes last.
    // UXContentSizeCategoryIsAccessibilityCategory relies on that order, so a new size must not
    // upset it.
    static const std::vector<std::string> categories = {
        UXContentSizeCategoryExtraSmall,
        UXContentSizeCategorySmall,
        UXContentSizeCategoryMedium,
        UXContentSizeCategoryLarge,
        UXContentSizeCategoryExtraLarge,
        UXContentSizeCategoryExtraExtraLarge,
        UXContentSizeCategoryExtraExtraExtraLarge,
        UXContentSizeCategoryAccessibilityMedium,
        UXContentSizeCategoryAccessibilityLarge,
        UXContentSizeCategoryAccessibilityExtraLarge,
        UXContentSizeCategoryAccessibilityExtraExtraLarge,
        UXContentSizeCategoryAccessibilityExtraExtraExtraLarge,
    };
    return categories;
}

bool UXContentSizeCategoryIsAccessibilityCategory(const std::string& category)
{
    const auto& all = UXContentSizeCategories();
    // Looks at the last five of the twelve, the indices 7 to 11. An unknown name matches none of
    // them and gives false.
    for (size_t i = all.size() - 5; i < all.size(); ++i)
        if (all[i] == category) return true;
    return false;
}

std::string UXContentSizeCategoryNamed(const std::string& name)
{
    // Names are compared by what follows these words, so the same size is found whatever prefix
    // stands before them. This relies on each category in the list containing the words too.
    constexpr std::string_view words = "ContentSizeCategory";
    const size_t at = name.find(words);
    if (at == std::string::npos) return {};
    // The rest must match as a whole: "Large" does not find the extra large size. A name without
    // the words, or with an unknown size, gives an empty string.
    const std::string size = name.substr(at + words.size());
    for (const std::string& category : UXContentSizeCategories())
        if (category.substr(category.find(words) + words.size()) == size) return category;
    return {};
}

void UXApplication::_setPreferredContentSizeCategory(const std::string& category)
{
    // Setting the same size again is not a change: no notification goes out and no window is told.
    if (category == contentSizeCategory_) return;
    // Stored before anyone is told, so that observers and windows that ask for the size already
    // get the new one.
    contentSizeCategory_ = category;
    KQNotificationCenter::defaultCenter().postNotificationName(UXContentSizeCategoryDidChangeNotification);
    // Every window's traits carry the text size: each tells its controllers and views.
    for (const auto& window : windows()) window->_traitCollectionMayHaveChanged();
}

namespace {
std::shared_ptr<UXViewController> statusBarController()
{
    // The root controller of the key window decides about the status bar. With no key window, or
    // one without a root controller, this is null and the callers use their defaults.
    auto window = UXApplication::sharedApplication()->keyWindow();
    return window ? window->rootViewController() : nullptr;
}
}  // namespace

bool UXApplication::isStatusBarHidden() const
{
    auto controller = statusBarController();
    // Without a controller the bar counts as shown.
    return controller && controller->prefersStatusBarHidden();
}

int64_t UXApplication::statusBarStyle() const
{
    auto controller = statusBarController();
    return controller ? controller->preferredStatusBarStyle() : 0;
}

GRRect UXApplication::statusBarFrame() const
{
    auto screen = UXScreen::mainScreen();
    GRRect bounds = screen->bounds();
    // Hidden, or on a screen wider than it is high, the bar keeps its width but has no height, so
    // a layout that adds its height needs no special case.
    if (isStatusBarHidden() || bounds.width() > bounds.height()) return {0, 0, bounds.width(), 0};
    // The height depends on the screen's reference bounds: 736 high still gives 20 points, while
    // 812 gives 44.
    return {0, 0, bounds.width(), screen->referenceBounds().height() > 736 ? 44.0 : 20.0};
}

std::optional<bool> UXApplication::_performShortcutItem(const UXApplicationShortcutItem& item)
{
    auto d = delegate();
    // No delegate gives no answer, which differs from false, the delegate's answer that it did not
    // handle the item.
    if (!d) return std::nullopt;
    // Shared: a delegate may complete on a later turn of the main queue, after this call returned.
    auto answer = std::make_shared<std::optional<bool>>();
    // The first answer stands; a second call of the handler changes nothing.
    d->applicationPerformActionForShortcutItemCompletionHandler(*this, item, [answer](bool handled) {
        if (!*answer) *answer = handled;
    });
    // If the delegate has not answered yet, the main loop gets one pass over what is already due.
    // An answer that comes later still than that is not waited for, and the result is empty.
    if (!*answer) KQRunLoop::main().runFor(0);
    return *answer;
}

bool UXApplication::_openURL(const KQURL& url, const KQDictionary& options)
{
    auto d = delegate();
    return d && d->applicationOpenURLOptions(*this, url, options);
}

bool UXApplication::_finishLaunching(const KQDictionary& options)
{
    auto d = delegate();
    // With no delegate to object, the launch counts as successful.
    if (!d) return true;
    // A refusal in the first step skips the second one. UXApplicationMain then ends with status 1
    // and the application never becomes active.
    if (!d->applicationWillFinishLaunchingWithOptions(*this, options)) return false;
    return d->applicationDidFinishLaunchingWithOptions(*this, options);
}

bool UXApplication::_continueUserActivity(const UXUserActivity& activity)
{
    auto d = delegate();
    // The delegate is asked by the activity's type first, and gets the activity itself only if it
    // agrees. The restoration handler it receives does nothing with what it is given.
    if (!d || !d->applicationWillContinueUserActivityWithType(*this, activity.activityType)) return false;
    return d->applicationContinueUserActivityRestorationHandler(*this, activity, [](const auto&) {});
}

std::optional<KQDictionary> UXApplication::_saveApplicationState()
{
    auto d = delegate();
    // The delegate writes into this coder while it is being asked. What it wrote is returned only
    // if it says yes, so an empty dictionary means saved with nothing in it, and no value means
    // not saved.
    UXStateCoder coder;
    if (!d || !d->applicationShouldSaveApplicationState(*this, coder)) return std::nullopt;
    return coder.values();
}

bool UXApplication::_restoreApplicationState(const KQDictionary& values)
{
    auto d = delegate();
    // The saved values are wrapped in a coder again, the reverse of _saveApplicationState().
    // Without a delegate the answer is false.
    return d && d->applicationShouldRestoreApplicationState(*this, UXStateCoder::withValues(values));
}

void UXApplication::_terminate()
{
    if (auto d = delegate()) d->applicationWillTerminate(*this);
}

void UXApplication::_becomeActive()
{
    // Set first, so the delegate and the observers already find the application active.
    state_ = UXApplicationState::Active;
    if (auto d = delegate()) d->applicationDidBecomeActive(*this);
    KQNotificationCenter::defaultCenter().postNotificationName(UXApplicationDidBecomeActiveNotification, this);
}

void UXApplication::_resignActive()
{
    if (auto d = delegate()) d->applicationWillResignActive(*this);
    KQNotificationCenter::defaultCenter().postNotificationName(UXApplicationWillResignActiveNotification, this);
    // Set last: while the delegate and the observers are being told, the state is still the one
    // before.
    state_ = UXApplicationState::Inactive;
}

void UXApplication::_enterBackground()
{
    // An active application resigns first, so its delegate hears both steps in order. One that is
    // already inactive is not told of resigning twice.
    if (state_ == UXApplicationState::Active) _resignActive();
    state_ = UXApplicationState::Background;
    if (auto d = delegate()) d->applicationDidEnterBackground(*this);
    KQNotificationCenter::defaultCenter().postNotificationName(UXApplicationDidEnterBackgroundNotification, this);
    // Distributed notifications are suspended last, once the delegate and the observers have been
    // told.
    KQDistributedNotificationCenter::defaultCenter().setSuspended(true);
}

void UXApplication::_enterForeground()
{
    // The reverse of _enterBackground(): distributed notifications resume before the delegate
    // hears of the return.
    KQDistributedNotificationCenter::defaultCenter().setSuspended(false);
    if (auto d = delegate()) d->applicationWillEnterForeground(*this);
    KQNotificationCenter::defaultCenter().postNotificationName(UXApplicationWillEnterForegroundNotification, this);
    // The state is still Background while they are told, and then only Inactive; it takes
    // _becomeActive() to make it active.
    state_ = UXApplicationState::Inactive;
}

void UXApplication::_setKeyWindow(const std::shared_ptr<UXWindow>& window)
{
    keyWindow_ = window;
    // Clearing out windows that are gone keeps the list from growing. A window that becomes key
    // again keeps its place and is not listed twice.
    std::erase_if(windows_, [](const auto& w) { return w.expired(); });
    for (const auto& w : windows_)
        if (w.lock() == window) return;
    windows_.push_back(window);
}

const char* const UXSessionOptionsHelp =
    "  --session <script.json>  plays the script's steps (below) and exits with the session's status\n"
    "  --report <file>          writes what the screen shows there (each \"report\" step, or the end)\n"
    "  --png <file>             and a picture of the screen as the session ends\n"
    "  --real-time              plays on real time, so it can wait for other processes (default:\n"
    "                           virtual time, where waiting costs nothing)\n";

std::string UXSessionStepsHelp()
{
    std::string help = "session steps, each {\"step\": \"<kind>\", ...}:";
    const auto steps = UXSession::stepSummaries();
    // The longest name sets the column. If that is 6 letters, a name of 4 is followed by 4 spaces
    // and the longest by 2, so the texts line up.
    size_t width = 0;
    for (const auto& [name, text] : steps) width = std::max(width, name.size());
    for (const auto& [name, text] : steps) help += "\n  " + name + std::string(width + 2 - name.size(), ' ') + text;
    return help;
}

std::string UXApplicationUsage(const std::string& program, const std::string& summary)
{
    std::string usage = "usage: " + program + " [--session <script.json> --report <file> [--png <file>] [--real-time]]\n";
    if (!summary.empty()) usage += "  " + summary + "\n";
    return usage + "  Without options the app runs headless until it is ended. With a session:\n" + UXSessionOptionsHelp +
           UXSessionStepsHelp();
}

int UXApplicationMain(int argc, char** argv, const std::string& principalClassName,
                      const std::string& delegateClassName, const std::string& summary)
{
    // A process can be started without any arguments at all, so argv[0] is read only when there is
    // one.
    const std::string program = argc > 0 ? std::filesystem::path(argv[0]).filename().string() : "app";
    const std::string usage = UXApplicationUsage(program, summary);
    // Asked before the options are read, so a call for help is answered even if other arguments
    // are wrong.
    if (kq::commandLineAsksForHelp(argc, argv)) return kq::usageStatus(usage, true);
    std::optional<std::string> session, report, png;
    bool realTime = false;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--real-time") == 0) {
            realTime = true;
            continue;
        }
        bool isSession = std::strcmp(argv[i], "--session") == 0, isReport = std::strcmp(argv[i], "--report") == 0;
        bool isPNG = std::strcmp(argv[i], "--png") == 0;
        if (!isSession && !isReport && !isPNG) {
            std::fprintf(stderr, "%s: unknown argument %s\n", program.c_str(), argv[i]);
            return kq::usageStatus(usage, false);
        }
        // The three options with a file take the next argument as it stands, even one that looks
        // like an option: after "--png", "--real-time" would be a file name. If an option is
        // repeated, the last file counts.
        if (i + 1 >= argc) {
            std::fprintf(stderr, "%s needs a file\n", argv[i]);
            return kq::usageStatus(usage, false);
        }
        (isSession ? session : isReport ? report : png) = argv[++i];
    }
    // A session without a report is refused, and so is a report without a session. A picture or
    // real time alone is refused too, as both only mean something within a session.
    if (session.has_value() != report.has_value() || ((png || realTime) && !session)) {
        std::fprintf(stderr, "--session and --report go together, and --png and --real-time need them\n");
        return kq::usageStatus(usage, false);
    }
    // Before any queue work: the delegate's launch may already start some.
    if (session && !realTime && !KQRunLoop::usesVirtualTime()) UXSession::useVirtualTime();

    // No name: the one the main bundle's information gives, if any.
    std::string principalName = principalClassName;
    // A name passed by the caller wins over the bundle's.
    if (principalName.empty())
        if (auto main = KQBundle::mainBundle()) principalName = main->principalClassName().value_or("");
    // The plain class needs no lookup, as sharedApplication() makes it when no principal class is
    // set.
    if (!principalName.empty() && principalName != "UXApplication") {
        const KQClass* principal = KQClass::named(principalName);
        if (!principal) {
            KQLogError(KQLogCreate("ux", "application"), "No application class %{public}@", principalName);
            return 1;
        }
        // Has to come before the first use of the shared application below, since this resets it.
        UXApplication::_setPrincipalClass(principal);
    }
    auto app = UXApplication::sharedApplication();
    std::shared_ptr<UXApplicationDelegate> delegate;
    if (delegateClassName.empty()) {
        // With no delegate class named, the application itself is used if its class is also a
        // delegate; otherwise this is null and the start fails below.
        delegate = std::dynamic_pointer_cast<UXApplicationDelegate>(std::static_pointer_cast<KQObject>(app));
    } else {
        const KQClass* cls = KQClass::named(delegateClassName);
        delegate = std::dynamic_pointer_cast<UXApplicationDelegate>(cls ? cls->create() : nullptr);
    }
    // Catches an unknown class name as well as a class whose objects are not delegates.
    if (!delegate) {
        KQLogError(KQLogCreate("ux", "application"), "No application delegate class %{public}@", delegateClassName);
        return 1;
    }
    // An application that is its own delegate is not held twice.
    if (delegate.get() != dynamic_cast<UXApplicationDelegate*>(app.get())) app->ownedDelegate_ = delegate;
    app->setDelegate(delegate);
    if (!app->_finishLaunching()) return 1;
    app->_becomeActive();
    if (session) {
        // Lets the work that launching has already queued run before the first step of the script
        // looks at the screen.
        KQRunLoop::main().runFor(0);
        return UXSession::runFromFiles(*session, *report, png.value_or(""));
    }
    // Without a session the loop runs until something ends it, and the status is then 0.
    KQRunLoop::main().run();
    return 0;
}
