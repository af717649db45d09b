#pragma once

// The companion app's extensions of the setup-page contract: pages that
// remove themselves from the stack, pages told when a hold before them
// begins, pages that show a wait screen while held, and the engine's side
// (the delegate every page holds).

#include <cstdint>
#include <memory>
#include <string>

#include "platform/settingskit/XKTPathmateController.h"

class UXNavigationController;
class UXViewController;

class ZEBPathmateController : public XKTPathmateController {
public:
    // Whether the page answers removeFromNavHierarchyOf.
    virtual bool answersRemoveFromNavHierarchy() const { return false; }
    virtual void removeFromNavHierarchyOf(const std::shared_ptr<UXNavigationController>& navigationController) {
        (void)navigationController;
    }
    virtual void didEstablishHold() {}
};

// Class-level: like controllerNeedsToRun, given the engine (a KQObject argument); asked first.
inline constexpr const char ZEBPathmateControllerNeedsToRunForDelegateSelector[] =
    "controllerNeedsToRunForPathmateControllerDelegate:";

class ZEBWaitScreenPathmateController {
public:
    virtual ~ZEBWaitScreenPathmateController() = default;
    virtual bool holdWithWaitScreen() const = 0;
    virtual double waitScreenPushGracePeriod() const = 0;
    virtual std::string localizedDescription() const = 0;
};

// A page that shows a text (the wait screen the engine pushes during a hold).
class ZEBLabelledPathmateController {
public:
    virtual ~ZEBLabelledPathmateController() = default;
    virtual void setLabel(const std::string& label) = 0;
};

class ZEBPathmateControllerDelegate : public XKTPathmateControllerDelegate {
public:
    virtual void pathmateControllerDoneNextControllerClass(const std::shared_ptr<KQObject>& page,
                                                           const KQClass* nextClass) = 0;
    virtual void pathmateControllerDoneTransitionToMode(const std::shared_ptr<KQObject>& page, uint64_t mode) = 0;
    virtual void pathmateControllerHoldBeforePresentingPathmateController(const std::shared_ptr<KQObject>& donePage,
                                                                          const std::shared_ptr<KQObject>& heldPage) = 0;
    virtual void pathmateControllerCancelAnyHold() = 0;
    virtual std::shared_ptr<KQObject> topPathmateController() const = 0;
    virtual std::shared_ptr<KQObject> nextControllerAfterHold() const = 0;
    virtual bool pathmateControllerIsBeingHeldOff(const std::shared_ptr<KQObject>& page) const = 0;
};

// What the setup navigation controller tells its engine.
class ZEBPathmateNavigationControllerDelegate {
public:
    virtual ~ZEBPathmateNavigationControllerDelegate() = default;
    virtual void popViewController(const std::shared_ptr<UXViewController>& popped) = 0;
};
