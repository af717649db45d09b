/*
 * Turns values and objects into a property-list tree and back, checking classes on the way in.
 * Encoding walks a value with encodeNode, and each object writes its fields through a child
 * archiver; decoding mirrors this with decodeNode and child unarchivers. Both sides find classes
 * in one locked registry, filled by registrars at load time. Encoding failures travel as a private
 * exception up to the top archiver, which records the first and reports it from encodedData;
 * decoding failures are KQExceptions, which unarchivedObjectOfClasses turns into an error.
 */
#include "platform/archive/KQKeyedArchiver.h"

#include <algorithm>
#include <map>
#include <mutex>
#include <vector>

#include "platform/core/KQException.h"
#include "platform/core/KQFormat.h"
#include "platform/plist/KQPlist.h"

namespace {

// Marks a dictionary node as something other than a plain dictionary; its value is a class name or
// one of the tags below.
constexpr const char* kClassKey = "$class";
constexpr const char* kArchiverName = "KQKeyedArchiver";
// The reader accepts just this number, so raising it makes older archives unreadable.
constexpr int64_t kArchiveVersion = 1;

// Tags of the value kinds plists cannot hold; they start with '$' so no
// class name can collide with them.
constexpr const char* kTagNil = "$nil";
constexpr const char* kTagNull = "$null";
constexpr const char* kTagUInt = "$uint";
constexpr const char* kTagUUID = "$uuid";
constexpr const char* kTagSet = "$set";
constexpr const char* kTagDict = "$dict";

// Class objects for the value kinds; never instantiated.
struct StringTag {};
struct NumberTag {};
struct DataTag {};
struct DateTag {};
struct UUIDTag {};
struct NullTag {};
struct ArrayTag {};
struct DictionaryTag {};
struct SetTag {};

// The static exists once per Tag and keeps the name of the first call, so each tag type must go
// with one name.
template <class Tag>
const KQClass* valueClass(const char* name) {
    static const KQClass* cls = KQClass::registerClass(name, KQObject::kqClass(), typeid(Tag));
    return cls;
}

// Registered at load time so KQClass::named finds them before first use.
[[maybe_unused]] const bool kValueClassesRegistered = [] {
    KQValueClasses::propertyListClasses();
    return true;
}();

// byName serves decoding and may hold several names for one class; byClass serves encoding and
// holds one entry per class. Both are guarded by the mutex.
struct Registry {
    std::mutex mutex;
    std::map<std::string, kq::detail::SecureCodingEntry, std::less<>> byName;
    std::map<const KQClass*, kq::detail::SecureCodingEntry> byClass;
};

Registry& registry() {
    static Registry* r = new Registry();  // bundles may register while the process exits
    return *r;
}

// Copies the entry out, so the caller can run its functions without holding the lock; encoding
// nested objects comes back here and would otherwise deadlock.
bool findByClass(const KQClass* cls, kq::detail::SecureCodingEntry* entry) {
    Registry& r = registry();
    std::lock_guard<std::mutex> lock(r.mutex);
    auto it = r.byClass.find(cls);
    if (it == r.byClass.end()) return false;
    *entry = it->second;
    return true;
}

// Object keys may not collide with "$class": a stored key that starts with
// '$' gets one more.
std::string storedKey(std::string_view key) {
    // "name" stays "name", "$class" becomes "$$class" and "$$x" becomes "$$$x", so two different
    // keys never meet.
    if (!key.empty() && key.front() == '$') return '$' + std::string(key);
    return std::string(key);
}

// Not derived from KQException, so a handler for that type in an object's encodeWithCoder does not
// swallow it.
struct EncodeFailure {
    std::string reason;
};

[[noreturn]] void failEncode(std::string reason) { throw EncodeFailure{std::move(reason)}; }

[[noreturn]] void failDecode(const std::string& reason) {
    throw KQException(KQInvalidUnarchiveOperationException, reason);
}

// An unsigned 7 becomes {"$class": "$uint", "v": 7}; a nil value leaves out "v".
KQDictionary tagged(const char* tag, KQValue value) {
    KQDictionary d;
    d.set(kClassKey, tag);
    if (!value.isNil()) d.set("v", std::move(value));
    return d;
}

// An allowed class also admits its subclasses. An empty set admits nothing, and null entries are
// skipped.
bool isAllowed(const KQClass* cls, const KQClassSet& allowed) {
    return std::any_of(allowed.begin(), allowed.end(),
                       [cls](const KQClass* a) { return a && cls->isSubclassOfClass(a); });
}

bool isContainerOrObject(const KQClass* cls) {
    // Never destroyed: replies still decode on worker threads while the process exits.
    static const KQClassSet& scalars = *new KQClassSet{KQValueClasses::string(), KQValueClasses::number(),
                                                        KQValueClasses::data(),   KQValueClasses::date(),
                                                        KQValueClasses::uuid(),   KQValueClasses::null()};
    // Everything that is not a listed scalar counts, including each class that objects register.
    return !scalars.count(cls);
}

}  // namespace

