#pragma once

// The list every message list of the Voicemail tab stands on: the table of
// message rows kept in step with the tab model (rebuilt only at rest: no row
// open, nothing playing, no drag or edit; a refused rebuild waits for the
// next trigger), the table header (offline, account set-up, transcription
// warning), row removal, and the open row: one row at a time expands in
// place, dims the others, plays through the tab's shared player after the
// route's delay, and offers the audio route. A subclass picks its messages
// and its row actions through `PHVoicemailListProtocol`. Main thread only.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "phone/Voicemail/XNVoicemailController.h"
#include "phone/Voicemail/XNVoicemailMessageTableViewCell.h"
#include "phone/Voicemail/XNVoicemailTableHeaderView.h"
#include "phone/incall/PHAudioRoutingAlertController.h"
#include "phone/shared/PHTableViewController.h"
#include "phone/voicemail-views/VMMessageTranscriptionProgressView.h"
#include "phone/voicemail-views/VMPlayerController.h"
#include "phone/voicemail-views/VMPlayerControlsView.h"
#include "phone/voicemail-views/VMPlayerTimelineSlider.h"
#include "platform/contactsinterface/PCAvatarCardController.h"
#include "platform/contactsinterface/PCContactViewController.h"
#include "platform/ui/UXGestureRecognizer.h"

class PHVoicemailNavigationController;
class VMAccountProvisioningViewController;

// What a concrete list supplies. The predicate is the list class's; the
// optional operations answer `responds…` true when a list has them.
class PHVoicemailListProtocol {
public:
    using Predicate = std::function<bool(const VMVoicemailRef&)>;
    virtual ~PHVoicemailListProtocol() = default;
    virtual Predicate voicemailPredicate() const = 0;
    virtual void performTableViewDestructiveActionAtIndexPath(UXIndexPath path) = 0;
    virtual std::string folderName() = 0;
    virtual bool hasContentToDisplay() = 0;
    virtual bool respondsToPerformTableViewRestoreAction() const { return false; }
    virtual void performTableViewRestoreActionAtIndexPath(UXIndexPath) {}
    virtual bool respondsToWillShowVoicemails() const { return false; }
    virtual void willShowVoicemails(const std::vector<VMVoicemailRef>&) {}
};

// A playback request that runs later unless cancelled first.
class VMPlaybackRequest {
public:
    explicit VMPlaybackRequest(std::function<void()> work) : work_(std::move(work)) {}
    void cancel() { cancelled_ = true; }
    bool isCancelled() const { return cancelled_; }
    void run() {
        if (!cancelled_ && work_) work_();
    }

private:
    std::function<void()> work_;
    bool cancelled_ = false;
};

