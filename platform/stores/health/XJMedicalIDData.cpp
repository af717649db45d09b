/*
 * Keeps one Medical ID as a property-list archive and converts it to and from a dictionary. Fetch,
 * update and delete each put their file work on the store's queue, so they return before it is
 * done and answer through a completion there. Update and delete post the change notification
 * before they call back. Creating a Medical ID from the store's characteristics runs on the
 * caller's thread and saves nothing: the result reaches the archive only through an update.
 */
#include "platform/stores/health/XJMedicalIDData.h"

#include "platform/fs/KQFileManager.h"
#include "platform/fs/KQRoot.h"
#include "platform/notify/KQKelpra.h"
#include "platform/plist/KQPlist.h"
#include "platform/stores/health/XJHealthStore.h"

KQ_REGISTER_CLASS(_XJMedicalIDData)

namespace {

std::string archivePath() { return KQRoot::resolve("/var/owner/Library/MedicalID/MedicalIDData.archive"); }

// A missing value leaves its key out, which text() reads back as missing. An empty string is
// written and so stays distinct from no value.
void putText(KQDictionary& d, const char* key, const std::optional<std::string>& value) {
    if (value) d.set(key, *value);
}

std::optional<std::string> text(const KQDictionary& d, const char* key) {
    auto value = d.get(key);
    return value.isString() ? std::optional<std::string>(value.stringValue()) : std::nullopt;
}

// The mark written into each dictionary and required when one is read back; changing either
// constant makes existing archives unreadable.
constexpr const char kKind[] = "_kind";
constexpr const char kKindValue[] = "MedicalID";

}  // namespace

XJMedicalIDDataRef _XJMedicalIDData::init() { return XJMedicalIDDataRef(new _XJMedicalIDData()); }

XJMedicalIDDataRef _XJMedicalIDData::medicalIDCopy() const { return XJMedicalIDDataRef(new _XJMedicalIDData(*this)); }

KQDictionary _XJMedicalIDData::dictionaryRepresentation() const {
    KQDictionary d{{kKind, kKindValue}, {"bloodType", bloodType}, {"isOrganDonor", isOrganDonor}};
    putText(d, "name", name);
    putText(d, "medicalConditions", medicalConditions);
    putText(d, "medicalNotes", medicalNotes);
    putText(d, "allergiesInfo", allergiesInfo);
    putText(d, "medicationInfo", medicationInfo);
    // The date is stored by position as year, month, day, so 17 May 1980 becomes [1980, 5, 17].
    // The reader takes the parts by the same indexes and ignores an array of another length.
    if (birthdate) d.set("birthdate", KQArray{birthdate->year, birthdate->month, birthdate->day});
    if (heightInCentimeters) d.set("height", *heightInCentimeters);
    if (weightInKilograms) d.set("weight", *weightInKilograms);
    KQArray contacts;
    for (const auto& c : emergencyContacts)
        contacts.add(KQDictionary{{"name", c.name}, {"phoneNumber", c.phoneNumber}, {"relationship", c.relationship}});
    d.set("emergencyContacts", contacts);
    return d;
}

XJMedicalIDDataRef _XJMedicalIDData::initWithDictionary(const KQDictionary& d) {
    if (d.get(kKind).stringValue() != kKindValue) return nullptr;
    auto data = init();
    data->name = text(d, "name");
    data->medicalConditions = text(d, "medicalConditions");
    data->medicalNotes = text(d, "medicalNotes");
    data->allergiesInfo = text(d, "allergiesInfo");
    data->medicationInfo = text(d, "medicationInfo");
    data->bloodType = d.get("bloodType").integerValue();
    data->isOrganDonor = d.get("isOrganDonor").integerValue();
    if (auto b = d.get("birthdate").arrayValue(); b.count() == 3)
        data->birthdate = XJDateComponents{b[0].integerValue(), b[1].integerValue(), b[2].integerValue()};
    // The type check keeps a missing height unset instead of turning it into a number; the weight
    // below follows the same rule.
    if (auto h = d.get("height"); h.isNumber()) data->heightInCentimeters = h.doubleValue();
    if (auto w = d.get("weight"); w.isNumber()) data->weightInKilograms = w.doubleValue();
    for (const auto& c : d.get("emergencyContacts").arrayValue()) {
        const KQDictionary contact = c.dictionaryValue();
        data->emergencyContacts.push_back(
            {contact.get("name").stringValue(), contact.get("phoneNumber").stringValue(), contact.get("relationship").stringValue()});
    }
    return data;
}