namespace kq::detail {

// Shared by an archiver and its children; the error in it stays for good once it is set.
struct ArchiveEncodeState {
    KQErrorRef error;
};

struct ArchiveDecodeState {};

// The registry is made on first use, so registrars in different source files can run in any order
// at load time.
SecureCodingRegistrar::SecureCodingRegistrar(const KQClass* cls, SecureDecodeFn decode, SecureEncodeFn encode)
    : cls_(cls) {
    Registry& r = registry();
    std::lock_guard<std::mutex> lock(r.mutex);
    SecureCodingEntry entry{cls, decode, encode};
    // A later registration under the same name takes over the name, while byClass keeps an entry
    // for both classes.
    r.byName[cls->name()] = entry;
    r.byClass[cls] = entry;
}

SecureCodingRegistrar::~SecureCodingRegistrar() {
    Registry& r = registry();
    std::lock_guard<std::mutex> lock(r.mutex);
    auto it = r.byName.find(cls_->name());
    // The name may belong to another class by now, whose entry has to stay.
    if (it != r.byName.end() && it->second.cls == cls_) r.byName.erase(it);
    r.byClass.erase(cls_);
}

void registerSecureCodingAlias(const KQClass* cls, std::string name) {
    Registry& r = registry();
    std::lock_guard<std::mutex> lock(r.mutex);
    auto it = r.byClass.find(cls);
    // A class that is not registered yet is passed over silently, so the alias has to come after
    // its registrar.
    if (it != r.byClass.end()) r.byName[std::move(name)] = it->second;
}

// Takes aliases as well as class names, and copies the entry out for the same reason as
// findByClass.
bool findSecureCodingClass(std::string_view name, SecureCodingEntry* entry) {
    Registry& r = registry();
    std::lock_guard<std::mutex> lock(r.mutex);
    auto it = r.byName.find(name);
    if (it == r.byName.end()) return false;
    *entry = it->second;
    return true;
}

}  // namespace kq::detail

// ---- value classes

const KQClass* KQValueClasses::string() { return valueClass<StringTag>("KQString"); }
const KQClass* KQValueClasses::number() { return valueClass<NumberTag>("KQNumber"); }
const KQClass* KQValueClasses::data() { return valueClass<DataTag>("KQData"); }
const KQClass* KQValueClasses::date() { return valueClass<DateTag>("KQDate"); }
const KQClass* KQValueClasses::uuid() { return valueClass<UUIDTag>("KQUUID"); }
const KQClass* KQValueClasses::null() { return valueClass<NullTag>("KQNull"); }
const KQClass* KQValueClasses::array() { return valueClass<ArrayTag>("KQArray"); }
const KQClass* KQValueClasses::dictionary() { return valueClass<DictionaryTag>("KQDictionary"); }
const KQClass* KQValueClasses::set() { return valueClass<SetTag>("KQSet"); }

