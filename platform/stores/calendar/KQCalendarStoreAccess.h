#pragma once

// Inside the calendar store module only: how the connection reaches the
// private state of its objects.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/stores/calendar/KQCalendarObjects.h"

struct KQCalendarStoreAccess {
    // A new object of the connection with a temporary id; nil without a connection.
    template <class T>
    static std::shared_ptr<T> make(const std::shared_ptr<KQCalendarStore>& store, KQCalendarEntityType type) {
        if (!store)
            return nullptr;
        auto object = kq::as<T>(kq::detail::ClassFactory<T>::create());
        object->objectID_ = KQCalendarObjectID::temporaryObjectIDWithEntityType(static_cast<int32_t>(type));
        object->store_ = store;
        object->changed_ = true;
        adopt(*store, object);
        return object;
    }
    // Defined where the store reads rows.
    template <class Bind>
    static std::vector<std::shared_ptr<KQCalendarObject>> loadRows(KQCalendarStore& store, int table,
                                                                 const std::string& where, Bind&& bind);
    static void adopt(KQCalendarStore& store, const std::shared_ptr<KQCalendarObject>& object);
    // Runs an asynchronous answer on the connection's queue (later when the
    // test face asked for a delay).
    static void answer(KQCalendarStore& store, std::function<void()> block);
    // Saved on the connection and not yet committed.
    static bool isPendingInsert(KQCalendarStore& store, const KQCalendarObject& object);

    // A committed object of the connection, of the class its id's entity type names.
    static std::shared_ptr<KQCalendarObject> makeLoaded(const std::shared_ptr<KQCalendarStore>& store,
                                                        const KQCalendarObjectIDRef& id) {
        std::shared_ptr<KQCalendarObject> object;
        switch (static_cast<KQCalendarEntityType>(id->entityType())) {
        case KQCalendarEntityType::Source:
            object = kq::as<KQCalendarObject>(kq::detail::ClassFactory<KQCalendarSource>::create());
            break;
        case KQCalendarEntityType::Calendar:
            object = kq::as<KQCalendarObject>(kq::detail::ClassFactory<KQCalendar>::create());
            break;
        case KQCalendarEntityType::Event:
            object = kq::as<KQCalendarObject>(kq::detail::ClassFactory<KQCalendarEvent>::create());
            break;
        case KQCalendarEntityType::Reminder:
            object = kq::as<KQCalendarObject>(kq::detail::ClassFactory<KQCalendarReminder>::create());
            break;
        default:
            object = kq::as<KQCalendarObject>(kq::detail::ClassFactory<KQCalendarItem>::create());
            break;
        }
        object->objectID_ = id;
        object->store_ = store;
        return object;
    }
    // Takes the committed values of a row.
    static void fill(KQCalendarObject& object, KQDictionary properties, KQCalendarObjectIDRef parent,
                     KQCalendarObjectIDRef master) {
        object.properties_ = std::move(properties);
        object.parentID_ = std::move(parent);
        object.masterID_ = std::move(master);
        object.changed_ = false;
    }
    static void committed(KQCalendarObject& object, KQCalendarObjectIDRef id) {
        object.objectID_ = std::move(id);
        object.changed_ = false;
    }
    static void deleted(KQCalendarObject& object) { object.deleted_ = true; }

    static const KQCalendarObjectIDRef& parentID(const KQCalendarObject& object) { return object.parentID_; }
    static void setParentID(KQCalendarObject& object, KQCalendarObjectIDRef id, bool change = true) {
        object.parentID_ = std::move(id);
        object.changed_ = object.changed_ || change;
    }
    static const KQCalendarObjectIDRef& masterID(const KQCalendarObject& object) { return object.masterID_; }
    static void setMasterID(KQCalendarObject& object, KQCalendarObjectIDRef id, bool change = true) {
        object.masterID_ = std::move(id);
        object.changed_ = object.changed_ || change;
    }
};
