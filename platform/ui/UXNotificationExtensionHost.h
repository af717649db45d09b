#pragma once

// The notification-content-extension host: loads an extension bundle (kind
// "notification-extension"), makes its principal view controller, shows its
// view at the host's width, hands it notifications, drives size transitions
// and reads the size it asks for.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/KQURL.h"
#include "platform/ui/UXColor.h"
#include "platform/ui/UXUserNotificationCenter.h"
#include "platform/ui/UXViewController.h"

inline constexpr const char* KQBundleKindNotificationExtension = "notification-extension";

// The host's media button over the extension's view.
enum class UXNotificationContentExtensionMediaPlayPauseButtonType : int64_t { None = 0, Default = 1, Overlay = 2 };
// What the extension asks of the host when it has handled a response.
inline constexpr uint64_t UXNotificationContentExtensionResponseOptionDoNotDismiss = 0;
inline constexpr uint64_t UXNotificationContentExtensionResponseOptionDismiss = 1;

// What the extension tells its host and asks of it.
class UXNotificationExtensionContext {
public:
    void mediaPlayingStarted();
    void mediaPlayingPaused();
    // The host opens the URL through its opener; the completion runs on the next main-queue turn.
    void openURLCompletionHandler(const KQURL& url, std::function<void(bool)> completion);

    bool isMediaPlaying() const { return mediaPlaying_; }
    // "mediaPlayingStarted", "mediaPlayingPaused", "open <url>", in order (host face).
    const std::vector<std::string>& events() const { return events_; }
    // How the host opens URLs (none: refused).
    void setURLOpener(std::function<bool(const KQURL&)> opener) { opener_ = std::move(opener); }

private:
    bool mediaPlaying_ = false;
    std::vector<std::string> events_;
    std::function<bool(const KQURL&)> opener_;
};

// What an extension's principal adopts besides being a view controller.
class UXNotificationContentExtension {
public:
    virtual ~UXNotificationContentExtension() = default;
    virtual void didReceiveNotification(const UXNotification& notification) = 0;
    // An action of the notification; the completion takes a response option.
    virtual void didReceiveNotificationResponseCompletionHandler(const UXNotificationResponse& response,
                                                                 std::function<void(uint64_t)> completion)
    {
        (void)response;
        completion(UXNotificationContentExtensionResponseOptionDoNotDismiss);
    }
    virtual UXNotificationContentExtensionMediaPlayPauseButtonType mediaPlayPauseButtonType() const
    {
        return UXNotificationContentExtensionMediaPlayPauseButtonType::None;
    }
    virtual GRRect mediaPlayPauseButtonFrame() const { return {}; }
    virtual UXColorRef mediaPlayPauseButtonTintColor() const { return nullptr; }
    virtual void mediaPlay() {}
    virtual void mediaPause() {}

    const std::shared_ptr<UXNotificationExtensionContext>& extensionContext() const { return context_; }
    void _setExtensionContext(std::shared_ptr<UXNotificationExtensionContext> context) { context_ = std::move(context); }

private:
    std::shared_ptr<UXNotificationExtensionContext> context_ = std::make_shared<UXNotificationExtensionContext>();
};

class UXNotificationExtensionHost {
public:
    // nullptr with `error` set when the bundle does not load or its principal
    // is no content extension. The loaded bundle becomes the process's main
    // bundle, as the extension's own program would have it.
    static std::unique_ptr<UXNotificationExtensionHost> loadBundle(const std::string& path, double width,
                                                                   std::string* error);
    // A principal already in the process (tests of the controller itself).
    static std::unique_ptr<UXNotificationExtensionHost> withController(std::shared_ptr<UXViewController> controller,
                                                                       double width, std::string* error);

    const std::shared_ptr<UXViewController>& controller() const { return controller_; }
    // Delivers the notification, then fits the view's height once work on the main queue settled.
    void deliver(const UXNotification& notification);
    // The host gives the view `height`: a size transition, then layout.
    void transitionToHeight(double height);
    // Gives the view the height it asks for (its controller's preferred height, when above 0) or
    // else the height its laid-out content reaches, through transitionToHeight; then lays it out.
    void fitHeight();
    double height() const { return height_; }
    void layout();
    GRSize preferredContentSize() const { return controller_->preferredContentSize(); }

    const std::shared_ptr<UXNotificationExtensionContext>& context() const;
    // The user presses the media button (when the extension asks for one): pause while playing, else play.
    void pressMediaButton();
    // The host's own play/pause button, over the extension's view at the frame it names (in the
    // extension's tint): shown after each layout while the extension asks for a button; nil else.
    const std::shared_ptr<class UXButton>& mediaButton() const { return mediaButton_; }
    // The user picks an action; the option the extension answered, once it answered.
    void respond(const UXNotificationResponse& response);
    const std::optional<uint64_t>& lastResponseOption() const { return *lastOption_; }

private:
    void placeMediaButton();
    std::shared_ptr<UXViewController> controller_;
    std::shared_ptr<class UXButton> mediaButton_;
    bool mediaButtonShowsPause_ = false;
    double width_ = 0;
    double height_ = 0;
    std::shared_ptr<std::optional<uint64_t>> lastOption_ = std::make_shared<std::optional<uint64_t>>();
};
