/*
 * Declares a view that its owner drives from outside and that reports back through a delegate. The
 * owner pushes in the layout mode and the busy flag, while the radio bits, time of day, welcome
 * timer and observer tokens are state the view keeps for itself. Taps and the request for a
 * connectivity alert leave through ZEBGetStartedDelegate, which is held weakly. Accessors expose
 * the labels and buttons for reading, and a small gradient-backed separator view is declared
 * alongside.
 */
#pragma once

// The welcome view that opens setup: a banner, a greeting by the time of
// day, a status line, the start button (and, with watches that can move to
// this phone, a migrate button). It refuses to start while Bluetooth is off
// or the network is unreachable, says it waits while the registry is busy,
// and disables start while a device-management profile forbids a watch.
// Also the one-pixel setup separator line.

#include <cstdint>
#include <memory>
#include <string>

#include "platform/dispatch/KQRunLoop.h"
#include "platform/notify/KQNotificationCenter.h"
#include "platform/ui/UXButton.h"
#include "platform/ui/UXGradientLayer.h"
#include "platform/ui/UXLabel.h"
#include "platform/ui/UXView.h"

// ZEBGetStartedViewController implements this. It forwards the two start calls and the snagbook
// call to its own delegate, and answers showConnectivityAlert itself by presenting an alert.
class ZEBGetStartedDelegate {
public:
    virtual ~ZEBGetStartedDelegate() = default;
    virtual void userTappedStart() = 0;
    virtual void tappedStartInternal() = 0;
    virtual void userTappedSubmitSnagbook() = 0;
    virtual void showConnectivityAlert() = 0;
};

inline constexpr const char ZEBBluetoothPowerChangedNotification[] = "com.orvane.bluetooth.power-changed";

class ZEBGetStartedView : public UXView {
    KQ_CLASS(ZEBGetStartedView, UXView)

public:
    // Bits of radioState.
    static constexpr uint64_t kRadioBluetoothOff = 2;
    // A separate bit from kRadioBluetoothOff, so both problems can be held at once: 2 | 8 = 10.
    // Test it with a mask, since comparing for equality would miss the combined value.
    static constexpr uint64_t kRadioNetworkDown = 8;
    static constexpr double kWelcomeTextInterval = 60;

    static std::shared_ptr<ZEBGetStartedView> initWithFrame(GRRect frame);
    ~ZEBGetStartedView() override;

    // Null when no delegate was set or when it has been destroyed, so callers must check. The
    // returned pointer keeps the delegate alive while it is in use.
    std::shared_ptr<ZEBGetStartedDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(std::weak_ptr<ZEBGetStartedDelegate> delegate) { delegate_ = std::move(delegate); }
    uint64_t mode() const { return mode_; }
    // The controller passes 1 for the compact landscape layout and 0 otherwise, on appearing and
    // again at a size transition.
    void setMode(uint64_t mode);
    bool pairingInfrastructureIsBusy() const { return busy_; }
    // The controller passes true if the registry is not ready when the page is built, or later
    // reports 3 or 4, and false once it reports 2.
    void setPairingInfrastructureIsBusy(bool busy);
    bool isAutomationUIEnabled() const { return automationUIEnabled_; }
    bool showMigrationLayout() const { return showMigrationLayout_; }
    uint64_t timeOfDay() const { return timeOfDay_; }
    uint64_t radioState() const { return radioState_; }
    // A reference to the member itself, null while no timer is held. Copy it to keep the timer
    // beyond a later change of the member.
    const KQTimerRef& welcomeTextUpdater() const { return welcomeTextUpdater_; }
    const std::shared_ptr<UXLabel>& welcomeLabel() const { return welcomeLabel_; }
    const std::shared_ptr<UXLabel>& titleLabel() const { return titleLabel_; }
    const std::shared_ptr<UXButton>& migrationButton() const { return migrationButton_; }
    const std::shared_ptr<UXButton>& acceptButton() const { return acceptButton_; }
    const std::shared_ptr<UXButton>& submitSnagbookButton() const { return submitSnagbookButton_; }
    const std::shared_ptr<UXButton>& automationButton() const { return automationButton_; }
    const std::shared_ptr<UXButton>& learnMoreButton() const { return learnMoreButton_; }
    const std::shared_ptr<UXImageView>& marketingBannerImage() const { return marketingBannerImage_; }

    void startUpdatingWelcomeText();
    void stopUpdatingWelcomeText();
    void updateWelcomeText();
    void updateProblemState();
    void _logConnectionDescription();
    void updateRadioStateForNotification();
    void updateContinueState();
    void tappedStart();
    void tappedMigrate();
    void tappedSubmitSnagbook();
    void learnMoreTapped();
    void _tappedInternalManualMode();
    void _prepareForSetupAndDismiss();
    void _dismiss();
    void profileConnectionDidReceiveEffectiveSettingsChangedNotification();
    static double detailTextSidePadding();
    void layoutSubviews() override;

    // The greeting key and time of day for an hour of the day.
    static std::pair<std::string, uint64_t> welcomeKeyForHour(int64_t hour);

protected:
    // Protected so that outside code goes through initWithFrame and gets an object already owned
    // by a shared_ptr.
    ZEBGetStartedView() = default;

private:
    void setStatusKey(const std::string& key);

    // Weak because the delegate is the controller that owns this view through its internal
    // controller; a strong pointer would close a cycle and neither would be freed.
    std::weak_ptr<ZEBGetStartedDelegate> delegate_;
    bool busy_ = false;
    bool automationUIEnabled_ = false;
    bool showMigrationLayout_ = false;
    uint64_t mode_ = 0;
    uint64_t timeOfDay_ = 0;
    uint64_t radioState_ = 0;
    KQTimerRef welcomeTextUpdater_;
    std::vector<KQObserverToken> welcomeObservers_;
    std::vector<KQObserverToken> observers_;
    int bluetoothToken_ = -1;
    std::shared_ptr<UXLabel> welcomeLabel_;
    std::shared_ptr<UXLabel> titleLabel_;
    std::shared_ptr<UXButton> migrationButton_;
    std::shared_ptr<UXButton> acceptButton_;
    std::shared_ptr<UXButton> submitSnagbookButton_;
    std::shared_ptr<UXButton> automationButton_;
    std::shared_ptr<UXButton> learnMoreButton_;
    std::shared_ptr<UXImageView> marketingBannerImage_;
};

class ZEBSetupSeparatorView : public UXView {
    KQ_CLASS(ZEBSetupSeparatorView, UXView)

public:
    static std::shared_ptr<ZEBSetupSeparatorView> init();
    static std::shared_ptr<ZEBSetupSeparatorView> initWithFrame(GRRect frame);
    // Static, so it is looked up through the class and not through an instance; gradientLayer() is
    // the way to one view's own gradient.
    static const KQClass* layerClass() { return UXGradientLayer::kqClass(); }
    const std::shared_ptr<UXGradientLayer>& gradientLayer() const { return gradient_; }
    GRSize sizeThatFits(GRSize size) const override;
    // The gradient covers the view.
    void layoutSubviews() override;

protected:
    ZEBSetupSeparatorView() = default;

private:
    std::shared_ptr<UXGradientLayer> gradient_;
};
