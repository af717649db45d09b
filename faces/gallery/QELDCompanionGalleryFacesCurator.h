#pragma once
// The face gallery's curators: one per face family, each filling its
// collection's store of every watch with the family's default faces for the
// watch's OS version, when the store was never set up, is empty or was filled
// under another build. The base owns the one-instance-per-class rule, the
// registration with the collection coordinator, the decision, and the helpers
// the families build their faces with.
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "faces/store/QELDCollectionCoordinator.h"
#include "platform/kits/faces/QELFaceBuilder.h"

class QELDCompanionGalleryFacesCurator : public KQObject, public QELDCollectionCurator {
    KQ_CLASS(QELDCompanionGalleryFacesCurator, KQObject)
public:
    using FaceList = std::vector<std::shared_ptr<QELFace>>;
    // Slot key -> complication types, the most wanted first.
    using ComplicationTable = std::map<std::string, std::vector<uint64_t>>;
    using Options = std::vector<QELEditOptionRef>;

    // The one curator of the class T, made (and registered) on first use, also
    // under concurrent first calls.
    template <class T>
    static std::shared_ptr<T> sharedInstanceOf() {
        return std::static_pointer_cast<T>(sharedInstanceNamed(T::kClassName, [] { return std::shared_ptr<T>(new T()); }));
    }

    void curateCollectionStoreCompletion(const QELDCollectionStoreRef& store, std::function<void()> completion) override;

    virtual std::string _collectionIdentifier() const = 0;
    virtual FaceList _legacyDefaultFacesForStore(const QELDCollectionStoreRef& store) = 0;
    virtual FaceList _glevenDefaultFacesForStore(const QELDCollectionStoreRef& store) { return _legacyDefaultFacesForStore(store); }
    virtual FaceList _glevenBDefaultFacesForStore(const QELDCollectionStoreRef& store) { return _glevenDefaultFacesForStore(store); }
    // The family's preference table (a class operation of the framework's families).
    virtual std::optional<ComplicationTable> complications() const { return std::nullopt; }
    void _removeAllFacesFromStore(const QELDCollectionStoreRef& store);
    void _addFacesToStore(const QELDCollectionStoreRef& store);
    // The list for the store's watch by its OS version (what _addFacesToStore writes).
    FaceList _defaultFacesForStore(const QELDCollectionStoreRef& store);

    // 8 colours of the class for the device, made once per class and OS
    // version: the same array on every call (copy before taking from it).
    static std::shared_ptr<const Options> standardColorsWithColorClassForDevice(const QELEditOptionClass& colorClass,
                                                                                const std::shared_ptr<ZLVDevice>& device);
    static void _setComplicationsOnFace(const std::optional<ComplicationTable>& table, const std::shared_ptr<QELFace>& face) {
        _setComplicationsOnFaceCanRepeat(table, face, false);
    }
    static void _setComplicationsOnFaceCanRepeat(const std::optional<ComplicationTable>& table,
                                                 const std::shared_ptr<QELFace>& face, bool canRepeat);
    // Gives the face the first hardware colour, else the first further one (mode
    // 10), and takes it out of both; NO when both are empty.
    static bool _updateFaceColorForGalleryFaceColorEditOptionClassAvailableHardwareSpecificColorOptionsAvailableColorOptions(
        const std::shared_ptr<QELFace>& face, const QELEditOptionClass& colorClass, Options& hardwareColors,
        Options& colors);
    static uint64_t _randomComplicationTypeWithSupportedComplicationTypesUsedComplicationTypes(
        const std::set<uint64_t>& supported, const std::set<uint64_t>& used);
    static std::set<uint64_t> _addUsedComplicationTypeToUsedComplicationTypes(uint64_t type, const std::set<uint64_t>& used);

    // The store's device and its OS version.
    static std::shared_ptr<ZLVDevice> deviceForStore(const QELDCollectionStoreRef& store);

protected:
    QELDCompanionGalleryFacesCurator() = default;
    // Registers with the shared collection coordinator.
    void registerCurator();

private:
    static std::shared_ptr<QELDCompanionGalleryFacesCurator> sharedInstanceNamed(
        const char* className, const std::function<std::shared_ptr<QELDCompanionGalleryFacesCurator>()>& make);
};
