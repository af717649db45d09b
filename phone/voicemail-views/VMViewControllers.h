#pragma once

// The view controllers every voicemail screen stands on: the base with its
// tab-bar item and content-unavailable overlay, the voicemail base with the
// default wiring between a player controller and its controls, and the small
// controllers that own one player and one controls view. Main thread only.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "phone/shared/PHTabBarItemProtocols.h"
#include "phone/voicemail-views/VMDetailSlider.h"
#include "phone/voicemail-views/VMPlayerController.h"
#include "phone/voicemail-views/VMPlayerControlsView.h"
#include "platform/kits/voicemail/VMVoicemailManager.h"
#include "platform/ui/UXContentUnavailableView.h"
#include "platform/ui/UXViewController.h"

inline constexpr double PHViewControllerContentUnavailableAnimationDuration = 0.3;

class PHViewController : public UXViewController {
    KQ_CLASS(PHViewController, UXViewController)

public:
    static std::shared_ptr<PHViewController> init();
    ~PHViewController() override;

    // Chooses the tab-bar item from the protocols the controller adopts.
    void commonInit();
    bool isContentUnavailable() const { return contentUnavailable_; }
    void setContentUnavailable(bool unavailable) { setContentUnavailableAnimated(unavailable, false); }
    void setContentUnavailableAnimated(bool unavailable, bool animated);
    const std::shared_ptr<UXContentUnavailableView>& contentUnavailableView();
    const std::string& contentUnavailableViewTitle() const { return contentUnavailableViewTitle_; }
    void setContentUnavailableViewTitle(std::string title);
    void didReceiveMemoryWarning();
    void makeUIForDefaultPNG();
    int64_t whitePointAdaptivityStyle() const { return whitePointAdaptivityStyle_; }
    void setWhitePointAdaptivityStyle(int64_t style);
    int64_t preferredWhitePointAdaptivityStyle() const { return whitePointAdaptivityStyle_; }
    bool isHardpressAvailable() const;

protected:
    PHViewController() = default;
    // The base initialiser, then commonInit (once the object is whole, so the protocols are seen).
    void _initPHViewController();
    // Registrations removed when the controller goes.
    void observe(const char* name, void (PHViewController::*handler)(const KQNotification&));
    template <class T>
    void observe(const char* name, void (T::*handler)(const KQNotification&))
    {
        observe(name, static_cast<void (PHViewController::*)(const KQNotification&)>(handler));
    }
    std::vector<KQObserverToken> observers_;

private:
    int64_t whitePointAdaptivityStyle_ = 0;
    bool contentUnavailable_ = false;
    std::shared_ptr<UXContentUnavailableView> contentUnavailableView_;
    std::string contentUnavailableViewTitle_;
};

// A screen that joins a player controller and a player controls view.
class VMPlayerViewControllerProtocol : public VMPlayerControllerDelegate, public VMPlayerControlsDelegate {
public:
    virtual void pause() = 0;
    virtual void play() = 0;
    virtual void stop() = 0;
    virtual VMPlayerControllerRef playerController() = 0;
    virtual std::shared_ptr<VMPlayerControlsView> playerControlsView() = 0;
};

class VMViewController : public PHViewController, public VMPlayerViewControllerProtocol {
    KQ_CLASS(VMViewController, PHViewController)

public:
    // Not offered: each reports its selector and gives nothing.
    static std::shared_ptr<VMViewController> init();
    static std::shared_ptr<VMViewController> initWithLayoutNameBundle(std::optional<std::string>, std::shared_ptr<KQObject>);
    static std::shared_ptr<VMViewController> initWithManager(VMVoicemailManagerRef manager);

    const VMVoicemailManagerRef& manager() const { return manager_; }
    // None here: a subclass supplies them. Operations that need one do nothing without it.
    VMPlayerControllerRef playerController() override { return nullptr; }
    std::shared_ptr<VMPlayerControlsView> playerControlsView() override { return nullptr; }

    void play() override;
    void pause() override;
    void stop() override;

    void playerControllerDidChangeToCurrentTime(VMPlayerController& controller, float time) override;
    void playerControllerDidSeekToTime(VMPlayerController& controller, float time) override;
    void playerControllerDidChangeToDuration(VMPlayerController& controller, double duration) override;
    void playerControllerDidChangeToStatus(VMPlayerController& controller, int64_t status) override;
    void playerControllerDidChangeToTimeControlStatus(VMPlayerController& controller, int64_t status) override;
    void playbackControlsDidRequestState(VMPlayerControlsView& controls, int64_t state) override;

    void detailSliderTrackingDidBegin(VMDetailSlider& slider);
    void detailSliderTrackingDidEnd(VMDetailSlider& slider);
    void detailSliderTrackingDidCancel(VMDetailSlider& slider);
    void detailSliderDidChangeValue(VMDetailSlider& slider, float value);

protected:
    VMViewController() = default;
    void _initWithManager(VMVoicemailManagerRef manager);

private:
    VMVoicemailManagerRef manager_;
};

class VMPlayerViewController : public VMViewController {
    KQ_CLASS(VMPlayerViewController, VMViewController)

public:
    static std::shared_ptr<VMPlayerViewController> initWithManager(VMVoicemailManagerRef manager);

    // Made on first use (again after a reset: empty, without a URL or delegate).
    VMPlayerControllerRef playerController() override;
    void setPlayerController(VMPlayerControllerRef controller) { playerController_ = std::move(controller); }
    std::shared_ptr<VMPlayerControlsView> playerControlsView() override;
    void setPlayerControlsView(std::shared_ptr<VMPlayerControlsView> view) { playerControlsView_ = std::move(view); }

    void viewDidLoad() override;
    void viewWillDisappear(bool animated) override;
    void playerControllerDidReset(VMPlayerController& controller) override;

protected:
    VMPlayerViewController() = default;

private:
    VMPlayerControllerRef playerController_;
    std::shared_ptr<VMPlayerControlsView> playerControlsView_;
};

class VMPlayerControlsViewController : public VMPlayerViewController {
    KQ_CLASS(VMPlayerControlsViewController, VMPlayerViewController)

public:
    static std::shared_ptr<VMPlayerControlsViewController> initWithManager(VMVoicemailManagerRef manager);

    const std::optional<KQURL>& URL() const { return url_; }
    // The URL already held changes nothing.
    void setURL(const std::optional<KQURL>& url);
    void viewDidLoad() override;

protected:
    VMPlayerControlsViewController() = default;

private:
    std::optional<KQURL> url_;
};
