#include "platform/ui/UXApplication.h"

#include "platform/core/KQShared.h"
#include "platform/dispatch/KQRunLoop.h"
#include "platform/log/KQLog.h"
#include "platform/ui/UXApplicationTesting.h"
#include "platform/ui/UXSession.h"
#include "platform/ui/UXView.h"

#include <cstdio>
#include <cstring>
#include <optional>

std::shared_ptr<UXApplication> UXApplication::sharedApplication()
{
    return KQShared<UXApplication>::get([] { return std::shared_ptr<UXApplication>(new UXApplication()); });
}

std::vector<std::shared_ptr<UXWindow>> UXApplication::windows() const
{
    std::vector<std::shared_ptr<UXWindow>> out;
    for (const auto& weak : windows_)
        if (auto window = weak.lock()) out.push_back(window);
    return out;
}

bool UXApplication::shouldMakeUIForDefaultPNG() { return sharedApplication()->launchImageMode_; }

void UXApplicationTesting::setShouldMakeUIForDefaultPNG(bool launchImageMode)
{
    UXApplication::sharedApplication()->launchImageMode_ = launchImageMode;
}

bool UXApplication::_finishLaunching(const KQDictionary& options)
{
    auto d = delegate();
    return d ? d->applicationDidFinishLaunchingWithOptions(*this, options) : true;
}

void UXApplication::_becomeActive()
{
    state_ = UXApplicationState::Active;
    if (auto d = delegate()) d->applicationDidBecomeActive(*this);
}

void UXApplication::_resignActive()
{
    if (auto d = delegate()) d->applicationWillResignActive(*this);
    state_ = UXApplicationState::Inactive;
}

void UXApplication::_enterBackground()
{
    if (state_ == UXApplicationState::Active) _resignActive();
    state_ = UXApplicationState::Background;
    if (auto d = delegate()) d->applicationDidEnterBackground(*this);
}

void UXApplication::_enterForeground()
{
    if (auto d = delegate()) d->applicationWillEnterForeground(*this);
    state_ = UXApplicationState::Inactive;
}

void UXApplication::_setKeyWindow(const std::shared_ptr<UXWindow>& window)
{
    keyWindow_ = window;
    std::erase_if(windows_, [](const auto& w) { return w.expired(); });
    for (const auto& w : windows_)
        if (w.lock() == window) return;
    windows_.push_back(window);
}

int UXApplicationMain(int argc, char** argv, const std::string& principalClassName,
                      const std::string& delegateClassName)
{
    (void)principalClassName;
    std::optional<std::string> session, report;
    for (int i = 1; i < argc; ++i) {
        bool isSession = std::strcmp(argv[i], "--session") == 0, isReport = std::strcmp(argv[i], "--report") == 0;
        if (!isSession && !isReport) continue;
        if (i + 1 >= argc) {
            std::fprintf(stderr, "%s needs a file\n", argv[i]);
            return 64;
        }
        (isSession ? session : report) = argv[++i];
    }
    if (session.has_value() != report.has_value()) {
        std::fprintf(stderr, "--session and --report go together\n");
        return 64;
    }
    // Before any queue work: the delegate's launch may already start some.
    if (session && !KQRunLoop::usesVirtualTime()) KQRunLoop::useVirtualTime();

    const KQClass* cls = KQClass::named(delegateClassName);
    auto object = cls ? cls->create() : nullptr;
    auto delegate = std::dynamic_pointer_cast<UXApplicationDelegate>(object);
    if (!delegate) {
        KQLogError(KQLogCreate("ux", "application"), "No application delegate class %{public}@", delegateClassName);
        return 1;
    }
    auto app = UXApplication::sharedApplication();
    app->ownedDelegate_ = delegate;
    app->setDelegate(delegate);
    if (!app->_finishLaunching()) return 1;
    app->_becomeActive();
    if (session) {
        KQRunLoop::main().runFor(0);
        return UXSession::runFromFiles(*session, *report);
    }
    KQRunLoop::main().run();
    return 0;
}
