#pragma once

// The terms page of setup: it holds the flow until the registry reaches the
// configure state, asks the watch about its warranty marker (the answer
// carries the watch's languages and locale, written to its global domain),
// fetches the terms (online through the account terms request when the
// build has it, else offline from the watch), shows them (server-driven
// markup through KFPLoader, or a single document in a web view), and
// records the user's agreement with the registry's acknowledgement service.

#include <memory>
#include <optional>
#include <source_location>
#include <string>
#include <vector>

#include "companion/setup/ZEBPathmateController.h"
#include "platform/core/KQValue.h"
#include "platform/kits/registry/VXTermsEvent.h"
#include "platform/notify/KQNotificationCenter.h"
#include "platform/settingskit/KFPLoader.h"
#include "platform/ui/UXViewController.h"

class UXButton;
class UXWebView;
class PathmateSimpleTCController;

class PathmateTCSubControllerDelegate {
public:
    virtual ~PathmateTCSubControllerDelegate() = default;
    virtual void pathmateTCSubControllerDidFinishWithAgree(const std::shared_ptr<UXViewController>& sub, bool agree) = 0;
};

// One offline document in a web view, with DISAGREE and AGREE below it.
class PathmateSimpleTCController : public UXViewController {
    KQ_CLASS(PathmateSimpleTCController, UXViewController)

public:
    static std::shared_ptr<PathmateSimpleTCController> initWithTitleContent(const std::string& title,
                                                                           std::shared_ptr<VXTermsEvent> content);
    void setDelegate(std::weak_ptr<PathmateTCSubControllerDelegate> delegate) { delegate_ = std::move(delegate); }
    const std::shared_ptr<VXTermsEvent>& content() const { return content_; }
    const std::shared_ptr<UXWebView>& webView() const { return webView_; }

    void loadView() override;
    void viewDidLoad() override;
    void agree();
    void disagree();

protected:
    PathmateSimpleTCController() = default;

private:
    std::weak_ptr<PathmateTCSubControllerDelegate> delegate_;
    std::shared_ptr<VXTermsEvent> content_;
    std::shared_ptr<UXWebView> webView_;
    std::shared_ptr<UXView> toolbar_;
};

