/*
 * Keeps two views of a store's faces: a list of UUIDs that fixes their order and a map from UUID
 * to face style. Reading validates a property-list array entry by entry into both, and
 * plistArray() joins them again for writing, so a loaded manifest writes back the same entries.
 * The list may hold a UUID that the map lacks, because a style is optional in the file. Nothing
 * here locks, so the owner has to keep calls from overlapping.
 */
#include "faces/store/QELDCollectionManifest.h"

#include <algorithm>

#include "platform/core/KQException.h"
#include "platform/kits/faces/QELDefines.h"
#include "platform/plist/KQPlist.h"

KQ_REGISTER_CLASS(QELDCollectionManifest)

std::shared_ptr<QELDCollectionManifest> QELDCollectionManifest::init() {
    return std::shared_ptr<QELDCollectionManifest>(new QELDCollectionManifest());
}

// The UUID is stored before the style is checked, so a throw over the style leaves *uuid already
// changed. The caller drops both outputs in that case.
void QELDCollectionManifest::_getUUIDBoxedStyleFromEntry(KQUUID* uuid, std::optional<int64_t>* style,
                                                        const KQDictionary& entry) {
    KQValue text = entry.get("uuid");
    if (!text.isString()) {
        throw KQException(KQInvalidUnarchiveOperationException,
                          KQFormat("expected a string for key '%@' (instead found %@)", "uuid", QELValueClassName(text)));
    }
    auto parsed = KQUUID::initWithUUIDString(text.stringValue());
    if (!parsed) {
        throw KQException(KQInvalidUnarchiveOperationException,
                          KQFormat("could not generate UUID from string: %@", text.stringValue()));
    }
    *uuid = *parsed;
    KQValue boxed = entry.get("style");
    // Nil is tested before the number check because a missing style is allowed while one of
    // another type is malformed.
    if (boxed.isNil()) {
        *style = std::nullopt;
    } else if (!boxed.isNumber()) {
        throw KQException(KQInvalidUnarchiveOperationException,
                          KQFormat("expected a number for key '%@' (instead found %@)", "style", QELValueClassName(boxed)));
    } else {
        *style = boxed.integerValue();
    }
}

std::shared_ptr<QELDCollectionManifest> QELDCollectionManifest::initWithContentsOfFile(const std::string& path) {
    auto manifest = init();
    KQValue array = KQPlist::read(path);
    if (!array.isArray()) return manifest;
    try {
        // Runs before the loop, which calls dictionaryValue() on each entry without a check of its
        // own.
        QELValidateArray(array, {QELValueClass::Dictionary});
        for (const auto& entry : array.arrayValue()) {
            KQUUID uuid;
            std::optional<int64_t> style;
            _getUUIDBoxedStyleFromEntry(&uuid, &style, entry.dictionaryValue());
            manifest->orderedUUIDs_.push_back(uuid);
            // Tests whether a style is present, not its value, so style 0 is recorded and only an
            // absent one is left out of the map.
            if (style) manifest->boxedStylesByUUID_[uuid] = *style;
        }
    } catch (const KQException& exception) {
        KQLogError(QELLoggingObjectForDomain(10), "Unable to read manifest at path %@: %@", path, exception.reason());
        return nullptr;
    }
    return manifest;
}

KQArray QELDCollectionManifest::plistArray() const {
    KQArray array;
    for (const auto& uuid : orderedUUIDs_) {
        KQDictionary entry{{"uuid", uuid.UUIDString()}};
        auto it = boxedStylesByUUID_.find(uuid);
        if (it != boxedStylesByUUID_.end()) entry.set("style", it->second);
        array.add(entry);
    }
    return array;
}

bool QELDCollectionManifest::writeToFileAtomically(const std::string& path, bool) const {
    return KQPlist::write(plistArray(), path, KQPlistFormat::XML);
}

std::string QELDCollectionManifest::description() const {
    std::string text = "CollectionManifest[";
    bool first = true;
    for (const auto& uuid : orderedUUIDs_) {
        text += (first ? "(" : ", (") + uuid.UUIDString() + ":" + QELFaceStyleDescription(faceStyleForUUID(uuid)) + ")";
        first = false;
    }
    return text + "]";
}

int64_t QELDCollectionManifest::faceStyleForUUID(const KQUUID& uuid) const {
    auto it = boxedStylesByUUID_.find(uuid);
    return it == boxedStylesByUUID_.end() ? -1 : it->second;
}

bool QELDCollectionManifest::addUUIDWithFaceStyle(const KQUUID& uuid, int64_t faceStyle) {
    // emplace never overwrites: after adding a UUID with style 3, adding it again with style 5
    // returns false and the style stays 3.
    bool added = boxedStylesByUUID_.emplace(uuid, faceStyle).second;
    // The UUID can be in the order without a style, from a file entry that had none; the search
    // keeps it from being listed twice.
    if (std::find(orderedUUIDs_.begin(), orderedUUIDs_.end(), uuid) == orderedUUIDs_.end()) {
        orderedUUIDs_.push_back(uuid);
    }
    return added;
}

bool QELDCollectionManifest::removeUUID(const KQUUID& uuid) {
    bool had = boxedStylesByUUID_.erase(uuid) != 0;
    std::erase(orderedUUIDs_, uuid);
    return had;
}

bool QELDCollectionManifest::updateOrderWithUUIDs(const std::vector<KQUUID>& uuids) {
    // Built aside so the old order is still there to compare with. With [A, B, C] stored, [C, A]
    // gives [C, A, B] and true, while [A] gives [A, B, C] again and false.
    std::vector<KQUUID> next = uuids;
    for (const auto& uuid : orderedUUIDs_) {
        if (std::find(uuids.begin(), uuids.end(), uuid) == uuids.end()) next.push_back(uuid);
    }
    bool changed = next != orderedUUIDs_;
    orderedUUIDs_ = std::move(next);
    return changed;
}

void QELDCollectionManifest::removeAllUUIDs() {
    orderedUUIDs_.clear();
    boxedStylesByUUID_.clear();
}
