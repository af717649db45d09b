#pragma once

// The application object and its delegate. One per process, on the main
// thread. The test driver launches it and moves it between states; a
// program's main hands over to UXApplicationMain.

#include <memory>
#include <string>
#include <vector>

#include "platform/core/KQObject.h"
#include "platform/core/KQValue.h"

class UXApplication;
class UXWindow;

enum class UXApplicationState : int64_t { Active = 0, Inactive = 1, Background = 2 };

// Every operation is optional.
class UXApplicationDelegate {
public:
    virtual ~UXApplicationDelegate() = default;
    virtual bool applicationDidFinishLaunchingWithOptions(UXApplication& application, const KQDictionary& options)
    {
        (void)application;
        (void)options;
        return true;
    }
    virtual void applicationDidBecomeActive(UXApplication&) {}
    virtual void applicationWillResignActive(UXApplication&) {}
    virtual void applicationDidEnterBackground(UXApplication&) {}
    virtual void applicationWillEnterForeground(UXApplication&) {}
    virtual void applicationWillTerminate(UXApplication&) {}
};

class UXApplication : public KQObject {
    KQ_CLASS(UXApplication, KQObject)

public:
    static std::shared_ptr<UXApplication> sharedApplication();

    // Held weakly; UXApplicationMain keeps the delegate it made alive.
    std::shared_ptr<UXApplicationDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(const std::shared_ptr<UXApplicationDelegate>& delegate) { delegate_ = delegate; }

    UXApplicationState applicationState() const { return state_; }
    std::shared_ptr<UXWindow> keyWindow() const { return keyWindow_.lock(); }
    // Windows made key so far that are still alive.
    std::vector<std::shared_ptr<UXWindow>> windows() const;

    // True while the application runs only to render its launch image; the
    // test face sets it, nothing else does.
    static bool shouldMakeUIForDefaultPNG();

    // Lifecycle steps, each telling the delegate; the test driver and
    // UXApplicationMain call them.
    bool _finishLaunching(const KQDictionary& options = {});
    void _becomeActive();
    void _resignActive();
    void _enterBackground();
    void _enterForeground();
    void _setKeyWindow(const std::shared_ptr<UXWindow>& window);

protected:
    UXApplication() = default;

private:
    std::weak_ptr<UXApplicationDelegate> delegate_;
    std::shared_ptr<UXApplicationDelegate> ownedDelegate_;
    UXApplicationState state_ = UXApplicationState::Inactive;
    std::weak_ptr<UXWindow> keyWindow_;
    std::vector<std::weak_ptr<UXWindow>> windows_;
    bool launchImageMode_ = false;

    friend class UXApplicationTesting;

    friend int UXApplicationMain(int, char**, const std::string&, const std::string&);
};

// Makes the delegate from the class registry (it must be a KQObject that
// adopts UXApplicationDelegate), launches, becomes active and runs the main
// run loop. Returns when the run loop stops; 1 when the delegate class is unknown.
// `principalClassName` is accepted for callers that name one; only
// UXApplication itself exists.
//
// With `--session <script> --report <file>` it plays the script on virtual
// time instead of running the loop (UXSession.h) and returns 0 when every
// step passed, 2 with the failing step on stderr otherwise (no report is
// written then); 64 for a bad command line.
int UXApplicationMain(int argc, char** argv, const std::string& principalClassName,
                      const std::string& delegateClassName);
