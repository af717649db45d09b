/*
 * Holds one person's details between the health store and the editing rows, and works out what has
 * to be written back. A factory fills the fields from fetched demographics and remembers height
 * and weight as originals; the rows are then built from those fields. Row edits come back through
 * dataEntryItemDidUpdateValue, which reads and writes the fields by the same key strings the rows
 * were made with. Saving compares the measures with their originals and takes a Medical ID built
 * beforehand, so medicalIDRepresentation has to be called after the last edit and before the save.
 */
#include "health/ViewControllers/Pathmate/QVPathmateFlowUserInfo.h"

#include <cmath>

#include "health/Utilities/QVUtilities.h"
#include "platform/intl/KQPersonNameComponentsFormatter.h"
#include "platform/kits/healthinterface/XJHealthInterfaceStrings.h"
#include "platform/log/KQLog.h"
#include "platform/stores/health/XJLogs.h"
#include "platform/stores/health/XJObject.h"
#include "platform/stores/health/XJObjectType.h"
#include "platform/stores/health/XJQuantity.h"

KQ_REGISTER_CLASS(QVPathmateFlowUserInfo)

namespace {

// Spaces and tabs off both ends (spaces only give the empty text); none for none or empty.
std::optional<std::string> trimmedName(const std::optional<std::string>& name) {
    if (!name || name->empty()) return std::nullopt;
    const auto first = name->find_first_not_of(" \t");
    if (first == std::string::npos) return std::string();
    // The length is last minus first plus one: in "  Ann " first is 2 and last is 4, so three
    // characters from position 2 are kept.
    return name->substr(first, name->find_last_not_of(" \t") - first + 1);
}

KQValue optionalNumber(const std::optional<double>& value) { return value ? KQValue(*value) : KQValue(); }
// Nil and null both count as absent, so callers needn't tell them apart.
bool isEmpty(const KQValue& value) { return value.isNil() || value.isNull(); }
std::optional<double> positive(const KQValue& value) {
    // The negated comparison refuses NaN along with zero and negative numbers.
    if (isEmpty(value) || !(value.doubleValue() > 0)) return std::nullopt;
    return value.doubleValue();
}

// Largest difference from the original, in centimetres or kilograms, that still counts as
// unchanged when saving.
constexpr double kMeasureEpsilon = 1.1920928955078125e-07;  // 2^-23

}  // namespace

// Uses new because the constructor is protected and std::make_shared couldn't reach it. The shared
// owner matters: making a row calls shared_from_this.
std::shared_ptr<QVPathmateFlowUserInfo> QVPathmateFlowUserInfo::init() { return std::shared_ptr<QVPathmateFlowUserInfo>(new QVPathmateFlowUserInfo()); }

// Without information the result is blank, with sex 0. A missing measure leaves its original at 0
// and its field empty, so an untouched one later compares 0 with 0 and counts as unchanged.
std::shared_ptr<QVPathmateFlowUserInfo> QVPathmateFlowUserInfo::pathmateFlowUserInfoWithDemographicsInformation(
    const std::optional<XJDemographicInformation>& information) {
    auto info = init();
    if (!information) return info;
    info->firstName = information->firstName;
    info->lastName = information->lastName;
    info->dateOfBirthComponents = information->dateOfBirth;
    info->sex = information->biologicalSex ? information->biologicalSex->biologicalSex() : 0;
    if (information->height) info->originalHeightInCm = information->height->doubleValueForUnit(*XJUnit::meterUnitWithMetricPrefixCenti());
    if (information->weight) info->originalWeightInKg = information->weight->doubleValueForUnit(*XJUnit::unitFromString("kg"));
    // A zero or negative measure stays out of the editable field, so its row starts without an
    // initial value.
    if (info->originalHeightInCm > 0) info->heightInCm = info->originalHeightInCm;
    if (info->originalWeightInKg > 0) info->weightInKg = info->originalWeightInKg;
    return info;
}

std::vector<XJSimpleDataEntryItemRef> QVPathmateFlowUserInfo::defaultDataEntryItems() {
    // Display order 2 swaps just the first two rows: the fields come out as 1, 0, 2, 3, 4, 5. The
    // field numbers keep their meaning either way.
    const bool givenNameFirst = KQPersonNameComponentsFormatter::_defaultDisplayNameOrder() != 2;
    std::vector<XJSimpleDataEntryItemRef> items;
    for (const int64_t field : {givenNameFirst ? 0 : 1, givenNameFirst ? 1 : 0, 2, 3, 4, 5}) items.push_back(_dataEntryItemForRegistrantField(field));
    return items;
}

