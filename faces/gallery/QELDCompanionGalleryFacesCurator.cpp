/*
 * Decides when a gallery store is refilled and supplies the helpers that family curators build
 * their faces with. A curator is made and registered once per class; curating a store then clears
 * it, picks the default list by the watch's OS version, adds the faces and stamps the store with
 * the build. The curator table and the colour cache are process-wide, each behind its own mutex.
 * The complication and colour helpers work on the face and lists passed to them and keep nothing
 * between calls.
 */
#include "faces/gallery/QELDCompanionGalleryFacesCurator.h"

#include <algorithm>

#include "platform/core/KQShared.h"
#include "platform/kits/faces/QELDefines.h"

namespace {

struct CuratorTable {
    std::mutex mutex;
    std::map<std::string, std::shared_ptr<QELDCompanionGalleryFacesCurator>> curators;
};

struct ColorCache {
    std::mutex mutex;
    std::map<std::string, std::shared_ptr<const QELDCompanionGalleryFacesCurator::Options>> colors;
};

std::shared_ptr<CuratorTable> curatorTable() {
    return KQShared<CuratorTable>::get([] { return std::make_shared<CuratorTable>(); });
}

std::shared_ptr<ColorCache> colorCache() {
    return KQShared<ColorCache>::get([] { return std::make_shared<ColorCache>(); });
}

// The types a random pick may return; a supported type that is not listed here is never chosen.
const uint64_t kRandomCandidates[] = {1, 3, 4, 5, 7, 8, 9, 10, 15, 17, 18, 19, 20, 22, 25, 26, 28, 33, 34, 35, 42};

}  // namespace

std::shared_ptr<QELDCompanionGalleryFacesCurator> QELDCompanionGalleryFacesCurator::sharedInstanceNamed(
    const char* className, const std::function<std::shared_ptr<QELDCompanionGalleryFacesCurator>()>& make) {
    auto table = curatorTable();
    // Held while the curator is made and registered, so concurrent first callers all receive the
    // same registered instance. Neither make() nor the registration may come back into this
    // function, as the mutex is not recursive.
    std::lock_guard lock(table->mutex);
    auto& entry = table->curators[className];
    if (!entry) {
        entry = make();
        // Registration needs shared_from_this(), so it can run only once a shared_ptr owns the
        // object and not from the constructor.
        entry->registerCurator();
    }
    return entry;
}

void QELDCompanionGalleryFacesCurator::registerCurator() {
    auto me = std::static_pointer_cast<QELDCompanionGalleryFacesCurator>(shared_from_this());
    QELDCollectionCoordinator::sharedInstance()->registerCuratorForCollectionIdentifier(me, _collectionIdentifier());
}

// A null store or one without a device UUID falls back to the current device.
std::shared_ptr<ZLVDevice> QELDCompanionGalleryFacesCurator::deviceForStore(const QELDCollectionStoreRef& store) {
    return store && store->deviceUUID() ? ZLVDevice::deviceForVXDeviceUUID(*store->deviceUUID()) : ZLVDevice::currentDevice();
}

// ---- curation ------------------------------------------------------------------------------

void QELDCompanionGalleryFacesCurator::curateCollectionStoreCompletion(const QELDCollectionStoreRef& store,
                                                                       std::function<void()> completion) {
    // A current, set-up, non-empty gallery keeps the user's removals and order.
    const bool refill = !store->isInitialSetupComplete() || store->isEmpty() || store->isBuildVersionOutdated();
    // A user who removed one of six faces keeps the other five, but a user who removed all of them
    // gets the defaults back, because an empty store counts as unfilled.
    if (refill) {
        _removeAllFacesFromStore(store);
        _addFacesToStore(store);
        store->setBuildVersion(QELBuildVersion());
        // Marked after the faces are in, so a store on its first fill does not count as set up
        // before it has them.
        store->markInitialSetupComplete();
    }
    // Called whether or not the store was refilled, and before this method returns.
    if (completion) completion();
}

void QELDCompanionGalleryFacesCurator::_removeAllFacesFromStore(const QELDCollectionStoreRef& store) {
    for (const auto& uuid : store->orderedUUIDs()) store->removeFaceForUUID(uuid);
}

QELDCompanionGalleryFacesCurator::FaceList QELDCompanionGalleryFacesCurator::_defaultFacesForStore(
    const QELDCollectionStoreRef& store) {
    // The major version sits above bit 16 and the minor in the byte below it: 0x50100 is 5.1 and
    // takes the newest list, 0x50000 is 5.0 and takes the middle one, 0x40300 takes the legacy
    // one. A family that overrides just the legacy list gets it for every version.
    const uint32_t version = deviceForStore(store)->vxDeviceVersion();
    return version >= 0x50100   ? _glevenBDefaultFacesForStore(store)
           : version >= 0x50000 ? _glevenDefaultFacesForStore(store)
                                : _legacyDefaultFacesForStore(store);
}

void QELDCompanionGalleryFacesCurator::_addFacesToStore(const QELDCollectionStoreRef& store) {
    // Each face gets a fresh random UUID, so a refill never reuses the identifiers of the faces it
    // removed.
    for (const auto& face : _defaultFacesForStore(store)) store->addFaceForUUID(face, KQUUID::random());
}

// ---- helpers ---------------------------------------------------------------------------------