KQClassSet KQValueClasses::propertyListClasses() {
    return {string(), number(), data(), date(), uuid(), null(), array(), dictionary(), set()};
}

// Nil has no class. The four number kinds share one, so an allowed set cannot tell a Bool from a
// Double.
const KQClass* KQValueClasses::classOfValue(const KQValue& value) {
    switch (value.kind()) {
        case KQValueKind::Nil: return nullptr;
        case KQValueKind::Null: return null();
        case KQValueKind::Bool:
        case KQValueKind::Int:
        case KQValueKind::UInt:
        case KQValueKind::Double: return number();
        case KQValueKind::String: return string();
        case KQValueKind::Data: return data();
        case KQValueKind::Date: return date();
        case KQValueKind::UUID: return uuid();
        case KQValueKind::Array: return array();
        case KQValueKind::Dictionary: return dictionary();
        case KQValueKind::Set: return set();
        case KQValueKind::Object: return value.objectValue()->objectClass();
    }
    return nullptr;
}

std::string KQClassSetDescription(const KQClassSet& classes) {
    std::vector<std::string> names;
    for (const KQClass* c : classes)
        if (c) names.push_back(c->name());
    // Sorted so that messages do not depend on the order of the set; array and data give
    // "{KQArray, KQData}".
    std::sort(names.begin(), names.end());
    std::string out = "{";
    for (size_t i = 0; i < names.size(); ++i) out += (i ? ", " : "") + names[i];
    return out + "}";
}

// ---- coder base: the half a coder does not implement raises

KQCoder::~KQCoder() = default;

namespace {
[[noreturn]] void notAnEncoder() {
    throw KQException(KQInvalidArchiveOperationException, "this coder only decodes");
}
[[noreturn]] void notADecoder() {
    throw KQException(KQInvalidUnarchiveOperationException, "this coder only encodes");
}
}  // namespace

void KQCoder::encodeObjectForKey(const KQValue&, std::string_view) { notAnEncoder(); }
void KQCoder::encodeBoolForKey(bool, std::string_view) { notAnEncoder(); }
void KQCoder::encodeInt64ForKey(int64_t, std::string_view) { notAnEncoder(); }
void KQCoder::encodeUInt64ForKey(uint64_t, std::string_view) { notAnEncoder(); }
void KQCoder::encodeDoubleForKey(double, std::string_view) { notAnEncoder(); }
bool KQCoder::containsValueForKey(std::string_view) const { notADecoder(); }
KQValue KQCoder::decodeObjectOfClassesForKey(const KQClassSet&, std::string_view) { notADecoder(); }
bool KQCoder::decodeBoolForKey(std::string_view) { notADecoder(); }
int64_t KQCoder::decodeInt64ForKey(std::string_view) { notADecoder(); }
uint64_t KQCoder::decodeUInt64ForKey(std::string_view) { notADecoder(); }
double KQCoder::decodeDoubleForKey(std::string_view) { notADecoder(); }

std::string KQCoder::decodeStringForKey(std::string_view key) {
    return decodeObjectOfClassForKey(KQValueClasses::string(), key).stringValue();
}

KQData KQCoder::decodeDataForKey(std::string_view key) {
    return decodeObjectOfClassForKey(KQValueClasses::data(), key).dataValue();
}

// ---- encoding

