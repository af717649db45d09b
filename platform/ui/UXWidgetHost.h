#pragma once

// The today-widget host: loads a widget bundle (kind "today-widget"), makes
// its principal view controller (which provides a widget), hands it the
// extension context, shows its view at the host's width and the height it
// asks for, and asks it for updates.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/ui/UXExtensionContext.h"
#include "platform/ui/UXViewController.h"

inline constexpr const char* KQBundleKindTodayWidget = "today-widget";

// The host's update results.
enum class UXWidgetUpdateResult : int64_t { NewData = 0, NoData = 1, Failed = 2 };
// The host's display modes: compact fits the host's short row; expanded is
// offered only when the widget says it has more to show.
enum class UXWidgetDisplayMode : int64_t { Compact = 0, Expanded = 1 };

// The context a today widget gets: besides the general one, the display
// modes it offers and the host's maximum size for each.
class UXWidgetExtensionContext : public UXExtensionContext {
    KQ_CLASS(UXWidgetExtensionContext, UXExtensionContext)

public:
    static std::shared_ptr<UXWidgetExtensionContext> initWithWidth(double width) {
        auto context = std::shared_ptr<UXWidgetExtensionContext>(new UXWidgetExtensionContext());
        context->maximumSizes_[0] = {width, 110};
        context->maximumSizes_[1] = {width, 616};
        return context;
    }
    UXWidgetDisplayMode widgetLargestAvailableDisplayMode() const { return largest_; }
    // Offering only compact while expanded is shown makes the host go compact.
    void setWidgetLargestAvailableDisplayMode(UXWidgetDisplayMode mode) {
        largest_ = mode;
        if (mode == UXWidgetDisplayMode::Compact) active_ = mode;
    }
    UXWidgetDisplayMode widgetActiveDisplayMode() const { return active_; }
    void setWidgetActiveDisplayMode(UXWidgetDisplayMode mode) { active_ = mode; }
    GRSize widgetMaximumSizeForDisplayMode(UXWidgetDisplayMode mode) const {
        return maximumSizes_[mode == UXWidgetDisplayMode::Expanded ? 1 : 0];
    }
    void setWidgetMaximumSizeForDisplayMode(UXWidgetDisplayMode mode, GRSize size) {
        maximumSizes_[mode == UXWidgetDisplayMode::Expanded ? 1 : 0] = size;
    }

protected:
    UXWidgetExtensionContext() = default;

private:
    UXWidgetDisplayMode largest_ = UXWidgetDisplayMode::Compact;
    UXWidgetDisplayMode active_ = UXWidgetDisplayMode::Compact;
    GRSize maximumSizes_[2];
};

// What a widget's principal adopts besides being a view controller.
class UXWidgetProviding {
public:
    using UpdateCompletion = std::function<void(UXWidgetUpdateResult result)>;
    virtual ~UXWidgetProviding() = default;
    // The completion may run more than once: for every result the widget gets.
    virtual void widgetPerformUpdateWithCompletionHandler(UpdateCompletion completion) = 0;
    // The host changed the display mode; `maximumSize` is its room for the widget in that mode.
    virtual void widgetActiveDisplayModeDidChangeWithMaximumSize(UXWidgetDisplayMode, GRSize) {}

    const std::shared_ptr<UXExtensionContext>& extensionContext() const { return extensionContext_; }
    void setExtensionContext(std::shared_ptr<UXExtensionContext> context) { extensionContext_ = std::move(context); }

    // The context as the today-widget host made it; none under another host.
    std::shared_ptr<UXWidgetExtensionContext> widgetExtensionContext() const {
        return std::dynamic_pointer_cast<UXWidgetExtensionContext>(extensionContext_);
    }

private:
    std::shared_ptr<UXExtensionContext> extensionContext_;
};
using JOWidgetProviding = UXWidgetProviding;

// The host's stock views for widgets.
struct JOWidgetController {
    // A view that fills the widget with one centred, dimmed line.
    static std::shared_ptr<UXView> widgetContentUnavailableViewWithTitle(const std::string& title);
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
    const std::shared_ptr<UXWidgetExtensionContext>& context() const { return context_; }

    // Appearance: will, then did (and the reverse), laying the view out.
    void appear();
    void disappear();
    // Asks for an update; every result is appended to `results()`.
    void update();
    const std::vector<UXWidgetUpdateResult>& results() const { return *results_; }
    // A tap in the middle of the widget.
    void tap();
    void layout();
    // The user's choice of mode; expanded only when the widget offers it.
    // False (nothing told) when refused. A maximum height given first
    // becomes the host's room for that mode.
    bool setDisplayMode(UXWidgetDisplayMode mode, std::optional<double> maximumHeight = std::nullopt);

private:
    std::shared_ptr<UXViewController> controller_;
    UXWidgetProviding* widget_ = nullptr;
    std::shared_ptr<UXWidgetExtensionContext> context_;
    std::shared_ptr<std::vector<UXWidgetUpdateResult>> results_ = std::make_shared<std::vector<UXWidgetUpdateResult>>();
    double width_ = 0;
};
