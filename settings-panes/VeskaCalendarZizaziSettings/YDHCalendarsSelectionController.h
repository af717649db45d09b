#pragma once

// The custom calendar choice: the calendar chooser in a navigation
// controller of its own, presented modally; Done stores the hashes of the
// event calendars left unselected.

#include <memory>
#include <optional>
#include <string>

#include "platform/calendarinterface/KQCalendarChooser.h"
#include "platform/settingskit/XTListController.h"

// A selected chooser cell's background: the companion's highlight colour.
class CalendarChooserBackgroundView : public UXView {
    KQ_CLASS(CalendarChooserBackgroundView, UXView)

public:
    static std::shared_ptr<CalendarChooserBackgroundView> init();

protected:
    CalendarChooserBackgroundView() = default;
};

class YDHCalendarsSelectionController : public XTSetupController,
                                        public KQCalendarChooserDelegate,
                                        public KQCalendarChooserStyleProvider {
    KQ_CLASS(YDHCalendarsSelectionController, XTSetupController)

public:
    static std::shared_ptr<YDHCalendarsSelectionController> init() { return initWithLayoutNameBundle(std::nullopt, nullptr); }
    static std::shared_ptr<YDHCalendarsSelectionController> initWithLayoutNameBundle(
        std::optional<std::string> layoutName, std::shared_ptr<KQObject> bundle);

    int64_t supportedInterfaceOrientations() const { return 2; }
    void loadView() override;
    bool prefersForcedModalShowViewController() const { return true; }
    int64_t preferredStatusBarStyle() const override { return 1; }

    void calendarChooserSelectionDidChange(KQCalendarChooser& chooser) override;
    void calendarChooserDidFinish(KQCalendarChooser& chooser) override;
    void _saveFilterAndNotify();
    void _updateSelectedCalendars();

    UXColorRef defaultTextColor() override;
    UXColorRef backgroundColor() override;
    UXColorRef cellBackgroundColor() override;
    UXColorRef cellSeparatorColor() override;
    const KQClass* cellSelectedBackgroundViewClass() override;

    const std::shared_ptr<CalendarModel>& model() const { return model_; }
    void setModel(std::shared_ptr<CalendarModel> model) { model_ = std::move(model); }
    const std::shared_ptr<UXNavigationController>& embeddedNavigationController() const { return embedded_; }
    void setEmbeddedNavigationController(std::shared_ptr<UXNavigationController> navigation) { embedded_ = std::move(navigation); }
    // The chooser loadView made; nil before or when none could be made.
    std::shared_ptr<KQCalendarChooser> chooser() const { return chooser_.lock(); }

protected:
    YDHCalendarsSelectionController() = default;

private:
    std::shared_ptr<CalendarModel> model_;
    std::shared_ptr<UXNavigationController> embedded_;
    std::weak_ptr<KQCalendarChooser> chooser_;
};
