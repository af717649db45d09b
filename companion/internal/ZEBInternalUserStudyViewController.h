/*
 * Declares a setup page that plugs into the opt-in page base class by overriding its texts, its
 * button handlers and applyConfirmedOptin. It adds a movie view with a player, a player layer and
 * one player item, next to the asset manager it holds. Three flags, for loaded, zoomed and
 * dismissed, are the state its methods share, and they can be read from outside but set only
 * through the class.
 */
#pragma once

// The internal study's page of the setup flow: it loops the scan video just
// recorded, asks whether it may go to the study with the scan's record,
// uploads it, and during a camera user test moves the study on to its next
// phase and brings the setup flow back for the next scan. Main thread, but
// for the wait on the upload.

#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "companion/internal/ZEBInternalUserStudyAssetManager.h"
#include "companion/optins/ZEBOptinViewController.h"
#include "platform/kits/mediaui/MDPlayerLayer.h"
#include "platform/media/MDPlayer.h"
#include "platform/notify/KQNotificationCenter.h"

class ZEBInternalUserStudyViewController : public ZEBOptinViewController {
    KQ_CLASS(ZEBInternalUserStudyViewController, ZEBOptinViewController)

public:
    // The constructor is protected, so outside code gets a page from here, already owned by a
    // shared_ptr.
    static std::shared_ptr<ZEBInternalUserStudyViewController> init();
    ~ZEBInternalUserStudyViewController() override;
    // Static, like hasVideoFile below, so both questions can be asked before any page exists.
    static bool controllerNeedsToRun();
    static bool hasVideoFile();

    std::optional<std::string> titleString() override;
    std::optional<std::string> detailString() override;
    std::optional<std::string> detailTitleString() override;
    std::optional<std::string> suggestedButtonTitle() override;
    std::optional<std::string> alternateButtonTitle() override;
    std::optional<std::string> okayButtonTitle() override;
    std::optional<std::string> learnMoreButtonTitle() override;
    std::string optinLocalizationStringsFile() const { return "User_Study"; }
    std::shared_ptr<KQBundle> optinLocalizationBundle() const;
    // Answers true while the removal method below has an empty body: a call to
    // removeFromNavHierarchyOf on this page leaves the navigation stack as it is.
    bool answersRemoveFromNavHierarchy() const override { return true; }
    void removeFromNavHierarchyOf(const std::shared_ptr<UXNavigationController>&) override {}

    void suggestedButtonPressed() override;
    void alternateButtonPressed() override;
    void okayButtonPressed() override;
    void learnMoreButtonPressed() override;
    void applyConfirmedOptin(bool choice) override;

    void viewDidLoad() override;
    void viewWillLayoutSubviews() override;
    void zoomMovie();
    void replayMovie();
    void playerItemDidReachEnd(const KQNotification& notification);
    // Returns nothing itself; the player item is handed to the completion.
    void addItemWithURLCompletion(const KQURL& url, std::function<void(MDPlayerItemRef)> completion);
    void setAssetsLoaded(bool loaded);
    void abortAndRecaptureMovie();
    void confirmDockUpload();
    void completePane();

    static double movieInset();
    static double movieHeight();
    static double noHWImageOffset();
    static double noHWDetailOffset();

    bool assetsLoaded() const { return assetsLoaded_; }
    bool isZoomed() const { return isZoomed_; }
    bool dismissed() const { return dismissed_; }
    // This getter and those below return references to the page's own members, so copy the pointer
    // if it has to outlive the page.
    const std::shared_ptr<UXView>& movieView() const { return movieView_; }
    const MDPlayerRef& player() const { return player_; }
    const std::shared_ptr<MDPlayerLayer>& playerLayer() const { return playerLayer_; }
    const MDPlayerItemRef& userCaptureSequence() const { return userCaptureSequence_; }
    const std::shared_ptr<ZEBInternalUserStudyAssetManager>& assetManager() const { return assetManager_; }

protected:
    ZEBInternalUserStudyViewController() = default;

private:
    void _playIfLoaded();
    void _disableButtons();
    void _uploadAssetAndComplete();
    void uploadFailed(const KQErrorRef& error);
    void layoutMovie();

    // All three flags start false, so a new page counts as not loaded, not zoomed and not
    // dismissed.
    bool assetsLoaded_ = false;
    bool isZoomed_ = false;
    bool dismissed_ = false;
    std::shared_ptr<UXView> movieView_;
    MDPlayerRef player_;
    MDPlayerItemRef userCaptureSequence_;
    std::shared_ptr<ZEBInternalUserStudyAssetManager> assetManager_;
    std::shared_ptr<MDPlayerLayer> playerLayer_;
    KQObserverToken endObserver_;
};
