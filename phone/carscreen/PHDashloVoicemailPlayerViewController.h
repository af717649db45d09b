#pragma once

// The car screen's player of one voicemail message: caller, progress with
// elapsed and remaining time, the number's label and date, and 15 seconds
// back, play/pause and call back. It plays through the app's shared
// voicemail player and marks the message read past three quarters.

#include <memory>
#include <optional>
#include <string>

#include "phone/carscreen/PHDashloGenericViewControllers.h"
#include "phone/carscreen/PHDashloProgressView.h"
#include "platform/kits/voicemail/VMVoicemail.h"
#include "platform/ui/UXButton.h"

class PHDashloVoicemailPlayerViewController : public PHDashloGenericViewController {
    KQ_CLASS(PHDashloVoicemailPlayerViewController, PHDashloGenericViewController)

public:
    static std::shared_ptr<PHDashloVoicemailPlayerViewController> init();
    ~PHDashloVoicemailPlayerViewController() override;

    void loadView() override;
    void viewWillDisappear(bool animated) override;
    void viewDidAppear(bool animated) override;
    void playPauseButtonTapped(UXControl& sender);
    void callBackButtonTapped(UXControl& sender);
    void rewindButtonTapped(UXControl& sender);
    void hardwareControlEventNotification(const KQNotification& notification) override;
    void setRepresentedVoicemail(VMVoicemailRef voicemail);
    void updatePlayPauseButton();
    void _handleVoicemailPlayerDidPlayToEnd(const KQNotification& notification);
    void _handleApplicationDidEnterBackgroundNotification(const KQNotification& notification);
    // "label — date", or the date alone without a label.
    static std::string detailStringForVoicemail(const VMVoicemail& voicemail);
    // One progress update at `elapsed` seconds of a message of `duration` seconds.
    void updateProgress(double elapsed, double duration);

    const std::shared_ptr<UXLabel>& nameLabel() const { return nameLabel_; }
    const std::shared_ptr<UXLabel>& detailLabel() const { return detailLabel_; }
    const std::shared_ptr<PHDashloProgressView>& progressView() const { return progressView_; }
    const std::shared_ptr<UXButton>& callBackButton() const { return callBackButton_; }
    const std::shared_ptr<UXButton>& rewindButton() const { return rewindButton_; }
    const std::shared_ptr<UXButton>& playPauseButton() const { return playPauseButton_; }
    // The image name the play/pause button shows.
    const std::string& playPauseImageName() const { return playPauseImageName_; }
    bool firstAppearanceEvent() const { return firstAppearanceEvent_; }
    const VMVoicemailRef& representedVoicemail() const { return voicemail_; }

protected:
    PHDashloVoicemailPlayerViewController() = default;

private:
    void showPlayPauseImage(const char* name);
    std::shared_ptr<UXLabel> nameLabel_, detailLabel_;
    std::shared_ptr<PHDashloProgressView> progressView_;
    std::shared_ptr<UXButton> callBackButton_, rewindButton_, playPauseButton_;
    std::string playPauseImageName_ = "dashlo_voicemail_play";
    bool firstAppearanceEvent_ = true;
    VMVoicemailRef voicemail_;
    std::vector<KQObserverToken> playerObservers_;
};
