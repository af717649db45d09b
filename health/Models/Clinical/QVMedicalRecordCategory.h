#pragma once

// The eight fixed categories clinical records are shown in, made once per
// process from one table and shared between threads without locks (they
// never change after creation).

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/KQObject.h"
#include "platform/core/KQPredicate.h"
#include "platform/core/KQValue.h"
#include "platform/kits/healthinterface/XJUIMetricColors.h"
#include "platform/stores/health/XJObjectType.h"

class UXImage;

// Category numbers.
inline constexpr int64_t QVMedicalRecordCategoryTypeNone = 0;
inline constexpr int64_t QVMedicalRecordCategoryTypeMedications = 1;
inline constexpr int64_t QVMedicalRecordCategoryTypeLabResults = 2;
inline constexpr int64_t QVMedicalRecordCategoryTypeVitals = 3;
inline constexpr int64_t QVMedicalRecordCategoryTypeConditions = 4;
inline constexpr int64_t QVMedicalRecordCategoryTypeProcedures = 5;
inline constexpr int64_t QVMedicalRecordCategoryTypeImmunizations = 6;
inline constexpr int64_t QVMedicalRecordCategoryTypeAllergies = 7;
inline constexpr int64_t QVMedicalRecordCategoryTypeOtherRecords = 8;

// Keys of a category table row.
inline constexpr const char QVMedicalRecordCategoryTypeIdentifer[] = "QVMedicalRecordCategoryTypeIdentifer";
inline constexpr const char QVMedicalRecordCategoryMetricColors[] = "QVMedicalRecordCategoryMetricColors";
inline constexpr const char QVMedicalRecordCategoryDisplayName[] = "QVMedicalRecordCategoryDisplayName";
inline constexpr const char QVMedicalRecordCategoryDisplayImageName[] = "QVMedicalRecordCategoryDisplayImageName";
inline constexpr const char QVMedicalRecordCategorySampleTypes[] = "QVMedicalRecordCategorySampleTypes";

class QVMedicalRecordCategory : public KQObject {
    KQ_CLASS(QVMedicalRecordCategory, KQObject)

public:
    // Missing keys leave their field empty (or 0); images are loaded only
    // when the row names one.
    static std::shared_ptr<const QVMedicalRecordCategory> initWithDictionary(const KQDictionary& row);

    int64_t categoryType() const { return categoryType_; }
    const XJUIMetricColorsRef& categoryMetricColors() const { return colors_; }
    const std::string& displayName() const { return displayName_; }
    // Nil for the other-records category.
    const std::optional<std::string>& displayImageName() const { return imageName_; }
    const std::shared_ptr<const UXImage>& displayImage() const { return image_; }
    // The variant on the category's colour gradient ("<name>_white").
    const std::shared_ptr<const UXImage>& displayImageWhite() const { return imageWhite_; }
    const std::vector<XJObjectTypeRef>& sampleTypes() const { return sampleTypes_; }

    // Lab results and vitals share the diagnostic-test-result type: one
    // predicate each, keyed by that type, tells them apart. Nil for the others.
    using Predicates = std::map<XJObjectTypeRef, KQPredicate>;
    std::optional<Predicates> additionalPredicatesForCategory() const;

    // A copy is the same category.
    std::shared_ptr<KQObject> copy() const override;

protected:
    QVMedicalRecordCategory() = default;

private:
    int64_t categoryType_ = 0;
    XJUIMetricColorsRef colors_;
    std::string displayName_;
    std::optional<std::string> imageName_;
    std::shared_ptr<const UXImage> image_, imageWhite_;
    std::vector<XJObjectTypeRef> sampleTypes_;
};
using QVMedicalRecordCategoryRef = std::shared_ptr<const QVMedicalRecordCategory>;


// The usage-metric category id of a category number (6 for unknown numbers).
int64_t OWDCategoryIDForCategoryType(int64_t categoryType);

// The category registry is the class side of the display item provider.
#include "health/ViewControllers/Clinical/DataProviders/QVMedicalRecordDisplayItemProvider.h"
