/*
 * Holds the framework's shared names and small helpers: paths and build facts, log handles,
 * null-aware equality, class checks on dynamic values and face style titles. The two validators
 * walk a collection and pass each part to one shared check, which throws on the first mismatch;
 * decoders elsewhere in the framework rely on that exception to refuse bad content.
 */
#include "platform/kits/faces/QELDefines.h"

#include <map>

#include "platform/core/KQException.h"
#include "platform/core/KQShared.h"
#include "platform/device/KQDeviceAnswers.h"
#include "platform/device/KQSystemVersion.h"
#include "platform/fs/KQRoot.h"

const char* const QELDaemonPreferencesDomain = "com.orvane.veskatimekitd";
const char* const QELFacePreferencesDomain = "com.orvane.veskatimekit.faces";
const char* const QELCollectionIdentifierLibraryFaces = "LibraryFaces";
const char* const QELCollectionIdentifierPhotosFaces = "PhotosFaces";
const char* const QELCollectionIdentifierLegacyPhotoFaces = "LegacyPhotoFaces";
const char* const ZLVActiveDeviceChangedNotification = "ZLVActiveDeviceChangedNotification";

std::string QELHomeDirectory() { return KQRoot::resolve("/var/owner/Library/VeskaTimeKit"); }

std::string QELBuildVersion() {
    return KQSystemVersion::copySystemVersionDictionary().get(KQSystemVersionBuildVersionKey).stringValue();
}

bool QELInternalBuild() { return KQDeviceAnswers::isInternalInstall(); }

KQLogHandle QELLoggingObjectForDomain(int domain) {
    // Built once, at the first call. A number without an entry still gets a category of its own: 4
    // logs under "snapshots", 2 under "domain-2".
    static const std::map<int, const char*> kCategories = {
        {1, "daemon"}, {4, "snapshots"}, {5, "sync"}, {8, "collectionstore"}, {10, "storeio"}, {17, "migration"},
    };
    auto it = kCategories.find(domain);
    std::string category = it != kCategories.end() ? it->second : "domain-" + std::to_string(domain);
    return KQLogCreate("com.orvane.veskatimekit", category);
}

bool QELEqualStrings(const std::optional<std::string>& a, const std::optional<std::string>& b) {
    return QELEqualObjects(a, b);
}

bool QELEqualObjects(const std::shared_ptr<KQObject>& a, const std::shared_ptr<KQObject>& b) {
    // Two nulls are equal, and a null never equals an object. Past this line both pointers can be
    // dereferenced.
    if (!a || !b) return !a && !b;
    // The same object counts as equal without calling isEqual.
    return a == b || a->isEqual(*b);
}

std::string QELValueClassName(const KQValue& value) {
    // The four numeric kinds, booleans included, share one name, while an object reports the name
    // of its own class. The result serves the message that the validators throw.
    switch (value.kind()) {
    case KQValueKind::Nil: return "nil";
    case KQValueKind::Null: return "KQNull";
    case KQValueKind::Bool:
    case KQValueKind::Int:
    case KQValueKind::UInt:
    case KQValueKind::Double: return "KQNumber";
    case KQValueKind::String: return "KQString";
    case KQValueKind::Data: return "KQData";
    case KQValueKind::Date: return "KQDate";
    case KQValueKind::UUID: return "KQUUID";
    case KQValueKind::Array: return "KQArray";
    case KQValueKind::Dictionary: return "KQDictionary";
    case KQValueKind::Set: return "KQSet";
    case KQValueKind::Object: return value.objectValue()->className();
    }
    return "nil";
}

namespace {

bool isOfClass(const KQValue& value, QELValueClass cls) {
    switch (cls) {
    case QELValueClass::String: return value.isString();
    case QELValueClass::Number: return value.isNumber();
    case QELValueClass::Dictionary: return value.isDictionary();
    case QELValueClass::Array: return value.isArray();
    case QELValueClass::Data: return value.isData();
    case QELValueClass::Date: return value.isDate();
    case QELValueClass::UUID: return value.isUUID();
    }
    // Reached only by a class value outside the enumeration, which then matches nothing.
    return false;
}

// One matching class is enough. An empty list matches nothing, so it refuses every value. The word
// in what names the failing part: a number where strings are wanted in an array gives "unexpected
// element of class KQNumber", followed by the value.
void require(const KQValue& value, std::initializer_list<QELValueClass> classes, const char* what) {
    for (auto cls : classes) {
        if (isOfClass(value, cls)) return;
    }
    throw KQException(KQInvalidArgumentException,
                      KQFormat("unexpected %s of class %@: %@", what, QELValueClassName(value), value));
}

}  // namespace

void QELValidateArray(const KQValue& array, std::initializer_list<QELValueClass> elementClasses) {
    // The container is checked before arrayValue() is used on it. An empty array passes, and the
    // contents of nested collections are not looked into.
    require(array, {QELValueClass::Array}, "collection");
    for (const auto& element : array.arrayValue()) require(element, elementClasses, "element");
}

void QELValidateDictionary(const KQValue& dictionary, std::initializer_list<QELValueClass> keyClasses,
                           std::initializer_list<QELValueClass> valueClasses) {
    require(dictionary, {QELValueClass::Dictionary}, "collection");
    for (const auto& [key, value] : dictionary.dictionaryValue()) {
        // The key is checked before its value, so an entry with both wrong is reported by its key.
        require(key, keyClasses, "key");
        require(value, valueClasses, "value");
    }
}

std::optional<std::string> QELFaceStyleTitle(int64_t faceStyle) {
    static const std::map<int64_t, std::string> titles{
        {1, "Simple"},     {3, "Color"},         {4, "Modular"},          {7, "Time-Lapse"},      {9, "Astronomy"},
        {14, "Tavrek"},    {18, "Numerals"},     {19, "Laurex Analog"},   {22, "Photos"},         {23, "Kaleidoscope"},
        {27, "Breathe"},   {28, "Smoke"},        {29, "Glenmoor Digital"}, {30, "Glenmoor Analog"}, {31, "Metallic"},
        {32, "Fire and Water"},
    };
    // Looked up with find because the style numbers have gaps; a number without a title gives
    // nullopt, which lets callers tell it from a real title.
    auto found = titles.find(faceStyle);
    if (found == titles.end()) return std::nullopt;
    return found->second;
}

std::string QELFaceStyleDescription(int64_t faceStyle) {
    // Always gives some text, fit for logs: 4 gives "Modular", 5 gives "unknown(5)".
    return QELFaceStyleTitle(faceStyle).value_or("unknown(" + std::to_string(faceStyle) + ")");
}

std::shared_ptr<QELMemoryPressureMonitor> QELMemoryPressureMonitor::sharedMemoryPressureMonitor() {
    // The object is created by the lambda, which as part of a member may use a constructor that is
    // not public.
    return KQShared<QELMemoryPressureMonitor>::get(
        [] { return std::shared_ptr<QELMemoryPressureMonitor>(new QELMemoryPressureMonitor()); });
}
