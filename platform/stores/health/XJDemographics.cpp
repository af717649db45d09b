/*
 * Gathers the user's name from the stored defaults and the characteristics from the health store
 * into one answer. The name is fetched first, and its handler then reads the characteristics one
 * after another and posts the result to the main queue.
 */
#include "platform/stores/health/XJDemographics.h"

#include "platform/dispatch/KQQueue.h"

void XJFetchExistingDemographicInformation(const std::shared_ptr<XJHealthStore>& store,
                                           std::function<void(std::optional<XJDemographicInformation>)> completion) {
    // The handler holds the store, since the characteristics are read from it only after the name
    // has arrived.
    store->getDefaultValueForKeyWithHandler(kXJQuillmereNameUserDefaultKey, [store, completion](KQValue name, KQErrorRef) {
        XJDemographicInformation info;
        bool known = false;
        if (name.isDictionary()) {
            const KQDictionary parts = name.dictionaryValue();
            for (auto [key, part] : {std::pair{kXJQuillmereFirstNameUserDefaultKey, &info.firstName},
                                     std::pair{kXJQuillmereLastNameUserDefaultKey, &info.lastName}})
                if (auto value = parts.get(key); value.isString()) {
                    *part = value.stringValue();
                    // One name part is enough: a dictionary with only a first name still gives an
                    // answer, with lastName unset.
                    known = true;
                }
        }
        // Shared by all the reads and never looked at; a missing value shows only as an empty
        // field.
        KQErrorRef error;
        info.dateOfBirth = store->dateOfBirthComponentsWithError(&error);
        info.biologicalSex = store->biologicalSexWithError(&error);
        info.bloodType = store->bloodTypeWithError(&error);
        info.fitzpatrickSkinType = store->fitzpatrickSkinTypeWithError(&error);
        info.wheelchairUse = store->wheelchairUseWithError(&error);
        info.height = store->_heightCharacteristicQuantityWithError(&error);
        info.weight = store->_bodyMassCharacteristicQuantityWithError(&error);
        known = known || info.dateOfBirth || info.biologicalSex || info.bloodType || info.fitzpatrickSkinType || info.wheelchairUse ||
                info.height || info.weight;
        std::optional<XJDemographicInformation> answer;
        if (known) answer = std::move(info);
        KQQueue::main()->async([completion, answer] { completion(answer); });
    });
}
