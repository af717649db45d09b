#pragma once

// Fixture of the calendar store code's tests: a fixed time zone and locale,
// obfuscation off, and a store seeded through the store's test face.

#include <string>

#include "platform/devicelink/QLXTestLink.h"
#include "platform/intl/KQIntlTesting.h"
#include "platform/stores/calendar/KQCalendarStore.h"
#include "platform/stores/calendar/KQCalendarStoreTesting.h"
#include "platform/testing/KQTestEnvironment.h"
#include "sync-support/JYWLog.h"

class ZizaziTest : public KQTestEnvironment {
protected:
    void SetUp() override
    {
        KQTestEnvironment::SetUp();
        KQIntlTesting::setSystemTimeZoneName("America/Los_Angeles");
        KQIntlTesting::setCurrentLocaleIdentifier("en_US");
        JYWLog::setObfuscate(false);
    }

    static std::shared_ptr<KQCalendarStore> open() { return KQCalendarStore::init(); }

    // Pairs `watch` on the test link (installed at the first call) with this build.
    void watchBuild(const char* build)
    {
        if (!link)
            link = QLXTestLink::install();
        QLXDeviceProperties properties;
        properties.productBuildVersion = build;
        link->pairWatch(watch, properties);
        runUntilIdle();
    }

    std::shared_ptr<QLXTestLink> link;
    KQUUID watch = KQUUID::random();

    // Lines on the calendar daemon's "phone" handle, every argument shown.
    std::vector<std::string> phoneLines()
    {
        std::vector<std::string> out;
        for (const auto& line : log().lines("phone"))
            out.push_back(line.fullText);
        return out;
    }
    size_t phoneLinesContaining(const std::string& text)
    {
        size_t n = 0;
        for (const auto& line : phoneLines())
            n += line.find(text) != std::string::npos ? 1 : 0;
        return n;
    }
};
