/*
 * Holds the calendar items, calendars, sources and deletions that are synced with the watch, and
 * builds them from the local calendar store. An ICS object pairs one calendar text with metadata
 * records keyed by item identifier, so a series and its detached occurrences travel together.
 * wrapperForCalendarItemNeedsInviteEventStore drives the build: it picks the item to export, fills
 * the records, adds the text and then sets the identity. Setters ending in ForIdentifier create
 * the record they need, while the matching getters only look one up. The four wrapper types answer
 * objectIdentifier with placeholder_ when they have no identifier of their own.
 */
#include "calendar-sync/ZAVSyncBundle/Models/ZAVSyncObjects.h"

#include <cstdio>

#include "calendar-sync/ZAVSyncBundle/Models/ZAVCalendarEntityHelpers.h"
#include "calendar-sync/ZAVSyncBundle/Models/ZAVDataDatebookSync.h"
#include "calendar-sync/ZAVSyncBundle/Models/ZAVEnvelopeLog.h"
#include "calendar-sync/ZAVSyncBundle/Models/ZAVEventStore.h"
#include "platform/core/KQFormat.h"
#include "platform/core/KQShared.h"
#include "platform/core/KQUUID.h"
#include "platform/log/KQTransmissionLogger.h"
#include "sync-support/JYWLog.h"
#include "sync-support/JYWTimedCache.h"

KQ_REGISTER_CLASS(ZAVICSWrapperMetadata)
KQ_REGISTER_CLASS(ZAVICSWrapper)
KQ_REGISTER_CLASS(ZAVCalendarWrapper)
KQ_REGISTER_CLASS(ZAVSourceWrapper)
KQ_REGISTER_CLASS(ZAVDeletionWrapper)

namespace {

const KQLogHandle& phoneLog() { return kq::detail::calendarEnvelopeLog(); }

// Gives the pointer as text for building a std::string by hand. snprintf is bounded by the buffer
// size and terminates the text, so an unusually long pointer form would be cut short and not
// overrun the buffer.
std::string address(const void* object)
{
    char text[32];
    std::snprintf(text, sizeof text, "%p", object);
    return text;
}

// Turns an absent string into a nil value, so it can be handed to the formatter or stored in a
// value field. textOf goes the other way.
KQValue orNil(const std::optional<std::string>& text) { return text ? KQValue(*text) : KQValue(); }

// A value that is not a string counts as absent, so a getter built on this never hands out a
// number or object converted to text.
std::optional<std::string> textOf(const KQValue& value)
{
    return value.isString() ? std::optional<std::string>(value.stringValue()) : std::nullopt;
}

// Owns the cache behind interned. The lambda sets both the lifetime and the count limit before the
// object is handed over, so users of shared() get a cache that is already bounded in age and size.
struct InternedStrings {
    std::shared_ptr<JYWTimedCache> cache;
    static std::shared_ptr<InternedStrings> shared()
    {
        return KQShared<InternedStrings>::get([] {
            auto made = std::make_shared<InternedStrings>();
            made->cache = JYWTimedCache::initWithExpiration(ZAVInternedStringLifetime);
            made->cache->setCountLimit(ZAVInternedStringCountLimit);
            return made;
        });
    }
};

// The one shared copy of `text` while the cache holds it.
KQValue interned(const std::optional<std::string>& text)
{
    // Absent text stays nil and never reaches the cache. This is also how an identity field is
    // cleared, by setting it to nullopt.
    if (!text)
        return KQValue();
    // The text serves as both key and value. The first request for an address stores it, and a
    // second request for an equal address gets back the stored value. Once the entry has gone, or
    // if the cache holds something other than a string, the text is stored anew, so callers get a
    // usable value whether or not the cache had it.
    auto cache = InternedStrings::shared()->cache;
    const KQValue key(*text);
    KQValue found = cache->objectForKey(key);
    if (found.isString())
        return found;
    cache->setObjectForKey(key, key);
    return key;
}

}  // namespace

// ---- metadata ---------------------------------------------------------------------

