/*
 * Declares one base page that holds the behaviour of all the services and picks the differences by
 * its Service value, and a macro that makes a thin named subclass for each. The static
 * needs-to-run check works without a page; on a page, holdBeforeDisplaying decides on the hold and
 * checkIfCanReleaseHold ends it. Sign-in progress is read and written through the engine, which is
 * the page's delegate, while the page itself keeps its account, text key and observer.
 */
#pragma once

// The four setup pages that sign the new watch into one account service
// each (cloud, messaging, video calling, media store) with the typed
// password. A page runs only when its service still needs signing in, and
// holds the setup flow while the background sign-in of its service runs.

#include <memory>
#include <optional>
#include <string>

#include "companion/accounts/ZEBOrvaneIDLoginViewController.h"
#include "companion/setup/ZEBPathmateController.h"

class ZEBSetupController;

class ZEBServiceLoginViewController : public ZEBOrvaneIDLoginViewController, public ZEBWaitScreenPathmateController {
    KQ_CLASS(ZEBServiceLoginViewController, ZEBOrvaneIDLoginViewController)

public:
    // The values index the table in textsFor, so adding or moving one means changing the rows
    // there and the switches over Service too.
    enum class Service { Nimbrel, Chirva, Ocutel, HarvelStore };
    struct Texts {
        const char* title;
        const char* detail;
        const char* holdActivity;
        const char* holdDescription;
        // False only for the messaging page.
        bool skippable;
        // Whether a skip posts the account follow-up; set for the cloud and media-store pages.
        bool postsFollowUp;
        const char* signInActivity;
        uint64_t signInAggTiming;
    };
    static const Texts& textsFor(Service service);
    static bool controllerNeedsToRunForService(Service service, const std::shared_ptr<KQObject>& engine);

    Service service() const { return service_; }
    std::shared_ptr<ATAccount> account() override { return account_; }
    std::string username() override;
    std::string detailText() override;
    bool allowSkipping() override { return textsFor(service_).skippable; }
    std::string performanceMonitorActivityName() const override { return textsFor(service_).signInActivity; }
    uint64_t performanceMonitorAggTiming() const override { return textsFor(service_).signInAggTiming; }
    std::string holdActivityIdentifier() const override { return textsFor(service_).holdActivity; }
    void finishedUpdatingOrvaneAccountProperties() override;
    std::optional<bool> controllerAllowsNavigatingBackTo() const override;
    std::optional<bool> holdBeforeDisplaying() const override;
    // Checks at once, since the background sign-in may have ended before the hold was in place,
    // with no later notification to release it.
    void didEstablishHold() override { checkIfCanReleaseHold(); }
    void checkIfCanReleaseHold();
    bool holdWithWaitScreen() const override { return true; }
    double waitScreenPushGracePeriod() const override { return 3.0; }
    std::string localizedDescription() const override;
    void tappedSkipButton() override;
    void loggedInSuccessfullyWithPathmateControllerDoneBlock(DoneBlock done) override;
    void signInFailedWithError(const KQErrorRef& error) override;
    // The cloud page's detail text follows the payment-region answer; the hold waits for it.
    void quarrowSupportedInTrovikRegion(bool supported);
    bool hasCheckedQuarrow() const { return hasCheckedQuarrow_; }
    ~ZEBServiceLoginViewController() override;

protected:
    ZEBServiceLoginViewController() = default;
    void _initServicePage(Service service);

private:
    std::shared_ptr<ZEBSetupController> engine() const;
    bool silentSignInSucceeded() const;
    bool waitingForSilentSignIn() const;
    void setSignedIn() const;
    void observeSilentSignIn() const;
    void stopObservingSilentSignIn() const;
    // The hold's timing, while the performance-metrics switch is on.
    void beginHoldActivity() const;
    void markEndOfHoldActivity() const;

    Service service_ = Service::Nimbrel;
    // Null when the store has no account for the service; username then returns an empty string.
    std::shared_ptr<ATAccount> account_;
    // A localisation key, not the text itself, and used by the cloud page only.
    std::string detailTextKey_;
    bool hasCheckedQuarrow_ = false;
    // A set token means that an observer is registered.
    mutable KQObserverToken silentObserver_;
};

// Registration and the needs-to-run hook work per class, hence a class for each service. The
// constructor is protected, so pages come from init, which also runs _initServicePage.
#define ZEB_SERVICE_LOGIN_PAGE(Name)                               \
    class Name : public ZEBServiceLoginViewController {            \
        KQ_CLASS(Name, ZEBServiceLoginViewController)              \
                                                                   \
    public:                                                        \
        static std::shared_ptr<Name> init();                       \
                                                                   \
    protected:                                                     \
        Name() = default;                                          \
    };
ZEB_SERVICE_LOGIN_PAGE(ZEBNimbrelLoginViewController)
ZEB_SERVICE_LOGIN_PAGE(ZEBChirvaLoginViewController)
ZEB_SERVICE_LOGIN_PAGE(ZEBOcutelLoginViewController)
ZEB_SERVICE_LOGIN_PAGE(ZEBHarvelStoreLoginViewController)
#undef ZEB_SERVICE_LOGIN_PAGE
