/*
 * Ties the shared audio session to the lifetime of this object: creation selects movie playback,
 * destruction returns to the ambient category and deactivates the session. Loading the view
 * connects the remote play and pause commands and the end-of-item notification, so none of them
 * reaches the page before its view has loaded. The command handlers activate or deactivate the
 * session and then drive whatever player is set at that moment.
 */
#include "health/ViewControllers/ZeroruZata/QVZeroruZataCategoryVideoPlayerViewController.h"

#include "platform/dispatch/KQQueue.h"
#include "platform/media/MDAudioSession.h"
#include "platform/media/MDQueuePlayer.h"

std::shared_ptr<QVZeroruZataCategoryVideoPlayerViewController> QVZeroruZataCategoryVideoPlayerViewController::init() {
    auto page = std::shared_ptr<QVZeroruZataCategoryVideoPlayerViewController>(new QVZeroruZataCategoryVideoPlayerViewController());
    page->dismissWhenPlaybackFinishes_ = true;
    MDAudioSession::sharedInstance()->setCategoryModeOptions(MDAudioSessionCategoryPlayback, MDAudioSessionModeMoviePlayback, 0);
    return page;
}

QVZeroruZataCategoryVideoPlayerViewController::~QVZeroruZataCategoryVideoPlayerViewController() {
    KQNotificationCenter::defaultCenter().removeObserver(endObserver_);
    auto session = MDAudioSession::sharedInstance();
    session->setCategory(MDAudioSessionCategoryAmbient);
    session->setActive(false);
    // The command references are filled in viewDidLoad, so they are still empty when the page is
    // destroyed without its view ever having loaded.
    if (playCommand_) playCommand_->removeTarget(this);
    if (pauseCommand_) pauseCommand_->removeTarget(this);
}

void QVZeroruZataCategoryVideoPlayerViewController::viewDidLoad() {
    MDPlayerViewController::viewDidLoad();
    using Self = QVZeroruZataCategoryVideoPlayerViewController;
    auto self = std::static_pointer_cast<Self>(shared_from_this());
    // No queue: heard on the posting thread; the dismissal itself is queued on the main queue.
    endObserver_ = KQNotificationCenter::defaultCenter().addObserver<Self>(
        self, MDPlayerItemDidPlayToEndTimeNotification, nullptr, nullptr,
        [](Self& page, const KQNotification& notification) { page.playbackFinished(notification); });
    setUpdatesNowPlayingInfoCenter(false);
    auto& center = MDRemoteCommandCenter::sharedCommandCenter();
    playCommand_ = center.playCommand();
    pauseCommand_ = center.pauseCommand();
    playCommand_->setEnabled(true);
    pauseCommand_->setEnabled(true);
    // The command centre is shared and keeps the handlers. A strong capture would keep the page
    // alive through them, and the destructor that removes the targets would not run.
    std::weak_ptr<Self> weak = self;
    playCommand_->addTargetAction(self, [weak](const MDRemoteCommandEvent& event) {
        auto page = weak.lock();
        return page ? page->playCommand(event) : MDRemoteCommandHandlerStatus::CommandFailed;
    });
    pauseCommand_->addTargetAction(self, [weak](const MDRemoteCommandEvent& event) {
        auto page = weak.lock();
        return page ? page->pauseCommand(event) : MDRemoteCommandHandlerStatus::CommandFailed;
    });
}

MDRemoteCommandHandlerStatus QVZeroruZataCategoryVideoPlayerViewController::playCommand(const MDRemoteCommandEvent&) {
    MDAudioSession::sharedInstance()->setActive(true);
    // The player is set from outside and may be absent; the command still reports success then.
    if (player()) player()->play();
    return MDRemoteCommandHandlerStatus::Success;
}

MDRemoteCommandHandlerStatus QVZeroruZataCategoryVideoPlayerViewController::pauseCommand(const MDRemoteCommandEvent&) {
    MDAudioSession::sharedInstance()->setActive(false);
    if (player()) player()->pause();
    return MDRemoteCommandHandlerStatus::Success;
}

void QVZeroruZataCategoryVideoPlayerViewController::playbackFinished(const KQNotification&) {
    // Stops observing all notifications: later ends, of any item, change nothing.
    KQNotificationCenter::defaultCenter().removeObserver(endObserver_);
    endObserver_ = nullptr;
    // The flag is read when playback ends, so a change made during playback still counts. With it
    // off, the observer is gone all the same and the page stays up.
    if (!dismissWhenPlaybackFinishes_) return;
    std::weak_ptr<QVZeroruZataCategoryVideoPlayerViewController> weak =
        std::static_pointer_cast<QVZeroruZataCategoryVideoPlayerViewController>(shared_from_this());
    KQQueue::main()->async([weak] {
        if (auto page = weak.lock()) page->dismissViewControllerAnimatedCompletion(true, nullptr);
    });
}
