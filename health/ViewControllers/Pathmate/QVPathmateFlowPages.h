/*
 * Declares the pages as one small hierarchy: a common base holds the profile and does the pushing,
 * and four concrete pages supply titles, body text and buttons and react to a tapped index. Each
 * is created by a static factory that runs the base initialiser, because the constructors are
 * protected. What one page knows reaches the next only as factory arguments: the profile goes to
 * every page, the Medical ID record to those that work with it.
 */
#pragma once

// The first-run flow's titled pages: welcome, Medical ID, organ donation
// and get started. Each decides its successor when it is left; the last
// records that the flow was completed and ends it. Main thread.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "health/QVUserActivityManager.h"
#include "platform/kits/healthinterface/XJMedicalIDViewController.h"
#include "platform/kits/mediaui/MDPlayerViewController.h"
#include "platform/kits/healthinterface/XJTitledPathmateViewController.h"
#include "platform/notify/KQNotificationCenter.h"
#include "platform/stores/health/XJMedicalIDData.h"

class QVProfile;

// The daemon-held default that records a finished first run.
inline constexpr const char QVCompletedPathmateUserDefault[] = "CompletedPathmate";

// What every page of the flow shares: the profile and the activity answers.
class QVPathmatePage : public XJTitledPathmateViewController, public QVUserActivityResponder {
public:
    const std::shared_ptr<QVProfile>& profile() const { return profile_; }
    // Activity changes are accepted and ignored, because the flow's pages have no state to restore
    // from them.
    void applyChangeActivity(const KQDictionary&) override {}
    std::shared_ptr<QVUserActivityResponder> applyTransitionActivity(const KQDictionary&) override;
    int64_t preferredStatusBarStyle() const override { return 0; }

protected:
    // Every factory has to call this before the page is used; it runs the base class's initialiser
    // and stores the profile.
    void _initWithProfile(std::shared_ptr<QVProfile> profile);
    void _push(const std::shared_ptr<UXViewController>& page, bool animated);

private:
    // Private with a read-only accessor, so the pages can use the profile but cannot replace it.
    std::shared_ptr<QVProfile> profile_;
};

class QVPosterImageView;
class QVZeroruZataCategoryVideoPlayerViewController;

// The welcome page, with the onboarding video under its body: a poster in
// an embedded player; its play button fetches the address, and the video
// plays in full screen and is let go when full screen ends.
class QVPathmateFlowOnboardingViewController : public QVPathmatePage, public MDPlayerViewControllerDelegate {
    // The parent named to the macro is XJTitledPathmateViewController and not QVPathmatePage,
    // which has no class entry of its own; the other three pages do the same.
    KQ_CLASS(QVPathmateFlowOnboardingViewController, XJTitledPathmateViewController)
public:
    // Only the width is fixed; the height is computed from the poster's proportions when the view
    // loads.
    static constexpr double kVideoWidth = 288;

    static std::shared_ptr<QVPathmateFlowOnboardingViewController> initWithProfile(std::shared_ptr<QVProfile> profile);
    UXImageRef titleImage() const override;
    std::string titleString() const override;
    std::optional<std::string> bodyString() const override;
    std::vector<std::string> bottomAnchoredButtons() const override;
    void buttonAtIndexTapped(int64_t index) override;
    void nextButtonTapped();

    void viewDidLoad() override;
    std::vector<std::shared_ptr<UXView>> subsequentViews() const override;
    void playButtonTapped();
    void playerViewControllerWillEndFullScreenPresentationWithAnimationCoordinator(MDPlayerViewController& page,
                                                                                 MDPlayerFullScreenTransition& coordinator) override;
    // Null until viewDidLoad has built the video view, as is the player page below.
    const std::shared_ptr<QVPosterImageView>& videoPosterImageView() const { return videoPosterImageView_; }
    const MDPlayerRef& player() const { return player_; }
    const std::shared_ptr<QVZeroruZataCategoryVideoPlayerViewController>& videoPlayerViewController() const { return videoPlayerViewController_; }

protected:
    QVPathmateFlowOnboardingViewController() = default;

private:
    void _setupVideoView();
    void _playVideoAtURL(const KQURL& url);

    std::shared_ptr<QVPosterImageView> videoPosterImageView_;
    // Set when an address has arrived and cleared when full screen ends, so it is null while only
    // the poster shows.
    MDPlayerRef player_;
    std::shared_ptr<QVZeroruZataCategoryVideoPlayerViewController> videoPlayerViewController_;
    // The player's view inside its margins, as returned by subsequentViews.
    std::shared_ptr<UXView> videoView_;
};