std::string ZAVICSWrapperMetadata::description() const
{
    // Two helpers are needed because the fields come in two forms: the identity fields are values
    // that may be nil, while identifier and externalID are optional strings. Both print "(null)"
    // when empty, so an unset field can be told from an empty string.
    auto d = [](const KQValue& v) { return v.isNil() ? std::string("(null)") : v.description(); };
    auto t = [](const std::optional<std::string>& v) { return v.value_or("(null)"); };
    std::string out = "<ZAVICSWrapperMetadata (" + address(this) + "): \n";
    // %d expects an int, so the numbers and flags are cast first. Passing a 64-bit field straight
    // through would not match the format.
    out += KQFormat("  entityType: %d\n", static_cast<int>(entityType));
    out += "  identifier: " + t(identifier) + "\n";
    out += "  externalID: " + t(externalID) + "\n";
    out += "  selfAttendeeEmail: " + d(selfAttendeeEmail) + "\n";
    out += "  selfAttendeeUUID: " + d(selfAttendeeUUID) + "\n";
    out += "  selfOrganizerEmail: " + d(selfOrganizerEmail) + "\n";
    out += "  selfOrganizerUUID: " + d(selfOrganizerUUID) + "\n";
    out += KQFormat("  attendeeStatus: %d\n", static_cast<int>(attendeeStatus));
    out += KQFormat("  invitationStatus: %d\n", static_cast<int>(invitationStatus));
    out += KQFormat("  properInvitationStatus: %d\n", static_cast<int>(properInvitationStatus));
    out += KQFormat("  hasProperInvitationStatus: %d\n", static_cast<int>(hasProperInvitationStatus));
    out += KQFormat("  locationPredictionState: %d\n", static_cast<int>(locationPredictionState));
    out += KQFormat("  dateChanged: %d\n", static_cast<int>(dateChanged));
    out += KQFormat("  timeChanged: %d\n", static_cast<int>(timeChanged));
    out += KQFormat("  titleChanged: %d\n", static_cast<int>(titleChanged));
    out += KQFormat("  locationChanged: %d\n", static_cast<int>(locationChanged));
    out += KQFormat("  attendeeComment: %d\n", static_cast<int>(attendeeComment));
    out += KQFormat("  attendeeStatusFlag: %d\n", static_cast<int>(attendeeStatusFlag));
    out += "  startDate: " + (startDate ? KQValue(*startDate).description() : std::string("(null)")) + "\n";
    return out + ">";
}

// ---- ICS objects --------------------------------------------------------------------

std::shared_ptr<ZAVICSWrapper> ZAVICSWrapper::init()
{
    // The random identity gives a new object a usable objectIdentifier at once.
    // wrapperForCalendarItemNeedsInviteEventStore later replaces it with the identifier of the
    // item it wraps.
    std::shared_ptr<ZAVICSWrapper> wrapper(new ZAVICSWrapper());
    wrapper->syncId = KQUUID::random().UUIDString();
    return wrapper;
}

// The returned list is new, but its entries are the same shared records the wrapper holds, so a
// change made through one of them shows in the wrapper. The identifiers used as keys are not
// included.
std::vector<ZAVICSWrapperMetadataRef> ZAVICSWrapper::ICSWrapperMetadata() const
{
    std::vector<ZAVICSWrapperMetadataRef> out;
    for (const auto& [id, record] : properties_)
        out.push_back(record);
    return out;
}

// Callers get plain text whichever form is stored. Compressed text is expanded anew on each call,
// so keep the result when it is needed more than once. With neither form stored the result is
// nullopt.
std::optional<KQData> ZAVICSWrapper::ICSData() const
{
    if (compressed_)
        return ZAVFluff(*compressed_);
    return raw_;
}

// Stores the text in exactly one of raw_ and compressed_, or in neither when given nullopt.
// ICSData relies on this: it looks at compressed_ first, so a stale compressed copy would hide
// newer raw text. That is why both are reset before anything else happens.
void ZAVICSWrapper::setICSData(const std::optional<KQData>& data)
{
    raw_.reset();
    compressed_.reset();
    if (!data)
        return;
    KQLogDefault(phoneLog(), "Setting ICS, len:%d", static_cast<int>(data->size()));
    // Small texts are kept as they are. The comparison is strict, so a text exactly as long as the
    // threshold is compressed, and one that is a byte shorter is not.
    if (data->size() < ZAVICSCompressionThreshold) {
        raw_ = *data;
        return;
    }
    // A failed compression keeps the text as it is, so the item still reaches the watch.
    if (auto squeezed = ZAVSqueeze(*data))
        compressed_ = std::move(*squeezed);
    else
        raw_ = *data;
}

std::string ZAVICSWrapper::objectIdentifier() const { return syncId ? *syncId : placeholder_.value(); }

// Looks up without creating, so asking about an unknown identifier leaves the wrapper unchanged
// and returns null. The getters below check for that null and fall back to false, zero or nullopt.
ZAVICSWrapperMetadataRef ZAVICSWrapper::propertiesForCalendarItemIdentifier(const std::string& identifier) const
{
    auto found = properties_.find(identifier);
    return found == properties_.end() ? nullptr : found->second;
}

// Returns the record for the identifier, creating it on first use, so the setters can write
// without checking. The slot is taken by reference, which puts the new record in the map itself.
// Any setter call therefore makes hasPropertiesForIdentifier true, even one that stores false,
// zero or nullopt.
ZAVICSWrapperMetadataRef ZAVICSWrapper::settablePropertiesForCalendarItemIdentifier(const std::string& identifier)
{
    auto& slot = properties_[identifier];
    if (!slot)
        slot = ZAVICSWrapperMetadata::init();
    return slot;
}

