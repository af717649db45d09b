/*
 * Declares a table screen and the two custom cells it shows, joined by delegate interfaces. Button
 * taps travel from the playback cell to the screen, while the greeting model reports state,
 * progress, duration, errors and completion back through the screen's model delegate overrides.
 * The slider cell is itself the timeline's delegate, so a change of elapsed time is handled inside
 * that cell without passing through the screen. The screen owns its model reference, bar items and
 * cells, whereas the delegate links declared here are weak, so ownership runs downwards from the
 * screen.
 */
#pragma once

// The greeting screen of one voicemail account: the Default and Custom
// choices, the recording bar or playback timeline, the Play and Record
// buttons, and Save (or Done when the set-up flow shows it), all following
// the greeting model's state. Its owner closes it when told it is done;
// leaving the app also ends it, stopping playback or recording unsaved.
// Main thread only.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "phone/Voicemail/PHVoicemailGreetingModel.h"
#include "phone/shared/PHTableViewController.h"
#include "phone/voicemail-views/VMPlayerTimelineSlider.h"
#include "platform/kits/telephonyviews/KJTableViewCell.h"
#include "platform/ui/UXButton.h"
#include "platform/ui/UXLayoutConstraint.h"
#include "platform/ui/UXNavigationController.h"
#include "platform/ui/UXScrollView.h"

class PHVoicemailGreetingViewController;

// Implemented by whoever shows the screen. The screen passes itself along, so an owner that shows
// more than one can tell which has ended.
class PHVoicemailGreetingViewControllerDelegate {
public:
    virtual ~PHVoicemailGreetingViewControllerDelegate() = default;
    virtual void voicemailGreetingViewControllerFinished(PHVoicemailGreetingViewController& screen) = 0;
};

class PHVoicemailGreetingPlaybackCellDelegate {
public:
    virtual ~PHVoicemailGreetingPlaybackCellDelegate() = default;
    // Neither tap says whether it means start or stop, because each button serves for both. The
    // receiver has to decide that from its own state at the time of the tap.
    virtual void playStopButtonTapped() = 0;
    virtual void recordStopButtonTapped() = 0;
};

// Play at the left and Record at the right on one line, or stacked at the left at the accessibility sizes.
class PHVoicemailGreetingPlaybackCell : public UXTableViewCell {
    KQ_CLASS(PHVoicemailGreetingPlaybackCell, UXTableViewCell)

public:
    static std::shared_ptr<PHVoicemailGreetingPlaybackCell> initWithStyleReuseIdentifier(UXTableViewCellStyle style,
                                                                                         std::optional<std::string> identifier);
    ~PHVoicemailGreetingPlaybackCell() override;
    // 86 at an accessibility text size, else 43, scaled by the body style.
    static double rowHeight();
    void setEnabled(bool enabled);
    // Gives null once the receiver has been destroyed or when none was set, so test the result
    // before calling through it.
    std::shared_ptr<PHVoicemailGreetingPlaybackCellDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(const std::shared_ptr<PHVoicemailGreetingPlaybackCellDelegate>& delegate) { delegate_ = delegate; }
    const std::shared_ptr<UXButton>& playStopButton() const { return playStopButton_; }
    const std::shared_ptr<UXButton>& recordStopButton() const { return recordStopButton_; }
    bool accessibilityConstraintsEnabled() const { return accessibilityConstraintsEnabled_; }
    // Record's horizontal constraint is kept because that button moves between the right edge and
    // the left when the layout changes. Play stays at the left in both layouts, so just its
    // vertical constraint is kept.
    UXLayoutConstraintRef playStopYConstraint, recordStopXConstraint, recordStopYConstraint;
    bool builtConstraints() const { return builtConstraints_; }
    void handleContentSizeCategoryChange();

protected:
    PHVoicemailGreetingPlaybackCell() = default;

private:
    void buildConstraints();
    void buildRecordStopXConstraint();
    void updateConstants();
    std::shared_ptr<UXButton> playStopButton_, recordStopButton_;
    // Weak because the screen holds this cell in playbackCell_ and also implements this interface;
    // a strong pointer back would keep both alive for ever.
    std::weak_ptr<PHVoicemailGreetingPlaybackCellDelegate> delegate_;
    bool accessibilityConstraintsEnabled_ = false, builtConstraints_ = false;
    KQObserverToken sizeObserver_;
};

