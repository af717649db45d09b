#pragma once

// The today-widget host: loads a widget bundle (kind "today-widget"), makes
// its principal view controller (which provides a widget), hands it the
// extension context, shows its view at the host's width and the height it
// asks for, and asks it for updates.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/ui/UXExtensionContext.h"
#include "platform/ui/UXViewController.h"

inline constexpr const char* KQBundleKindTodayWidget = "today-widget";

// The host's update results.
enum class UXWidgetUpdateResult : int64_t { NewData = 0, NoData = 1, Failed = 2 };

// What a widget's principal adopts besides being a view controller.
class UXWidgetProviding {
public:
    using UpdateCompletion = std::function<void(UXWidgetUpdateResult result)>;
    virtual ~UXWidgetProviding() = default;
    // The completion may run more than once: for every result the widget gets.
    virtual void widgetPerformUpdateWithCompletionHandler(UpdateCompletion completion) = 0;

    const std::shared_ptr<UXExtensionContext>& extensionContext() const { return extensionContext_; }
    void setExtensionContext(std::shared_ptr<UXExtensionContext> context) { extensionContext_ = std::move(context); }

private:
    std::shared_ptr<UXExtensionContext> extensionContext_;
};

class UXWidgetHost {
public:
    // nullptr with `error` set when the bundle does not load or its principal is no widget.
    static std::unique_ptr<UXWidgetHost> loadBundle(const std::string& path, double width, std::string* error);
    // A widget already in the process (tests of the controller itself).
    static std::unique_ptr<UXWidgetHost> withController(std::shared_ptr<UXViewController> controller, double width,
                                                        std::string* error);

    const std::shared_ptr<UXViewController>& controller() const { return controller_; }
    UXWidgetProviding& widget() const { return *widget_; }
    const std::shared_ptr<UXExtensionContext>& context() const { return context_; }

    // Appearance: will, then did (and the reverse), laying the view out.
    void appear();
    void disappear();
    // Asks for an update; every result is appended to `results()`.
    void update();
    const std::vector<UXWidgetUpdateResult>& results() const { return *results_; }
    // A tap in the middle of the widget.
    void tap();
    void layout();

private:
    std::shared_ptr<UXViewController> controller_;
    UXWidgetProviding* widget_ = nullptr;
    std::shared_ptr<UXExtensionContext> context_;
    std::shared_ptr<std::vector<UXWidgetUpdateResult>> results_ = std::make_shared<std::vector<UXWidgetUpdateResult>>();
    double width_ = 0;
};