bool ZAVICSWrapper::hasPropertiesForIdentifier(const std::string& identifier) const
{
    return properties_.count(identifier) != 0;
}

// Replaces the whole record for the identifier, including anything the setters stored there
// before. A null record or a missing identifier is ignored, which keeps null pointers out of
// properties_; startDateMap uses the records without checking them.
void ZAVICSWrapper::setMetadataForCalendarItemIdentifier(const ZAVICSWrapperMetadataRef& metadata,
                                                         const std::optional<std::string>& identifier)
{
    if (metadata && identifier)
        properties_[*identifier] = metadata;
}

// Finds an item by its start date, the reverse of the usual lookup. Records without a date are
// left out. Two records with the same date share one key, so the identifier visited last is the
// one kept. Set the start dates before the first call, because a map that already exists is
// returned as it is.
const std::map<KQDate, std::string>& ZAVICSWrapper::startDateMap()
{
    if (!startDateMap_) {
        std::map<KQDate, std::string> map;
        for (const auto& [id, record] : properties_)
            if (record->startDate)
                map[*record->startDate] = id;
        startDateMap_ = std::move(map);
    }
    return *startDateMap_;
}

// Generates a setter and getter pair for one flag of a record. Cap and lower supply the two
// spellings for the method names, and field names the member. The getter answers false both for a
// flag that was not set and for an identifier without a record.
#define ZAV_FLAG(Cap, lower, field)                                                                  \
    void ZAVICSWrapper::set##Cap##ForIdentifier(bool value, const std::string& id)                    \
    {                                                                                                 \
        settablePropertiesForCalendarItemIdentifier(id)->field = value;                               \
    }                                                                                                 \
    bool ZAVICSWrapper::lower##ForIdentifier(const std::string& id) const                             \
    {                                                                                                 \
        auto record = propertiesForCalendarItemIdentifier(id);                                        \
        return record && record->field;                                                               \
    }
// This line, for example, yields setDateChangedForIdentifier and dateChangedForIdentifier. Each
// pair must match declarations in the class, so a new flag needs a record field and a declaration
// as well as a line here.
ZAV_FLAG(DateChanged, dateChanged, dateChanged)
ZAV_FLAG(TimeChanged, timeChanged, timeChanged)
ZAV_FLAG(TitleChanged, titleChanged, titleChanged)
ZAV_FLAG(LocationChanged, locationChanged, locationChanged)
ZAV_FLAG(AttendeeComment, attendeeComment, attendeeComment)
ZAV_FLAG(AttendeeStatusFlag, attendeeStatusFlag, attendeeStatusFlag)
#undef ZAV_FLAG

#define ZAV_IDENTITY(Cap, lower)                                                                         \
    void ZAVICSWrapper::set##Cap##ForIdentifier(const std::optional<std::string>& value, const std::string& id) \
    {                                                                                                     \
        settablePropertiesForCalendarItemIdentifier(id)->lower = interned(value);                         \
    }                                                                                                     \
    std::optional<std::string> ZAVICSWrapper::lower##ForIdentifier(const std::string& id) const           \
    {                                                                                                     \
        auto record = propertiesForCalendarItemIdentifier(id);                                            \
        return record ? textOf(record->lower) : std::nullopt;                                             \
    }
ZAV_IDENTITY(SelfAttendeeEmail, selfAttendeeEmail)
ZAV_IDENTITY(SelfAttendeeUUID, selfAttendeeUUID)
ZAV_IDENTITY(SelfOrganizerEmail, selfOrganizerEmail)
ZAV_IDENTITY(SelfOrganizerUUID, selfOrganizerUUID)
#undef ZAV_IDENTITY

void ZAVICSWrapper::setInvitationStatusForIdentifier(uint64_t value, const std::string& id)
{
    settablePropertiesForCalendarItemIdentifier(id)->invitationStatus = value;
}

// Zero is returned both for a stored zero and for a missing record. Use
// properInvitationStatusForIdentifier where that difference matters.
uint64_t ZAVICSWrapper::invitationStatusForIdentifier(const std::string& id) const
{
    auto record = propertiesForCalendarItemIdentifier(id);
    return record ? record->invitationStatus : 0;
}

// Sets the value and its presence mark together. The getter trusts only the mark, so writing
// properInvitationStatus directly on a record without setting it would leave the value unseen.
void ZAVICSWrapper::setProperInvitationStatusForIdentifier(uint64_t value, const std::string& id)
{
    auto record = settablePropertiesForCalendarItemIdentifier(id);
    record->properInvitationStatus = value;
    record->hasProperInvitationStatus = true;
}

