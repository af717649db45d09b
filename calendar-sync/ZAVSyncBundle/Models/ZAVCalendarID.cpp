#include "calendar-sync/ZAVSyncBundle/Models/ZAVCalendarID.h"

#include <cstdio>
#include <mutex>

#include "platform/core/KQShared.h"
#include "platform/core/KQString.h"
#include "sync-support/JYWLog.h"
#include "sync-support/JYWTimedCache.h"

namespace {

// Process-wide: the identity cache and the remembered default-local object ID.
struct CalendarIDState {
    std::shared_ptr<JYWTimedCache> cache;
    std::mutex mutex;
    KQCalendarObjectIDRef defaultLocalObjectID;

    static std::shared_ptr<CalendarIDState> shared() {
        return KQShared<CalendarIDState>::get([] {
            auto state = std::make_shared<CalendarIDState>();
            state->cache = JYWTimedCache::initWithExpiration(ZAVCalendarIDCacheExpiration);
            state->cache->setCountLimit(ZAVCalendarIDCacheCountLimit);
            return state;
        });
    }
};

std::string withAddress(const KQObject& object, const std::string& detail)
{
    char address[32];
    std::snprintf(address, sizeof address, "%p", static_cast<const void*>(&object));
    return '<' + object.className() + ' ' + address + "; " + detail + '>';
}

}  // namespace

std::shared_ptr<ZAVCalendarID> ZAVCalendarID::initWithCalendar(const std::shared_ptr<KQCalendar>& calendar)
{
    if (!calendar || !calendar->store())
        return nullptr;
    KQCalendarObjectIDRef defaultLocal;
    {
        auto state = CalendarIDState::shared();
        std::lock_guard lock(state->mutex);
        defaultLocal = state->defaultLocalObjectID;
    }
    if (defaultLocal && calendar->objectID()->isEqual(*defaultLocal))
        return initWithIdentifierIsDefaultLocalCalendar(std::nullopt, true);
    return initWithIdentifierIsDefaultLocalCalendar(calendar->calendarIdentifier(), false);
}

std::shared_ptr<ZAVCalendarID> ZAVCalendarID::initWithIdentifierIsDefaultLocalCalendar(std::optional<std::string> identifier,
                                                                                     bool isDefaultLocalCalendar)
{
    std::optional<std::string> key = isDefaultLocalCalendar ? std::optional<std::string>(ZAVCalendarIDDefaultLocalKey) : identifier;
    // Without a key there is nothing to intern under.
    if (!key)
        return std::shared_ptr<ZAVCalendarID>(new ZAVCalendarID(std::move(identifier), isDefaultLocalCalendar));
    auto cache = CalendarIDState::shared()->cache;
    if (auto cached = cache->objectForKey(KQValue(*key)).objectAs<ZAVCalendarID>())
        return cached;
    std::shared_ptr<ZAVCalendarID> made(new ZAVCalendarID(std::move(identifier), isDefaultLocalCalendar));
    cache->setObjectForKey(KQValue(made), KQValue(*key));
    return made;
}

std::shared_ptr<KQCalendar> ZAVCalendarID::calendarInStoreWithZAVCalendarID(const std::shared_ptr<KQCalendarStore>& store,
                                                                            const std::shared_ptr<ZAVCalendarID>& calendarID)
{
    if (!store || !calendarID)
        return nullptr;
    if (calendarID->isDefaultLocalCalendar())
        return store->defaultLocalCalendar();
    return calendarID->identifier() ? store->calendarWithIdentifier(*calendarID->identifier()) : nullptr;
}

void ZAVCalendarID::resetLocalCalendarCache()
{
    auto store = KQCalendarStore::init();
    auto calendar = store ? store->defaultLocalCalendar() : nullptr;
    auto state = CalendarIDState::shared();
    std::lock_guard lock(state->mutex);
    state->defaultLocalObjectID = calendar ? calendar->objectID() : nullptr;
}

std::string ZAVCalendarID::description() const
{
    return withAddress(*this, isDefaultLocalCalendar_ ? std::string("Default local calendar")
                                                      : "UUID: " + identifier_.value_or("(null)"));
}

uint64_t ZAVCalendarID::hash() const
{
    if (isDefaultLocalCalendar_)
        return 1;
    return identifier_ ? KQString::stringHash(*identifier_) : 0;
}

bool ZAVCalendarID::isEqual(const KQObject& other) const
{
    if (&other == this)
        return true;
    auto id = kq::as<const ZAVCalendarID>(&other);
    if (!id)
        return false;
    // A default-local identity equals only default-local ones, so equal identities hash alike.
    if (isDefaultLocalCalendar_ || id->isDefaultLocalCalendar_)
        return isDefaultLocalCalendar_ && id->isDefaultLocalCalendar_;
    return identifier_ && identifier_ == id->identifier_;
}

// Sources

std::shared_ptr<ZAVSourceID> ZAVSourceID::initWithSource(const std::shared_ptr<KQCalendarSource>& source)
{
    if (!source)
        return nullptr;
    auto store = source->store();
    if (!store)
        return initWithPersistentIDIsLocalStore(std::nullopt, false);
    auto local = store->localSource();
    if (local && local->sourceIdentifier() && local->sourceIdentifier() == source->sourceIdentifier())
        return initWithPersistentIDIsLocalStore(std::nullopt, true);
    return initWithPersistentIDIsLocalStore(source->sourceIdentifier(), false);
}

std::shared_ptr<ZAVSourceID> ZAVSourceID::initWithPersistentIDIsLocalStore(std::optional<std::string> persistentID,
                                                                          bool isLocalStore)
{
    return std::shared_ptr<ZAVSourceID>(new ZAVSourceID(std::move(persistentID), isLocalStore));
}

std::shared_ptr<KQCalendarSource> ZAVSourceID::eventSourceForDatabaseIdentifier(const std::shared_ptr<KQCalendarStore>& store,
                                                                                const std::shared_ptr<ZAVSourceID>& sourceID)
{
    if (!store || !sourceID)
        return nullptr;
    if (sourceID->isLocalStore())
        return store->localSource();
    return sourceID->persistentID() ? store->sourceWithIdentifier(*sourceID->persistentID()) : nullptr;
}

std::string ZAVSourceID::description() const
{
    if (isLocalStore_)
        return withAddress(*this, "Local store");
    const KQValue shown = JYWObfuscateText(persistentID_);
    return withAddress(*this, "persistentID: " + (shown.isNil() ? std::string("(null)") : shown.stringValue()));
}
