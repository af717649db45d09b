// Session steps of the phone app's car screen:
//   {"step": "carRecentsRows"}: logs the car Recents list's call rows and its first row's number
//     kind ("Car recents rows 2, first has a call 1")
//   {"step": "carCalls"}: logs how many calls are going on ("Car calls 1")
//   {"step": "carWindow"}: logs whether the car window is up ("Car window 1")
//   {"step": "carPress", "type": "select", "phase": "began"}: one press of the car's control ("select",
//     "left", "right", "up" or "down"; "began", "ended" or "cancelled", without a phase both ends) on
//     the car's in-call keypad when shown, else on the selected car screen
//   {"step": "carInCall", "show": "calls"}: an in-call host standing for the outside one comes over
//     the car screen with the row of current calls (each with who is called and where the call is,
//     as the phone's in-call page says it) and the in-call buttons ("Car in-call host 1,
//     calls 2, buttons 5"); "press": "KEYPAD" taps its Keypad button, which (like "show": "keypad")
//     brings the in-call keypad; "press": "END" or "BACK" taps that button of the keypad; each form
//     logs what is shown
//     ("Car in-call keypad 1, shows 2 digits")
//   {"step": "carVoicemailPlayer", "playing": true}: logs what the car's voicemail player shows ("Car
//     voicemail player shows (415) 555-0123, 00:00 and -00:02, pause"); with "playing" it fails unless its
//     button shows pause (true: the message plays) or play (false), and with "elapsed" unless its
//     elapsed time shows that text, so a waitFor can wait on it

#include <map>
#include <optional>
#include <string>

#include "phone/carscreen/PHDashloContainers.h"
#include "phone/carscreen/PHDashloInCallKeypadViewController.h"
#include "phone/carscreen/PHDashloPhoneCallContainer.h"
#include "phone/carscreen/PHDashloManager.h"
#include "phone/carscreen/PHDashloRecentsViewController.h"
#include "phone/carscreen/PHDashloVoicemailPlayerViewController.h"
#include "phone/incall/PHInCallViewController.h"
#include "phone/PhoneApplication.h"
#include "phone/shared/PHPreferences.h"
#include "platform/core/KQDate.h"
#include "platform/core/KQSessionSteps.h"
#include "platform/dispatch/KQQueue.h"
#include "platform/notify/KQNotificationCenter.h"
#include "platform/stores/telephony/WXCallCenter.h"
#include "platform/ui/UXCarPalette.h"
#include "platform/ui/UXNavigationController.h"
#include "platform/ui/UXPressResponder.h"