// A stored status of 0 comes back as 0, while a record that never received one gives nullopt.
std::optional<uint64_t> ZAVICSWrapper::properInvitationStatusForIdentifier(const std::string& id) const
{
    auto record = propertiesForCalendarItemIdentifier(id);
    if (!record || !record->hasProperInvitationStatus)
        return std::nullopt;
    return record->properInvitationStatus;
}

void ZAVICSWrapper::setLocationPredictionStateForIdentifier(int64_t value, const std::string& id)
{
    settablePropertiesForCalendarItemIdentifier(id)->locationPredictionState = value;
}

int64_t ZAVICSWrapper::locationPredictionStateForIdentifier(const std::string& id) const
{
    auto record = propertiesForCalendarItemIdentifier(id);
    return record ? record->locationPredictionState : 0;
}

void ZAVICSWrapper::setAttendeeStatusForIdentifier(int64_t value, const std::string& id)
{
    settablePropertiesForCalendarItemIdentifier(id)->attendeeStatus = value;
}

int64_t ZAVICSWrapper::attendeeStatusForIdentifier(const std::string& id) const
{
    auto record = propertiesForCalendarItemIdentifier(id);
    return record ? record->attendeeStatus : 0;
}

// Unlike the email and UUID fields, this value is stored directly and does not go through the
// shared string cache. Passing nullopt clears the field but keeps the record.
void ZAVICSWrapper::setExternalIDForIdentifier(const std::optional<std::string>& value, const std::string& id)
{
    settablePropertiesForCalendarItemIdentifier(id)->externalID = value;
}

std::optional<std::string> ZAVICSWrapper::externalIDForIdentifier(const std::string& id) const
{
    auto record = propertiesForCalendarItemIdentifier(id);
    return record ? record->externalID : std::nullopt;
}

void ZAVICSWrapper::setStartDateForIdentifier(const std::optional<KQDate>& value, const std::string& id)
{
    settablePropertiesForCalendarItemIdentifier(id)->startDate = value;
}

std::optional<KQDate> ZAVICSWrapper::startDateForIdentifier(const std::string& id) const
{
    auto record = propertiesForCalendarItemIdentifier(id);
    return record ? record->startDate : std::nullopt;
}

void ZAVICSWrapper::enumerateCalendarItemIdentifiersUsingBlock(const std::function<void(const std::string&)>& block) const
{
    // A copy: the block may add records.
    auto identifiers = properties_;
    // Walks the copy, so identifiers the block adds are not visited in this pass. The copy shares
    // its records with the wrapper, so changes the block makes to a record do reach the wrapper.
    for (const auto& [id, record] : identifiers)
        block(id);
}

// Translates the stored number into the calendar store's own item kind, reading it as a
// ZAVWireItemKind. setPropertiesForWrapperWithCalendarItems writes a ZAVLocalItemKind into the
// same field, so check which numbering a record uses before calling. A missing record or another
// number gives ZAVUnknownItemKind.
uint64_t ZAVICSWrapper::entityTypeForCalendarItemWithIdentifier(const std::string& id) const
{
    auto record = propertiesForCalendarItemIdentifier(id);
    if (record && record->entityType == static_cast<uint64_t>(ZAVWireItemKind::Event))
        return static_cast<uint64_t>(KQCalendarItemKind::Event);
    if (record && record->entityType == static_cast<uint64_t>(ZAVWireItemKind::Reminder))
        return static_cast<uint64_t>(KQCalendarItemKind::Reminder);
    return ZAVUnknownItemKind;
}

// Reads the stored number as a ZAVLocalItemKind, the numbering
// setPropertiesForWrapperWithCalendarItems writes. Everything that is not a reminder counts as an
// event, including an identifier without a record.
ZAVWireItemKind ZAVICSWrapper::objectTypeForCalendarItemWithIdentifier(const std::string& id) const
{
    auto record = propertiesForCalendarItemIdentifier(id);
    return record && record->entityType == static_cast<uint64_t>(ZAVLocalItemKind::Reminder) ? ZAVWireItemKind::Reminder
                                                                                              : ZAVWireItemKind::Event;
}

std::string ZAVICSWrapper::description() const
{
    const KQValue calendar = calendarIdentifier ? KQValue(calendarIdentifier) : KQValue();
    if (calendarItemCount == 1) {
        if (title_)
            return KQFormat("<%@ %p; identifier=%@; calendarIdentifier=%@; oldCalendarIdentifier=%@; title='%@'>", className(),
                            static_cast<const void*>(this), orNil(syncId), calendar, orNil(oldCalendarIdentifier),
                            JYWObfuscate(KQValue(*title_)));
        return KQFormat("<%@ %p; identifier=%@; calendarIdentifier=%@; oldCalendarIdentifier=%@>", className(),
                        static_cast<const void*>(this), orNil(syncId), calendar, orNil(oldCalendarIdentifier));
    }
    return KQFormat("<%@ %p, calendarIdentifier = %@; oldCalendarIdentifier = %@; count = %@>", className(),
                    static_cast<const void*>(this), calendar, orNil(oldCalendarIdentifier), KQValue(calendarItemCount));
}

