/*
 * Shows the system calendar chooser inside an embedded navigation controller and saves which
 * calendars the user hid. The model carries the selection between the steps: it is filled from the
 * preferences at creation, handed to the chooser when the view loads, updated on each change, and
 * written back when the chooser finishes. The page is both the chooser's delegate and its style
 * provider, so the chooser takes its colours from here.
 */
#include "settings-panes/VeskaCalendarZizaziSettings/YDHCalendarsSelectionController.h"

#include "platform/companionsettings/XKTNotificationAppController.h"
#include "platform/settingskit/XKTColors.h"
#include "settings-panes/calendar-support/VeskaCalendarPreferences.h"
#include "settings-panes/calendar-support/YDWLogging.h"

KQ_REGISTER_CLASS(CalendarChooserBackgroundView)
KQ_REGISTER_CLASS(YDHCalendarsSelectionController)

std::shared_ptr<CalendarChooserBackgroundView> CalendarChooserBackgroundView::init() {
    auto view = std::shared_ptr<CalendarChooserBackgroundView>(new CalendarChooserBackgroundView());
    view->_initWithFrame({});
    view->setBackgroundColor(XKTCellHightlightColor());
    return view;
}

std::shared_ptr<YDHCalendarsSelectionController> YDHCalendarsSelectionController::initWithLayoutNameBundle(
    std::optional<std::string> layoutName, std::shared_ptr<KQObject> bundle) {
    // No layout files exist here: the layout name and bundle are not read.
    (void)layoutName;
    (void)bundle;
    auto page = std::shared_ptr<YDHCalendarsSelectionController>(new YDHCalendarsSelectionController());
    page->_initListController();
    page->setModalPresentationStyle(2);
    page->model_ = CalendarModel::init();
    // This needs the model made just above, because the stored filter is resolved against that
    // model's event store.
    page->_updateSelectedCalendars();
    // The navigation starts with no root page. The chooser is pushed when the view loads.
    page->embedded_ = UXNavigationController::initWithRootViewController(nullptr);
    if (auto bar = page->embedded_->navigationBar()) {
        auto attributes = bar->titleTextAttributes();
        attributes.foregroundColor = page->defaultTextColor();
        bar->setTitleTextAttributes(attributes);
    }
    page->addChildViewController(page->embedded_);
    return page;
}

void YDHCalendarsSelectionController::loadView() {
    auto chooser = KQCalendarChooser::initWithSelectionStyleDisplayStyleEventStore(
        KQCalendarChooserSelectionStyle::Multiple, KQCalendarChooserDisplayStyle::AllCalendars, model_->eventStore());
    // If no chooser could be made, the page still gets its root view, with an empty navigation
    // inside.
    if (chooser) {
        // The selection is set before the delegate, so this initial value does not come back as a
        // user's change.
        chooser->setSelectedCalendars(model_->selectedCalendars());
        // Both references are weak because the page itself holds the chooser. Strong ones would
        // form a cycle.
        chooser->setDelegate(kq::weakAs<KQCalendarChooserDelegate>(this));
        chooser->setStyleProvider(kq::weakAs<KQCalendarChooserStyleProvider>(this));
        chooser->setShowsDoneButton(true);
        chooser->setShowDetailAccessories(false);
        chooser->setDisableCalendarEditing(true);
        embedded_->view()->setBackgroundColor(backgroundColor());
        embedded_->pushViewControllerAnimated(chooser, false);
        chooser_ = chooser;
    }
    // The root takes the embedded view's current bounds, and the flexible width and height then
    // make the embedded view follow the root when it is resized.
    auto root = UXView::initWithFrame(embedded_->view()->bounds());
    embedded_->view()->setAutoresizingMask(static_cast<UXViewAutoresizing>(
        static_cast<uint64_t>(UXViewAutoresizing::FlexibleWidth) | static_cast<uint64_t>(UXViewAutoresizing::FlexibleHeight)));
    root->addSubview(embedded_->view());
    root->setTintColor(XKTZizaziTintColor());
    setView(root);
}

// Changes only the model. The preferences are written when the chooser finishes.
void YDHCalendarsSelectionController::calendarChooserSelectionDidChange(KQCalendarChooser& chooser) {
    model_->setSelectedCalendars(chooser.selectedCalendars());
}

// Stores the complement of the selection: with calendars A, B and C and only A and C selected, the
// list holds B's hash alone. With everything selected an empty list is written.
void YDHCalendarsSelectionController::_saveFilterAndNotify() {
    KQArray hidden;
    for (const auto& calendar : model_->eventStore()->calendarsForEntityType(KQCalendarItemKind::Event))
        if (!KQCalendarSetContains(model_->selectedCalendars(), *calendar))
            hidden.add(calendar->syncHash() ? KQValue(*calendar->syncHash()) : KQValue::null());
    VeskaCalendarPreferences::sharedPreferences()->setCustomDeselectedCalendarHashes(hidden);
}

void YDHCalendarsSelectionController::calendarChooserDidFinish(KQCalendarChooser&) {
    KQLogDefault(ydw_log_selected_calendars(), "YDHCalendarsSelectionController calendarChooserDidFinish");
    // The filter is written before the page is taken down, from the selection the change callback
    // has kept in the model.
    _saveFilterAndNotify();
    embedded_->popViewControllerAnimated(false);
    dismiss();
}

void YDHCalendarsSelectionController::_updateSelectedCalendars() {
    model_->setSelectedCalendars(VeskaCalendarPreferences::currentSelectedCalendarsForEventStore(model_->eventStore()));
    KQLogDefault(ydw_log_selected_calendars(), "YDHCalendarsSelectionController updated selected calendars");
}

UXColorRef YDHCalendarsSelectionController::defaultTextColor() { return XKTTextColor(); }
UXColorRef YDHCalendarsSelectionController::backgroundColor() { return XKTBackgroundColor(); }
UXColorRef YDHCalendarsSelectionController::cellBackgroundColor() { return XKTForegroundColor(); }
UXColorRef YDHCalendarsSelectionController::cellSeparatorColor() { return XKTSeparatorColor(); }
// The chooser is given a class, not a view, and that class fills itself with the highlight colour
// in its own init.
const KQClass* YDHCalendarsSelectionController::cellSelectedBackgroundViewClass() {
    return CalendarChooserBackgroundView::kqClass();
}
