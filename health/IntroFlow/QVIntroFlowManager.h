/*
 * Declares a queue of steps and the contract between them and their manager. The manager owns the
 * steps and hands itself to each as a weak delegate; a step answers with
 * introFlowComponentDidComplete when it is done, and that answer moves the queue on. URLs to open
 * take a similar way up, from the component delegate to the manager's own delegate. Set that
 * delegate before starting if URLs are to be handled.
 */
#pragma once

// What runs over the tab bar at every launch before the tabs are used: the
// first-run flow, a splash screen, the emergency-contact consolidation and
// the data-collection request, one after the other; each decides for itself
// whether it shows anything. Main thread.

#include <functional>
#include <memory>
#include <vector>

#include "platform/core/KQObject.h"
#include "platform/core/KQURL.h"
#include "platform/kits/healthinterface/XJHealthInterfaceViewControllers.h"

class QVProfile;
class QVIntroFlowComponent;
class QVSplashScreenViewController;
class QVContactConsolidationController;
class QVFitnessDiagnosticsRequestViewController;
class UXViewController;

// Implemented outside the flow. The manager holds it weakly and drops the URL if it is gone.
class QVIntroFlowManagerDelegate {
public:
    virtual ~QVIntroFlowManagerDelegate() = default;
    virtual void openHealthAppURL(const KQURL& url) = 0;
};

// The way back from a step to its manager, kept as an interface so that a component needs no
// knowledge of the queue.
class QVIntroFlowComponentDelegate {
public:
    virtual ~QVIntroFlowComponentDelegate() = default;
    // Starts the next step before it returns, so the reporting component may already have been
    // replaced as the current one by then.
    virtual void introFlowComponentDidComplete(QVIntroFlowComponent& component) = 0;
    virtual void openHealthAppURL(const KQURL& url) = 0;
};

class QVIntroFlowComponent : public KQObject {
    KQ_CLASS(QVIntroFlowComponent, KQObject)
public:
    // Ends, at once or later, in exactly one introFlowComponentDidComplete.
    virtual void presentIfNecessary();
    // Ignores the store and answers true. Being static, it is not virtual: a derived class could
    // hide it but not override it.
    static bool introFlowEnabledWithHealthStore(const class XJHealthStore&) { return true; }

    const std::shared_ptr<QVProfile>& profile() const { return profile_; }
    const std::shared_ptr<UXViewController>& rootViewController() const { return rootViewController_; }
    std::shared_ptr<QVIntroFlowComponentDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(std::weak_ptr<QVIntroFlowComponentDelegate> delegate) { delegate_ = std::move(delegate); }

    // Second half of construction, called by the factories before a component is handed out;
    // presentIfNecessary relies on both pointers.
    void _initWithProfileRootViewController(std::shared_ptr<QVProfile> profile, std::shared_ptr<UXViewController> root);

protected:
    QVIntroFlowComponent() = default;
    // For derived classes to report the end of their step. It needs the component to be owned by a
    // shared_ptr.
    void _complete();

private:
    std::shared_ptr<QVProfile> profile_;
    std::shared_ptr<UXViewController> rootViewController_;
    // Weak because the delegate is the manager, which owns this component. It is locked for each
    // use.
    std::weak_ptr<QVIntroFlowComponentDelegate> delegate_;
};

// The one step that is ended from outside: it presents its pages and then waits for
// dismissPathmate.
class QVPathmateIntroFlowComponent : public QVIntroFlowComponent {
    KQ_CLASS(QVPathmateIntroFlowComponent, QVIntroFlowComponent)
public:
    static std::shared_ptr<QVPathmateIntroFlowComponent> initWithProfileRootViewController(std::shared_ptr<QVProfile> profile,
                                                                                          std::shared_ptr<UXViewController> root);
    void presentIfNecessary() override;
    void dismissPathmate();
    const std::shared_ptr<XJNavigationController>& pathmateNavigationController() const { return navigation_; }

protected:
    QVPathmateIntroFlowComponent() = default;

private:
    // Null until the flow has been presented, in which case dismissPathmate completes without an
    // animation.
    std::shared_ptr<XJNavigationController> navigation_;
};

// Stays current until its continue button is tapped and the screen has been dismissed.
class QVSplashScreenIntroFlowComponent : public QVIntroFlowComponent {
    KQ_CLASS(QVSplashScreenIntroFlowComponent, QVIntroFlowComponent)
public:
    static std::shared_ptr<QVSplashScreenIntroFlowComponent> initWithProfileRootViewController(std::shared_ptr<QVProfile> profile,
                                                                                              std::shared_ptr<UXViewController> root);
    void presentIfNecessary() override;
    void _didTapDismissButton(class UXControl& sender);
    const std::shared_ptr<QVSplashScreenViewController>& splashScreenViewController() const { return splash_; }

protected:
    QVSplashScreenIntroFlowComponent() = default;

private:
    // Null before the step starts and also when there is no screen for the version; the tap
    // handler runs only after it has been set.
    std::shared_ptr<QVSplashScreenViewController> splash_;
};