// Builds the object to send for one item. An occurrence detached from a series is replaced by its
// master, so the whole series goes out: the master's record first, then one for each detached
// occurrence that has an identifier. The text, syncId and title come from the item chosen this
// way, not necessarily from the one given. Returns null only for a null item.
std::shared_ptr<ZAVICSWrapper> ZAVICSWrapper::wrapperForCalendarItemNeedsInviteEventStore(
    const std::shared_ptr<KQCalendarItem>& given, const Identifiers& needsInvite,
    const std::shared_ptr<ZAVEventStore>& eventStore)
{
    if (!given)
        return nullptr;
    std::shared_ptr<KQCalendarItem> item = given;
    std::shared_ptr<KQCalendarEvent> master;
    bool located = false;
    if (auto event = kq::as<KQCalendarEvent>(given)) {
        if (event->isDetached()) {
            // Without a master the detached occurrence itself remains the item. master stays null,
            // so the search for further occurrences below is skipped.
            if ((master = event->masterEvent())) {
                KQLogDefault(phoneLog(), "wrapperForCalendarItem: Entity with identifier %{public}@ is detached, master identifier is %@",
                             JYWObfuscateText(event->uniqueIdentifier()), JYWObfuscateText(master->uniqueIdentifier()));
                item = master;
            } else {
                KQLogDefault(phoneLog(), "Entity with identifier %{public}@ is detached, but can't get master",
                             JYWObfuscateText(event->uniqueIdentifier()));
            }
        } else if (event->hasRecurrenceRules()) {
            KQLogDefault(phoneLog(), "Entity with identifier %{public}@ is master for a recurring series",
                         JYWObfuscateText(event->uniqueIdentifier()));
            // Marks a recurring event as its own master, so that its detached occurrences are
            // collected below. A plain single event leaves master null.
            master = event;
        }
    } else if (auto reminder = kq::as<KQCalendarReminder>(given)) {
        // One alarm with a location is enough, so the loop stops at the first and logs it once.
        for (const auto& alarm : reminder->alarms())
            if (alarm.hasLocation()) {
                located = true;
                auto logger = KQTransmissionLogger::createWithTag(ZAVTransmissionLoggerTag);
                logger->logInfo("Read in location for a reminder");
                break;
            }
    }

    auto wrapper = init();
    auto calendar = item->calendar();
    wrapper->calendarIdentifier = ZAVCalendarID::initWithCalendar(calendar);
    wrapper->calendarItemCount = 1;
    // Only this call passes the event store and calendar, which lets it settle
    // oldCalendarIdentifier from the main item.
    setPropertiesForWrapperWithCalendarItems(*wrapper, {item}, needsInvite, true, eventStore, calendar);
    if (master) {
        auto store = master->store();
        // A master without a store yields an empty list, so the object then carries the master's
        // record alone.
        auto detached = store ? store->detachedOccurrencesOfEvent(master) : std::vector<std::shared_ptr<KQCalendarEvent>>();
        for (const auto& occurrence : detached) {
            KQLogInfo(phoneLog(), "Handling detached event %{public}@, identifier %{public}@", KQValue(dbs_debugDesc(*occurrence)),
                      JYWObfuscateText(occurrence->uniqueIdentifier()));
            // The null calendar makes setAllPropertiesForItem return before it touches
            // oldCalendarIdentifier, so occurrences add their own records without overwriting what
            // the main item set. calendarItemCount also stays 1, since the series counts as one
            // item.
            setPropertiesForWrapperWithCalendarItems(*wrapper, {occurrence}, needsInvite, true, nullptr, nullptr);
            KQLogDefault(phoneLog(), "Done handling detached event %{public}@ identifier %{public}@, count=%d",
                         KQValue(dbs_debugDesc(*occurrence)), JYWObfuscateText(occurrence->uniqueIdentifier()),
                         static_cast<int>(detached.size()));
        }
    }
    // The calendar's store is preferred, and the item's own store is used only when there is no
    // calendar. With neither, the object is still returned, with its records but without ICS text.
    std::shared_ptr<KQCalendarStore> store = calendar ? calendar->store() : item->store();
    if (store) {
        const KQData text = store->ICSDataForCalendarItemsOptions({item}, KQCalendarICSExportOptionNoLineFolding);
        KQLogDebug(phoneLog(), "Adding ICS to wrapper to send: %{public}@", JYWObfuscate(KQValue(std::string(text.begin(), text.end()))));
        wrapper->setICSData(text);
    }
    // Replaces the random identity from init with one derived from the item. For a detached
    // occurrence this is the master's, so sending the occurrence or its master gives the same
    // syncId.
    wrapper->syncId = ZAVIdentifierForCalendarEntity(item);
    wrapper->title_ = item->title();
    wrapper->isReminderWithLocation = located;
    if (auto reminder = kq::as<KQCalendarReminder>(item))
        wrapper->displayOrder = reminder->displayOrder();
    return wrapper;
}

