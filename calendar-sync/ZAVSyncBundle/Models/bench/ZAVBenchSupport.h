#pragma once

// The seeding every calendar benchmark starts with: a state root of its own
// and a connection to it holding one account source.

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "platform/stores/calendar/KQCalendarStore.h"

struct ZAVBenchStore {
    std::shared_ptr<KQCalendarStore> store;
    std::shared_ptr<KQCalendarSource> source;

    // A new calendar of the source, saved (the caller commits).
    std::shared_ptr<KQCalendar> addCalendar(uint32_t allowedEntityTypes = KQCalendarAllowsEvents)
    {
        auto calendar = KQCalendar::calendarForEntityTypesEventStore(allowedEntityTypes, store);
        calendar->setSource(source);
        store->saveCalendarCommitError(calendar, false, nullptr);
        return calendar;
    }
};

inline ZAVBenchStore ZAVBenchFreshStore(const std::string& name)
{
    const std::string root = std::filesystem::temp_directory_path() / ("kq-" + name + "-bench");
    std::filesystem::remove_all(root);
    setenv("KQ_ROOT", root.c_str(), 1);
    ZAVBenchStore bench{KQCalendarStore::init(), nullptr};
    bench.source = KQCalendarSource::sourceWithEventStore(bench.store);
    bench.source->setSourceType(KQCalendarSourceType::CalDAV);
    bench.store->saveSourceCommitError(bench.source, false, nullptr);
    return bench;
}
