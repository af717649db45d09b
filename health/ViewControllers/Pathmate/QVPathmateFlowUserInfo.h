#pragma once

// The first-run flow's characteristics: first and last name, date of birth,
// biological sex, height and weight, their six data-entry rows, the Medical ID
// they describe, and saving what changed. Main thread.

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/kits/healthinterface/XJSimpleDataEntryItems.h"
#include "platform/stores/health/XJDemographics.h"
#include "platform/stores/health/XJMedicalIDData.h"

class QVPathmateFlowUserInfo : public KQObject, public XJSimpleDataEntryItemDelegate {
    KQ_CLASS(QVPathmateFlowUserInfo, KQObject)
public:
    static std::shared_ptr<QVPathmateFlowUserInfo> init();
    static std::shared_ptr<QVPathmateFlowUserInfo> pathmateFlowUserInfoWithDemographicsInformation(
        const std::optional<XJDemographicInformation>& information);

    // The rows in display order: the family name first where the locale writes it first.
    std::vector<XJSimpleDataEntryItemRef> defaultDataEntryItems();
    // Fields 0 first name, 1 last name, 2 date of birth, 3 sex, 4 height, 5 weight; made once each.
    XJSimpleDataEntryItemRef _dataEntryItemForRegistrantField(int64_t field);
    XJMedicalIDDataRef medicalIDRepresentation() const;
    std::optional<std::string> _medicalIDName() const;
    // Starts the writes and waits for none; failures are only logged.
    void saveChangesToHealthStoreWithMedicalIDTemplate(const std::shared_ptr<XJHealthStore>& store, const XJMedicalIDDataRef& medicalIDTemplate);
    void dataEntryItemDidUpdateValue(XJSimpleDataEntryItem& item) override;

    // By the rows' model keys.
    KQValue valueForKey(const std::string& key) const;
    void setValueForKey(const KQValue& value, const std::string& key);

    std::optional<std::string> firstName, lastName;
    std::optional<XJDateComponents> dateOfBirthComponents;
    int64_t sex = 0;  // 0 not set, 1 female, 2 male, 3 other
    std::optional<double> heightInCm, weightInKg;
    double originalHeightInCm = 0, originalWeightInKg = 0;

protected:
    QVPathmateFlowUserInfo() = default;

private:
    std::map<int64_t, XJSimpleDataEntryItemRef> dataEntryItems_;
};