// Rows are cached by field number, so a repeated call returns the same object. The initial value
// is read when the row is first made; changing a field directly afterwards doesn't rebuild it. The
// key strings must match those in valueForKey and setValueForKey, or edits to the row would be
// dropped.
XJSimpleDataEntryItemRef QVPathmateFlowUserInfo::_dataEntryItemForRegistrantField(int64_t field) {
    if (auto found = dataEntryItems_.find(field); found != dataEntryItems_.end()) return found->second;
    XJSimpleDataEntryItemRef item;
    switch (field) {
        case 0:
            item = XJSimpleDataEntryPlainTextItem::initWithTitleKeyInitialValueIntentionPlaceholderType(QVLocalizedString("FIRST_NAME"), "firstName",
                                                                                                      firstName, 0, 0);
            break;
        case 1:
            item = XJSimpleDataEntryPlainTextItem::initWithTitleKeyInitialValueIntentionPlaceholderType(QVLocalizedString("LAST_NAME"), "lastName",
                                                                                                      lastName, 2, 0);
            break;
        case 2: {
            const XJDateComponents today = XJDataEntryDateComponentsFromDate(KQDate::now());
            const KQDate birthdayToday = XJDataEntryDateFromComponents(today);
            // The range runs from 130 years ago up to today, and the default lies 30 years back:
            // in 2020 that means 1890 to 2020, with 1990 as the default. The default is passed
            // apart from the initial date, which stays empty when no birth date is known.
            const KQDate earliest = XJDataEntryDateFromComponents(XJDataEntryComponentsAddingYears(today, -130));
            const KQDate defaultDate = XJDataEntryDateFromComponents(XJDataEntryComponentsAddingYears(today, -30));
            std::optional<KQDate> initial;
            if (dateOfBirthComponents) initial = XJDataEntryDateFromComponents(*dateOfBirthComponents);
            item = XJSimpleDataEntryDateItem::initWithTitleKeyInitialDateDefaultDateRangePlaceholderType(
                XJHealthFrameworkLocalizedString("DATE_OF_BIRTH"), "dateOfBirthComponents", initial, defaultDate,
                XJValueRange::valueRangeWithMinValueMaxValue(KQValue(earliest), KQValue(birthdayToday)), 0);
            break;
        }
        case 3:
            // Choices and names are paired by position, so both lists must keep the same order.
            // Sex 0 is passed as no initial choice.
            item = XJSimpleDataEntryMultipleChoiceItem::initWithTitleKeyChoicesNamesInitialChoicePlaceholderType(
                XJHealthFrameworkLocalizedString("BIOLOGICAL_SEX"), "sex", {0, 1, 2, 3},
                {QVLocalizedString("BIOLOGICAL_SEX_NOT_SET"), QVLocalizedString("FEMALE"), QVLocalizedString("MALE"), QVLocalizedString("OTHER")},
                sex == 0 ? std::nullopt : std::optional<int64_t>(sex), 0);
            break;
        case 4:
            item = XJSimpleDataEntryHeightItem::initWithTitleKeyInitialHeightDefaultHeightPlaceholderType(QVLocalizedString("HEIGHT"), "heightInCm",
                                                                                                         heightInCm, std::nullopt, 0);
            break;
        case 5:
            item = XJSimpleDataEntryWeightItem::initWithTitleKeyInitialWeightDefaultWeightPlaceholderType(QVLocalizedString("WEIGHT"), "weightInKg",
                                                                                                         weightInKg, std::nullopt, 0);
            break;
        default:
            // Returns before the delegate and cache steps, so an unknown field leaves no null
            // entry in the map.
            return nullptr;
    }
    item->setDelegate(std::static_pointer_cast<QVPathmateFlowUserInfo>(shared_from_this()));
    dataEntryItems_[field] = item;
    return item;
}

// Unset fields and unknown keys both give an empty value. Sex has no empty state and comes back as
// a number, 0 included.
KQValue QVPathmateFlowUserInfo::valueForKey(const std::string& key) const {
    if (key == "firstName") return firstName ? KQValue(*firstName) : KQValue();
    if (key == "lastName") return lastName ? KQValue(*lastName) : KQValue();
    if (key == "dateOfBirthComponents") return XJDateComponentsValue(dateOfBirthComponents);
    if (key == "sex") return KQValue(sex);
    if (key == "heightInCm") return optionalNumber(heightInCm);
    if (key == "weightInKg") return optionalNumber(weightInKg);
    return KQValue();
}

// Absent or unsuitable input clears a field: a name that isn't a string or a height of 0 leaves it
// empty, and an absent sex becomes 0. An unknown key changes nothing.
void QVPathmateFlowUserInfo::setValueForKey(const KQValue& value, const std::string& key) {
    if (key == "firstName") firstName = value.isString() ? std::optional<std::string>(value.stringValue()) : std::nullopt;
    else if (key == "lastName") lastName = value.isString() ? std::optional<std::string>(value.stringValue()) : std::nullopt;
    else if (key == "dateOfBirthComponents") dateOfBirthComponents = XJDateComponentsFromValue(value);
    else if (key == "sex") sex = isEmpty(value) ? 0 : value.integerValue();
    else if (key == "heightInCm") heightInCm = positive(value);
    else if (key == "weightInKg") weightInKg = positive(value);
}

