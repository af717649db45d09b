#include "platform/stores/calendar/KQCalendarObjects.h"

#include "platform/core/KQUUID.h"
#include "platform/stores/calendar/KQCalendarStore.h"
#include "platform/stores/calendar/KQCalendarStoreAccess.h"

KQ_REGISTER_CLASS(KQCalendarObject)
KQ_REGISTER_CLASS(KQCalendarSource)
KQ_REGISTER_CLASS(KQCalendar)
KQ_REGISTER_CLASS(KQCalendarItem)
KQ_REGISTER_CLASS(KQCalendarEvent)
KQ_REGISTER_CLASS(KQCalendarReminder)

void KQCalendarObject::setValueForProperty(const std::string& key, KQValue value)
{
    properties_.set(key, std::move(value));
    changed_ = true;
}

std::string KQCalendarObject::description() const
{
    return "<" + className() + " " + objectID_->stringRepresentation() + ">";
}

std::optional<std::string> KQCalendarObject::stringProperty(const char* key) const
{
    const KQValue value = properties_.get(key);
    if (!value.isString())
        return std::nullopt;
    return value.stringValue();
}

void KQCalendarObject::setStringProperty(const char* key, const std::optional<std::string>& value)
{
    setValueForProperty(key, value ? KQValue(*value) : KQValue());
}

std::optional<KQData> KQCalendarObject::dataProperty(const char* key) const
{
    const KQValue value = properties_.get(key);
    if (!value.isData())
        return std::nullopt;
    return value.dataValue();
}

void KQCalendarObject::setDataProperty(const char* key, const std::optional<KQData>& value)
{
    setValueForProperty(key, value ? KQValue(*value) : KQValue());
}

std::optional<KQURL> KQCalendarObject::urlProperty(const char* key) const
{
    const KQValue value = properties_.get(key);
    if (!value.isString())
        return std::nullopt;
    return KQURL::URLWithString(value.stringValue());
}

void KQCalendarObject::setURLProperty(const char* key, const std::optional<KQURL>& value)
{
    setValueForProperty(key, value ? KQValue(value->absoluteString()) : KQValue());
}

bool KQCalendarObject::boolProperty(const char* key, bool fallback) const
{
    const KQValue value = properties_.get(key);
    return value.isNil() ? fallback : value.boolValue();
}

std::optional<KQDate> KQCalendarObject::dateProperty(const char* key) const
{
    const KQValue value = properties_.get(key);
    if (value.isDate())
        return value.dateValue();
    if (value.isNumber())
        return KQDate(value.doubleValue());
    return std::nullopt;
}

void KQCalendarObject::setDateProperty(const char* key, const std::optional<KQDate>& value)
{
    setValueForProperty(key, value ? KQValue(*value) : KQValue());
}

std::shared_ptr<KQCalendarObject> KQCalendarObject::related(const KQCalendarObjectIDRef& id) const
{
    auto owner = store();
    if (!id || !owner)
        return nullptr;
    return owner->objectWithObjectID(id);
}

// Sources

std::shared_ptr<KQCalendarSource> KQCalendarSource::sourceWithEventStore(const std::shared_ptr<KQCalendarStore>& store)
{
    auto source = KQCalendarStoreAccess::make<KQCalendarSource>(store, KQCalendarEntityType::Source);
    if (source)
        source->setSourceIdentifier(KQUUID::random().UUIDString());
    return source;
}

std::optional<int64_t> KQCalendarSource::defaultAlarmOffset() const
{
    const KQValue value = valueForProperty("defaultAlarmOffset");
    if (!value.isNumber())
        return std::nullopt;
    return value.integerValue();
}

void KQCalendarSource::setDefaultAlarmOffset(std::optional<int64_t> offset)
{
    setValueForProperty("defaultAlarmOffset", offset ? KQValue(*offset) : KQValue());
}

KQCalendarSourceType KQCalendarSource::sourceType() const
{
    return static_cast<KQCalendarSourceType>(valueForProperty("sourceType").integerValue());
}

std::vector<std::shared_ptr<KQCalendar>> KQCalendarSource::calendarsForEntityType(KQCalendarItemKind kind) const
{
    std::vector<std::shared_ptr<KQCalendar>> out;
    auto owner = store();
    if (!owner)
        return out;
    for (auto& calendar : owner->calendarsForEntityType(kind)) {
        if (auto source = calendar->source(); source && source->objectID()->isEqual(*objectID()))
            out.push_back(calendar);
    }
    return out;
}

