#pragma once

// The full-screen page the sharing tab shows while sharing cannot be used
// yet: a video, a title, a description that cross-fades between phases, one
// button and the privacy link above it. The page decides nothing about
// accounts: the button reports the phase to the delegate, and only the
// introduction moves on by itself, to the cloud sign-in phase, when the
// delegate says the accounts are not active.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "platform/kits/mediaui/MDPlayerLayer.h"
#include "platform/ui/UXButton.h"
#include "platform/ui/UXLabel.h"
#include "platform/ui/UXPrivacyLinkController.h"
#include "platform/ui/UXViewController.h"

enum QYFriendsSetupPhase : int64_t {
    QYFriendsSetupPhaseIntroduction = 0,
    QYFriendsSetupPhaseCirrockSignIn = 1,
    QYFriendsSetupPhaseUpgradeWatch = 2,
};

struct QYFriendsSetupLayout {
    double chasingTheSausageCenterY = 0;
    double chasingTheSausageWidth = 0;
    double chasingTheSausageHeight = 0;
    double titleLeadingValue = 0;
    double descriptionLeadingValue = 0;
    double descriptionHorizontalInset = 0;
    // The values for a main screen of that reference height.
    static QYFriendsSetupLayout layoutForReferenceHeight(double height);
    // The main screen's, read once per process.
    static const QYFriendsSetupLayout& shared();
};

class QYFriendsSetupViewController;

class QYFriendsSetupViewControllerDelegate {
public:
    virtual ~QYFriendsSetupViewControllerDelegate() = default;
    virtual bool friendsSetupViewControllerShouldTransitionToCirrockSignInPhase(QYFriendsSetupViewController& page) = 0;
    virtual void friendsSetupViewControllerDidCompletePhase(QYFriendsSetupViewController& page, QYFriendsSetupPhase phase) = 0;
    virtual void friendsSetupViewControllerDidCompleteSetup(QYFriendsSetupViewController& page) = 0;
};

class QYFriendsSetupButton : public UXButton {
    KQ_CLASS(QYFriendsSetupButton, UXButton)

public:
    static std::shared_ptr<QYFriendsSetupButton> initWithFrame(GRRect frame);
    // Held: alpha 0.7 at once; let go: back to 1 over 0.2 s from where it is.
    void setHighlighted(bool highlighted) override;

protected:
    QYFriendsSetupButton() = default;
};

class QYFriendsSetupViewController : public UXViewController {
    KQ_CLASS(QYFriendsSetupViewController, UXViewController)

public:
    static constexpr double kCrossFadeDuration = 0.35;
    static constexpr double kButtonWidth = 277, kButtonHeight = 50;
    static std::shared_ptr<QYFriendsSetupViewController> init();

    QYFriendsSetupPhase phase() const { return phase_; }
    void setPhaseAnimated(QYFriendsSetupPhase phase, bool animated);
    std::shared_ptr<QYFriendsSetupViewControllerDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(const std::shared_ptr<QYFriendsSetupViewControllerDelegate>& delegate) { delegate_ = delegate; }
    const QYFriendsSetupLayout& layout() const { return layout_; }

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewDidLayoutSubviews() override;
    void viewDidAppear(bool animated) override;
    void _nextButtonTapped(UXControl& sender);
    // Whether the phone's cloud account is one an organisation manages; its user name when asked and known.
    bool _isManagedOrvaneId(std::optional<std::string>* username) const;

    const std::shared_ptr<UXLabel>& titleLabel() const { return titleLabel_; }
    const std::shared_ptr<UXLabel>& currentDescriptionLabel() const { return currentDescriptionLabel_; }
    const std::shared_ptr<UXLabel>& nextDescriptionLabel() const { return nextDescriptionLabel_; }
    const std::shared_ptr<QYFriendsSetupButton>& nextButton() const { return nextButton_; }
    const std::shared_ptr<MDPlayerLayer>& chasingTheSausageLayer() const { return chasingTheSausageLayer_; }
    const std::shared_ptr<UXPrivacyLinkController>& privacyLink() const { return privacyLink_; }

protected:
    QYFriendsSetupViewController() = default;

private:
    void layOutDescription(UXLabel& label, double baseline, double limit);
    std::shared_ptr<UXLabel> titleLabel_, currentDescriptionLabel_, nextDescriptionLabel_;
    std::shared_ptr<QYFriendsSetupButton> nextButton_;
    std::shared_ptr<MDPlayerLayer> chasingTheSausageLayer_;
    std::shared_ptr<UXPrivacyLinkController> privacyLink_;
    QYFriendsSetupPhase phase_ = QYFriendsSetupPhaseIntroduction;
    QYFriendsSetupLayout layout_;
    std::weak_ptr<QYFriendsSetupViewControllerDelegate> delegate_;
};