// The red recording bar, or the playback timeline that seeks the shared player.
class PHVoicemailGreetingSliderCell : public KJTableViewCell, public VMPlayerTimelineSliderDelegate {
    KQ_CLASS(PHVoicemailGreetingSliderCell, KJTableViewCell)

public:
    // Widened from a float, so the value is about 0.3000000119 and not the double 0.3. Compare a
    // duration with this constant, not with a literal 0.3.
    static constexpr double kFadeDuration = static_cast<double>(0.3f);
    static std::shared_ptr<PHVoicemailGreetingSliderCell> initWithStyleReuseIdentifier(UXTableViewCellStyle style,
                                                                                       std::optional<std::string> identifier);
    static std::string reuseIdentifier();
    void commonInit() override;
    void loadContentView() override;
    void loadConstraints() override;
    void unloadConstraints() override;
    void updateConstraintsConstants() override;
    double progressViewHeightAnchorConstraintConstant() const;
    const std::shared_ptr<UXProgressView>& progressView() const { return progressView_; }
    const std::shared_ptr<VMPlayerTimelineSlider>& timelineSlider() const { return timelineSlider_; }
    void showProgressView();
    void showTimelineSlider();
    // The duration of the last fade.
    double lastFadeDuration() const { return lastFade_; }
    void playerTimelineSliderDidChangeElapsedTime(VMPlayerTimelineSlider& slider, double elapsedTime) override;
    // Each of the two views has its own vertical centre, leading and trailing constraints, so
    // either can fill the row without the other. The progress bar has a height constraint as well,
    // whose value comes from progressViewHeightAnchorConstraintConstant.
    UXLayoutConstraintRef progressViewCenterYAnchorConstraint, progressViewHeightAnchorConstraint,
        progressViewLeadingAnchorConstraint, progressViewTrailingAnchorConstraint, timelineSliderCenterYAnchorConstraint,
        timelineSliderLeadingAnchorConstraint, timelineSliderTrailingAnchorConstraint;

protected:
    PHVoicemailGreetingSliderCell() = default;

private:
    // Takes the opacity of the progress bar as its target; showProgressView and showTimelineSlider
    // are the public ways to choose which view is seen.
    void fade(double progressAlpha);
    std::shared_ptr<UXProgressView> progressView_;
    std::shared_ptr<VMPlayerTimelineSlider> timelineSlider_;
    // Starts at -1, which no real duration can be, so a reader can tell that no fade has been
    // recorded yet.
    double lastFade_ = -1;
};

