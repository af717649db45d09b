// The calendar's watch store in the watch simulator ("Peers": ["calendar"]):
// the session protocol on the calendar sync service, and in status what the
// watch holds: {sessions, endedSessions, calendars: [title], events: [title],
// sources, unreadable}. Titles are the watch's own data, shown as
// the phone sent them.

#include <map>

#include "calendar-sync/ZAVSyncBundle/Models/ZAVSyncObjects.h"
#include "calendar-sync/ZAVSyncBundle/ZAVProtobufSerializer.h"
#include "calendar-sync/ZAVSyncBundle/ZAVSyncController.h"
#include "platform/tools/watchsim/KQWatchPeer.h"

namespace {

// The item's title: its own when it carries one, else the ICS text's SUMMARY line.
std::string titleOf(const ZAVICSWrapper& item) {
    if (item.title()) return *item.title();
    const KQData ics = item.ICSData().value_or(KQData{});
    const std::string text(ics.begin(), ics.end());
    const std::string key = "\nSUMMARY";
    size_t at = text.find(key);
    if (at == std::string::npos) return {};
    at = text.find(':', at + key.size());
    if (at == std::string::npos) return {};
    const size_t end = text.find_first_of("\r\n", at + 1);
    return text.substr(at + 1, end == std::string::npos ? std::string::npos : end - at - 1);
}

KQValue calendarSummary(const std::vector<ZWTestPeer::Session>& sessions) {
    // The watch's store by object identifier; a deletion names the object it removes.
    std::map<std::string, ZWChangeRef> store;
    std::vector<std::string> order;
    uint64_t unreadable = 0;
    ZAVProtobufSerializer serializer;
    for (const auto& session : sessions) {
        if (!session.phoneSends) continue;
        if (session.reset) store.clear();
        for (const auto& change : session.changes) {
            auto decoded = serializer.changeFromDataOfType(change.bytes, change.type);
            if (!decoded) {
                ++unreadable;
            } else if (auto deletion = std::dynamic_pointer_cast<ZAVDeletionWrapper>(decoded)) {
                store.erase(deletion->identifier().value_or(change.identifier));
            } else {
                const std::string key = decoded->objectIdentifier();
                if (!store.count(key)) order.push_back(key);
                store[key] = decoded;
            }
        }
    }
    KQArray calendars, events;
    uint64_t sources = 0;
    for (const auto& key : order) {
        auto found = store.find(key);
        if (found == store.end()) continue;
        if (auto calendar = std::dynamic_pointer_cast<ZAVCalendarWrapper>(found->second)) {
            calendars.add(calendar->attributes() ? calendar->attributes()->title().value_or("") : std::string());
        } else if (auto item = std::dynamic_pointer_cast<ZAVICSWrapper>(found->second)) {
            events.add(titleOf(*item));
        } else if (std::dynamic_pointer_cast<ZAVSourceWrapper>(found->second)) {
            ++sources;
        }
    }
    return KQDictionary{{"calendars", calendars},
                        {"events", events}, {"sources", sources}, {"unreadable", unreadable}};
}

const kq::watchsim::WatchPeerRegistration kRegistration{
    kq::watchsim::WatchSyncKind{"calendar", ZAVSyncServiceName, {}, calendarSummary}};

}  // namespace
