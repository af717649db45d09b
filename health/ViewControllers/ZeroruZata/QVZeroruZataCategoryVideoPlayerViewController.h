#pragma once

// The full-screen player of a category video. While it exists the shared
// audio session plays films; the lock screen's play and pause drive it;
// at the end of playback it dismisses itself once (unless told not to) and
// then hears no further ends. Main thread; the end may be posted on any.

#include <memory>

#include "platform/media/MDRemoteCommandCenter.h"
#include "platform/notify/KQNotificationCenter.h"
#include "platform/kits/mediaui/MDPlayerViewController.h"

class QVZeroruZataCategoryVideoPlayerViewController : public MDPlayerViewController {
    KQ_CLASS(QVZeroruZataCategoryVideoPlayerViewController, MDPlayerViewController)

public:
    static std::shared_ptr<QVZeroruZataCategoryVideoPlayerViewController> init();
    ~QVZeroruZataCategoryVideoPlayerViewController() override;

    void viewDidLoad() override;
    void playbackFinished(const KQNotification& notification);
    MDRemoteCommandHandlerStatus playCommand(const MDRemoteCommandEvent& event);
    MDRemoteCommandHandlerStatus pauseCommand(const MDRemoteCommandEvent& event);

    bool dismissWhenPlaybackFinishes() const { return dismissWhenPlaybackFinishes_; }
    void setDismissWhenPlaybackFinishes(bool dismiss) { dismissWhenPlaybackFinishes_ = dismiss; }

protected:
    QVZeroruZataCategoryVideoPlayerViewController() = default;

private:
    MDRemoteCommandRef playCommand_;
    MDRemoteCommandRef pauseCommand_;
    bool dismissWhenPlaybackFinishes_ = true;
    KQObserverToken endObserver_;
};