// Adds or updates one record per item. The full set of properties is for items sent with their
// text; the minimal set covers just reminder completion and the user's own attendee status.
// Existing records are updated in place, so fields that are not written here keep their earlier
// values.
void ZAVICSWrapper::setPropertiesForWrapperWithCalendarItems(ZAVICSWrapper& wrapper,
                                                             const std::vector<std::shared_ptr<KQCalendarItem>>& items,
                                                             const Identifiers& needsInvite, bool sendAllProperties,
                                                             const std::shared_ptr<ZAVEventStore>& eventStore,
                                                             const std::shared_ptr<KQCalendar>& calendar)
{
    for (const auto& item : items) {
        if (!item)
            continue;
        auto identifier = item->uniqueIdentifier();
        // Records are keyed by this identifier, so an item without one can't be described and is
        // skipped. The remaining items are still handled.
        if (!identifier) {
            KQLogDebug(phoneLog(), "No canonical unique identifier for item %{public}@ (store gave %{public}@)",
                       KQValue(item->description()), JYWObfuscateText(identifier));
            continue;
        }
        auto record = wrapper.settablePropertiesForCalendarItemIdentifier(*identifier);
        record->entityType = static_cast<uint64_t>(item->objectID()->entityType() == static_cast<int32_t>(KQCalendarEntityType::Reminder)
                                                       ? ZAVLocalItemKind::Reminder
                                                       : ZAVLocalItemKind::Event);
        if (sendAllProperties)
            setAllPropertiesForItem(*item, *identifier, wrapper, needsInvite, eventStore, calendar);
        else
            setMinimalPropertiesForItem(*item, *identifier, wrapper);
    }
}

void ZAVICSWrapper::setAllPropertiesForItem(const KQCalendarItem& item, const std::string& identifier,
                                            ZAVICSWrapper& wrapper, const Identifiers& needsInvite,
                                            const std::shared_ptr<ZAVEventStore>& eventStore,
                                            const std::shared_ptr<KQCalendar>& calendar)
{
    // The attendee and organizer fields are written only when the item supplies them. An organizer
    // who is someone else is left out, so a filled self organizer field means that the current
    // user organizes the event.
    if (auto self = item.selfAttendee()) {
        wrapper.setAttendeeStatusForIdentifier(self->participantStatus, identifier);
        wrapper.setSelfAttendeeEmailForIdentifier(self->emailAddress, identifier);
        wrapper.setSelfAttendeeUUIDForIdentifier(self->URL, identifier);
    }
    if (auto organizer = item.organizer(); organizer && organizer->isCurrentUser) {
        wrapper.setSelfOrganizerEmailForIdentifier(organizer->emailAddress, identifier);
        wrapper.setSelfOrganizerUUIDForIdentifier(organizer->URL, identifier);
    }
    if (auto* event = dynamic_cast<const KQCalendarEvent*>(&item)) {
        wrapper.setStartDateForIdentifier(event->startDate(), identifier);
        wrapper.setDateChangedForIdentifier(event->dateChanged(), identifier);
        wrapper.setTimeChangedForIdentifier(event->timeChanged(), identifier);
        wrapper.setTitleChangedForIdentifier(event->titleChanged(), identifier);
        wrapper.setLocationChangedForIdentifier(event->locationChanged(), identifier);
        wrapper.setAttendeeCommentForIdentifier(event->attendeeCommentChanged(), identifier);
        wrapper.setAttendeeStatusFlagForIdentifier(event->attendeeStatusChanged(), identifier);
        // invitationStatus is stored only for identifiers the caller listed, whereas the proper
        // status is stored for every event. For an unlisted event in a new record, the first
        // therefore reads 0 while the second still gives the real status.
        if (needsInvite && needsInvite->count(identifier))
            wrapper.setInvitationStatusForIdentifier(event->invitationStatus(), identifier);
        wrapper.setProperInvitationStatusForIdentifier(event->invitationStatus(), identifier);
    }
    if (auto external = item.externalID())
        wrapper.setExternalIDForIdentifier(external, identifier);
    if (!calendar)
        return;
    auto current = ZAVIdentifierForCalendarEntity(calendar);
    // With a calendar but no event store there is no earlier mapping to consult, so the present
    // calendar is taken as the old one too.
    if (!eventStore) {
        wrapper.oldCalendarIdentifier = current;
        return;
    }
    // The event store takes a shared pointer to a non-const item, so one is obtained from the item
    // itself. This requires that the item is already owned by a shared_ptr; one on the stack would
    // fail here.
    auto self = std::const_pointer_cast<KQCalendarItem>(std::static_pointer_cast<const KQCalendarItem>(item.shared_from_this()));
    // The calendar recorded in the row mapping wins. If the mapping says A and the item now sits
    // in B, oldCalendarIdentifier becomes A while calendarIdentifier names B, which shows the
    // move. An item with no mapping gets its present calendar. One that is mapped but has no
    // recorded calendar leaves the field untouched.
    if (auto stored = eventStore->calendarIdentifierInRowMappingForEventOrTask(self))
        wrapper.oldCalendarIdentifier = stored;
    else if (!eventStore->hasRowMappingForEntity(self))
        wrapper.oldCalendarIdentifier = current;
}