namespace {

// Declared early because encodeAll and encodeNode call each other.
KQValue encodeNode(const KQValue& value, const std::shared_ptr<kq::detail::ArchiveEncodeState>& state, int depth);

KQArray encodeAll(const KQArray& values, const std::shared_ptr<kq::detail::ArchiveEncodeState>& state, int depth) {
    KQArray out;
    for (const KQValue& v : values) out.add(encodeNode(v, state, depth));
    return out;
}

// Returns the node for one value. Scalars a plist can hold stay as they are, the others get a tag,
// and containers and objects recurse with depth + 1. Throws EncodeFailure when something cannot be
// archived.
KQValue encodeNode(const KQValue& value, const std::shared_ptr<kq::detail::ArchiveEncodeState>& state, int depth) {
    switch (value.kind()) {
        // Keeps the place of a nil inside a container: dropping it from an array would shift the
        // elements after it.
        case KQValueKind::Nil: return tagged(kTagNil, {});
        case KQValueKind::Null: return tagged(kTagNull, {});
        case KQValueKind::Bool:
        case KQValueKind::Int:
        case KQValueKind::Double:
        case KQValueKind::String:
        case KQValueKind::Data:
        case KQValueKind::Date: return value;
        // The tag is what brings the value back as unsigned, whichever integer kind the plist
        // reader returns.
        case KQValueKind::UInt: return tagged(kTagUInt, value);
        case KQValueKind::UUID: {
            const KQUUID::Bytes bytes = value.uuidValue().bytes();
            return tagged(kTagUUID, KQData(bytes.begin(), bytes.end()));
        }
        default: break;
    }
    // Scalars have returned already, so only nodes that recurse are limited. An object graph that
    // loops back on itself ends here instead of exhausting the stack.
    if (depth >= KQKeyedArchiveMaximumDepth) failEncode("archive nests too deep");
    switch (value.kind()) {
        case KQValueKind::Array: return encodeAll(value.arrayValue(), state, depth + 1);
        case KQValueKind::Set: return tagged(kTagSet, encodeAll(value.setValue().allObjects(), state, depth + 1));
        case KQValueKind::Dictionary: {
            KQDictionary dict = value.dictionaryValue();
            // Only a dictionary whose keys are all strings without a leading '$' is stored
            // directly; otherwise "$class" as a user's key would be taken for the marker. The
            // empty string is a plain key.
            bool plain = std::all_of(dict.begin(), dict.end(), [](const auto& entry) {
                const std::string* key = entry.first.stringPointer();
                return key && !(!key->empty() && key->front() == '$');
            });
            if (plain) {
                KQDictionary out;
                for (const auto& [k, v] : dict) out.set(k, encodeNode(v, state, depth + 1));
                return out;
            }
            // {1: "x"} becomes {"$class": "$dict", "k": [1], "v": ["x"]}.
            KQDictionary out = tagged(kTagDict, {});
            // Keys and values are paired by position when read, so both lists must come in the
            // same order.
            out.set("k", encodeAll(dict.allKeys(), state, depth + 1));
            out.set("v", encodeAll(dict.allValues(), state, depth + 1));
            return out;
        }
        case KQValueKind::Object: {
            std::shared_ptr<KQObject> object = value.objectValue();
            // The child collects this object's fields apart from its parent's, so equal keys in
            // nested objects do not clash.
            KQKeyedArchiver child(state, depth + 1);
            // An object's own encoder goes first; the registry's function serves types such as
            // KQError that register one from outside.
            if (auto* coding = dynamic_cast<const KQSecureCoding*>(object.get())) {
                coding->encodeWithCoder(child);
            } else {
                kq::detail::SecureCodingEntry entry;
                // Looks up the exact class, so a subclass does not inherit its parent's registered
                // encoder.
                if (!findByClass(object->objectClass(), &entry) || !entry.encode)
                    failEncode("class " + object->className() + " does not adopt KQSecureCoding");
                entry.encode(*object, child);
            }
            KQDictionary out = child._fields();
            // No field can be overwritten here, because storedKey never yields "$class".
            out.set(kClassKey, object->className());
            return out;
        }
        default: break;
    }
    // Reached only by a kind that neither switch handles.
    failEncode("value cannot be archived");
}

}  // namespace

// Depth 0 marks the top archiver; children made by encodeNode start at 1 or more.
KQKeyedArchiver::KQKeyedArchiver(std::shared_ptr<kq::detail::ArchiveEncodeState> state, int depth)
    : state_(std::move(state)), depth_(depth) {}

KQKeyedArchiver::~KQKeyedArchiver() = default;