std::shared_ptr<const QELDCompanionGalleryFacesCurator::Options>
QELDCompanionGalleryFacesCurator::standardColorsWithColorClassForDevice(const QELEditOptionClass& colorClass,
                                                                       const std::shared_ptr<ZLVDevice>& device) {
    // Without a device the version is 0, which leads to the legacy colours.
    const uint32_t version = device ? device->vxDeviceVersion() : 0;
    auto cache = colorCache();
    std::lock_guard lock(cache->mutex);
    // The key joins class name and decimal version, so 0x50100 ends in "-327936". Devices on the
    // same version share an entry, built with the device of the first call.
    const std::string key = std::string(colorClass.name()) + "-" + std::to_string(static_cast<int32_t>(version));
    auto& entry = cache->colors[key];
    if (!entry) {
        static const int64_t kGleven[] = {45, 47, 49, 50, 51, 46, 48, 52};
        static const int64_t kLegacy[] = {32, 19, 20, 17, 21, 1, 9, 6};
        // Compares the major version alone: 0x50000 gives 5 and the newer numbers, 0x40300 gives 4
        // and the legacy ones.
        const int64_t* numbers = (version >> 16) > 4 ? kGleven : kLegacy;
        auto colors = std::make_shared<Options>();
        for (int i = 0; i < 8; ++i) colors->push_back(colorClass.optionWithFaceColor(numbers[i], device));
        entry = colors;
    }
    return entry;
}

// Fills each slot with the first type on its list that is not disabled on this face, not already
// used (unless canRepeat) and available as a complication. With [5, 7] for two slots and no
// repeats, the first gets 5 and the second 7.
void QELDCompanionGalleryFacesCurator::_setComplicationsOnFaceCanRepeat(const std::optional<ComplicationTable>& table,
                                                                       const std::shared_ptr<QELFace>& face,
                                                                       bool canRepeat) {
    const std::set<uint64_t> disabled = QELDisabledComplicationTypes(face);
    std::set<uint64_t> used;
    std::vector<std::shared_ptr<QELComplication>> pool;
    size_t poolIndex = 0;
    // The pool is loaded just when repeats are allowed and some slot lists type 5; successive
    // slots then take successive complications from it instead of the same one.
    if (canRepeat && table &&
        std::any_of(table->begin(), table->end(), [](const auto& entry) {
            return std::find(entry.second.begin(), entry.second.end(), 5u) != entry.second.end();
        }))
        pool = QELComplication::allComplicationsOfType(5);
    // Slot names are collected first, so the face is not changed while it is being enumerated.
    std::vector<std::string> slots;
    face->enumerateComplicationSlotsWithBlock([&](const std::string& slot, bool&) { slots.push_back(slot); });
    for (const auto& slot : slots) {
        std::shared_ptr<QELComplication> chosen;
        if (table) {
            if (auto it = table->find(slot); it != table->end()) {
                for (uint64_t type : it->second) {
                    if (disabled.count(type) || (!canRepeat && used.count(type))) continue;
                    std::shared_ptr<QELComplication> complication;
                    // Once the pool is used up, or when it was never loaded, type 5 is looked up
                    // like the other types.
                    if (type == 5 && poolIndex < pool.size()) {
                        complication = pool[poolIndex++];
                    } else {
                        complication = QELComplication::anyComplicationOfType(type);
                    }
                    if (!complication) continue;
                    chosen = complication;
                    used.insert(type);
                    break;
                }
            }
        }
        // Slots that have no list, or no usable type on it, are set to type 0 and so do not keep
        // their former complication.
        face->setComplicationForSlot(chosen ? chosen : QELComplication::anyComplicationOfType(0), slot);
    }
}

bool QELDCompanionGalleryFacesCurator::
    _updateFaceColorForGalleryFaceColorEditOptionClassAvailableHardwareSpecificColorOptionsAvailableColorOptions(
        const std::shared_ptr<QELFace>& face, const QELEditOptionClass&, Options& hardwareColors, Options& colors) {
    QELEditOptionRef option = !hardwareColors.empty() ? hardwareColors.front() : !colors.empty() ? colors.front() : nullptr;
    if (!option) return false;
    face->selectOptionForCustomEditModeSlot(option, 10, std::nullopt);
    // Removal goes by equality and not by pointer, so equal copies in either list go too and the
    // next face gets a different colour. The local option keeps its own reference while the lists
    // shrink.
    auto same = [&](const QELEditOptionRef& o) { return o && o->isEqual(*option); };
    std::erase_if(hardwareColors, same);
    std::erase_if(colors, same);
    return true;
}

uint64_t QELDCompanionGalleryFacesCurator::_randomComplicationTypeWithSupportedComplicationTypesUsedComplicationTypes(
    const std::set<uint64_t>& supported, const std::set<uint64_t>&) {
    std::set<uint64_t> candidates;
    for (uint64_t type : kRandomCandidates)
        if (supported.count(type)) candidates.insert(type);
    // The first walk counts and the second stops at a random position: with n = 3 and k = 1 it
    // returns the second type visited. Counting by the same enumeration keeps k within what the
    // second walk reaches. With no candidates the result is 0.
    uint64_t n = 0;
    QELEnumerateComplicationTypes(candidates, [&](uint64_t, bool&) { ++n; });
    if (n == 0) return 0;
    const uint64_t k = QELRandomUniform(n);
    uint64_t visited = 0, result = 0;
    QELEnumerateComplicationTypes(candidates, [&](uint64_t type, bool& stop) {
        if (visited++ == k) {
            result = type;
            stop = true;
        }
    });
    return result;
}

std::set<uint64_t> QELDCompanionGalleryFacesCurator::_addUsedComplicationTypeToUsedComplicationTypes(
    uint64_t type, const std::set<uint64_t>& used) {
    // Works on a copy, so the caller's set stays as it was and the result must be taken up: {1}
    // with type 10 gives {1, 10, 22}.
    std::set<uint64_t> out = used;
    out.insert(type);
    // Types 10 and 22 count as one.
    if (type == 10) out.insert(22);
    if (type == 22) out.insert(10);
    return out;
}