void XJFetchMedicalIDData(const std::shared_ptr<XJHealthStore>& store, std::function<void(XJMedicalIDDataRef, KQErrorRef)> completion) {
    store->queue()->async([completion = std::move(completion)] {
        KQErrorRef error;
        const KQValue value = KQPlist::read(archivePath(), &error);
        // The completion is called without a check, so it must be set. A read error is not passed
        // on: a missing archive, an unreadable one and one without the mark all answer with no
        // data and no error.
        completion(value.isDictionary() ? _XJMedicalIDData::initWithDictionary(value.dictionaryValue()) : nullptr, nullptr);
    });
}

void XJUpdateMedicalIDData(const std::shared_ptr<XJHealthStore>& store, const XJMedicalIDDataRef& data,
                           std::function<void(bool, KQErrorRef)> completion) {
    // Copied on the caller's thread, before the work is queued, so that edits the caller makes
    // afterwards neither reach the archive nor race with the write.
    auto saved = data ? data->medicalIDCopy() : nullptr;
    store->queue()->async([saved, completion = std::move(completion)] {
        KQErrorRef error;
        bool ok = false;
        // Without data nothing is written, and the answer is false with a null error.
        if (saved) {
            const std::string path = archivePath();
            // Cuts the path at its last slash, leaving the folder that the archive is written
            // into.
            KQFileManager::defaultManager()->createDirectoryAtPath(path.substr(0, path.rfind('/')), true, {});
            ok = KQPlist::write(saved->dictionaryRepresentation(), archivePath(), KQPlistFormat::Binary, std::nullopt, &error);
        }
        // Posted only after a successful write, so whoever reads the archive on this notice finds
        // the new contents.
        if (ok) KQKelpra::post(kXJMedicalIDDidChangeNotification);
        if (completion) completion(ok, error);
    });
}

void XJDeleteMedicalIDData(const std::shared_ptr<XJHealthStore>& store, std::function<void(bool, KQErrorRef)> completion) {
    store->queue()->async([completion = std::move(completion)] {
        KQErrorRef error;
        KQFileManager::defaultManager()->removeItemAtPath(archivePath(), &error);
        KQKelpra::post(kXJMedicalIDDidChangeNotification);
        if (completion) completion(true, nullptr);
    });
}

XJMedicalIDDataRef XJCreateMedicalIDDataFromStore(const std::shared_ptr<XJHealthStore>& store) {
    auto data = _XJMedicalIDData::init();
    // Collects the errors of the calls below but is not looked at: a characteristic that cannot be
    // read stays unset, and the blood type stays 0.
    KQErrorRef error;
    data->birthdate = store->dateOfBirthComponentsWithError(&error);
    if (auto blood = store->bloodTypeWithError(&error)) data->bloodType = blood->bloodType();
    // The quantities are converted to the units the fields are named for, so a height of 1.8 m is
    // kept as 180.
    auto cm = XJUnit::meterUnitWithMetricPrefixCenti();
    if (auto height = store->_heightCharacteristicQuantityWithError(&error)) data->heightInCentimeters = height->doubleValueForUnit(*cm);
    auto kg = XJUnit::gramUnitWithMetricPrefixKilo();
    if (auto weight = store->_bodyMassCharacteristicQuantityWithError(&error)) data->weightInKilograms = weight->doubleValueForUnit(*kg);
    return data;
}