// Both flag values give the same archiver: an object without secure coding is refused either way.
std::shared_ptr<KQKeyedArchiver> KQKeyedArchiver::initRequiringSecureCoding(bool) {
    return std::make_shared<KQKeyedArchiver>(std::make_shared<kq::detail::ArchiveEncodeState>(), 0);
}

void KQKeyedArchiver::put(std::string_view key, KQValue node) { fields_.set(storedKey(key), std::move(node)); }

void KQKeyedArchiver::encodeObjectForKey(const KQValue& object, std::string_view key) {
    // A nil is not stored at all, so the reader sees a missing key.
    if (object.isNil()) return;
    // Nested coders let a failure unwind to the top one, which records it.
    if (depth_ > 0) {
        put(key, encodeNode(object, state_, depth_));
        return;
    }
    // Only the top archiver catches. The failed key is left out and the caller is not told here;
    // the failure shows in encodedData.
    try {
        put(key, encodeNode(object, state_, depth_));
    } catch (const EncodeFailure& failure) {
        // The first failure is kept, as later ones may only follow from it.
        if (!state_->error)
            state_->error = KQError::make(KQBaseErrorDomain, KQCoderInvalidValueError,
                                          {{KQLocalizedDescriptionKey, failure.reason}});
    }
}

void KQKeyedArchiver::encodeBoolForKey(bool value, std::string_view key) { put(key, value); }
void KQKeyedArchiver::encodeInt64ForKey(int64_t value, std::string_view key) { put(key, value); }
// Tagged just as encodeNode does it, so the value reads back through decodeUInt64ForKey and as an
// object.
void KQKeyedArchiver::encodeUInt64ForKey(uint64_t value, std::string_view key) { put(key, tagged(kTagUInt, value)); }
void KQKeyedArchiver::encodeDoubleForKey(double value, std::string_view key) { put(key, value); }

// Gives no data after any recorded failure, even if other keys were encoded well, so a partial
// archive cannot pass for a whole one.
std::optional<KQData> KQKeyedArchiver::encodedData(KQErrorRef* error) const {
    if (state_->error) {
        if (error) *error = state_->error;
        return std::nullopt;
    }
    KQDictionary archive;
    archive.set("$archiver", kArchiverName);
    archive.set("$version", kArchiveVersion);
    // The fields sit one level down, apart from the archive's own header entries.
    archive.set("$top", fields_);
    return KQPlist::dataFromValue(archive, KQPlistFormat::Binary, error);
}

std::optional<KQData> KQKeyedArchiver::archivedDataWithRootObject(const KQValue& root, KQErrorRef* error) {
    auto archiver = initRequiringSecureCoding(true);
    archiver->encodeObjectForKey(root, KQKeyedArchiveRootObjectKey);
    return archiver->encodedData(error);
}

// ---- decoding

