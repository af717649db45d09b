#pragma once
// What the face daemon needs of the platform's watch-face framework: places,
// settings, log domains, validation helpers and collection identifiers.
#include <atomic>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <optional>
#include <string>

#include "platform/core/KQObject.h"
#include "platform/core/KQValue.h"
#include "platform/log/KQLog.h"

// "<root>/var/owner/Library/VeskaTimeKit": the face daemon's data folder.
std::string QELHomeDirectory();
// The system's build version ("ProductBuildVersion"); "" when unknown.
std::string QELBuildVersion();
bool QELInternalBuild();

extern const char* const QELDaemonPreferencesDomain;  // "com.orvane.veskatimekitd"
extern const char* const QELFacePreferencesDomain;    // "com.orvane.veskatimekit.faces"

extern const char* const QELCollectionIdentifierLibraryFaces;       // "LibraryFaces"
extern const char* const QELCollectionIdentifierPhotosFaces;        // "PhotosFaces"
extern const char* const QELCollectionIdentifierLegacyPhotoFaces;   // "LegacyPhotoFaces"

extern const char* const ZLVActiveDeviceChangedNotification;  // "ZLVActiveDeviceChangedNotification"

// One handle per numeric domain: 1 daemon, 4 snapshots, 5 face sync, 8 collection stores,
// 10 store reads and writes, 17 migration; others get "domain-<n>".
KQLogHandle QELLoggingObjectForDomain(int domain);

// Two absent values are equal.
bool QELEqualStrings(const std::optional<std::string>& a, const std::optional<std::string>& b);
template <class T>
bool QELEqualObjects(const std::optional<T>& a, const std::optional<T>& b) {
    return a.has_value() == b.has_value() && (!a || *a == *b);
}
bool QELEqualObjects(const std::shared_ptr<KQObject>& a, const std::shared_ptr<KQObject>& b);

// Kinds a validated collection may hold. Number is any boolean, integer or
// floating value.
enum class QELValueClass { String, Number, Dictionary, Array, Data, Date, UUID };
// Name of the value's class in exception texts ("KQString", "KQNumber", ...,
// "nil" for nothing).
std::string QELValueClassName(const KQValue& value);
// Raise KQInvalidArgumentException unless the value is an array (or a
// dictionary) whose every element (key and value) is of the given classes.
void QELValidateArray(const KQValue& array, std::initializer_list<QELValueClass> elementClasses);
void QELValidateDictionary(const KQValue& dictionary, std::initializer_list<QELValueClass> keyClasses,
                           std::initializer_list<QELValueClass> valueClasses);

// The title of a face style as the face screens show it ("Photos"); none for
// a style the framework does not know.
std::optional<std::string> QELFaceStyleTitle(int64_t faceStyle);
// The style's title, or "unknown(<n>)".
std::string QELFaceStyleDescription(int64_t faceStyle);

// Process-wide count of the daemon's open transactions, which the memory
// pressure handling weighs.
class QELMemoryPressureMonitor : public KQObject {
    KQ_CLASS(QELMemoryPressureMonitor, KQObject)
public:
    static std::shared_ptr<QELMemoryPressureMonitor> sharedMemoryPressureMonitor();
    void incrementTransactionCount() { count_.fetch_add(1); }
    void decrementTransactionCount() { count_.fetch_sub(1); }
    int64_t transactionCount() const { return count_.load(); }

protected:
    QELMemoryPressureMonitor() = default;

private:
    std::atomic<int64_t> count_{0};
};
