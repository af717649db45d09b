#pragma once

// The companion settings kit's setup-page contract. A page is a KQObject
// adopting XKTPathmateController; its class registers the conformance
// (KQ_REGISTER_CONFORMANCE) so the setup engine can tell a page class from
// its name alone. Optional operations answer "not answered" by default.

#include <memory>
#include <optional>

#include "platform/core/KQObject.h"

class UXViewController;

class XKTPathmateControllerDelegate {
public:
    virtual ~XKTPathmateControllerDelegate() = default;
    virtual void pathmateControllerDone(const std::shared_ptr<KQObject>& page) = 0;
    virtual void pathmateControllerReleaseHold(const std::shared_ptr<KQObject>& page) = 0;
    virtual void pathmateControllerReleaseHoldAndSkip(const std::shared_ptr<KQObject>& page) = 0;
};

class XKTPathmateController {
public:
    virtual ~XKTPathmateController() = default;

    std::shared_ptr<XKTPathmateControllerDelegate> delegate() const { return delegate_.lock(); }
    virtual void setDelegate(std::weak_ptr<XKTPathmateControllerDelegate> delegate) { delegate_ = std::move(delegate); }

    // Whether the page answers `viewController` (else it is a view controller itself).
    virtual bool answersViewController() const { return false; }
    virtual std::shared_ptr<UXViewController> viewController() { return nullptr; }
    // Nothing: not answered.
    virtual std::optional<bool> controllerAllowsNavigatingBackTo() const { return std::nullopt; }
    virtual std::optional<bool> controllerAllowsNavigatingBackFrom() const { return std::nullopt; }
    virtual std::optional<bool> holdBeforeDisplaying() const { return std::nullopt; }

private:
    std::weak_ptr<XKTPathmateControllerDelegate> delegate_;
};

// Class-level operations a page class may answer (KQClassHooks), asked
// before any page of the class is made.
inline constexpr const char XKTPathmateControllerNeedsToRunSelector[] = "controllerNeedsToRun";
