#pragma once

// The route picker: an action sheet with one row per route (name, glyph,
// check mark on the route in use), a Mute row for call style 2 when the data
// source names it, and a closing row. Rows hold the sheet weakly.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/stores/telephony/WXAudioSystemController.h"
#include "platform/ui/UXAlertController.h"

class PHAudioRoutingAlertController;

class PHAudioRoutingAlertDataSource {
public:
    virtual ~PHAudioRoutingAlertDataSource() = default;
    virtual std::vector<WXRouteRef> routesForAudioRoutingAlertController(PHAudioRoutingAlertController& alert) = 0;
    virtual std::string hideActionTitleForAudioRoutingAlertController(PHAudioRoutingAlertController& alert) = 0;
    // None when the data source offers no Mute row.
    virtual std::optional<std::string> muteActionTitleForAudioRoutingAlertController(PHAudioRoutingAlertController& alert)
    {
        (void)alert;
        return std::nullopt;
    }
};

class PHAudioRoutingAlertDelegate {
public:
    virtual ~PHAudioRoutingAlertDelegate() = default;
    virtual void audioRoutingAlertControllerDidSelectRoute(PHAudioRoutingAlertController&, const WXRouteRef&) {}
    virtual void audioRoutingAlertControllerDidToggleMute(PHAudioRoutingAlertController&, bool) {}
    virtual void audioRoutingAlertControllerDidDismiss(PHAudioRoutingAlertController&) {}
};

class PHAudioRoutingAlertController : public UXAlertController {
    KQ_CLASS(PHAudioRoutingAlertController, UXAlertController)

public:
    // Already loaded.
    static std::shared_ptr<PHAudioRoutingAlertController> alertControllerWithCallStyleDataSourceDelegate(
        int64_t callStyle, std::weak_ptr<PHAudioRoutingAlertDataSource> dataSource,
        std::weak_ptr<PHAudioRoutingAlertDelegate> delegate);

    void reload();
    std::vector<std::shared_ptr<UXAlertAction>> alertActions();
    // None for a missing or empty title.
    std::shared_ptr<UXAlertAction> routeAlertActionWithTitleRoute(const std::optional<std::string>& title,
                                                                   const WXRouteRef& route);
    std::shared_ptr<UXAlertAction> hideAlertAction();
    std::string hideActionTitle();
    // None without a mute title.
    std::shared_ptr<UXAlertAction> muteAlertAction();
    // The uplink-muted flag of the frontmost call; NO without one.
    bool isMuted() const;
    std::optional<std::string> muteActionTitle();

    int64_t callStyle() const { return callStyle_; }
    void setCallStyle(int64_t style) { callStyle_ = style; }
    std::shared_ptr<PHAudioRoutingAlertDataSource> dataSource() const { return dataSource_.lock(); }
    void setDataSource(std::weak_ptr<PHAudioRoutingAlertDataSource> dataSource) { dataSource_ = std::move(dataSource); }
    std::shared_ptr<PHAudioRoutingAlertDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(std::weak_ptr<PHAudioRoutingAlertDelegate> delegate) { delegate_ = std::move(delegate); }

protected:
    PHAudioRoutingAlertController() = default;

private:
    // A route or Mute row: with an image it always dismisses; without one, the sheet's default.
    static std::shared_ptr<UXAlertAction> row(std::string title, UXImageRef image, UXAlertAction::Handler handler);
    int64_t callStyle_ = 0;
    std::weak_ptr<PHAudioRoutingAlertDataSource> dataSource_;
    std::weak_ptr<PHAudioRoutingAlertDelegate> delegate_;
};