void ZAVICSWrapper::setMinimalPropertiesForItem(const KQCalendarItem& item, const std::string& identifier, ZAVICSWrapper& wrapper)
{
    if (auto* reminder = dynamic_cast<const KQCalendarReminder*>(&item)) {
        // Completion is stored on the wrapper and not in the item's record, so with several
        // completed reminders the last one's date remains. An open reminder changes nothing, and
        // taskCompleted is not set back to false.
        if (auto completed = reminder->completionDate()) {
            wrapper.taskCompleted = true;
            wrapper.taskCompletionDate = completed->timeIntervalSinceReferenceDate();
            KQLogDefault(phoneLog(), "Setting task with identifier %{public}@ as completed, completion date is %{public}@",
                         JYWObfuscate(KQValue(identifier)), KQValue(*completed));
        }
    } else if (dynamic_cast<const KQCalendarEvent*>(&item)) {
        if (auto self = item.selfAttendee()) {
            KQLogDefault(phoneLog(), "self attendee status is 0x%08x for event with identifier %{public}@",
                         static_cast<unsigned>(self->participantStatus), JYWObfuscate(KQValue(identifier)));
            wrapper.setAttendeeStatusForIdentifier(self->participantStatus, identifier);
        }
    }
}

// ---- calendars, sources, deletions ----------------------------------------------------

std::shared_ptr<ZAVCalendarWrapper> ZAVCalendarWrapper::initWithCalendarRefUseAttributes(const std::shared_ptr<KQCalendar>& calendar,
                                                                                         bool useAttributes)
{
    std::shared_ptr<ZAVCalendarWrapper> wrapper(new ZAVCalendarWrapper());
    if (!calendar)
        return wrapper;
    if (useAttributes)
        wrapper->attributes_ = ZAVCalendarAttributes::initWithCalendar(calendar);
    if (auto source = calendar->source())
        wrapper->storeIdentifier_ = ZAVSourceID::initWithSource(source);
    wrapper->calendarIdentifier = calendar->calendarIdentifier();
    return wrapper;
}

std::shared_ptr<ZAVCalendarWrapper> ZAVCalendarWrapper::initWithSourceIdentifierAttributesCalendarIdentifier(
    std::shared_ptr<ZAVSourceID> source, std::shared_ptr<ZAVCalendarAttributes> attributes,
    std::optional<std::string> calendarIdentifier)
{
    std::shared_ptr<ZAVCalendarWrapper> wrapper(new ZAVCalendarWrapper());
    wrapper->storeIdentifier_ = std::move(source);
    wrapper->attributes_ = std::move(attributes);
    wrapper->calendarIdentifier = std::move(calendarIdentifier);
    return wrapper;
}

std::string ZAVCalendarWrapper::objectIdentifier() const
{
    return calendarIdentifier ? *calendarIdentifier : placeholder_.value();
}

std::string ZAVCalendarWrapper::description() const
{
    return KQFormat("<%@ %p, source = %@, calendarIdentifier = %@>", className(), static_cast<const void*>(this),
                    storeIdentifier_ ? KQValue(storeIdentifier_) : KQValue(), KQValue(objectIdentifier()));
}

// Gives a readable name for the description. Numbers outside 0 to 5 become "Unknown", including
// the -1 that ZAVSourceWrapper::description passes when it has no attributes.
std::string ZAVSourceTypeName(int64_t type)
{
    switch (type) {
    case 0:
        return "Local";
    case 1:
        return "Exchange";
    case 2:
        return "CalDAV";
    case 3:
        return "Hosted";
    case 4:
        return "Subscribed";
    case 5:
        return "Birthdays";
    default:
        return "Unknown";
    }
}

