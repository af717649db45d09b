/*
 * Turns an installed application's cached icon data into images, and serves performance tests with
 * a clock reading in seconds and with result files. A results write builds its target path from
 * the reduced test name and the UTC time, insists on a private folder, fills a hidden temporary
 * file there and renames it into place, so a reader does not find a half-written plist under the
 * final name. A failed write gives up silently, whereas a failed icon lookup logs an error and
 * returns null.
 */
#include "daemons/veskamedialinkagent/QOJMediaUtilities.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <ctime>
#include <mutex>

#include "daemons/veskamedialinkagent/QOBLinkAgentLog.h"
#include "platform/core/KQDate.h"
#include "platform/core/KQFormat.h"
#include "platform/core/KQUUID.h"
#include "platform/dispatch/KQClock.h"
#include "platform/fs/KQBitmapFile.h"
#include "platform/fs/KQRoot.h"
#include "platform/launch/KQApplicationWorkspace.h"
#include "platform/plist/KQPlist.h"
#include "platform/prefs/KQUserDefaults.h"

UXImageRef QOJApplicationIconGenerator::iconImageForApplicationVariantScale(const std::string& bundleIdentifier,
                                                                           int64_t variant, double scale) {
    auto record = KQApplicationWorkspace::defaultWorkspace()->applicationRecordWithBundleIdentifier(bundleIdentifier);
    std::optional<KQData> data;
    bool valid = false;
    if (record) {
        data = record->iconDataForVariant(variant);
        valid = record->applicationStateIsValid;
    }
    // A missing record leaves the data empty and the flag false, so it shares the error path of an
    // invalid record, and the log line then shows isValid 0 and (null).
    if (data && valid) {
        auto bitmap = KQBitmapFromFileData(data->data(), data->size());
        if (!bitmap) {
            KQLogError(QOBLog(QOBLogMediaUI), "Failed to create app icon from cached bitmap for %@.", bundleIdentifier);
            return nullptr;
        }
        return UXImage::imageWithImageScale(UXImage::imageWithBitmap(bitmap), scale);
    }
    KQLogError(QOBLog(QOBLogMediaUI), "Failed to generate app icon for %@, isValid: %d, data: %@.", bundleIdentifier,
               int(valid), data ? KQValue(*data).description() : std::string("(null)"));
    return nullptr;
}

UXImageRef QOJApplicationIconGenerator::resizeIconImageNewSize(const UXImageRef& image, double width, double height) {
    UXGraphicsBeginImageContextWithOptions(GRSize{width, height}, false, 0);
    if (auto* context = UXGraphicsGetCurrentContext()) context->drawImage(image, GRRect{{0, 0}, {width, height}});
    auto resized = UXGraphicsGetImageFromCurrentImageContext();
    UXGraphicsEndImageContext();
    return resized;
}

bool ZYPerfTestingUtil::perfTestingEnabled() {
    return KQUserDefaults::standardUserDefaults()->boolForKey("PerformanceTestingEnabled");
}

double ZYPerfTestingUtil::hostAbsoluteTimeGetCurrent() {
    // The timebase ratio gives nanoseconds per tick and 1e-9 turns them into seconds: at 125/3, 24
    // ticks are 1000 ns, or 0.000001 s. The static is computed once, on the first call.
    static const double factor = [] {
        const KQTimebase timebase = KQClock::timebase();
        return double(timebase.numer) / double(timebase.denom) * 1e-9;
    }();
    return double(KQClock::machTicks()) * factor;
}

namespace {

// Characters outside the set are dropped, not replaced, so "Scroll / List" becomes "ScrollList"
// and two different names can end up the same. No slash survives, which keeps the result a single
// path component.
std::string reducedName(const std::string& name) {
    std::string out;
    for (char c : name)
        if (std::isalnum(static_cast<unsigned char>(c)) || c == '.' || c == '_' || c == '-') out += c;
    // Dots alone could name the folder itself or its parent.
    if (out.find_first_not_of('.') == std::string::npos) return {};
    return out;
}

std::string dateText() {
    const double seconds = KQDate::now().timeIntervalSince1970();
    const time_t whole = time_t(std::floor(seconds));
    // The fraction of the second becomes milliseconds, so 12.5 s gives 500. The cap keeps the
    // field at three digits.
    const int millis = std::min(999, int(std::floor((seconds - double(whole)) * 1000)));
    struct tm parts {};
    gmtime_r(&whole, &parts);
    char text[64];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d-%02d%02d%02d%03d", parts.tm_year + 1900, parts.tm_mon + 1,
                  parts.tm_mday, parts.tm_hour, parts.tm_min, parts.tm_sec, millis);
    return text;
}

// The results folder, made 0700 and refused when it is not our own plain directory.
std::optional<std::string> resultsFolder() {
    const std::string folder = KQRoot::resolve(ZYPerfTestingResultsFolder);
    ::mkdir(KQRoot::resolve("/tmp").c_str(), 0755);
    ::mkdir(folder.c_str(), 0700);
    // The mkdir results are ignored because the folder may already exist; this check decides
    // instead. lstat examines a symbolic link itself, so a link fails S_ISDIR, and a mode such as
    // 0750 fails because 0750 & 077 is 050.
    struct stat info {};
    if (::lstat(folder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode) || info.st_uid != ::geteuid() ||
        (info.st_mode & 077) != 0)
        return std::nullopt;
    return folder;
}

}  // namespace

std::optional<std::string> ZYPerfTestingUtil::resultsPathForTest(const std::string& testName) {
    const std::string name = reducedName(testName);
    if (name.empty()) return std::nullopt;
    return KQRoot::resolve(ZYPerfTestingResultsFolder) + "/" +
           KQFormat("VeskaMusic-%@-PPT-Results_%@.plist", name, dateText());
}

void ZYPerfTestingUtil::writeResultsToDiskForTest(const KQValue& results, const std::string& testName) {
    const auto path = resultsPathForTest(testName);
    const auto folder = resultsFolder();
    if (!path || !folder) return;
    const auto bytes = KQPlist::dataFromValue(results, KQPlistFormat::XML);
    if (!bytes) return;
    // The temporary file lives in the results folder itself because rename is atomic only within
    // one file system.
    const std::string temporary = *folder + "/.results-" + KQUUID::UUID().UUIDString();
    const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) return;
    size_t written = 0;
    // write may take fewer bytes than asked, so the loop resumes at the offset reached; an error
    // or a zero return ends it short.
    while (written < bytes->size()) {
        const ssize_t n = ::write(fd, bytes->data() + written, bytes->size() - written);
        if (n <= 0) break;
        written += size_t(n);
    }
    const bool ok = written == bytes->size();
    ::close(fd);
    // A short write or a failed rename removes the temporary file, so no partial results stay
    // behind.
    if (!ok || ::rename(temporary.c_str(), path->c_str()) != 0) ::unlink(temporary.c_str());
}