namespace {

using StepError = std::optional<std::string>;

std::shared_ptr<PHDashloRecentsViewController> carRecents() {
    auto root = PHDashloManager::sharedDashloManager() ? PHDashloManager::sharedDashloManager()->rootContainerViewController() : nullptr;
    if (!root || !root->mainMenuContainerViewController()) return nullptr;
    for (const auto& item : root->mainMenuContainerViewController()->rootViewControllerDictionaries())
        if (auto recents = kq::as<PHDashloRecentsViewController>(item.controllerInstance)) return recents;
    return nullptr;
}

StepError carRecentsRows(const KQDictionary& arguments) {
    if (auto unknown = KQSessionSteps::unknownArgument(arguments, {})) return unknown;
    auto recents = carRecents();
    if (!recents) return std::string("there is no car Recents list");
    const auto& calls = recents->recentCalls();
    KQLogDefault(PHDefaultLog(), "Car recents rows %lld, first has a call %d", static_cast<long long>(calls ? calls->size() : 0),
                 recents->recentCallAtIndex(0) ? 1 : 0);
    return std::nullopt;
}

StepError carCalls(const KQDictionary& arguments) {
    if (auto unknown = KQSessionSteps::unknownArgument(arguments, {})) return unknown;
    KQLogDefault(PHDefaultLog(), "Car calls %lld", static_cast<long long>(WXCallCenter::sharedInstance()->currentCallCount()));
    return std::nullopt;
}

StepError carWindow(const KQDictionary& arguments) {
    if (auto unknown = KQSessionSteps::unknownArgument(arguments, {})) return unknown;
    auto manager = PHDashloManager::sharedDashloManager();
    KQLogDefault(PHDefaultLog(), "Car window %d", manager && manager->dashloWindow() ? 1 : 0);
    return std::nullopt;
}

StepError carVoicemailPlayer(const KQDictionary& arguments) {
    if (auto unknown = KQSessionSteps::unknownArgument(arguments, {"playing", "elapsed"})) return unknown;
    KQValue playing = arguments.get(KQValue("playing"));
    if (!playing.isNil() && !playing.isBool()) return std::string("\"playing\" must be true or false");
    KQValue elapsed = arguments.get(KQValue("elapsed"));
    if (!elapsed.isNil() && !elapsed.isString()) return std::string("\"elapsed\" must be a text such as \"00:01\"");
    auto root = PHDashloManager::sharedDashloManager() ? PHDashloManager::sharedDashloManager()->rootContainerViewController() : nullptr;
    auto navigation = root ? root->wrapperNavigationController() : nullptr;
    auto player = navigation ? kq::as<PHDashloVoicemailPlayerViewController>(navigation->topViewController()) : nullptr;
    if (!player) return std::string("the car screen shows no voicemail player");
    const bool pause = player->playPauseImageName() == "dashlo_voicemail_pause";
    auto progress = player->progressView();
    KQLogDefault(PHDefaultLog(), "Car voicemail player shows %@, %@ and %@, %{public}@", player->nameLabel()->text().value_or(""),
                 progress->elapsedLabel()->text().value_or(""), progress->remainingLabel()->text().value_or(""),
                 std::string(pause ? "pause" : "play"));
    if (!playing.isNil() && playing.boolValue() != pause)
        return std::string("the player's button shows ") + (pause ? "pause" : "play");
    const std::string shown = progress->elapsedLabel()->text().value_or("");
    if (!elapsed.isNil() && elapsed.stringValue() != shown) return "the player's elapsed time shows \"" + shown + "\"";
    return std::nullopt;
}

// What the outside in-call host shows on the car screen: the current calls and the buttons.
class SessionInCallHost : public UXViewController,
                          public XNDashloPhoneCallContainerDataSource,
                          public PHDashloInCallButtonsViewDelegate {
    KQ_CLASS(SessionInCallHost, UXViewController)

public:
    static std::shared_ptr<SessionInCallHost> init() {
        auto made = std::shared_ptr<SessionInCallHost>(new SessionInCallHost());
        made->_initWithLayoutNameBundle(std::nullopt, nullptr);
        return made;
    }
    void loadView() override {
        auto root = UXView::initWithFrame({0, 0, 800, 480});
        // The in-call screen is a page of its own over the menu.
        root->setBackgroundColor(UXCarExtraDarkGrayColor());
        container_ = PHDashloPhoneCallContainer::initWithFrame({0, 0, 800, 200});
        buttons_ = PHDashloInCallButtonsView::initWithFrame({0, 380, 800, 100});
        root->addSubview(container_);
        root->addSubview(buttons_);
        setView(root);
        auto self = std::static_pointer_cast<SessionInCallHost>(shared_from_this());
        container_->setDataSource(std::static_pointer_cast<XNDashloPhoneCallContainerDataSource>(self));
        buttons_->setDelegate(std::static_pointer_cast<PHDashloInCallButtonsViewDelegate>(self));
        // Every call's change of state shows in its cell, and a connected call starts its running time.
        std::weak_ptr<SessionInCallHost> weak = self;
        statusObserver_ = KQNotificationCenter::defaultCenter().addObserver<SessionInCallHost>(
            weak, WXCallCenterCallStatusChangedNotification, nullptr, KQQueue::main(),
            [](SessionInCallHost& host, const KQNotification&) { host.callsChanged(); });
        callsChanged();
        buttons_->setButtonsModeAnimated(0, false);
    }
    ~SessionInCallHost() override {
        if (statusObserver_) KQNotificationCenter::defaultCenter().removeObserver(statusObserver_);
    }
    uint64_t numberOfViewCellsForPhoneCallContainer(PHDashloPhoneCallContainer&) override { return calls().size(); }
    // Who is called, as the phone's own in-call page names them.
    std::optional<std::string> phoneCallContainerTitleForViewCellAtIndex(PHDashloPhoneCallContainer&, uint64_t i) override {
        auto list = calls();
        if (i >= list.size()) return std::nullopt;
        return PHInCallViewController::calleeTextForCall(*list[i], PhoneApplication::contactStore());
    }
    // Where the call is: calling, its running time, on hold, as the phone's own in-call page says it.
    std::optional<std::string> phoneCallContainerSubtitleForViewCellAtIndex(PHDashloPhoneCallContainer&, uint64_t i) override {
        auto list = calls();
        if (i >= list.size()) return std::nullopt;
        auto connected = connectedAt_.find(list[i]->uniqueProxyIdentifier());
        return PHInCallViewController::statusTextForCall(
            list[i], connected == connectedAt_.end() ? std::nullopt : std::optional(connected->second));
    }
    bool phoneCallContainerCellIsDimmedAtIndex(PHDashloPhoneCallContainer&, uint64_t i) override {
        auto list = calls();
        return i < list.size() && list[i]->status() == WXCallStatus::Held;
    }
    // 1 when the call is a VoIP call (an app's, not the system's), 2 for a call of the phone's own.
    int64_t currentCallState() override {
        auto list = calls();
        if (list.empty()) return 0;
        auto provider = list.front()->provider();
        return provider && !provider->isSystemProvider() ? 1 : 2;
    }
    bool isKeypadAllowed() override { return true; }
    bool isKeypadEnabled() override { return true; }
    void inCallButtonWasTapped(PHDashloInCallButton& button) override;
    const std::shared_ptr<PHDashloPhoneCallContainer>& container() const { return container_; }
    const std::shared_ptr<PHDashloInCallButtonsView>& buttons() const { return buttons_; }

protected:
    SessionInCallHost() = default;

private:
    static std::vector<WXCallRef> calls() { return WXCallCenter::sharedInstance()->currentCalls(); }
    // Notes when each call was first seen connected, reloads the cells and, while a call runs, ticks its time on.
    void callsChanged() {
        bool running = false;
        for (const auto& call : calls())
            if (call->status() == WXCallStatus::Active) {
                connectedAt_.try_emplace(call->uniqueProxyIdentifier(), KQDate::now().timeIntervalSinceReferenceDate());
                running = true;
            }
        container_->reloadData();
        if (running && !ticking_) {
            ticking_ = true;
            std::weak_ptr<SessionInCallHost> weak = kq::weakSelf(this);
            KQQueue::main()->after(1, [weak] {
                if (auto strong = weak.lock()) {
                    strong->ticking_ = false;
                    strong->callsChanged();
                }
            });
        }
    }
    std::shared_ptr<PHDashloPhoneCallContainer> container_;
    std::shared_ptr<PHDashloInCallButtonsView> buttons_;
    std::map<std::string, double> connectedAt_;
    bool ticking_ = false;
    KQObserverToken statusObserver_;
};

// The in-call keypad the session's in-call host shows, while it does.
std::weak_ptr<PHDashloInCallKeypadViewController>& shownInCallKeypad() {
    static std::weak_ptr<PHDashloInCallKeypadViewController> keypad;
    return keypad;
}

std::shared_ptr<PHDashloRootContainerViewController> carRoot() {
    auto manager = PHDashloManager::sharedDashloManager();
    return manager ? manager->rootContainerViewController() : nullptr;
}

std::shared_ptr<UXResponder> carPressTarget() {
    auto keypad = shownInCallKeypad().lock();
    if (keypad && keypad->presentingViewController()) return keypad;
    auto root = carRoot();
    if (!root || !root->mainMenuContainerViewController()) return nullptr;
    auto tabs = root->mainMenuContainerViewController()->selectedViewController();
    auto selected = tabs ? tabs->selectedViewController() : nullptr;
    if (auto navigation = kq::as<UXNavigationController>(selected))
        if (auto top = navigation->topViewController()) return top;
    return selected;
}

std::weak_ptr<SessionInCallHost>& shownInCallHost() {
    static std::weak_ptr<SessionInCallHost> host;
    return host;
}

void presentInCallKeypad(const std::shared_ptr<UXViewController>& presenter) {
    auto keypad = PHDashloInCallKeypadViewController::init();
    shownInCallKeypad() = keypad;
    presenter->presentViewControllerAnimatedCompletion(keypad, false, {});
}

void SessionInCallHost::inCallButtonWasTapped(PHDashloInCallButton& button) {
    if (button.inCallButtonType() == PHDashloInCallButtonTypeKeypad && !presentedViewController())
        presentInCallKeypad(std::static_pointer_cast<UXViewController>(shared_from_this()));
}

StepError carPress(const KQDictionary& arguments) {
    if (auto unknown = KQSessionSteps::unknownArgument(arguments, {"type", "phase"})) return unknown;
    StepError error;
    auto type = KQSessionSteps::string(arguments, "type", error);
    auto phase = KQSessionSteps::string(arguments, "phase", error);
    if (error) return error;
    static const std::map<std::string, UXPressType> types{{"select", UXPressType::Select},
                                                          {"left", UXPressType::LeftArrow},
                                                          {"right", UXPressType::RightArrow},
                                                          {"up", UXPressType::UpArrow},
                                                          {"down", UXPressType::DownArrow}};
    static const std::map<std::string, UXPressPhase> phases{
        {"began", UXPressPhase::Began}, {"ended", UXPressPhase::Ended}, {"cancelled", UXPressPhase::Cancelled}};
    auto t = types.find(type.value_or(""));
    if (t == types.end()) return std::string("carPress needs \"type\": select, left, right, up or down");
    std::vector<UXPressPhase> sent{UXPressPhase::Began, UXPressPhase::Ended};
    if (phase) {
        auto p = phases.find(*phase);
        if (p == phases.end()) return std::string("carPress \"phase\" is began, ended or cancelled");
        sent = {p->second};
    }
    auto target = carPressTarget();
    if (!target) return std::string("there is no car screen to press on");
    for (auto each : sent) UXSendPresses(target, each, {{t->second}}, nullptr);
    return std::nullopt;
}

StepError carInCall(const KQDictionary& arguments) {
    if (auto unknown = KQSessionSteps::unknownArgument(arguments, {"show", "press"})) return unknown;
    StepError error;
    auto show = KQSessionSteps::string(arguments, "show", error);
    auto press = KQSessionSteps::string(arguments, "press", error);
    if (error) return error;
    if (show && *show != "keypad" && *show != "calls") return std::string("carInCall \"show\" is calls or keypad");
    if (press && *press != "END" && *press != "BACK" && *press != "KEYPAD")
        return std::string("carInCall \"press\" is KEYPAD, END or BACK");
    auto root = carRoot();
    if (!root) return std::string("there is no car screen for the in-call host");
    auto host = shownInCallHost().lock();
    const bool hostUp = host && host->presentingViewController();
    std::shared_ptr<UXViewController> top = hostUp ? std::static_pointer_cast<UXViewController>(host) : root;
    if (show && *show == "calls" && !hostUp) {
        if (root->presentedViewController()) return std::string("the car screen already shows another screen");
        host = SessionInCallHost::init();
        shownInCallHost() = host;
        root->presentViewControllerAnimatedCompletion(host, false, {});
        KQLogDefault(PHDefaultLog(), "Car in-call host 1, calls %lld, buttons %lld",
                     static_cast<long long>(WXCallCenter::sharedInstance()->currentCalls().size()),
                     static_cast<long long>(host->buttons()->numberOfControls()));
    }
    auto keypad = shownInCallKeypad().lock();
    const bool shown = keypad && keypad->presentingViewController();
    if (show && *show == "keypad" && !shown) {
        if (top->presentedViewController()) return std::string("the car screen already shows another screen");
        presentInCallKeypad(top);
        keypad = shownInCallKeypad().lock();
    }
    if (press && *press == "KEYPAD") {
        if (!host || !host->presentingViewController()) return std::string("the in-call host is not shown");
        for (const auto& button : host->buttons()->buttonsArray())
            if (button->inCallButtonType() == PHDashloInCallButtonTypeKeypad) host->buttons()->buttonWasTapped(*button);
        keypad = shownInCallKeypad().lock();
    } else if (press) {
        if (!keypad || !keypad->presentingViewController()) return std::string("the in-call keypad is not shown");
        auto& button = *press == "END" ? keypad->endButton() : keypad->backButton();
        button->sendActionsForControlEvents(UXControlEvents::TouchUpInside);
    }
    const bool up = keypad && keypad->presentingViewController();
    // Touch tones can be a code: only how many were typed is logged.
    const size_t digits =
        up && keypad->dialerController() ? keypad->dialerController()->dialerView()->lcdView()->text().size() : 0;
    KQLogDefault(PHDefaultLog(), "Car in-call keypad %d, shows %lld digits", up ? 1 : 0, static_cast<long long>(digits));
    return std::nullopt;
}

const bool kRegistered = [] {
    KQSessionSteps::registerStep("carPress", "a press of the car's control (\"type\", \"phase\")", carPress);
    KQSessionSteps::registerStep("carInCall", "the in-call host over the car screen (\"show\", \"press\")", carInCall);
    KQSessionSteps::registerStep("carRecentsRows", "logs the car Recents list's call rows", carRecentsRows);
    KQSessionSteps::registerStep("carCalls", "logs how many calls are going on", carCalls);
    KQSessionSteps::registerStep("carWindow", "logs whether the car window is up", carWindow);
    KQSessionSteps::registerStep("carVoicemailPlayer",
                                 "logs the car voicemail player (\"playing\": fails unless its button shows pause, or play; \"elapsed\": unless its time shows that)",
                                 carVoicemailPlayer);
    return true;
}();

}  // namespace