namespace {

// `top` is true for the value a caller asked for by key and false for what lies inside a
// container.
KQValue decodeNode(const KQValue& node, const KQClassSet& allowed, bool top, int depth,
                   const std::shared_ptr<kq::detail::ArchiveDecodeState>& state);

void require(const KQClass* cls, const KQClassSet& allowed, bool top) {
    // Scalars inside a container need no permission, nested containers and objects do. With only
    // KQArray allowed, an array of strings passes, an array holding a dictionary fails, and a
    // string asked for directly fails too.
    if (!top && !isContainerOrObject(cls)) return;
    if (!isAllowed(cls, allowed))
        failDecode(KQFormat("value of unexpected class '%@'; allowed classes are '%@'", cls->name(),
                            KQClassSetDescription(allowed)));
}

KQArray decodeArrayNode(const KQValue& node, const KQClassSet& allowed, int depth,
                        const std::shared_ptr<kq::detail::ArchiveDecodeState>& state) {
    if (!node.isArray()) failDecode("archive is malformed: expected an array");
    KQArray out;
    // Elements are judged by the same allowed set as the container that holds them.
    for (const KQValue& v : node.arrayValue()) out.add(decodeNode(v, allowed, false, depth + 1, state));
    return out;
}

// Rebuilds one value from its node, or throws the unarchive exception. Plain scalars and arrays
// are told apart by kind, and dictionaries by "$class": absent means a plain dictionary, a '$' tag
// a special value, another name an object.
KQValue decodeNode(const KQValue& node, const KQClassSet& allowed, bool top, int depth,
                   const std::shared_ptr<kq::detail::ArchiveDecodeState>& state) {
    switch (node.kind()) {
        case KQValueKind::Bool:
        case KQValueKind::Int:
        case KQValueKind::UInt:
        case KQValueKind::Double:
        case KQValueKind::String:
        case KQValueKind::Data:
        case KQValueKind::Date:
            require(KQValueClasses::classOfValue(node), allowed, top);
            return node;
        case KQValueKind::Array:
        case KQValueKind::Dictionary: break;
        // Null, UUID and set values are written as tagged dictionaries, so a bare one means a
        // malformed tree.
        default: failDecode("archive is malformed: unexpected node");
    }
    // Bounds the recursion whatever the data holds.
    if (depth >= KQKeyedArchiveMaximumDepth) failDecode("archive nests too deep");
    if (node.isArray()) {
        require(KQValueClasses::array(), allowed, top);
        return decodeArrayNode(node, allowed, depth, state);
    }
    KQDictionary dict = node.dictionaryValue();
    KQValue classValue = dict.get(kClassKey);
    if (classValue.isNil()) {
        require(KQValueClasses::dictionary(), allowed, top);
        KQDictionary out;
        for (const auto& [k, v] : dict) out.set(k, decodeNode(v, allowed, false, depth + 1, state));
        return out;
    }
    // Points into classValue, which outlives the removal of the key from dict below.
    const std::string* className = classValue.stringPointer();
    if (!className) failDecode("archive is malformed: class name is not a string");
    // Read ahead for the tags; an ordinary object may have a field of its own called "v", which
    // its decoder reads later.
    KQValue v = dict.get("v");
    // Returns before any class check, as nil has no class to test.
    if (*className == kTagNil) return {};
    if (*className == kTagNull) {
        require(KQValueClasses::null(), allowed, top);
        return KQValue::null();
    }
    if (*className == kTagUInt) {
        // The plist reader may return either integer kind, so a signed number passes if it is not
        // negative: 7 is fine, -1 is malformed.
        if (!v.isInteger() || (v.isSigned() && v.integerValue() < 0)) failDecode("archive is malformed: bad unsigned");
        require(KQValueClasses::number(), allowed, top);
        return KQValue(v.unsignedValue());
    }
    if (*className == kTagUUID) {
        auto bytes = v.dataPointer();
        // fromBytes gets a bare pointer, so the length has to be checked first.
        if (!bytes || bytes->size() != 16) failDecode("archive is malformed: bad UUID");
        require(KQValueClasses::uuid(), allowed, top);
        return KQUUID::fromBytes(bytes->data());
    }
    if (*className == kTagSet) {
        require(KQValueClasses::set(), allowed, top);
        KQSet out;
        for (const KQValue& e : decodeArrayNode(v, allowed, depth, state)) out.add(e);
        return out;
    }
    if (*className == kTagDict) {
        require(KQValueClasses::dictionary(), allowed, top);
        KQArray keys = decodeArrayNode(dict.get("k"), allowed, depth, state);
        KQArray values = decodeArrayNode(dict.get("v"), allowed, depth, state);
        // Without this the loop below would index past the shorter list.
        if (keys.count() != values.count()) failDecode("archive is malformed: keys and values differ in count");
        KQDictionary out;
        for (size_t i = 0; i < keys.count(); ++i) {
            if (keys[i].isNil()) failDecode("archive is malformed: nil key");
            out.set(keys[i], values[i]);
        }
        return out;
    }
    // An object: its class must be registered and allowed before anything is made.
    kq::detail::SecureCodingEntry entry;
    if (!kq::detail::findSecureCodingClass(*className, &entry))
        failDecode(KQFormat("cannot decode object of class (%@): the class is not archivable here", *className));
    // Tests the registered class and not the stored name, so an alias is judged by the class it
    // leads to.
    require(entry.cls, allowed, true);
    // Leaves the child just the object's own fields.
    dict.remove(kClassKey);
    KQKeyedUnarchiver child(state, std::move(dict), depth + 1);
    std::shared_ptr<KQObject> object = entry.decode(child);
    // A decoder refuses its input by returning null, as KQBoxedValue does for a size of the wrong
    // length; the result is nil, not an exception.
    if (!object) return {};
    // The allowed set was checked against the registered class, so a decoder that makes something
    // else must not get past it.
    if (!object->isKindOfClass(entry.cls))
        failDecode(KQFormat("decoding %@ made an object of class %@", *className, object->className()));
    return object;
}

KQErrorRef corruptError(const std::string& reason) {
    return KQError::make(KQBaseErrorDomain, KQCoderReadCorruptError, {{KQLocalizedDescriptionKey, reason}});
}

}  // namespace