// One object is the table's data source, the model's listener and the playback cell's listener, so
// events from all three sides meet the same fields. The constructor is protected: callers get an
// instance from initWithAccount, held by a shared_ptr.
class PHVoicemailGreetingViewController : public PHTableViewController,
                                          public UXTableViewDataSource,
                                          public PHVoicemailGreetingModelDelegate,
                                          public PHVoicemailGreetingPlaybackCellDelegate {
    KQ_CLASS(PHVoicemailGreetingViewController, PHTableViewController)

public:
    static std::shared_ptr<PHVoicemailGreetingViewController> initWithAccount(VMAccountRef account);
    // Not offered: each reports its selector and gives nothing.
    static std::shared_ptr<PHVoicemailGreetingViewController> init();
    static std::shared_ptr<PHVoicemailGreetingViewController> initWithStyle(UXTableViewStyle style);
    static std::shared_ptr<PHVoicemailGreetingViewController> initWithCoder();
    static std::shared_ptr<PHVoicemailGreetingViewController> initWithLayoutNameBundle(std::optional<std::string>,
                                                                                     std::shared_ptr<KQObject>);
    ~PHVoicemailGreetingViewController() override;

    const VMAccountRef& account() const { return account_; }
    const PHVoicemailGreetingModelRef& greetingModel() const { return greetingModel_; }
    // Stores the pointer and nothing else. No delegate is attached to the new model here and no
    // row is refreshed, so a caller that swaps models has to see to both.
    void setGreetingModel(PHVoicemailGreetingModelRef model) { greetingModel_ = std::move(model); }
    uint64_t selectedGreetingType() const { return selectedGreetingType_; }
    bool hasRecordedNewGreeting() const { return hasRecordedNewGreeting_; }
    bool isPresentedFromSetup() const { return presentedFromSetup_; }
    // Changes the flag alone; bar items that already exist are not rebuilt by this call.
    void setPresentedFromSetup(bool fromSetup) { presentedFromSetup_ = fromSetup; }
    std::shared_ptr<PHVoicemailGreetingViewControllerDelegate> greetingDelegate() const { return greetingDelegate_.lock(); }
    void setGreetingDelegate(const std::shared_ptr<PHVoicemailGreetingViewControllerDelegate>& d) { greetingDelegate_ = d; }
    const std::shared_ptr<UXBarButtonItem>& saveItem() const { return saveItem_; }
    const std::shared_ptr<UXBarButtonItem>& progressItem() const { return progressItem_; }
    std::shared_ptr<PHVoicemailGreetingSliderCell> sliderCell();
    std::shared_ptr<PHVoicemailGreetingPlaybackCell> playbackControlsCell();

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    // The section count is fixed at two whatever the greeting's state, so rows that come and go
    // have to be reflected in tableViewNumberOfRowsInSection.
    int64_t numberOfSectionsInTableView(UXTableView&) override { return 2; }
    int64_t tableViewNumberOfRowsInSection(UXTableView& table, int64_t section) override;
    std::shared_ptr<UXTableViewCell> tableViewCellForRowAtIndexPath(UXTableView& table, UXIndexPath path) override;
    std::optional<double> tableViewHeightForRowAtIndexPath(UXTableView& table, UXIndexPath path) override;
    std::optional<UXIndexPath> tableViewWillSelectRowAtIndexPath(UXTableView& table, UXIndexPath path) override;
    void tableViewDidSelectRowAtIndexPath(UXTableView& table, UXIndexPath path) override;
    void _selectCell(UXIndexPath path);

    void playStopButtonTapped() override;
    void recordStopButtonTapped() override;
    void _saveButtonTapped();
    void _cancelButtonTapped();

    void voicemailGreetingAudioControllerDidChangeState(int64_t state) override;
    void voicemailGreetingFailedWithError(const KQErrorRef& error) override;
    void voicemailGreetingRecordingProgressChanged(double progress) override;
    // Playback position and duration both arrive in seconds, so they can be set against each other
    // directly. The recording callback above gives a progress value for the bar instead.
    void voicemailGreetingPlayingProgressChanged(double seconds) override;
    void voicemailGreetingDurationChanged(double seconds) override;
    // Finishing a recording and saving it are separate events: after this one the new greeting may
    // still be unsaved, and voicemailGreetingDidSave reports the later step.
    void voicemailGreetingDidFinishRecording() override;
    void voicemailGreetingDidSave() override;
    void handlePhoneApplicationDeactivatedNotification(const KQNotification& notification);

protected:
    PHVoicemailGreetingViewController() = default;

private:
    void finish();
    // Needs the screen to be owned by a shared_ptr already, so it must not be used from the
    // constructor or the destructor.
    std::shared_ptr<PHVoicemailGreetingViewController> self();
    VMAccountRef account_;
    PHVoicemailGreetingModelRef greetingModel_;
    uint64_t selectedGreetingType_ = 0;
    bool hasRecordedNewGreeting_ = false, presentedFromSetup_ = false;
    // Weak, so the screen does not keep its owner alive; greetingDelegate() gives null after the
    // owner has gone.
    std::weak_ptr<PHVoicemailGreetingViewControllerDelegate> greetingDelegate_;
    std::shared_ptr<UXBarButtonItem> saveItem_, progressItem_;
    // One kept cell for each of the two greeting choices, so the valid indexes are 0 and 1. Like
    // the two cells below, they belong to the screen and stay alive while it holds them.
    std::shared_ptr<UXTableViewCell> selectionCells_[2];
    std::shared_ptr<PHVoicemailGreetingSliderCell> sliderCell_;
    std::shared_ptr<PHVoicemailGreetingPlaybackCell> playbackCell_;
    KQObserverToken deactivationObserver_;
};
