#pragma once

// Nights made from fields, and an app strings table with the sleep pages'
// format texts, so filled formats can be read back.

#include <filesystem>
#include <fstream>
#include <string>

#include "platform/fs/KQBundle.h"
#include "platform/kits/healthinterface/XJSleepAnalysis.h"

inline XJSleepDayRef QVTestNight(XJSleepPeriod::Fields fields) {
    const KQDate end = fields.endDate;
    return XJSleepDay::dayWithPrimarySleepPeriodEndDate(XJSleepPeriod::periodWithFields(std::move(fields)), end);
}

// Asleep and in-bed seconds, from 22:00 before `endSeconds` minus the time in bed.
inline XJSleepDayRef QVTestNight(double asleep, double inBed, double endSeconds = 788947200 /* 2026-01-01 08:00 */) {
    XJSleepPeriod::Fields f;
    f.asleepDuration = asleep;
    f.inBedDuration = inBed;
    f.endDate = KQDate(endSeconds);
    f.startDate = KQDate(endSeconds - std::max(asleep, inBed));
    f.efficiency = inBed > 0 ? asleep / inBed : 0;
    return QVTestNight(f);
}

// Installs the table as the main bundle's "Quillmere-Localizable" in `root`.
inline void QVTestInstallSleepStrings(const std::string& root) {
    const std::string folder = root + "/SleepStrings.bundle/Base" + KQBundleLanguageFolderSuffix;
    std::filesystem::create_directories(folder);
    std::ofstream(folder + "/Quillmere-Localizable.strings")
        << R"(<?xml version="1.0" encoding="UTF-8"?><plist version="1.0"><dict>)"
        << "<key>BEDTIME_CONSISTENCY_LATE</key><string>Late by %@</string>"
        << "<key>BEDTIME_CONSISTENCY_EARLY</key><string>Early by %@</string>"
        << "<key>TIME_IN_BED_HEADER</key><string>Time in Bed</string>"
        << "<key>TIME_ASLEEP_HEADER</key><string>Time Asleep</string>"
        << "</dict></plist>";
    KQBundle::setMainBundle(KQBundle::bundleWithPath(root + "/SleepStrings.bundle"));
}
