#pragma once

// Identity values by which calendars and account sources travel to the
// watch: an identifier, or the role "default local calendar" / "local store".

#include <memory>
#include <optional>
#include <string>

#include "platform/core/KQObject.h"
#include "platform/stores/calendar/KQCalendarStore.h"

inline constexpr double ZAVCalendarIDCacheExpiration = 30.0;
inline constexpr size_t ZAVCalendarIDCacheCountLimit = 50;
inline constexpr const char* ZAVCalendarIDDefaultLocalKey = ">>LOCAL<<";

class ZAVCalendarID : public KQObject {
    KQ_CLASS(ZAVCalendarID, KQObject)

public:
    // nil for a nil calendar or one whose connection is gone.
    static std::shared_ptr<ZAVCalendarID> initWithCalendar(const std::shared_ptr<KQCalendar>& calendar);
    // The interned identity: an equal one made within the cache's lifetime is
    // answered instead (every default-local identity shares one entry).
    static std::shared_ptr<ZAVCalendarID> initWithIdentifierIsDefaultLocalCalendar(std::optional<std::string> identifier,
                                                                                 bool isDefaultLocalCalendar);

    static std::shared_ptr<KQCalendar> calendarInStoreWithZAVCalendarID(const std::shared_ptr<KQCalendarStore>& store,
                                                                       const std::shared_ptr<ZAVCalendarID>& calendarID);
    // Remembers the object ID of the store's default local calendar, read on a new connection.
    static void resetLocalCalendarCache();

    const std::optional<std::string>& identifier() const { return identifier_; }
    bool isDefaultLocalCalendar() const { return isDefaultLocalCalendar_; }

    std::string description() const override;
    uint64_t hash() const override;
    bool isEqual(const KQObject& other) const override;

protected:
    ZAVCalendarID(std::optional<std::string> identifier, bool isDefaultLocalCalendar)
        : identifier_(std::move(identifier)), isDefaultLocalCalendar_(isDefaultLocalCalendar) {}

private:
    std::optional<std::string> identifier_;
    bool isDefaultLocalCalendar_;
};

class ZAVSourceID : public KQObject {
    KQ_CLASS(ZAVSourceID, KQObject)

public:
    static std::shared_ptr<ZAVSourceID> initWithSource(const std::shared_ptr<KQCalendarSource>& source);
    static std::shared_ptr<ZAVSourceID> initWithPersistentIDIsLocalStore(std::optional<std::string> persistentID,
                                                                        bool isLocalStore);
    static std::shared_ptr<KQCalendarSource> eventSourceForDatabaseIdentifier(const std::shared_ptr<KQCalendarStore>& store,
                                                                              const std::shared_ptr<ZAVSourceID>& sourceID);

    const std::optional<std::string>& persistentID() const { return persistentID_; }
    bool isLocalStore() const { return isLocalStore_; }

    // Identity equality: ZAVSourceID defines none of its own.
    std::string description() const override;

protected:
    ZAVSourceID(std::optional<std::string> persistentID, bool isLocalStore)
        : persistentID_(std::move(persistentID)), isLocalStore_(isLocalStore) {}

private:
    std::optional<std::string> persistentID_;
    bool isLocalStore_;
};