// Unlike the calendar wrapper, a null source gives a null pointer, so the result must be checked.
// identifierWhenNone is kept for sources whose attributes carry no persistent account identifier.
std::shared_ptr<ZAVSourceWrapper> ZAVSourceWrapper::initWithSource(const std::shared_ptr<KQCalendarSource>& source,
                                                                   std::optional<std::string> identifierWhenNone)
{
    if (!source)
        return nullptr;
    auto wrapper = initWithAttributes(ZAVSourceAttributes::initWithSource(source));
    wrapper->identifierWhenNone_ = std::move(identifierWhenNone);
    return wrapper;
}

std::shared_ptr<ZAVSourceWrapper> ZAVSourceWrapper::initWithAttributes(std::shared_ptr<ZAVSourceAttributes> attributes)
{
    std::shared_ptr<ZAVSourceWrapper> wrapper(new ZAVSourceWrapper());
    wrapper->attributes_ = std::move(attributes);
    return wrapper;
}

// Tries the account's persistent identifier first, then the one supplied at creation, then
// placeholder_. Objects made through initWithAttributes have no supplied identifier, so they go
// straight from the first to the last.
std::string ZAVSourceWrapper::objectIdentifier() const
{
    if (attributes_ && attributes_->accountPersistentID())
        return *attributes_->accountPersistentID();
    return identifierWhenNone_ ? *identifierWhenNone_ : placeholder_.value();
}

std::string ZAVSourceWrapper::description() const
{
    return KQFormat("<%@ %p; persistentID=%@; type=%@>", className(), static_cast<const void*>(this),
                    JYWObfuscate(attributes_ ? orNil(attributes_->accountPersistentID()) : KQValue()),
                    KQValue(ZAVSourceTypeName(attributes_ ? attributes_->type() : -1)));
}

std::shared_ptr<ZAVDeletionWrapper> ZAVDeletionWrapper::initWithIdentifierCalendarIdentifierType(
    std::optional<std::string> identifier, std::optional<std::string> calendarIdentifier, int32_t type)
{
    std::shared_ptr<ZAVDeletionWrapper> wrapper(new ZAVDeletionWrapper());
    wrapper->identifier_ = std::move(identifier);
    wrapper->calendarIdentifier_ = std::move(calendarIdentifier);
    wrapper->type_ = type;
    return wrapper;
}

// Describes a deletion using the event store's row mapping, which is looked up by record ID, so
// the object itself is not needed. The result is null for a missing argument, for an entity type
// other than the four below, and for a record without a mapped identifier. Only the missing
// argument is logged as an error.
std::shared_ptr<ZAVDeletionWrapper> ZAVDeletionWrapper::deletionWrapperForRecordIDEventStore(
    const KQCalendarObjectIDRef& recordID, const std::shared_ptr<ZAVEventStore>& eventStore)
{
    if (!recordID || !eventStore) {
        KQLogError(phoneLog(), "Called with nil recordID or nil event store");
        return nullptr;
    }
    ZAVDeletionType type;
    switch (static_cast<KQCalendarEntityType>(recordID->entityType())) {
    case KQCalendarEntityType::Calendar:
        type = ZAVDeletionType::Calendar;
        break;
    case KQCalendarEntityType::Event:
        type = ZAVDeletionType::Event;
        break;
    case KQCalendarEntityType::Reminder:
        type = ZAVDeletionType::Reminder;
        break;
    case KQCalendarEntityType::Source:
        type = ZAVDeletionType::Source;
        break;
    default:
        return nullptr;
    }
    // The item's identifier is required, since a deletion has to say what was deleted. The
    // calendar identifier is passed on unchecked.
    auto identifier = eventStore->identifierInRowMappingForRecordIDRef(recordID);
    if (!identifier)
        return nullptr;
    return initWithIdentifierCalendarIdentifierType(identifier, eventStore->calendarIdentifierInRowMappingForRecordIDRef(recordID),
                                                    static_cast<int32_t>(type));
}

std::string ZAVDeletionWrapper::objectIdentifier() const { return identifier_ ? *identifier_ : placeholder_.value(); }

std::string ZAVDeletionWrapper::description() const
{
    // The raw type number is the index, so the order of the names matters: 3 prints "Reminder".
    // The range check keeps numbers such as -1 or 5 from reading outside the array, and they print
    // as nil.
    static const char* names[] = {"None", "Source", "Calendar", "Reminder", "Event"};
    const KQValue name = type_ >= 0 && type_ <= 4 ? KQValue(names[type_]) : KQValue();
    return KQFormat("<%@ %p; type=%@; identifier=%@; calendarIdentifier=%@>", className(), static_cast<const void*>(this), name,
                    orNil(identifier_), orNil(calendarIdentifier_));
}
