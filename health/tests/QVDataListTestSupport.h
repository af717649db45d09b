/*
 * Drives the real sample list provider with quantity types picked by a test and keeps the
 * predicates its page queries carry. The factory sets up the base provider first and stores the
 * type identifiers after it, and those are turned into type objects on each later call. Queries
 * are still built by the base class; the override only records on the way through. The free
 * functions make samples and keep profiles alive, and the activity root closes the responder
 * chain.
 */
#pragma once

// Shared by the data list tests: a sample provider over chosen quantity
// types that shows each value as a number, and sample makers.

#include <memory>
#include <string>
#include <vector>

#include "health/QVProfile.h"
#include "health/QVUserActivityManager.h"
#include "health/ViewControllers/DataLists/QVSampleListDataProvider.h"
#include "platform/kits/healthinterface/XJDisplayTypeController.h"
#include "platform/stores/health/XJHealthStore.h"
#include "platform/stores/health/XJObject.h"

class QVTestSampleListProvider : public QVSampleListDataProvider {
public:
    static std::shared_ptr<QVTestSampleListProvider> make(XJDisplayTypeRef displayType, const std::shared_ptr<QVProfile>& profile,
                                                          std::vector<std::string> typeIdentifiers) {
        std::shared_ptr<QVTestSampleListProvider> made(new QVTestSampleListProvider());
        made->_initWithDisplayTypeProfile(std::move(displayType), profile);
        made->types_ = std::move(typeIdentifiers);
        return made;
    }
    std::vector<XJSampleTypeRef> sampleTypes() override {
        std::vector<XJSampleTypeRef> types;
        // Types come in the order given to make(). They are looked up on each call, so anything
        // that asked during _initWithDisplayTypeProfile would still get an empty list.
        for (const auto& id : types_) types.push_back(XJQuantityType::quantityTypeForIdentifier(id));
        return types;
    }
    std::string textForObject(const std::shared_ptr<const KQObject>& object) override {
        auto sample = std::dynamic_pointer_cast<const XJQuantitySample>(object);
        // "?" is for null and for objects that are not quantity samples. int() cuts the fraction
        // off, so 72.9 shows as "72".
        return sample ? std::to_string(int(sample->quantity()->doubleValueForUnit(*XJUnit::countPerMinuteUnit()))) : "?";
    }

    XJQueryRef createQueryForSampleTypePredicateLimitSortDescriptorsResultsHandler(
        const XJSampleTypeRef& type, KQOptionalPredicate predicate, int64_t limit, std::vector<KQSortDescriptor> sortDescriptors,
        XJSampleQuery::ResultsHandler handler) override {
        // Must come before the call below, which moves the predicate away.
        predicates.push_back(predicate);
        return QVSampleListDataProvider::createQueryForSampleTypePredicateLimitSortDescriptorsResultsHandler(
            type, std::move(predicate), limit, std::move(sortDescriptors), std::move(handler));
    }
    // Of every page query made.
    std::vector<KQOptionalPredicate> predicates;

private:
    std::vector<std::string> types_;
};

// Start and end are the same instant. The value counts per minute whatever type is given.
inline XJSampleRef QVTestHeartRate(double value, KQDate end, XJSourceRef source = nullptr,
                                   const char* type = XJQuantityTypeIdentifierHeartRate) {
    XJObject::Common common;
    common.source = std::move(source);
    return XJQuantitySample::quantitySampleWithTypeQuantityStartDateEndDate(
        XJQuantityType::quantityTypeForIdentifier(type), XJQuantity::quantityWithUnitDoubleValue(XJUnit::countPerMinuteUnit(), value),
        end, end, std::move(common));
}

// The profiles made by a test live for the process, as the app's one does.
inline std::shared_ptr<QVProfile> QVTestKeepProfile(std::shared_ptr<QVProfile> profile) {
    // Never deleted, so no profile is destroyed during static teardown at exit.
    static auto* forLife = new std::vector<std::shared_ptr<QVProfile>>();
    forLife->push_back(profile);
    return profile;
}

// The top of the activity chain that pages report under in tests.
class QVTestActivityRoot : public UXViewController, public QVUserActivityResponder {
public:
    void applyChangeActivity(const KQDictionary&) override {}
    std::shared_ptr<QVUserActivityResponder> applyTransitionActivity(const KQDictionary&) override { return nullptr; }
};