// Calendars

std::shared_ptr<KQCalendar> KQCalendar::calendarForEntityTypesEventStore(uint32_t allowedEntityTypes,
                                                                         const std::shared_ptr<KQCalendarStore>& store)
{
    auto calendar = KQCalendarStoreAccess::make<KQCalendar>(store, KQCalendarEntityType::Calendar);
    if (calendar) {
        calendar->setCalendarIdentifier(KQUUID::random().UUIDString());
        calendar->setAllowedEntityTypes(allowedEntityTypes & (KQCalendarAllowsEvents | KQCalendarAllowsReminders));
    }
    return calendar;
}

std::shared_ptr<KQCalendar> KQCalendar::calendarForEntityTypeEventStore(KQCalendarItemKind kind,
                                                                        const std::shared_ptr<KQCalendarStore>& store)
{
    return calendarForEntityTypesEventStore(
        kind == KQCalendarItemKind::Event ? KQCalendarAllowsEvents : KQCalendarAllowsReminders, store);
}

std::shared_ptr<KQCalendarSource> KQCalendar::source() const
{
    return kq::as<KQCalendarSource>(related(KQCalendarStoreAccess::parentID(*this)));
}

void KQCalendar::setSource(const std::shared_ptr<KQCalendarSource>& source)
{
    KQCalendarStoreAccess::setParentID(*this, source ? source->objectID() : nullptr);
}

uint32_t KQCalendar::allowedEntityTypes() const
{
    return static_cast<uint32_t>(valueForProperty("allowedEntityTypes").unsignedValue());
}

bool KQCalendar::allowsEntityType(KQCalendarItemKind kind) const
{
    return (allowedEntityTypes()
            & (kind == KQCalendarItemKind::Event ? KQCalendarAllowsEvents : KQCalendarAllowsReminders))
        != 0;
}

// Items

std::shared_ptr<KQCalendarItem> KQCalendarItem::calendarItemWithEntityTypeEventStore(
    KQCalendarEntityType type, const std::shared_ptr<KQCalendarStore>& store)
{
    std::shared_ptr<KQCalendarItem> item;
    switch (type) {
    case KQCalendarEntityType::Event:
        item = KQCalendarStoreAccess::make<KQCalendarEvent>(store, type);
        break;
    case KQCalendarEntityType::Reminder:
        item = KQCalendarStoreAccess::make<KQCalendarReminder>(store, type);
        break;
    case KQCalendarEntityType::OtherItem:
        item = KQCalendarStoreAccess::make<KQCalendarItem>(store, type);
        break;
    default:
        return nullptr;
    }
    if (item)
        item->setUniqueIdentifier(KQUUID::random().UUIDString());
    return item;
}

std::shared_ptr<KQCalendar> KQCalendarItem::calendar() const
{
    return kq::as<KQCalendar>(related(KQCalendarStoreAccess::parentID(*this)));
}

void KQCalendarItem::setCalendar(const std::shared_ptr<KQCalendar>& calendar)
{
    KQCalendarStoreAccess::setParentID(*this, calendar ? calendar->objectID() : nullptr);
}

std::shared_ptr<KQCalendarEvent> KQCalendarEvent::eventWithEventStore(const std::shared_ptr<KQCalendarStore>& store)
{
    return kq::as<KQCalendarEvent>(calendarItemWithEntityTypeEventStore(KQCalendarEntityType::Event, store));
}

std::shared_ptr<KQCalendarEvent> KQCalendarEvent::masterEvent() const
{
    return kq::as<KQCalendarEvent>(related(KQCalendarStoreAccess::masterID(*this)));
}

void KQCalendarEvent::setMasterEvent(const std::shared_ptr<KQCalendarEvent>& master)
{
    KQCalendarStoreAccess::setMasterID(*this, master ? master->objectID() : nullptr);
}

std::shared_ptr<KQCalendarReminder> KQCalendarReminder::reminderWithEventStore(
    const std::shared_ptr<KQCalendarStore>& store)
{
    return kq::as<KQCalendarReminder>(calendarItemWithEntityTypeEventStore(KQCalendarEntityType::Reminder, store));
}
