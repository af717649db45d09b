#pragma once
// Faces, their configurations and complications, as the face daemon stores
// and compares them. A face travels as its JSON object (a KQValue
// dictionary): {"faceStyle": n, "configuration": {"options": {name: text},
// "complications": {slot: complication}}}; a complication is {"id": text},
// a tombstone {"tombstone": complication}.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/archive/KQSecureCoding.h"
#include "platform/core/KQObject.h"
#include "platform/core/KQValue.h"
#include "platform/kits/faces/ZLVDevice.h"

class QELEditOption;
class QELFaceSnapshotContext;

class QELComplication : public KQObject {
    KQ_CLASS(QELComplication, KQObject)
public:
    static std::shared_ptr<QELComplication> complicationWithIdentifier(std::string identifier);
    // The catalogue (QELFaceBuilder.h): a complication's type is its entry's number.
    static std::shared_ptr<QELComplication> anyComplicationOfType(uint64_t type);
    static std::vector<std::shared_ptr<QELComplication>> allComplicationsOfType(uint64_t type);
    // Raises KQInvalidArgumentException on a malformed object.
    static std::shared_ptr<QELComplication> complicationWithJSONObjectRepresentation(const KQValue& json);
    const std::string& identifier() const { return identifier_; }
    virtual KQValue JSONObjectRepresentation() const;
    std::string description() const override;
    bool isEqual(const KQObject& other) const override;
    uint64_t hash() const override;
    std::shared_ptr<KQObject> copy() const override;

protected:
    explicit QELComplication(std::string identifier) : identifier_(std::move(identifier)) {}

private:
    std::string identifier_;
};

// What is left in a slot whose complication is gone from the watch: it names
// the complication that was there.
class QELComplicationTombstone : public QELComplication {
    KQ_CLASS(QELComplicationTombstone, QELComplication)
public:
    static std::shared_ptr<QELComplicationTombstone> tombstoneWithComplication(
        std::shared_ptr<QELComplication> complication);
    const std::shared_ptr<QELComplication>& complication() const { return complication_; }
    KQValue JSONObjectRepresentation() const override;
    std::string description() const override;
    bool isEqual(const KQObject& other) const override;
    std::shared_ptr<KQObject> copy() const override;

protected:
    explicit QELComplicationTombstone(std::shared_ptr<QELComplication> complication);

private:
    std::shared_ptr<QELComplication> complication_;
};

// Across connections a configuration and a face travel as their JSON object
// (a face also with its resource directory); decoding refuses a malformed one.
class QELFaceConfiguration : public KQObject, public KQSecureCoding {
    KQ_CLASS(QELFaceConfiguration, KQObject)
public:
    static std::shared_ptr<QELFaceConfiguration> init();
    static std::shared_ptr<QELFaceConfiguration> initWithCoder(KQCoder& coder);
    void encodeWithCoder(KQCoder& coder) const override;
    static std::shared_ptr<QELFaceConfiguration> configurationWithJSONObjectRepresentation(const KQValue& json);
    KQValue JSONObjectRepresentation() const;

    std::optional<std::string> optionForName(const std::string& name) const;
    void setOptionForName(std::optional<std::string> value, const std::string& name);
    std::shared_ptr<QELComplication> complicationForSlot(const std::string& slot) const;
    void setComplicationForSlot(std::shared_ptr<QELComplication> complication, const std::string& slot);
    const std::map<std::string, std::shared_ptr<QELComplication>>& complications() const { return complications_; }
    bool resourceDirectoryExists() const { return resourceDirectoryExists_; }
    void setResourceDirectoryExists(bool exists) { resourceDirectoryExists_ = exists; }

