#pragma once

// The health privacy pane of the phone's settings host: every app that asked
// for health access, each opening the screen that fits what it asked for (the
// health data switches, the clinical records screen, a chooser between the
// two, or a notice that the app is gone). Every switch commits at once
// through the health store's authorization controllers.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/log/KQLog.h"
#include "platform/settingskit/XTListController.h"
#include "platform/stores/health/XJAuthorization.h"
#include "platform/stores/health/XJLogs.h"

inline constexpr const char XJSourceContextKey[] = "XJSourceContextKey";
inline constexpr const char XJAuthorizationSectionKey[] = "XJAuthorizationSection";
inline constexpr const char XJObjectTypeKey[] = "XJObjectType";
inline constexpr const char XJDataTypeFamilyKey[] = "_XJDataTypeFamilyKey";
// Keys of an app's information dictionary: its usage descriptions.
inline constexpr const char XJHealthUpdateUsageDescriptionKey[] = "XJHealthUpdateUsageDescription";
inline constexpr const char XJHealthShareUsageDescriptionKey[] = "XJHealthShareUsageDescription";
inline constexpr const char XJHealthResearchStudyUsageDescriptionKey[] = "XJHealthResearchStudyUsageDescription";
inline constexpr const char XJHealthClinicalShareUsageDescriptionKey[] = "XJHealthClinicalShareUsageDescription";

// What every screen of one app shares.
class XJCareAccessSettingsSourceContext : public KQObject {
    KQ_CLASS(XJCareAccessSettingsSourceContext, KQObject)

public:
    static std::shared_ptr<XJCareAccessSettingsSourceContext> initWithSourceStores(
        XJSourceRef source, std::shared_ptr<XJHealthStore> store, std::shared_ptr<XJHealthRecordsStore> records);
    const XJSourceRef& source() const { return source_; }
    const std::shared_ptr<XJSourceAuthorizationController>& zeroruZataAuthorizationController() const { return data_; }
    const std::shared_ptr<XJClinicalSourceAuthorizationController>& clinicalAuthorizationController() const {
        return clinical_;
    }

protected:
    XJCareAccessSettingsSourceContext() = default;

private:
    XJSourceRef source_;
    std::shared_ptr<XJSourceAuthorizationController> data_;
    std::shared_ptr<XJClinicalSourceAuthorizationController> clinical_;
};
using XJSourceContextRef = std::shared_ptr<XJCareAccessSettingsSourceContext>;

// The context a row carries, if any.
XJSourceContextRef XJCareAccessSettingsContextOfRow(const XTSpecifierRef& row);
// The same; none logs "[<class>] Missing source context".
XJSourceContextRef XJCareAccessSettingsContextOfSpecifier(const XTSpecifierRef& specifier, const KQObject& screen);
// An app's value for one key of its installed bundle's information dictionary; none when absent or gone.
std::optional<std::string> XJCareAccessSettingsUsageDescription(const XJSourceRef& source, const std::string& key);
// Gives the row the health interface framework's image of that name as its icon (the cell shows only an image).
void XJCareAccessSettingsSetIconNamed(const XTSpecifierRef& row, const std::string& name);

class XJCareAccessSettingsSourceListController : public XTListController {
    KQ_CLASS(XJCareAccessSettingsSourceListController, XTListController)

public:
    static std::shared_ptr<XJCareAccessSettingsSourceListController> init();

    std::vector<XTSpecifierRef> specifiers() override;
    XJSourceContextRef _createSourceContextForSource(const XJSourceRef& source);
    // The row's controller-load action: opens the detail screen that fits the app.
    void _showSourceDetailForSpecifier(const XTSpecifierRef& specifier);
    const KQClass* _sourceDetailClassForSpecifier(const XTSpecifierRef& specifier);
    void _loadAuthorizationSources();

    const std::optional<std::vector<XJSourceRef>>& authorizationSources() const { return sources_; }
    const std::shared_ptr<XJHealthStore>& healthStore() const { return store_; }
    const std::shared_ptr<XJHealthRecordsStore>& healthRecordsStore() const { return records_; }

protected:
    XJCareAccessSettingsSourceListController() = default;

private:
    XTSpecifierRef _specifierForSource(const XJSourceRef& source);
    std::optional<std::vector<XJSourceRef>> sources_;
    std::shared_ptr<XJHealthStore> store_;
    std::shared_ptr<XJHealthRecordsStore> records_;
    bool fetching_ = false;
};

// The chooser between clinical records (family 0) and health data (family 1).
class XJCareAccessSettingsSourceDetailController : public XTListController {
    KQ_CLASS(XJCareAccessSettingsSourceDetailController, XTListController)

public:
    static std::shared_ptr<XJCareAccessSettingsSourceDetailController> init();
    std::vector<XTSpecifierRef> specifiers() override;
    void viewWillAppear(bool animated) override;
    XTSpecifierRef _createFamilyLinkSpecifierWithTitleFamilyDetailClass(const std::string& title, int64_t family,
                                                                        const KQClass* detailClass);
    std::string _valueStringForFamilyLinkSpecifier(const XTSpecifierRef& specifier);
    bool _anyCategoryEnabledForFamily(int64_t family);

protected:
    XJCareAccessSettingsSourceDetailController() = default;
};

// One switch per health data type the app may update (section 2) or read (section 4).
class XJCareAccessSettingsZeroruZataSettingsController : public XTListController {
    KQ_CLASS(XJCareAccessSettingsZeroruZataSettingsController, XTListController)

public:
    static std::shared_ptr<XJCareAccessSettingsZeroruZataSettingsController> init();
    std::vector<XTSpecifierRef> specifiers() override;
    void _setTypeEnabledSpecifier(const KQValue& enabled, const XTSpecifierRef& specifier);
    KQValue _isTypeEnabledWithSpecifier(const XTSpecifierRef& specifier);
    void openAppWithSpecifier(const XTSpecifierRef& specifier);
    // The section's group title key: "ALLOW_%@_TO_UPDATE" (2) or "SHARE_DATA_WITH_%@" (4).
    static std::string _titleForGroupInSection(int64_t section);
    void _addResearchStudyUsageDescriptionToSpecifiersSource(const std::string& usage, std::vector<XTSpecifierRef>& rows,
                                                             const XJSourceRef& source);
    const std::shared_ptr<XJHealthStore>& healthStore() const { return store_; }

protected:
    XJCareAccessSettingsZeroruZataSettingsController() = default;

private:
    void _addSpecifiersInSection(int64_t section, const std::optional<std::string>& usage, const XJSourceContextRef& context,
                                 std::vector<XTSpecifierRef>& rows);
    std::shared_ptr<XJHealthStore> store_;
};

// The notice for an app that is no longer installed.
class XJCareAccessSettingsAppDeletedDetailController : public XTViewController {
    KQ_CLASS(XJCareAccessSettingsAppDeletedDetailController, XTViewController)

public:
    static std::shared_ptr<XJCareAccessSettingsAppDeletedDetailController> init();
    void viewDidLoad() override;
    // The label follows the view's size, as it is sized only once shown.
    void viewWillLayoutSubviews() override;
    const std::shared_ptr<class UXLabel>& label() const { return label_; }

protected:
    XJCareAccessSettingsAppDeletedDetailController() = default;

private:
    void _placeLabel();
    std::shared_ptr<class UXLabel> label_;
};
