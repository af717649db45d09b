#pragma once

// The calendar interface's pieces other apps' settings use: the calendar
// chooser (a page listing the store's calendars with check marks) and the
// representation of an event bulletin that the calendar app attaches to its
// bulletins. Headless: the chooser keeps its selection and tells its
// delegate; tests drive it through toggleCalendar and the Done button.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/KQValue.h"
#include "platform/stores/calendar/CalendarModel.h"
#include "platform/ui/UXColor.h"
#include "platform/ui/UXNavigationController.h"

enum class KQCalendarChooserSelectionStyle : int64_t { Single = 0, Multiple = 1 };
enum class KQCalendarChooserDisplayStyle : int64_t { AllCalendars = 0, WritableCalendarsOnly = 1 };

class KQCalendarChooser;

class KQCalendarChooserDelegate {
public:
    virtual ~KQCalendarChooserDelegate() = default;
    virtual void calendarChooserSelectionDidChange(KQCalendarChooser&) {}
    virtual void calendarChooserDidFinish(KQCalendarChooser&) {}
};

class KQCalendarChooserStyleProvider {
public:
    virtual ~KQCalendarChooserStyleProvider() = default;
    virtual UXColorRef defaultTextColor() { return nullptr; }
    virtual UXColorRef backgroundColor() { return nullptr; }
    virtual UXColorRef cellBackgroundColor() { return nullptr; }
    virtual UXColorRef cellSeparatorColor() { return nullptr; }
    // A UXView class for a selected cell's background; nil for the default.
    virtual const KQClass* cellSelectedBackgroundViewClass() { return nullptr; }
};

class KQCalendarChooser : public UXViewController {
    KQ_CLASS(KQCalendarChooser, UXViewController)

public:
    // nil without a store.
    static std::shared_ptr<KQCalendarChooser> initWithSelectionStyleDisplayStyleEventStore(
        KQCalendarChooserSelectionStyle selectionStyle, KQCalendarChooserDisplayStyle displayStyle,
        const std::shared_ptr<KQCalendarStore>& eventStore);

    KQCalendarChooserSelectionStyle selectionStyle() const { return selectionStyle_; }
    KQCalendarChooserDisplayStyle displayStyle() const { return displayStyle_; }
    const std::shared_ptr<KQCalendarStore>& eventStore() const { return eventStore_; }

    // The event calendars listed: every one, or only those that allow content changes.
    std::vector<std::shared_ptr<KQCalendar>> calendars() const;
    const KQCalendarSet& selectedCalendars() const { return selected_; }
    void setSelectedCalendars(const KQCalendarSet& calendars);

    void setDelegate(const std::weak_ptr<KQCalendarChooserDelegate>& delegate) { delegate_ = delegate; }
    void setStyleProvider(const std::weak_ptr<KQCalendarChooserStyleProvider>& provider) { styleProvider_ = provider; }
    std::shared_ptr<KQCalendarChooserStyleProvider> styleProvider() const { return styleProvider_.lock(); }
    // A Done button in the navigation item that tells the delegate the user finished.
    void setShowsDoneButton(bool shows);
    bool showsDoneButton() const { return showsDoneButton_; }
    void setShowDetailAccessories(bool shows) { showDetailAccessories_ = shows; }
    bool showDetailAccessories() const { return showDetailAccessories_; }
    void setDisableCalendarEditing(bool disable) { disableCalendarEditing_ = disable; }
    bool disableCalendarEditing() const { return disableCalendarEditing_; }

    // A tap on a calendar's row: multiple selection toggles it, single
    // selection picks only it; the delegate hears of the change.
    void toggleCalendar(const std::shared_ptr<KQCalendar>& calendar);

protected:
    KQCalendarChooser() = default;

private:
    KQCalendarChooserSelectionStyle selectionStyle_ = KQCalendarChooserSelectionStyle::Single;
    KQCalendarChooserDisplayStyle displayStyle_ = KQCalendarChooserDisplayStyle::AllCalendars;
    std::shared_ptr<KQCalendarStore> eventStore_;
    KQCalendarSet selected_;
    std::weak_ptr<KQCalendarChooserDelegate> delegate_;
    std::weak_ptr<KQCalendarChooserStyleProvider> styleProvider_;
    bool showsDoneButton_ = false;
    bool showDetailAccessories_ = true;
    bool disableCalendarEditing_ = false;
};

// Where a calendar bulletin's context holds its representation, and what the
// representation says: {"type": number, "eventIdentifier": text}. Type 5 is
// a time-to-leave alert.
inline constexpr const char KQEventNotificationRepresentationContextKey[] = "KQEventNotificationRepresentation";
enum class KQEventNotificationType : int64_t {
    Event = 0,
    Invitation = 1,
    InviteeResponse = 2,
    SharedCalendar = 3,
    Reminder = 4,
    TimeToLeave = 5,
};

class KQEventNotificationRepresentation : public KQObject {
    KQ_CLASS(KQEventNotificationRepresentation, KQObject)

public:
    // nil unless the dictionary holds a numeric "type".
    static std::shared_ptr<KQEventNotificationRepresentation> initWithDictionary(const KQDictionary& dictionary);
    int64_t type() const { return type_; }
    const std::optional<std::string>& eventIdentifier() const { return eventIdentifier_; }
    KQDictionary dictionaryRepresentation() const;

protected:
    KQEventNotificationRepresentation() = default;

private:
    int64_t type_ = 0;
    std::optional<std::string> eventIdentifier_;
};