// Leaves the decision and the alert to a controller, and turns that controller's completion into
// its own.
class QVContactConsolidationIntroFlowComponent : public QVIntroFlowComponent {
    KQ_CLASS(QVContactConsolidationIntroFlowComponent, QVIntroFlowComponent)
public:
    static std::shared_ptr<QVContactConsolidationIntroFlowComponent> initWithProfileRootViewController(std::shared_ptr<QVProfile> profile,
                                                                                                      std::shared_ptr<UXViewController> root);
    void presentIfNecessary() override;
    const std::shared_ptr<QVContactConsolidationController>& contactConsolidationController() const { return controller_; }

protected:
    QVContactConsolidationIntroFlowComponent() = default;

private:
    // The owning reference that carries the controller through its asynchronous fetch.
    std::shared_ptr<QVContactConsolidationController> controller_;
};

// Completes when its request has appeared, so unlike the splash step it does not wait for an
// answer.
class QVDataCollectionIntroFlowComponent : public QVIntroFlowComponent {
    KQ_CLASS(QVDataCollectionIntroFlowComponent, QVIntroFlowComponent)
public:
    static std::shared_ptr<QVDataCollectionIntroFlowComponent> initWithProfileRootViewController(std::shared_ptr<QVProfile> profile,
                                                                                                std::shared_ptr<UXViewController> root);
    void presentIfNecessary() override;
    const std::shared_ptr<QVFitnessDiagnosticsRequestViewController>& fitnessDiagnosticsRequestViewController() const { return request_; }

protected:
    QVDataCollectionIntroFlowComponent() = default;

private:
    std::shared_ptr<QVFitnessDiagnosticsRequestViewController> request_;
};

class QVIntroFlowManager : public KQObject, public QVIntroFlowComponentDelegate {
    KQ_CLASS(QVIntroFlowManager, KQObject)
public:
    static std::shared_ptr<QVIntroFlowManager> initWithProfileRootViewController(std::shared_ptr<QVProfile> profile,
                                                                                std::shared_ptr<UXViewController> root);
    // Meant to be called once. A call during the flow would start the next step over the current
    // one; after the end it finds an empty queue and changes nothing.
    void startIntroFlow() { _continueIntroFlow(); }
    // False before the start as well as after the end, so it cannot tell the two apart.
    bool isIntroFlowInProgress() const { return currentComponent_ != nullptr; }
    void dismissPathmate();
    // Ends the whole flow, not just the current step: the queue is emptied too, and the remaining
    // steps are not run by this manager.
    void dismissAll();

    void introFlowComponentDidComplete(QVIntroFlowComponent& component) override;
    void openHealthAppURL(const KQURL& url) override;

    std::shared_ptr<QVIntroFlowManagerDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(std::weak_ptr<QVIntroFlowManagerDelegate> delegate) { delegate_ = std::move(delegate); }
    const std::shared_ptr<QVProfile>& profile() const { return profile_; }
    const std::shared_ptr<UXViewController>& rootViewController() const { return rootViewController_; }
    const std::vector<std::shared_ptr<QVIntroFlowComponent>>& remainingComponents() const { return remainingComponents_; }
    const std::shared_ptr<QVIntroFlowComponent>& currentComponent() const { return currentComponent_; }

protected:
    QVIntroFlowManager() = default;

private:
    void _setUpIntroFlowComponents();
    void _continueIntroFlow();

    std::weak_ptr<QVIntroFlowManagerDelegate> delegate_;
    std::shared_ptr<QVProfile> profile_;
    std::shared_ptr<UXViewController> rootViewController_;
    // Steps not yet started, next one first. The current step has already been taken out.
    std::vector<std::shared_ptr<QVIntroFlowComponent>> remainingComponents_;
    // Keeps the running step alive while it waits for the user; null means that no step is
    // running.
    std::shared_ptr<QVIntroFlowComponent> currentComponent_;
};

// The application delegate that runs the introduction flow; the flow's last
// page ends its own step through it.
class QVIntroFlowManagerProvider {
public:
    virtual ~QVIntroFlowManagerProvider() = default;
    // Calling dismissPathmate on the manager returned here is what ends that step.
    virtual std::shared_ptr<QVIntroFlowManager> introFlowManager() const = 0;
};