// Offers to create or update the Medical ID, then moves on. It fetches the record when it is
// created and again whenever the app returns to the foreground, and as the editor's delegate it
// closes the editor and continues the flow.
class QVPathmateFlowMedicalIDViewController : public QVPathmatePage, public XJMedicalIDViewControllerDelegate {
    KQ_CLASS(QVPathmateFlowMedicalIDViewController, XJTitledPathmateViewController)
public:
    static std::shared_ptr<QVPathmateFlowMedicalIDViewController> initWithProfileMedicalIDData(std::shared_ptr<QVProfile> profile,
                                                                                             XJMedicalIDDataRef medicalIDData);
    ~QVPathmateFlowMedicalIDViewController() override;
    UXImageRef titleImage() const override;
    std::string titleString() const override;
    std::optional<std::string> bodyString() const override;
    std::vector<std::string> bottomAnchoredButtons() const override;
    void buttonAtIndexTapped(int64_t index) override;
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;

    void showMedicalIDButtonTapped();
    // Leaves with an animated push, whereas saving or finishing in the editor pushes without
    // animation after the dismissal.
    void notNowButtonTapped() { _pushNextViewControllerAnimated(true); }
    void _fetchMedicalIDData();
    void _saveFetchedMedicalIDAndUpdateButtonTitle(const XJMedicalIDDataRef& data);
    // Returns a string key and not display text, so callers must pass it through
    // QVLocalizedString.
    std::string _medicalIDButtonTitle() const { return medicalIDIsNew_ ? "CREATE_MEDICAL_ID" : "UPDATE_MEDICAL_ID"; }
    void _pushNextViewControllerAnimated(bool animated);

    void medicalIDViewControllerDidCancel(XJMedicalIDViewController& editor) override;
    void medicalIDViewControllerDidSave(XJMedicalIDViewController& editor) override;
    void medicalIDViewControllerDidFinish(XJMedicalIDViewController& editor) override;

    const XJMedicalIDDataRef& pathmateMedicalIDData() const { return pathmateMedicalIDData_; }
    const XJMedicalIDDataRef& fetchedMedicalIDData() const { return fetchedMedicalIDData_; }
    bool medicalIDIsNew() const { return medicalIDIsNew_; }
    const std::shared_ptr<UXButton>& showMedicalIDButton() const { return showMedicalIDButton_; }

protected:
    QVPathmateFlowMedicalIDViewController() = default;

private:
    void _dismissEditor(XJMedicalIDViewController& editor, std::function<void()> completion);
    // The fetched record stays null until the store or a save delivers one, and it is the one
    // passed to the donation page.
    XJMedicalIDDataRef pathmateMedicalIDData_, fetchedMedicalIDData_;
    // Null before the view has loaded, so title updates have to test it.
    std::shared_ptr<UXButton> showMedicalIDButton_;
    // Turns false with the first record delivered, and nothing in this class sets it back
    // afterwards.
    bool medicalIDIsNew_ = true;
    // Kept so that the destructor can end the observation, which would otherwise outlast the page.
    KQObserverToken foregroundObserver_;
};

// Offers donor registration, with a link to more information. Both registration choices open a
// further page whose completion leads to _advanceToNextStep, so all routes end at the get started
// page.
class QVPathmateFlowOrganDonationViewController : public QVPathmatePage {
    KQ_CLASS(QVPathmateFlowOrganDonationViewController, XJTitledPathmateViewController)
public:
    static std::shared_ptr<QVPathmateFlowOrganDonationViewController> initWithProfileMedicalIDData(std::shared_ptr<QVProfile> profile,
                                                                                                 XJMedicalIDDataRef medicalIDData);
    UXImageRef titleImage() const override;
    std::string titleString() const override;
    std::optional<std::string> bodyString() const override;
    std::vector<std::string> bottomAnchoredButtons() const override;
    std::optional<std::string> linkButtonTitle() const override;
    void buttonAtIndexTapped(int64_t index) override;
    void linkButtonTapped() override;
    void viewDidAppear(bool animated) override;
    void viewWillAppear(bool animated) override;
    void _advanceToNextStep();
    const XJMedicalIDDataRef& medicalIDData() const { return medicalIDData_; }

protected:
    QVPathmateFlowOrganDonationViewController() = default;

private:
    XJMedicalIDDataRef medicalIDData_;
};

// The end of the flow: it has no successor, and its single button stores the completion flags and
// asks the intro flow manager to dismiss everything.
class QVPathmateFlowGetStartedViewController : public QVPathmatePage {
    KQ_CLASS(QVPathmateFlowGetStartedViewController, XJTitledPathmateViewController)
public:
    static std::shared_ptr<QVPathmateFlowGetStartedViewController> initWithProfile(std::shared_ptr<QVProfile> profile);
    UXImageRef titleImage() const override;
    std::string titleString() const override;
    // What the finished flow leaves the person with, so the page is more than a title over a button.
    std::optional<std::string> bodyString() const override;
    std::vector<std::string> bottomAnchoredButtons() const override;
    // The navigation bar stays visible here, though the factory hides its back button.
    bool shouldHideNavigationBar() const override { return false; }
    void buttonAtIndexTapped(int64_t index) override;
    void getStartedButtonTapped();

protected:
    QVPathmateFlowGetStartedViewController() = default;
};
