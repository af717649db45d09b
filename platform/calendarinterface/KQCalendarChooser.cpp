/*
 * Implements the calendar chooser's selection logic and the conversion of event representations to
 * and from dictionaries. The chooser reads its list from the store on demand and keeps the
 * selection separately, so a selected calendar need not be among those listed. Taps and the Done
 * button reach the delegate, which is held weakly and may be gone.
 */
#include "platform/calendarinterface/KQCalendarChooser.h"

KQ_REGISTER_CLASS(KQCalendarChooser)
KQ_REGISTER_CLASS(KQEventNotificationRepresentation)

std::shared_ptr<KQCalendarChooser> KQCalendarChooser::initWithSelectionStyleDisplayStyleEventStore(
    KQCalendarChooserSelectionStyle selectionStyle, KQCalendarChooserDisplayStyle displayStyle,
    const std::shared_ptr<KQCalendarStore>& eventStore) {
    // Refusing here lets calendars() use the store without a check.
    if (!eventStore) return nullptr;
    auto chooser = std::shared_ptr<KQCalendarChooser>(new KQCalendarChooser());
    chooser->_initWithLayoutNameBundle(std::nullopt, nullptr);
    chooser->selectionStyle_ = selectionStyle;
    chooser->displayStyle_ = displayStyle;
    chooser->eventStore_ = eventStore;
    return chooser;
}

std::vector<std::shared_ptr<KQCalendar>> KQCalendarChooser::calendars() const {
    std::vector<std::shared_ptr<KQCalendar>> listed;
    for (const auto& calendar : eventStore_->calendarsForEntityType(KQCalendarItemKind::Event))
        if (displayStyle_ == KQCalendarChooserDisplayStyle::AllCalendars || calendar->allowsContentModifications())
            listed.push_back(calendar);
    return listed;
}

void KQCalendarChooser::setSelectedCalendars(const KQCalendarSet& calendars) {
    selected_.clear();
    // Adding one by one drops duplicates, so {family, family} leaves one entry. The delegate is
    // not told; it hears of toggles.
    for (const auto& calendar : calendars) KQCalendarSetAdd(selected_, calendar);
}

void KQCalendarChooser::setShowsDoneButton(bool shows) {
    showsDoneButton_ = shows;
    if (!shows) {
        navigationItem()->setRightBarButtonItemAnimated(nullptr, false);
        return;
    }
    // The chooser's navigation item holds the button, so a strong capture would make a cycle that
    // keeps the chooser alive.
    auto item = UXBarButtonItem::initWithBarButtonSystemItemAction(UXBarButtonSystemItem::Done, [KQ_WEAK_SELF](UXBarButtonItem&) {
        auto self = weakSelf.lock();
        if (!self) return;
        if (auto delegate = self->delegate_.lock()) delegate->calendarChooserDidFinish(*self);
    });
    navigationItem()->setRightBarButtonItemAnimated(item, false);
}

void KQCalendarChooser::toggleCalendar(const std::shared_ptr<KQCalendar>& calendar) {
    if (!calendar) return;
    if (selectionStyle_ == KQCalendarChooserSelectionStyle::Single) {
        // Tapping the calendar already picked keeps it picked, and the delegate is still called.
        selected_ = {calendar};
    } else if (KQCalendarSetContains(selected_, *calendar)) {
        // Matches by object ID rather than by pointer, so another object for the same calendar is
        // removed too.
        std::erase_if(selected_, [&](const auto& member) { return member->objectID()->isEqual(*calendar->objectID()); });
    } else {
        selected_.push_back(calendar);
    }
    if (auto delegate = delegate_.lock()) delegate->calendarChooserSelectionDidChange(*this);
}

std::shared_ptr<KQEventNotificationRepresentation> KQEventNotificationRepresentation::initWithDictionary(
    const KQDictionary& dictionary) {
    KQValue type = dictionary.get("type");
    if (!type.isNumber()) return nullptr;
    auto representation = std::shared_ptr<KQEventNotificationRepresentation>(new KQEventNotificationRepresentation());
    // Any number is accepted, even one outside KQEventNotificationType. An identifier that is not
    // text is ignored without failing the whole.
    representation->type_ = type.integerValue();
    if (dictionary.get("eventIdentifier").isString())
        representation->eventIdentifier_ = dictionary.get("eventIdentifier").stringValue();
    return representation;
}

KQDictionary KQEventNotificationRepresentation::dictionaryRepresentation() const {
    KQDictionary dictionary{{"type", type_}};
    // Left out when absent, so reading the result back gives an absent identifier again, not an
    // empty one.
    if (eventIdentifier_) dictionary.set("eventIdentifier", *eventIdentifier_);
    return dictionary;
}