class XNVoicemailTableViewController : public PHTableViewController,
                                       public UXTableViewDataSource,
                                       public XNVoicemailMessageTableViewDelegate,
                                       public XNVoicemailMessageTableViewCellDelegate,
                                       public VMPlayerControlsDelegate,
                                       public VMPlayerTimelineSliderDelegate,
                                       public PHAudioRoutingAlertDataSource,
                                       public PHAudioRoutingAlertDelegate,
                                       public UXGestureRecognizerDelegate,
                                       public PCAvatarCardControllerDelegate,
                                       public VMMessageTranscriptViewDelegate,
                                       public PHVoicemailListProtocol {
    KQ_CLASS(XNVoicemailTableViewController, PHTableViewController)

public:
    using Messages = std::vector<VMVoicemailRef>;
    using RemovalCompletion = std::function<void(const Messages& removed)>;
    static constexpr double kAnimationDuration = 0.3;
    static constexpr double kExpandedHeightReserve = 75;
    static constexpr double kBottomBarAllowance = 49;
    static constexpr double kReceiverPlaybackDelay = 2;
    static constexpr double kProgressViewHeight = 40;

    ~XNVoicemailTableViewController() override;

    // Fields and helpers.
    bool isVisible() const { return visible_; }
    const Messages& voicemails() const { return voicemails_; }
    void setVoicemails(Messages voicemails) { voicemails_ = std::move(voicemails); }
    const Messages& allVoicemails() const { return allVoicemails_; }
    XNVoicemailControllerRef voicemailController() const { return voicemailController_.lock(); }
    std::shared_ptr<PHVoicemailNavigationController> voicemailNavigationController() const;
    const std::optional<UXIndexPath>& detailIndexPath() const { return detailIndexPath_; }
    VMPlayerControllerRef playerController() const;
    VMVoicemailManagerRef voicemailManager() const;

    VMVoicemailRef messageAtIndex(int64_t index) const;
    std::optional<UXIndexPath> indexPathForMessage(const VMVoicemailRef& message) const;
    std::vector<UXIndexPath> indexPathsForMessages(const Messages& messages) const;
    Messages messagesAtIndexPaths(const std::vector<UXIndexPath>& paths) const;
    static Messages voicemailsPassingTest(const Messages& messages, const Predicate& test);
    void performDeleteAtIndexPathsCompletionBlock(const std::vector<UXIndexPath>& paths, RemovalCompletion completion);

    // Reloads.
    bool tableViewCanPerformReloadData(UXTableView& table) override;
    void reloadDataIfNeeded();
    void popViewControllerIfNeeded();

    // Header.
    void loadTableHeaderView();
    void layoutTableHeaderView();
    bool isAccountProvisioningRequired() const;
    std::shared_ptr<VMAccountProvisioningViewController> accountProvisioningViewController();
    const std::shared_ptr<XNVoicemailConnectionUnavailableView>& connectionUnavailableView() const {
        return connectionUnavailableView_;
    }
    const std::shared_ptr<XNVoicemailTranscriptionUnavailableView>& transcriptionUnavailableView();
    void showTranscriptionModelWarningHeaderIfNecessary();
    bool shouldShowTranscriptionModelWarningHeaderViewForCount(uint64_t count) const;
    void handleDialVoiceMail();

    // Transcription progress.
    void showHideProgressView();
    void showProgressView();
    void hideProgressView();
    const std::shared_ptr<VMMessageTranscriptionProgressView>& progressView() const { return progressView_; }

    // View life.
    void loadView() override;
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewDidAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;
    void viewDidDisappear(bool animated) override;
    virtual void setEditingAnimated(bool editing, bool animated);
    bool isEditing();

    // Table.
    int64_t tableViewNumberOfRowsInSection(UXTableView& table, int64_t section) override;
    std::shared_ptr<UXTableViewCell> tableViewCellForRowAtIndexPath(UXTableView& table, UXIndexPath path) override;
    void tableViewPrefetchRowsAtIndexPaths(UXTableView& table, const std::vector<UXIndexPath>& paths) override;
    bool tableViewCanEditRowAtIndexPath(UXTableView& table, UXIndexPath path) override;
    void tableViewCommitEditingStyleForRowAtIndexPath(UXTableView& table, UXTableViewCellEditingStyle style,
                                                     UXIndexPath path) override;
    std::optional<UXIndexPath> tableViewWillSelectRowAtIndexPath(UXTableView& table, UXIndexPath path) override;
    void tableViewDidSelectRowAtIndexPath(UXTableView& table, UXIndexPath path) override;
    void tableViewWillDisplayCellForRowAtIndexPath(UXTableView& table, UXTableViewCell& cell, UXIndexPath path) override;
    std::optional<double> tableViewEstimatedHeightForRowAtIndexPath(UXTableView& table, UXIndexPath path) override;
    const std::map<UXIndexPath, double>& rowHeightCache() const { return rowHeightCache_; }

    // Expanding and collapsing.
    bool answersCollapseRowAtIndexPath() const override { return true; }
    bool answersExpandRowAtIndexPath() const override { return true; }
    void tableViewExpandRowAtIndexPathAnimated(UXTableView& table, UXIndexPath path, bool animated) override;
    void tableViewCollapseRowAtIndexPathAnimated(UXTableView& table, UXIndexPath path, bool animated) override;
    void configureCellForDetailAtIndexPath(XNVoicemailMessageTableViewCell& cell, UXIndexPath path);
    GRRect visibleFrameForTableView(UXTableView& table);
    std::shared_ptr<UXView> backgroundViewForTableView();
    static UXColorRef dimmingColor();
    void handleTapGesture();
    void _updateUIForMaskViewChange();
    const std::shared_ptr<UXTapGestureRecognizer>& navBarGestureRecognizer();
    const std::shared_ptr<UXTapGestureRecognizer>& leftBarButtonItemGestureRecognizer();
    const std::shared_ptr<UXTapGestureRecognizer>& rightBarButtonItemGestureRecognizer();
    void _handleNavBarTap(UXGestureRecognizer& recognizer);
    bool gestureRecognizerShouldReceiveTouch(const UXGestureRecognizer& recognizer, const UXTouch& touch) const override;
    void handleUXApplicationDidEnterBackgroundNotification() override;

    // Playback.
    void playbackControlsDidRequestState(VMPlayerControlsView& controls, int64_t state) override;
    void cancelPlaybackRequest();
    const std::shared_ptr<VMPlaybackRequest>& audioPlaybackRequestBlock() const { return playbackRequest_; }
    void playMessage(const VMVoicemailRef& message);
    void addMessageToPlaybackQueue(const VMVoicemailRef& message);
    void playMessageFromPlaybackQueue();
    const Messages& messagePlaybackQueue() const { return playbackQueue_; }
    void playerTimelineSliderScrubbingDidBegin(VMPlayerTimelineSlider& slider) override;
    void playerTimelineSliderScrubbingDidEnd(VMPlayerTimelineSlider& slider) override;
    void playerTimelineSliderScrubbingDidCancel(VMPlayerTimelineSlider& slider) override;
    void playerTimelineSliderDidChangeElapsedTime(VMPlayerTimelineSlider& slider, double elapsedTime) override;

    // Audio route.
    void configureAudioButtonForRowAtIndexPath(UXIndexPath path);
    bool shouldSuppressAudioRouteAlertController() const;
    void tableViewCellAudioRouteButtonTappedForRowWithIndexPath(XNVoicemailMessageTableViewCell& cell,
                                                               UXIndexPath path) override;
    void tableViewCellMoveButtonTappedForRowWithIndexPath(XNVoicemailMessageTableViewCell& cell, UXIndexPath path) override;

    // The contact card over a row's caller, made on first use; its source view is the list's view from did-appear.
    const std::shared_ptr<PCAvatarCardController>& cardController();
    int64_t avatarCardControllerPresentationResultForLocation(PCAvatarCardController& card, GRPoint location) override;
    std::shared_ptr<UXViewController> presentingViewControllerForAvatarCardController(PCAvatarCardController&) override {
        return self();
    }
    // The sender as an unknown contact from the number and caller metadata; an empty contact without a number.
    PCContactRef unknownContactForMessage(const VMVoicemail& message);
    // Calls the message's callback number (else its sender) on the line that received it, playback stopped first.
    void tableViewCellDialRequestButtonTappedForRowWithIndexPath(XNVoicemailMessageTableViewCell& cell,
                                                                 UXIndexPath path) override;
    // Shares the message as an M4A copy in the app's private temporary folder, offered also to the voice
    // recorder; the copy goes when the sheet finishes, or at once after a failed or cancelled export.
    void tableViewCellActionButtonTappedForRowWithIndexPath(XNVoicemailMessageTableViewCell& cell, UXIndexPath path) override;
    void exportVoicemailDataForVoicemail(const VMVoicemailRef& message);
    // "voicemail-<identifier>.m4a" in that folder; none when the folder is not the app's own.
    static std::optional<std::string> exportPathForVoicemail(const VMVoicemail& message);
    // The caller's contact page, with the voicemail's occurrence as its header.
    void tableViewAccessoryButtonTappedForRowWithIndexPath(UXTableView& table, UXIndexPath path) override;
    std::shared_ptr<PCContactViewController> contactViewControllerForVoicemail(const VMVoicemailRef& message);
    // Transcript feedback (0 neutral, 1 negative, 2 positive) and the internal debug tap.
    void messageTranscriptViewDidReportFeedback(VMMessageTranscriptView& view, uint64_t feedback) override;
    void messageTranscriptViewDidReceiveTapGesture(VMMessageTranscriptView& view, UXTapGestureRecognizer& recognizer) override;
    void revealAudioRoutingDeviceListAnimated(bool animated);
    void dismissAudioRoutingDeviceListAnimated(bool animated);
    const std::shared_ptr<PHAudioRoutingAlertController>& routeListController() const { return routeListController_; }
    std::vector<WXRouteRef> routesForAudioRoutingAlertController(PHAudioRoutingAlertController& alert) override;
    std::string hideActionTitleForAudioRoutingAlertController(PHAudioRoutingAlertController& alert) override;
    void audioRoutingAlertControllerDidSelectRoute(PHAudioRoutingAlertController& alert, const WXRouteRef& route) override;
    void audioRoutingAlertControllerDidDismiss(PHAudioRoutingAlertController& alert) override;

    // Notification handlers.
    void handleXNVoicemailControllerMessagesDidChangeNotification(const KQNotification& notification);
    void handleVoicemailTranscriptionStatusChangedNotification(const KQNotification& notification);
    void handlePHDeviceCellularRadioEnabledDidChangeNotification(const KQNotification& notification);
    void handleVMVoicemailOnlineStatusChangedNotification(const KQNotification& notification);
    void handleVMVoicemailManagerAccountsDidChangeNotification(const KQNotification& notification);
    void handlePHAudioDeviceControllerAudioRoutesChangedNotification(const KQNotification& notification);
    void handlePHAudioDeviceControllerPickedRouteChangedNotification(const KQNotification& notification);
    // The base's handling (this list's row heights forgotten), then the header and the separators anew.
    void handleUXContentSizeCategoryDidChangeNotification(const KQNotification& notification) override;

protected:
    XNVoicemailTableViewController() = default;
    void _initWithNavigationControllerVoicemailController(const std::shared_ptr<PHVoicemailNavigationController>& navigation,
                                                          const XNVoicemailControllerRef& controller);
    std::shared_ptr<XNVoicemailTableViewController> self();
    XNVoicemailMessageTableViewCell* messageCellAt(UXIndexPath path);
    // Dimmed exactly when another row is open.
    void applyDimming(UXTableViewCell& cell, UXIndexPath path);

private:
    std::shared_ptr<PCAvatarCardController> cardController_;
    KQObserverToken observe(const char* name, const KQObject* sender,
                            void (XNVoicemailTableViewController::*handler)(const KQNotification&));
    void removeRecognizers();
    void configureAudioButton(XNVoicemailMessageTableViewCell* row);
    const std::shared_ptr<UXTapGestureRecognizer>& tapRecognizer(std::shared_ptr<UXTapGestureRecognizer>& slot);
    void didEnterBackground(const KQNotification&) { handleUXApplicationDidEnterBackgroundNotification(); }
    void startObservingRoutes();
    void stopObservingRoutes();
    void remeasureRows(UXTableView& table, bool animated);

    bool visible_ = false;
    Messages voicemails_, allVoicemails_;
    std::weak_ptr<XNVoicemailController> voicemailController_;
    std::weak_ptr<PHVoicemailNavigationController> navigationController_;
    std::optional<UXIndexPath> detailIndexPath_;
    std::shared_ptr<XNVoicemailConnectionUnavailableView> connectionUnavailableView_;
    std::shared_ptr<XNVoicemailTranscriptionUnavailableView> transcriptionUnavailableView_;
    std::shared_ptr<VMAccountProvisioningViewController> accountProvisioningViewController_;
    std::shared_ptr<VMPlaybackRequest> playbackRequest_;
    std::shared_ptr<UXTapGestureRecognizer> navBarRecognizer_, leftRecognizer_, rightRecognizer_;
    std::shared_ptr<UXView> navBarRecognizerView_, leftRecognizerView_, rightRecognizerView_;
    std::map<UXIndexPath, double> rowHeightCache_;
    Messages playbackQueue_;
    std::shared_ptr<PHAudioRoutingAlertController> routeListController_;
    std::shared_ptr<VMMessageTranscriptionProgressView> progressView_;
    std::vector<KQObserverToken> observers_, appearanceObservers_, routeObservers_;
};
