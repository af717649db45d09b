/*
 * Builds the rows of an audio route action sheet and reports taps on them to a delegate. The data
 * source supplies routes and titles, alertActions turns them into actions, and reload installs
 * those on the sheet. Tap handlers for routes and Mute update the check marks and then tell the
 * delegate, which has to do the actual routing or muting, since nothing here changes the audio.
 * The setters do not rebuild the rows, so a new call style or data source shows only after reload.
 */
#include "phone/incall/PHAudioRoutingAlertController.h"

#include "phone/incall/WXRoute+UI.h"
#include "phone/shared/PHPreferences.h"
#include "platform/kits/telephonyviews/KJAudioRouteGlyphs.h"
#include "platform/log/KQLog.h"
#include "platform/stores/telephony/WXCallCenter.h"

KQ_REGISTER_CLASS(PHAudioRoutingAlertController)

std::shared_ptr<PHAudioRoutingAlertController> PHAudioRoutingAlertController::alertControllerWithCallStyleDataSourceDelegate(
    int64_t callStyle, std::weak_ptr<PHAudioRoutingAlertDataSource> dataSource,
    std::weak_ptr<PHAudioRoutingAlertDelegate> delegate) {
    auto alert = std::shared_ptr<PHAudioRoutingAlertController>(new PHAudioRoutingAlertController());
    alert->_initWithTitleMessagePreferredStyle(std::nullopt, std::nullopt, UXAlertControllerStyle::ActionSheet);
    alert->callStyle_ = callStyle;
    alert->dataSource_ = std::move(dataSource);
    alert->delegate_ = std::move(delegate);
    // Comes last because the rows depend on the call style and data source set above. It cannot
    // move into the constructor: the row builders use shared_from_this, which needs an owning
    // shared_ptr.
    alert->reload();
    return alert;
}

void PHAudioRoutingAlertController::reload() { _setActions(alertActions()); }

std::vector<std::shared_ptr<UXAlertAction>> PHAudioRoutingAlertController::alertActions() {
    std::vector<std::shared_ptr<UXAlertAction>> actions;
    std::vector<WXRouteRef> routes;
    // Without a live data source there are no routes and no Mute title, which leaves the closing
    // row alone.
    if (auto source = dataSource()) routes = source->routesForAudioRoutingAlertController(*this);
    for (const auto& route : routes) {
        auto action = route ? routeAlertActionWithTitleRoute(route->name(), route) : nullptr;
        if (!action) {
            KQLogDefault(PHDefaultLog(), "[WARN] Unable to create alert action for route %@",
                         route ? route->description() : std::string("(null)"));
            continue;
        }
        actions.push_back(action);
    }
    if (callStyle_ == 2)
        if (auto mute = muteAlertAction()) actions.push_back(mute);
    actions.push_back(hideAlertAction());
    return actions;
}

std::shared_ptr<UXAlertAction> PHAudioRoutingAlertController::row(std::string title, UXImageRef image,
                                                                  UXAlertAction::Handler handler) {
    if (!image) return UXAlertAction::actionWithTitleStyleHandler(std::move(title), UXAlertActionStyle::Default, std::move(handler));
    return UXAlertAction::actionWithTitleImageStyleHandlerShouldDismissHandler(
        std::move(title), std::move(image), UXAlertActionStyle::Default, std::move(handler), [] { return true; });
}

std::shared_ptr<UXAlertAction> PHAudioRoutingAlertController::routeAlertActionWithTitleRoute(
    const std::optional<std::string>& title, const WXRouteRef& route) {
    if (!title || title->empty()) return nullptr;
    std::weak_ptr<PHAudioRoutingAlertController> weak = std::static_pointer_cast<PHAudioRoutingAlertController>(shared_from_this());
    // The sheet holds its actions and they hold this handler, so a strong pointer to the sheet
    // would form a cycle. The route is captured strongly and stays alive as long as the handler
    // does.
    auto action = row(*title, WXRouteUI::audioRouteGlyph(*route), [weak, route](UXAlertAction& tapped) {
        auto alert = weak.lock();
        if (!alert) return;
        const std::string hide = alert->hideActionTitle();
        const std::optional<std::string> mute = alert->muteActionTitle();
        // Only route rows lose their mark. The closing and Mute rows are recognised by title, so
        // the data source must give the same titles now as when the rows were built. If Speaker
        // and Mute are checked and Receiver is tapped, Speaker is cleared, Mute keeps its mark and
        // Receiver gains one.
        for (const auto& other : alert->actions())
            if (other->title() != hide && (!mute || other->title() != *mute)) other->setChecked(false);
        tapped.setChecked(true);
        if (auto delegate = alert->delegate()) delegate->audioRoutingAlertControllerDidSelectRoute(*alert, route);
    });
    action->setChecked(route->isCurrentlyPicked());
    return action;
}

std::shared_ptr<UXAlertAction> PHAudioRoutingAlertController::hideAlertAction() {
    std::weak_ptr<PHAudioRoutingAlertController> weak = std::static_pointer_cast<PHAudioRoutingAlertController>(shared_from_this());
    return UXAlertAction::actionWithTitleStyleHandler(hideActionTitle(), UXAlertActionStyle::Cancel, [weak](UXAlertAction&) {
        auto alert = weak.lock();
        if (!alert) return;
        // Sent only from this row; choosing a route or toggling mute reports through its own
        // delegate method.
        if (auto delegate = alert->delegate()) delegate->audioRoutingAlertControllerDidDismiss(*alert);
    });
}

std::string PHAudioRoutingAlertController::hideActionTitle() {
    auto source = dataSource();
    return source ? source->hideActionTitleForAudioRoutingAlertController(*this) : std::string();
}

std::shared_ptr<UXAlertAction> PHAudioRoutingAlertController::muteAlertAction() {
    auto title = muteActionTitle();
    if (!title) return nullptr;
    std::weak_ptr<PHAudioRoutingAlertController> weak = std::static_pointer_cast<PHAudioRoutingAlertController>(shared_from_this());
    auto action = row(*title, KJAudioRouteGlyphs::muteGlyph(), [weak](UXAlertAction& tapped) {
        auto alert = weak.lock();
        if (!alert) return;
        // The new state comes from the call, not from the row's mark, so a mute changed elsewhere
        // while the sheet is open is taken into account. With no call, isMuted is false and the
        // tap asks for mute.
        const bool newState = !alert->isMuted();
        tapped.setChecked(newState);
        if (auto delegate = alert->delegate()) delegate->audioRoutingAlertControllerDidToggleMute(*alert, newState);
    });
    action->setChecked(isMuted());
    return action;
}

bool PHAudioRoutingAlertController::isMuted() const {
    auto call = WXCallCenter::sharedInstance()->frontmostAudioOrVideoCall();
    return call && call->isUplinkMuted();
}

std::optional<std::string> PHAudioRoutingAlertController::muteActionTitle() {
    auto source = dataSource();
    return source ? source->muteActionTitleForAudioRoutingAlertController(*this) : std::nullopt;
}
