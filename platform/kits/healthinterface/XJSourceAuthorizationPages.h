#pragma once

// What the Sources tab needs of the health interface for one app: the
// fixed name of connected gym equipment, the app's information dictionary
// (for its usage texts) and the health-records and joined authorization
// pages. Main thread.

#include <memory>
#include <optional>
#include <string>

#include "platform/kits/healthinterface/XJAuthorizationSettingsViewController.h"
#include "platform/kits/healthinterface/XJClinicalAuthorizationSequenceContext.h"
#include "platform/launch/KQApplicationWorkspace.h"

inline constexpr const char XJConnectedGymSourceName[] = "Connected Gym";

// Information-dictionary keys of an app's usage texts.
inline constexpr const char XJHealthShareUsageDescriptionKey[] = "XJHealthShareUsageDescription";
inline constexpr const char XJHealthUpdateUsageDescriptionKey[] = "XJHealthUpdateUsageDescription";
inline constexpr const char XJHealthResearchStudyUsageDescriptionKey[] = "XJHealthResearchStudyUsageDescription";
inline constexpr const char XJHealthClinicalHealthRecordsShareUsageDescriptionKey[] = "XJHealthClinicalHealthRecordsShareUsageDescription";

inline constexpr const char XJSourceBundleErrorDomain[] = "com.kq.health.sourceBundle";

// The bundle of an installed app, as far as the health pages read it.
struct XJSourceAppBundle {
    std::string bundleIdentifier;
    KQDictionary infoDictionary;
    // A usage text: a string under the key, else none.
    std::optional<std::string> stringForInfoDictionaryKey(const std::string& key) const {
        const KQValue value = infoDictionary.get(key);
        if (!value.isString()) return std::nullopt;
        return value.stringValue();
    }
};

// None, with an error, for a source that is not an installed app.
inline std::optional<XJSourceAppBundle> xjui_fetchAppBundleWithError(const XJSource& source, KQErrorRef* error) {
    auto record = KQApplicationWorkspace::defaultWorkspace()->applicationRecordWithBundleIdentifier(source.bundleIdentifier());
    if (!source._isApplication() || !record) {
        if (error) *error = KQError::errorWithDomain(XJSourceBundleErrorDomain, 1, {{"bundleIdentifier", source.bundleIdentifier()}});
        return std::nullopt;
    }
    return XJSourceAppBundle{source.bundleIdentifier(), record->infoDictionary};
}

// The health-records switches of one app.
class XJClinicalAuthorizationSettingsViewController : public XJTableViewController {
    KQ_CLASS(XJClinicalAuthorizationSettingsViewController, XJTableViewController)
public:
    static std::shared_ptr<XJClinicalAuthorizationSettingsViewController> initWithContextStyle(
        std::shared_ptr<XJClinicalAuthorizationSequenceContext> context, UXTableViewStyle style) {
        std::shared_ptr<XJClinicalAuthorizationSettingsViewController> page(new XJClinicalAuthorizationSettingsViewController());
        page->_initWithStyle(style);
        page->context_ = std::move(context);
        return page;
    }
    const std::shared_ptr<XJClinicalAuthorizationSequenceContext>& context() const { return context_; }

protected:
    XJClinicalAuthorizationSettingsViewController() = default;
    // For subclasses' initialisers.
    void _initWithContextStyle(std::shared_ptr<XJClinicalAuthorizationSequenceContext> context, UXTableViewStyle style) {
        _initWithStyle(style);
        context_ = std::move(context);
    }

private:
    std::shared_ptr<XJClinicalAuthorizationSequenceContext> context_;
};

// One page that joins an app's health data page and its health-records page.
class XJSourceAuthorizationFamilyViewController : public XJTableViewController {
    KQ_CLASS(XJSourceAuthorizationFamilyViewController, XJTableViewController)
public:
    static std::shared_ptr<XJSourceAuthorizationFamilyViewController> initWithHealthStoreSource(std::shared_ptr<XJHealthStore> store,
                                                                                                XJSourceRef source) {
        std::shared_ptr<XJSourceAuthorizationFamilyViewController> page(new XJSourceAuthorizationFamilyViewController());
        page->_initWithStyle(UXTableViewStyle::Grouped);
        page->store_ = std::move(store);
        page->source_ = std::move(source);
        return page;
    }
    const XJSourceRef& source() const { return source_; }
    std::shared_ptr<XJClinicalSourceAuthorizationController> clinicalAuthorizationController;
    std::shared_ptr<XJClinicalAuthorizationSettingsViewController> clinicalAuthorizationSettingsViewController;
    std::shared_ptr<XJSourceAuthorizationController> zeroruZataAuthorizationController;
    std::shared_ptr<XJAuthorizationSettingsViewController> zeroruZataAuthorizationSettingsViewController;

protected:
    XJSourceAuthorizationFamilyViewController() = default;

private:
    std::shared_ptr<XJHealthStore> store_;
    XJSourceRef source_;
};