KQKeyedUnarchiver::KQKeyedUnarchiver(std::shared_ptr<kq::detail::ArchiveDecodeState> state, KQDictionary fields,
                                     int depth)
    : state_(std::move(state)), fields_(std::move(fields)), depth_(depth) {}

KQKeyedUnarchiver::~KQKeyedUnarchiver() = default;

// Checks the outer frame only; the nodes under "$top" are checked as they are decoded.
std::shared_ptr<KQKeyedUnarchiver> KQKeyedUnarchiver::initForReadingFromData(const KQData& data, KQErrorRef* error) {
    // The plist reader's own error is dropped: unreadable data and a wrong header give the same
    // corrupt-data error.
    KQValue tree = KQPlist::valueFromData(data, nullptr);
    KQDictionary archive = tree.dictionaryValue();
    KQValue top = archive.get("$top");
    if (!tree.isDictionary() || archive.get("$archiver") != KQValue(kArchiverName) ||
        archive.get("$version") != KQValue(kArchiveVersion) || !top.isDictionary()) {
        if (error) *error = corruptError("The data isn't in the correct format.");
        return nullptr;
    }
    return std::make_shared<KQKeyedUnarchiver>(std::make_shared<kq::detail::ArchiveDecodeState>(),
                                               top.dictionaryValue(), 0);
}

// Raises for a bad frame as well as for bad contents, unlike the next method, which returns nil
// and fills in the error.
KQValue KQKeyedUnarchiver::unarchivedObjectOfClassesRaising(const KQClassSet& classes, const KQData& data) {
    KQErrorRef error;
    auto unarchiver = initForReadingFromData(data, &error);
    if (!unarchiver) failDecode("archive is malformed: " + error->localizedDescription());
    return unarchiver->decodeObjectOfClassesForKey(classes, KQKeyedArchiveRootObjectKey);
}

KQValue KQKeyedUnarchiver::unarchivedObjectOfClasses(const KQClassSet& classes, const KQData& data,
                                                     KQErrorRef* error) {
    auto unarchiver = initForReadingFromData(data, error);
    // The error has been filled in already, if the caller wanted one.
    if (!unarchiver) return {};
    try {
        return unarchiver->decodeObjectOfClassesForKey(classes, KQKeyedArchiveRootObjectKey);
    } catch (const KQException& e) {
        // Other exceptions are not about the archive's contents and go on to the caller.
        if (e.name() != KQInvalidUnarchiveOperationException) throw;
        if (error) *error = corruptError(e.reason());
        // A nil result with no error set means the root was missing, was nil or was refused by its
        // decoder.
        return {};
    }
}

bool KQKeyedUnarchiver::containsValueForKey(std::string_view key) const { return fields_.contains(storedKey(key)); }