void QVPathmateFlowUserInfo::dataEntryItemDidUpdateValue(XJSimpleDataEntryItem& item) {
    for (const auto& [key, value] : item.formattedKeyAndValue()) {
        const std::string name = key.stringValue();
        const KQValue current = valueForKey(name);
        // Two empty sides mean no change, even where one is nil and the other null.
        if (isEmpty(value) && isEmpty(current)) continue;
        if (!(value == current)) setValueForKey(value, name);
    }
}

// A name of spaces only counts as missing here, so "Ann" with a last name of " " gives "Ann". The
// formatter is asked only when both parts have text, since it decides how they are joined.
std::optional<std::string> QVPathmateFlowUserInfo::_medicalIDName() const {
    const auto first = trimmedName(firstName), last = trimmedName(lastName);
    const bool hasFirst = first && !first->empty(), hasLast = last && !last->empty();
    if (hasFirst && hasLast) return KQPersonNameComponentsFormatter::localizedStringFromGivenNameFamilyName(*first, *last);
    if (hasFirst) return first;
    if (hasLast) return last;
    return std::nullopt;
}

// Builds a new object on each call, so later edits to the fields don't replace what an earlier one
// holds. Sex isn't copied in; saving reads it from this object.
XJMedicalIDDataRef QVPathmateFlowUserInfo::medicalIDRepresentation() const {
    auto medicalID = _XJMedicalIDData::init();
    medicalID->name = _medicalIDName();
    medicalID->birthdate = dateOfBirthComponents;
    if (heightInCm && *heightInCm > 0) medicalID->heightInCentimeters = heightInCm;
    if (weightInKg && *weightInKg > 0) medicalID->weightInKilograms = weightInKg;
    return medicalID;
}

// The template supplies the birth date and the measures to write, while names and sex come from
// this object's own fields. With a null template, names and sex are still written and the rest is
// skipped.
void QVPathmateFlowUserInfo::saveChangesToHealthStoreWithMedicalIDTemplate(const std::shared_ptr<XJHealthStore>& store,
                                                                           const XJMedicalIDDataRef& medicalIDTemplate) {
    const KQDate now = KQDate::now();
    KQDictionary names;
    // A missing name leaves its key out of the dictionary, while one of spaces only goes in as
    // empty text.
    if (auto first = trimmedName(firstName)) names.set(kXJQuillmereFirstNameUserDefaultKey, *first);
    if (auto last = trimmedName(lastName)) names.set(kXJQuillmereLastNameUserDefaultKey, *last);
    store->setDefaultValueForKeyCompletion(KQValue(names), kXJQuillmereNameUserDefaultKey, [](bool, KQErrorRef error) {
        if (error) KQLogError(XJLogQuillmere(), "Failed to save first/last name in pathmate: %@", error);
    });
    KQErrorRef error;
    if (medicalIDTemplate && medicalIDTemplate->birthdate && !store->_setDateOfBirthComponentsError(medicalIDTemplate->birthdate, &error))
        KQLogError(XJLogQuillmere(), "Failed to save date of birth in pathmate: %@", error);
    // Cleared so that a failure below can't be logged with the birth date's error.
    error = nullptr;
    if (!store->_setBiologicalSexError(sex, &error)) KQLogError(XJLogQuillmere(), "Failed to save biological sex in pathmate: %@", error);

    std::vector<XJObjectRef> samples;
    // A sample needs both a changed field and a template value. With an original of 180, an edit
    // to 182 differs by 2 and 182 is written; leaving 180 alone differs by 0 and writes nothing. A
    // cleared height counts as 0 and so differs, but a template built from it has no height, and
    // no sample is made.
    auto add = [&](const std::optional<double>& value, double original, const std::optional<double>& templateValue, const char* type,
                   const XJUnitRef& unit) {
        if (std::fabs(value.value_or(0) - original) <= kMeasureEpsilon || !templateValue) return;
        samples.push_back(XJQuantitySample::quantitySampleWithTypeQuantityStartDateEndDate(XJQuantityType::quantityTypeForIdentifier(type),
                                                                                          XJQuantity::quantityWithUnitDoubleValue(unit, *templateValue),
                                                                                          now, now));
    };
    add(heightInCm, originalHeightInCm, medicalIDTemplate ? medicalIDTemplate->heightInCentimeters : std::nullopt, XJQuantityTypeIdentifierHeight,
        XJUnit::meterUnitWithMetricPrefixCenti());
    add(weightInKg, originalWeightInKg, medicalIDTemplate ? medicalIDTemplate->weightInKilograms : std::nullopt, XJQuantityTypeIdentifierBodyMass,
        XJUnit::unitFromString("kg"));
    if (samples.empty()) return;
    store->saveObjectsWithCompletion(std::move(samples), [](bool, KQErrorRef error) {
        if (error) KQLogError(XJLogQuillmere(), "Failed to save height and weight samples in pathmate: %@", error);
    });
}
