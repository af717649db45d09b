#pragma once
// The 28 face families of the gallery. Each family is a recipe (its
// collection, its preference table and the lists it gives by OS version,
// built from the framework's faces, options and the shared patterns); the
// classes keep the families' names and make one curator each.
#include <memory>
#include <string>

#include "faces/gallery/QELDCompanionGalleryFacesCurator.h"

struct QELDGalleryFamily;

class QELDGalleryFamilyCurator : public QELDCompanionGalleryFacesCurator {
public:
    std::string _collectionIdentifier() const override;
    FaceList _legacyDefaultFacesForStore(const QELDCollectionStoreRef& store) override;
    FaceList _glevenDefaultFacesForStore(const QELDCollectionStoreRef& store) override;
    FaceList _glevenBDefaultFacesForStore(const QELDCollectionStoreRef& store) override;
    std::optional<ComplicationTable> complications() const override;

protected:
    explicit QELDGalleryFamilyCurator(const char* className);

private:
    const QELDGalleryFamily& family_;
};

#define QELD_GALLERY_FAMILY(Name)                                                     \
    class Name final : public QELDGalleryFamilyCurator {                              \
    public:                                                                           \
        static constexpr const char* kClassName = #Name;                              \
        static std::shared_ptr<Name> sharedInstance() { return sharedInstanceOf<Name>(); } \
                                                                                      \
    private:                                                                          \
        friend class QELDCompanionGalleryFacesCurator;                                \
        Name() : QELDGalleryFamilyCurator(kClassName) {}                              \
    };

QELD_GALLERY_FAMILY(QELDCompanionGalleryNewFacesCurator)
QELD_GALLERY_FAMILY(QELDCompanionGalleryActivityFacesCurator)
QELD_GALLERY_FAMILY(QELDCompanionGalleryNumeralsFacesCurator)
QELD_GALLERY_FAMILY(QELDCompanionGalleryUtilityFacesCurator)
QELD_GALLERY_FAMILY(QELDCompanionGalleryModularFacesCurator)
QELD_GALLERY_FAMILY(QELDCompanionGallerySimpleFacesCurator)
QELD_GALLERY_FAMILY(QELDCompanionGalleryMotionFacesCurator)
QELD_GALLERY_FAMILY(QELDCompanionGalleryAstronomyFacesCurator)
QELD_GALLERY_FAMILY(QELDCompanionGalleryColorFacesCurator)
QELD_GALLERY_FAMILY(QELDCompanionGallerySolarFacesCurator)
QELD_GALLERY_FAMILY(QELDCompanionGalleryTimelapseFacesCurator)
QELD_GALLERY_FAMILY(QELDCompanionGalleryChronograhFacesCurator)
QELD_GALLERY_FAMILY(QELDCompanionGalleryExtraLargeFacesCurator)
QELD_GALLERY_FAMILY(QELDCompanionGalleryKaleidoscopeFacesCurator)
QELD_GALLERY_FAMILY(QELDCompanionGalleryUpNextFacesCurator)
QELD_GALLERY_FAMILY(QELDCompanionGalleryTavrekFacesCurator)
QELD_GALLERY_FAMILY(QELDCompanionGalleryLaurexAnalogFacesCurator)
QELD_GALLERY_FAMILY(QELDCompanionGalleryLaurexDigitalFacesCurator)
QELD_GALLERY_FAMILY(QELDCompanionGalleryPathkinFacesCurator)
QELD_GALLERY_FAMILY(QELDCompanionGalleryGlenmoorAnalogFacesCurator)
QELD_GALLERY_FAMILY(QELDCompanionGalleryGlenmoorDigitalFacesCurator)
QELD_GALLERY_FAMILY(QELDCompanionGalleryBreatheFacesCurator)
QELD_GALLERY_FAMILY(QELDCompanionGallerySmokeFacesCurator)
QELD_GALLERY_FAMILY(QELDCompanionGalleryMetallicFacesCurator)
QELD_GALLERY_FAMILY(QELDCompanionGalleryFireWaterFacesCurator)
QELD_GALLERY_FAMILY(QELDCompanionGalleryPrideFacesCurator)
QELD_GALLERY_FAMILY(QELDCompanionGalleryDapperPairFacesCurator)
QELD_GALLERY_FAMILY(QELDCompanionGalleryInfinityFacesCurator)

#undef QELD_GALLERY_FAMILY

// The three families' extra class operations.
std::vector<int64_t> QELDLaurexAnalogColors();    // 2, 20, 19, 21, 13, 10, 14, 16, 15, 18, 17
std::vector<int64_t> QELDNumeralsStyles();        // 7, 0, 4, 3, 6, 1, 5, 2
// The chronograph's palette for the device: kept, rebuilt only for another device object.
std::shared_ptr<const QELDCompanionGalleryFacesCurator::Options> QELDChronographOrderedColorEditOptionsForDevice(
    const std::shared_ptr<ZLVDevice>& device);

// Every family curator, in the daemon start-up's order (the photo curators excluded).
void QELDMakeGalleryFamilyCurators();
