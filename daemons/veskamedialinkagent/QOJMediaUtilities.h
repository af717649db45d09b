#pragma once
// Utilities built into the link agent beside its server: an application
// icon generator and a performance-test helper.

#include <optional>
#include <string>

#include "platform/core/KQValue.h"
#include "platform/ui/UXGraphics.h"

class QOJApplicationIconGenerator {
public:
    // The installed application's cached icon of that variant at `scale`; nil
    // (with an error line) without one or when its record's state is not valid.
    static UXImageRef iconImageForApplicationVariantScale(const std::string& bundleIdentifier, int64_t variant,
                                                         double scale);
    // A new image of the new size with the image drawn into it.
    static UXImageRef resizeIconImageNewSize(const UXImageRef& image, double width, double height);
};

// The folder under the state root where results land (made 0700 on first write).
inline constexpr const char* ZYPerfTestingResultsFolder = "/tmp/com.orvane.veskamedialinkagent";

class ZYPerfTestingUtil {
public:
    // "PerformanceTestingEnabled" of the process's standard preferences.
    static bool perfTestingEnabled();
    static double hostAbsoluteTimeGetCurrent();
    // Writes `results` as a property list to
    // "<folder>/VeskaMusic-<test>-PPT-Results_<yyyy-MM-dd-HHmmssSSS>.plist" (UTC), only
    // while testing is enabled on an internal build; the test name is reduced to
    // [A-Za-z0-9._-]. Failures are ignored.
    static void writeResultsToDiskForTest(const KQValue& results, const std::string& testName);
    // The path a write now would target; none when the name reduces to nothing.
    static std::optional<std::string> resultsPathForTest(const std::string& testName);
};
