#pragma once

// The user's Medical ID, the emergency card the health store keeps beside
// the samples: medical details, emergency contacts and the organ-donor
// choice (0 not set, 1 no, 2 yes). One per device, kept in the Medical ID
// archive; every change is announced system-wide. Answers come on the
// store's queue.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/KQError.h"
#include "platform/core/KQObject.h"
#include "platform/core/KQValue.h"
#include "platform/stores/health/XJCharacteristics.h"

class XJHealthStore;

inline constexpr const char kXJMedicalIDDidChangeNotification[] = "com.kq.health.medicalIDDidChange";

struct XJEmergencyContact {
    std::string name, phoneNumber, relationship;
    friend bool operator==(const XJEmergencyContact&, const XJEmergencyContact&) = default;
};

class _XJMedicalIDData : public KQObject {
    KQ_CLASS(_XJMedicalIDData, KQObject)

public:
    static std::shared_ptr<_XJMedicalIDData> init();
    // From the archive's dictionary; none for one that is not a Medical ID.
    static std::shared_ptr<_XJMedicalIDData> initWithDictionary(const KQDictionary& dictionary);
    KQDictionary dictionaryRepresentation() const;
    std::shared_ptr<_XJMedicalIDData> medicalIDCopy() const;

    std::optional<std::string> name, medicalConditions, medicalNotes, allergiesInfo, medicationInfo;
    std::optional<XJDateComponents> birthdate;
    int64_t bloodType = 0;
    int64_t isOrganDonor = 0;
    std::optional<double> heightInCentimeters, weightInKilograms;
    std::vector<XJEmergencyContact> emergencyContacts;

protected:
    _XJMedicalIDData() = default;
};
using XJMedicalIDDataRef = std::shared_ptr<_XJMedicalIDData>;

// None without a stored Medical ID (also for an unreadable archive).
void XJFetchMedicalIDData(const std::shared_ptr<XJHealthStore>& store,
                          std::function<void(XJMedicalIDDataRef data, KQErrorRef error)> completion);
void XJUpdateMedicalIDData(const std::shared_ptr<XJHealthStore>& store, const XJMedicalIDDataRef& data,
                           std::function<void(bool success, KQErrorRef error)> completion);
void XJDeleteMedicalIDData(const std::shared_ptr<XJHealthStore>& store, std::function<void(bool success, KQErrorRef error)> completion);
// A new Medical ID from what the store holds: date of birth, blood type, height and weight.
XJMedicalIDDataRef XJCreateMedicalIDDataFromStore(const std::shared_ptr<XJHealthStore>& store);