    // Canonical text of everything above, the same on both ends of a sync:
    // "options={a=1,b=2};complications={top=date,bottom=(tombstone date)};resources=YES".
    std::string validationString() const;
    std::shared_ptr<QELFaceConfiguration> copyConfiguration() const;
    std::shared_ptr<KQObject> copy() const override { return copyConfiguration(); }
    bool isEqual(const KQObject& other) const override;
    std::string description() const override { return validationString(); }

protected:
    QELFaceConfiguration() = default;

private:
    friend class QELFace;
    std::map<std::string, std::string> options_;
    std::map<std::string, std::shared_ptr<QELComplication>> complications_;
    bool resourceDirectoryExists_ = false;
};

class QELFace : public KQObject, public KQSecureCoding {
    KQ_CLASS(QELFace, KQObject)
public:
    static std::shared_ptr<QELFace> faceWithStyle(int64_t faceStyle);
    // The face builder (QELFaceBuilder.h): a face of the style for the device,
    // each slot of its style holding the empty complication.
    static std::shared_ptr<QELFace> defaultFaceOfStyle(int64_t faceStyle, std::shared_ptr<ZLVDevice> device);
    void selectOptionForCustomEditModeSlot(const std::shared_ptr<QELEditOption>& option, int64_t editMode,
                                           const std::optional<std::string>& slot);
    // The option text selected in the mode (and slot), if any.
    std::optional<std::string> selectedOptionForCustomEditModeSlot(int64_t editMode,
                                                                   const std::optional<std::string>& slot) const;
    void setComplicationForSlot(std::shared_ptr<QELComplication> complication, const std::string& slot);
    std::shared_ptr<QELComplication> complicationForSlot(const std::string& slot) const;
    static std::shared_ptr<QELFace> initWithCoder(KQCoder& coder);
    void encodeWithCoder(KQCoder& coder) const override;
    // Raises KQInvalidArgumentException on a malformed object. The migration
    // reading also takes faces written before configurations were stored.
    static std::shared_ptr<QELFace> faceWithJSONObjectRepresentation(const KQValue& json,
                                                                     std::shared_ptr<ZLVDevice> device,
                                                                     bool forMigration);
    KQValue JSONObjectRepresentation() const;

    int64_t faceStyle() const { return faceStyle_; }
    const std::shared_ptr<ZLVDevice>& device() const { return device_; }
    // A copy of the face's configuration, with resourceDirectoryExists set
    // from the face.
    std::shared_ptr<QELFaceConfiguration> configuration() const;
    // Takes the configuration's options and complications; true when that
    // changed the face.
    bool applyConfiguration(const QELFaceConfiguration& configuration);
    const std::optional<std::string>& resourceDirectory() const { return resourceDirectory_; }
    void setResourceDirectory(std::optional<std::string> path) { resourceDirectory_ = std::move(path); }
    // Slots in name order; the block sets its flag to stop.
    void enumerateComplicationSlotsWithBlock(const std::function<void(const std::string& slot, bool& stop)>& block) const;

    // Snapshots (QELFaceSnapshots.cpp): the keys name the face's look (style,
    // configuration and resource folder), so a changed face gets new keys.
    std::string dailySnapshotKey() const;
    std::string unadornedSnapshotKey() const;
    // Photos faces also keep a snapshot without their complications.
    bool wantsUnadornedSnapshot() const;
    // A stored context is stale when the face would look different now: another
    // calendar day, locale, build, clock, time-zone data, legibility, lunar
    // calendar, location or monogram.
    bool snapshotContextIsStaleRelativeToContext(const QELFaceSnapshotContext& stored,
                                                 const QELFaceSnapshotContext& current) const;
    // Same style, configuration and resource folder.
    bool isEquivalentToFace(const QELFace& other) const;

    std::shared_ptr<QELFace> copyFace() const;
    std::shared_ptr<KQObject> copy() const override { return copyFace(); }
    bool isEqual(const KQObject& other) const override;
    std::string description() const override;

protected:
    explicit QELFace(int64_t faceStyle);

private:
    int64_t faceStyle_;
    std::shared_ptr<QELFaceConfiguration> configuration_;
    std::optional<std::string> resourceDirectory_;
    std::shared_ptr<ZLVDevice> device_;
};
