/*
 * Builds the clinical record categories from a table of dictionaries and serves them as
 * process-wide lists and lookups. Each table row passes through initWithDictionary once; the list
 * keeps the results in table order, and the map by number is filled from that list, so both hold
 * the same objects. The number runs through everything: it picks the extra predicate, keys the map
 * and is translated into the metric id. A new category therefore has to be added to the table, the
 * handwritten number list and the metric switch together.
 */
#include "health/Models/Clinical/QVMedicalRecordCategory.h"

#include <utility>

#include "platform/kits/healthinterface/XJHealthInterfaceStrings.h"
#include "platform/stores/health/XJQuery.h"

KQ_REGISTER_CLASS(QVMedicalRecordCategory)

std::shared_ptr<const QVMedicalRecordCategory> QVMedicalRecordCategory::initWithDictionary(const KQDictionary& row) {
    // The constructor is protected, so make_shared cannot call it directly; the local subclass
    // can, and its own implicit constructor is public.
    struct Made : QVMedicalRecordCategory {};
    auto category = std::make_shared<Made>();
    category->categoryType_ = row.get(QVMedicalRecordCategoryTypeIdentifer).integerValue();
    category->colors_ = row.get(QVMedicalRecordCategoryMetricColors).objectAs<XJUIMetricColors>();
    category->displayName_ = row.get(QVMedicalRecordCategoryDisplayName).stringValue();
    const KQValue imageName = row.get(QVMedicalRecordCategoryDisplayImageName);
    // Without a name the optional stays empty and both images stay null, which differs from having
    // an empty name.
    if (imageName.isString()) {
        category->imageName_ = imageName.stringValue();
        category->image_ = XJHealthInterfaceImageNamed(*category->imageName_);
        // For "health_records_vitals" this asks for "health_records_vitals_white".
        category->imageWhite_ = XJHealthInterfaceImageNamed(*category->imageName_ + "_white");
    }
    for (const auto& type : row.get(QVMedicalRecordCategorySampleTypes).arrayValue()) {
        // An entry that is not an object type is dropped, so the list never holds a null.
        if (auto sampleType = type.objectAs<XJObjectType>()) category->sampleTypes_.push_back(sampleType);
    }
    return category;
}

std::optional<QVMedicalRecordCategory::Predicates> QVMedicalRecordCategory::additionalPredicatesForCategory() const {
    const char* category = nullptr;
    if (categoryType_ == QVMedicalRecordCategoryTypeLabResults) category = "laboratory";
    if (categoryType_ == QVMedicalRecordCategoryTypeVitals) category = "vital-signs";
    // Numbers other than 2 and 3 leave the pointer null and need no predicate, because their
    // sample types are not shared with another category.
    if (!category) return std::nullopt;
    return Predicates{{XJClinicalType::diagnosticTestResultType(), XJQuery::predicateForDiagnosticTestResultCategory(category)}};
}

std::shared_ptr<KQObject> QVMedicalRecordCategory::copy() const {
    // Hands out the same object with const removed only to fit the signature. The categories are
    // shared between threads without locks, so a caller must not change the result.
    // shared_from_this needs an owning shared_ptr, which initWithDictionary provides.
    return std::const_pointer_cast<KQObject>(shared_from_this());
}

// ---- the registry

