#pragma once

// The photo library's objects, so far only their identity: a local
// identifier holds the object's UUID text followed by a kind suffix
// ("<UUID>/L0/001" for assets, "<UUID>/L0/040" for collections; ours).

#include <memory>
#include <optional>
#include <string>

#include "platform/core/KQDate.h"
#include "platform/core/KQObject.h"

class PXObject : public KQObject {
    KQ_CLASS(PXObject, KQObject)

public:
    // The UUID text inside a local identifier (the part before the first "/").
    static std::string uuidFromLocalIdentifier(const std::string& localIdentifier);
    const std::string& localIdentifier() const { return localIdentifier_; }

protected:
    PXObject() = default;
    std::string localIdentifier_;
};

class PXAsset : public PXObject {
    KQ_CLASS(PXAsset, PXObject)

public:
    // An asset of the given UUID text (tests and the library itself).
    static std::shared_ptr<PXAsset> initWithUUID(const std::string& uuid, std::optional<KQDate> creationDate = std::nullopt,
                                                 std::optional<KQDate> modificationDate = std::nullopt);
    // The local identifier of an asset with that UUID text; inverse of uuidFromLocalIdentifier.
    static std::string localIdentifierWithUUID(const std::string& uuid);

    const std::optional<KQDate>& creationDate() const { return creationDate_; }
    const std::optional<KQDate>& modificationDate() const { return modificationDate_; }

protected:
    PXAsset() = default;

private:
    std::optional<KQDate> creationDate_;
    std::optional<KQDate> modificationDate_;
};