class ZEBTermsConditionsController : public KQObject,
                                     public ZEBPathmateController,
                                     public ZEBWaitScreenPathmateController,
                                     public PathmateTCSubControllerDelegate,
                                     public KFPLoaderDelegate,
                                     public KFPObjectModelDelegate {
    KQ_CLASS(ZEBTermsConditionsController, KQObject)

public:
    static constexpr int64_t kConfigureState = 3;
    static constexpr const char* kOnlineTermsID = "ZEBTermsConditionsController.onlineTerms";
    // The offline license key of the setup layer: all three offline documents carry it.
    static constexpr const char* kOfflineTermsID = "QDRZizaziOfflineLicense";

    static std::shared_ptr<ZEBTermsConditionsController> init();
    ~ZEBTermsConditionsController() override;
    static bool controllerNeedsToRun() { return true; }

    void setDelegate(std::weak_ptr<XKTPathmateControllerDelegate> delegate) override;
    std::optional<bool> holdBeforeDisplaying() const override;
    bool holdWithWaitScreen() const override { return true; }
    double waitScreenPushGracePeriod() const override;
    std::string localizedDescription() const override;
    bool answersViewController() const override { return true; }
    std::shared_ptr<UXViewController> viewController() override { return viewController_; }
    bool answersRemoveFromNavHierarchy() const override { return true; }
    void removeFromNavHierarchyOf(const std::shared_ptr<UXNavigationController>& navigationController) override;

    void enteredCompatibilityState(const KQNotification& notification);
    void queryTrovikForShowWarrantySentinel();
    void warrantySentinelResponse(bool present, const KQArray& languages, const std::string& locale);
    void requestOnlineTermsAndConditions();
    void handleOnlineTermsAndConditionsResponse(const std::optional<KQData>& data, const KQErrorRef& error);
    void retrieveOfflineTerms();
    // The watch's answer: "Terms" (the licence), "Multiterms" and "Warranty" when it has them.
    void offlineTermsResponse(const KQDictionary& documents);
    void offlineTermsResponse(const std::string& license) { offlineTermsResponse(KQDictionary{{"Terms", license}}); }
    std::shared_ptr<PathmateSimpleTCController> offlineLicenseController();
    std::shared_ptr<PathmateSimpleTCController> offlineWarrantyController();
    void pathmateTCSubControllerDidFinishWithAgree(const std::shared_ptr<UXViewController>& sub, bool agree) override;
    void presentConfirmationAlert(const std::string& title, const std::string& message, const std::string& ok,
                                  const std::string& cancel, std::shared_ptr<VXTermsEvent> event);
    void markTermsAsAcceptedWithTermsEvent(std::shared_ptr<VXTermsEvent> event);
    void endPerformancePhases();

    // Server-driven pages.
    void loaderReceivedObjectModelActionSignal(const std::shared_ptr<KFPLoader>& loader,
                                               const std::shared_ptr<KFPObjectModel>& model, int64_t signal) override;
    void loaderDidFailWithError(const std::shared_ptr<KFPLoader>& loader, const KQErrorRef& error) override;
    std::shared_ptr<UXViewController> parentViewControllerForObjectModel(const std::shared_ptr<KFPObjectModel>& model) override;
    void objectModelPressedButtonAttributes(const std::shared_ptr<KFPObjectModel>& model, const std::string& name,
                                            const KQDictionary& attributes) override;
    void objectModelPressedLinkHttpMethod(const std::shared_ptr<KFPObjectModel>& model, const std::string& url,
                                          const std::string& method) override;
    // Links are followed to https URLs on the host of the configured terms URL only.
    static bool isAllowedTermsLink(const std::string& url);

    // A terms event for the active watch; nil without data.
    static std::shared_ptr<VXTermsEvent> termsEventWithDocumentationID(const std::string& id,
                                                                       const std::optional<std::string>& data);
    // Whether two locale identifiers agree in language, script, country and variant.
    static bool localesMatch(const std::string& watchLocale, const std::string& phoneLocale);

    bool warrantySentinelExists() const { return warrantySentinelExists_; }
    bool isObservingCompatibility() const { return compatibilityObserver_ != nullptr; }
    const std::shared_ptr<VXTermsEvent>& offlineLicense() const { return offlineLicense_; }
    const std::shared_ptr<VXTermsEvent>& offlineMultiterms() const { return offlineMultiterms_; }
    const std::shared_ptr<VXTermsEvent>& onlineTerms() const { return onlineTerms_; }
    const std::shared_ptr<KFPObjectModel>& objectModel() const { return objectModel_; }
    const std::vector<std::shared_ptr<KFPObjectModel>>& objectModels() const { return objectModels_; }
    const std::shared_ptr<KFPLoader>& loader() const { return loader_; }
    const std::shared_ptr<KFPPage>& loadingPage() const { return loadingPage_; }

protected:
    ZEBTermsConditionsController() = default;

private:
    void stopObserving();
    std::shared_ptr<UXNavigationController> navigationController() const;
    void cleanupLoader();
    void popObjectModelAnimated(bool animated);
    // A new loader with the terms style, this page as delegate.
    std::shared_ptr<KFPLoader> makeLoader();
    // Whether the engine still waits for this page; logs the ignored callback when not.
    // Logs the caller's line with a dropped answer.
    bool stillWaitedFor(const char* callback, std::source_location caller = std::source_location::current()) const;

    KQObserverToken compatibilityObserver_;
    bool warrantySentinelExists_ = false;
    std::shared_ptr<VXTermsEvent> onlineTerms_;
    std::shared_ptr<VXTermsEvent> offlineLicense_;
    std::shared_ptr<VXTermsEvent> offlineMultiterms_;
    std::shared_ptr<VXTermsEvent> offlineWarranty_;
    std::shared_ptr<PathmateSimpleTCController> offlineLicenseVC_;
    std::shared_ptr<PathmateSimpleTCController> offlineWarrantyVC_;
    std::shared_ptr<KFPObjectModel> objectModel_;
    // The document of viewController_: its pages know it only weakly.
    std::shared_ptr<KFPObjectModel> shownObjectModel_;
    std::vector<std::shared_ptr<KFPObjectModel>> objectModels_;
    std::shared_ptr<KFPLoader> loader_;
    std::shared_ptr<KFPPage> loadingPage_;
    std::shared_ptr<UXViewController> viewController_;
};