std::vector<KQDictionary> QVMedicalRecordDisplayItemProvider::categoryTable() {
    using T = XJClinicalType;
    using C = XJUIMetricColors;
    auto row = [](int64_t type, XJUIMetricColorsRef colors, const char* name, const char* image, std::vector<XJClinicalTypeRef> types) {
        KQArray sampleTypes;
        for (auto& t : types) sampleTypes.add(KQValue(t));
        KQDictionary made{{QVMedicalRecordCategoryTypeIdentifer, type},
                          {QVMedicalRecordCategoryMetricColors, KQValue(colors)},
                          {QVMedicalRecordCategoryDisplayName, XJHealthInterfaceClinicalLocalizedString(name)},
                          {QVMedicalRecordCategorySampleTypes, sampleTypes}};
        // A null image leaves the key out altogether, so initWithDictionary loads no image for
        // that row.
        if (image) made.set(QVMedicalRecordCategoryDisplayImageName, image);
        return made;
    };
    // The row order becomes the order of allSupportedRecordCategories. The leading numbers must
    // match the category constants in the header. Rows 2 and 3 both list diagnosticTestResultType,
    // which is why additionalPredicatesForCategory has to tell them apart.
    return {
        row(1, C::medicationsClinicalColors(), "MEDICATIONS_CATEGORY", "health_records_medications",
            {T::medicationOrderType(), T::medicationDispenseRecordType(), T::medicationRecordType()}),
        row(2, C::labResultsClinicalColors(), "LAB_CATEGORY", "health_records_lab_results",
            {T::diagnosticTestReportType(), T::diagnosticTestResultType()}),
        row(3, C::vitalsClinicalColors(), "CLINICAL_VITALS_CATEGORY", "health_records_vitals", {T::diagnosticTestResultType()}),
        row(4, C::conditionsClinicalColors(), "CONDITION_CATEGORY", "health_records_conditions", {T::conditionRecordType()}),
        row(5, C::proceduresClinicalColors(), "PROCEDURE_CATEGORY", "health_records_procedures", {T::procedureRecordType()}),
        row(6, C::immunizationsClinicalColors(), "IMMUNIZATION_CATEGORY", "health_records_immunizations", {T::vaccinationRecordType()}),
        row(7, C::allergiesClinicalColors(), "ALLERGY_CATEGORY", "health_records_allergies", {T::allergyRecordType()}),
        row(8, C::unknownCategoryClinicalColors(), "UNKNOWN_RECORDS", nullptr, {T::unknownRecordType()}),
    };
}

// Function-local statics: made once, also when first asked from several threads at once.
const std::vector<QVMedicalRecordCategoryRef>& QVMedicalRecordDisplayItemProvider::allSupportedRecordCategories() {
    static const std::vector<QVMedicalRecordCategoryRef> categories = [] {
        std::vector<QVMedicalRecordCategoryRef> made;
        for (const auto& row : categoryTable()) made.push_back(QVMedicalRecordCategory::initWithDictionary(row));
        return made;
    }();
    return categories;
}

const std::map<int64_t, QVMedicalRecordCategoryRef>& QVMedicalRecordDisplayItemProvider::supportedRecordCategoriesByCategoryType() {
    static const std::map<int64_t, QVMedicalRecordCategoryRef> byType = [] {
        std::map<int64_t, QVMedicalRecordCategoryRef> made;
        // Asking for the list here makes it first if needed. A number used twice in the table
        // would keep only its last row in this map, while the list would hold both.
        for (const auto& category : allSupportedRecordCategories()) made[category->categoryType()] = category;
        return made;
    }();
    return byType;
}

const std::vector<int64_t>& QVMedicalRecordDisplayItemProvider::allSupportedRecordCategoryTypes() {
    // Written out by hand, not derived from the table, so it must be kept in step with the rows.
    static const std::vector<int64_t> types{1, 2, 3, 4, 5, 6, 7, 8};
    return types;
}

const std::vector<XJObjectTypeRef>& QVMedicalRecordDisplayItemProvider::allSupportedSampleTypes() {
    static const std::vector<XJObjectTypeRef> types = [] {
        std::vector<XJObjectTypeRef> made;
        // Taken from the clinical types themselves, not gathered from the categories, so a type
        // that no row lists would still appear here.
        for (const auto& type : XJClinicalType::allTypes()) made.push_back(type);
        return made;
    }();
    return types;
}

const QVMedicalRecordCategoryRef& QVMedicalRecordDisplayItemProvider::unknownRecordCategory() {
    // at() throws if the table has no row numbered 8, so that row has to stay.
    static const QVMedicalRecordCategoryRef unknown = supportedRecordCategoriesByCategoryType().at(QVMedicalRecordCategoryTypeOtherRecords);
    return unknown;
}

// The two numberings differ, so a category number must not be used as a metric id: conditions, for
// example, go from 4 to 3. The result cannot be turned back for 6, which stands for medications
// (1) and also for a number outside the table such as 9. Number 0 has its own case and so does not
// fall into that default.
int64_t OWDCategoryIDForCategoryType(int64_t categoryType) {
    switch (categoryType) {
        case 0: return 0;
        case 1: return 6;
        case 2: return 4;
        case 3: return 9;
        case 4: return 3;
        case 5: return 8;
        case 6: return 5;
        case 7: return 2;
        case 8: return 1;
        default: return 6;
    }
}