KQValue KQKeyedUnarchiver::decodeObjectOfClassesForKey(const KQClassSet& classes, std::string_view key) {
    KQValue node = fields_.get(storedKey(key));
    // A missing key is no failure, which matches the encoder leaving nil values out.
    if (node.isNil()) return {};
    try {
        // Passes `top` as true, so each key is checked against its own class set even deep inside
        // an object.
        return decodeNode(node, classes, true, depth_, state_);
    } catch (const KQException& e) {
        // Name the key at the level where the failure surfaced first.
        if (e.name() != KQInvalidUnarchiveOperationException || e.userInfo().contains("key")) throw;
        // The added "key" entry makes the outer levels rethrow unchanged. If field "bytes" of an
        // object under "userInfo" fails, the message names "bytes".
        throw KQException(e.name(), KQFormat("value for key '%@': %@", std::string(key), e.reason()),
                          {{"key", std::string(key)}});
    }
}

// Shared by the four scalar decoders. Takes a bare number or one tagged "$uint", gives nil for a
// missing key and raises for anything else.
KQValue KQKeyedUnarchiver::number(std::string_view key) const {
    KQValue node = fields_.get(storedKey(key));
    if (node.isNil()) return {};
    if (node.isNumber()) return node;
    KQDictionary dict = node.dictionaryValue();
    KQValue v = dict.get("v");
    if (dict.get(kClassKey) == KQValue(kTagUInt) && v.isInteger()) return KQValue(v.unsignedValue());
    failDecode(KQFormat("value for key '%@' is not a number", std::string(key)));
}

bool KQKeyedUnarchiver::decodeBoolForKey(std::string_view key) { return number(key).boolValue(); }
int64_t KQKeyedUnarchiver::decodeInt64ForKey(std::string_view key) { return number(key).integerValue(); }
uint64_t KQKeyedUnarchiver::decodeUInt64ForKey(std::string_view key) { return number(key).unsignedValue(); }
double KQKeyedUnarchiver::decodeDoubleForKey(std::string_view key) { return number(key).doubleValue(); }

// ---- errors are archivable (they cross connections and land in records)

namespace {

// The static_cast relies on the registry pairing this function with KQError's exact class.
void encodeError(const KQObject& object, KQCoder& coder) {
    const auto& error = static_cast<const KQError&>(object);
    coder.encodeObjectForKey(error.domain(), "domain");
    coder.encodeInt64ForKey(error.code(), "code");
    // An empty dictionary is left out, and decodeError copes with the missing key.
    if (!error.userInfo().empty()) coder.encodeObjectForKey(error.userInfo(), "userInfo");
}

// Reads the keys that encodeError writes; the names in the two have to match.
std::shared_ptr<KQObject> decodeError(KQCoder& coder) {
    KQClassSet classes = KQValueClasses::propertyListClasses();
    // Lets errors nest inside userInfo. An object of another class in there makes the decode
    // raise, so userInfo should hold only property-list values and errors.
    classes.insert(KQError::kqClass());
    std::string domain = coder.decodeStringForKey("domain");
    int64_t code = coder.decodeInt64ForKey("code");
    KQDictionary userInfo = coder.decodeObjectOfClassesForKey(classes, "userInfo").dictionaryValue();
    // make returns a pointer to const, while a decode function has to return a mutable one.
    return std::const_pointer_cast<KQError>(KQError::make(std::move(domain), code, std::move(userInfo)));
}

// Its constructor registers KQError at load time and its destructor takes the entry out again.
const kq::detail::SecureCodingRegistrar kErrorCoding{KQError::kqClass(), &decodeError, &encodeError};

}  // namespace

// Applies to the whole process, not to one unarchiver, and has no effect unless the class is
// registered.
void KQKeyedUnarchiver::setClassForClassName(const KQClass* cls, std::string name) {
    kq::detail::registerSecureCodingAlias(cls, std::move(name));
}
