#pragma once
// A store's face order and face styles, and the format of its
// "manifest.plist": an XML property-list array of {"uuid": text, "style": n}
// in order, "style" left out for a face without one.
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/KQObject.h"
#include "platform/core/KQUUID.h"
#include "platform/core/KQValue.h"

class QELDCollectionManifest : public KQObject {
    KQ_CLASS(QELDCollectionManifest, KQObject)
public:
    static std::shared_ptr<QELDCollectionManifest> init();
    static std::shared_ptr<QELDCollectionManifest> emptyManifest() { return init(); }
    // The empty manifest for a missing or non-array file; nullptr, with one
    // error line, for a file holding a malformed entry.
    static std::shared_ptr<QELDCollectionManifest> initWithContentsOfFile(const std::string& path);
    bool writeToFileAtomically(const std::string& path, bool atomically) const;

    // "CollectionManifest[(UUID:style), ...]"
    std::string description() const override;
    const std::vector<KQUUID>& orderedUUIDs() const { return orderedUUIDs_; }
    // -1 when the UUID has no style.
    int64_t faceStyleForUUID(const KQUUID& uuid) const;
    // Records the style unless one is there (then NO); appends the UUID to the
    // order unless the order holds it.
    bool addUUIDWithFaceStyle(const KQUUID& uuid, int64_t faceStyle);
    // Drops the style (YES when there was one) and every occurrence in the order.
    bool removeUUID(const KQUUID& uuid);
    // The given UUIDs, then the earlier entries they leave out; YES when the
    // order changed.
    bool updateOrderWithUUIDs(const std::vector<KQUUID>& uuids);
    void removeAllUUIDs();
    bool _containsUUID(const KQUUID& uuid) const { return boxedStylesByUUID_.count(uuid) != 0; }
    // One file entry; raises KQInvalidUnarchiveOperationException when malformed.
    static void _getUUIDBoxedStyleFromEntry(KQUUID* uuid, std::optional<int64_t>* style, const KQDictionary& entry);
    // The property-list array the file holds.
    KQArray plistArray() const;

protected:
    QELDCollectionManifest() = default;

private:
    std::vector<KQUUID> orderedUUIDs_;
    std::map<KQUUID, int64_t> boxedStylesByUUID_;
};
