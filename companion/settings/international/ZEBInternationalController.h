#pragma once

// The Language and Region pane: the watch's language, region, calendar and
// numbering system. What the watch offers comes from the watch, asked once
// when the pane is made; the values live in the watch's global domain,
// which the two selectors read afresh on every use and write key by key,
// each write pushed to the watch and announced system-wide.

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "companion/settings/ZEBRemoteLoadingSpinner.h"
#include "platform/core/KQValue.h"
#include "platform/intl/KQLocaleServices.h"
#include "platform/kits/watchsettings/JUSManager.h"
#include "platform/settingskit/XTInternational.h"

class QEJDomainAccessor;
class QEJManager;
class ZEBInternationalController;

inline constexpr const char ZEBInternationalTable[] = "International";
inline constexpr const char ZEBTrovikGlobalDomain[] = ".GlobalDomain";
inline constexpr const char ZEBOrvaneLanguagesKey[] = "OrvaneLanguages";
inline constexpr const char ZEBOrvaneLocaleKey[] = "OrvaneLocale";
inline constexpr const char ZEBForce12HourTimeKey[] = "OrvaneICUForce12HourTime";
inline constexpr const char ZEBForce24HourTimeKey[] = "OrvaneICUForce24HourTime";
inline constexpr const char ZEBWatchLanguageChangedNotification[] = "com.orvane.veska.watchlanguagechanged";
inline constexpr const char ZEBWatchLocaleChangedNotification[] = "com.orvane.veska.watchlocalechanged";
inline constexpr const char ZEBGregorianCalendar[] = "gregorian";

// What both selectors hold: the pane that made them, the watch's global domain and the manager that pushes its keys.
struct ZEBWatchGlobalDomain {
    explicit ZEBWatchGlobalDomain(const std::shared_ptr<ZEBInternationalController>& pane);
    ZEBWatchGlobalDomain() = default;
    std::weak_ptr<ZEBInternationalController> internationalController;
    std::shared_ptr<QEJDomainAccessor> trovikGlobalDomain;
    std::shared_ptr<QEJManager> syncManager;
    // Stores `value` (nil removes) and synchronises; then pushes `keys` when given.
    void write(const std::string& key, const KQValue& value);
    void push(const KQSet& keys);
};

class ZEBLanguageSelector : public XTLanguageSelector {
    KQ_CLASS(ZEBLanguageSelector, XTLanguageSelector)

public:
    static std::shared_ptr<ZEBLanguageSelector> initWithInternationalController(const std::shared_ptr<ZEBInternationalController>& pane);
    std::vector<std::string> preferredLanguages() override { return orvaneLanguages(); }
    std::vector<std::string> orvaneLanguages();
    void setLanguage(const std::string& language) override;
    void setLanguageFallback(const std::string& language, const std::optional<std::string>& fallback);
    std::vector<std::string> systemLanguages() override;
    std::string deviceLanguageIdentifier() override;

protected:
    ZEBLanguageSelector() = default;

private:
    ZEBWatchGlobalDomain domain_;
};

class ZEBLocaleSelector : public XTLocaleSelector {
    KQ_CLASS(ZEBLocaleSelector, XTLocaleSelector)

public:
    static std::shared_ptr<ZEBLocaleSelector> initWithInternationalController(const std::shared_ptr<ZEBInternationalController>& pane);
    void setLocaleOnly(const std::string& identifier);
    void postLocaleChangedNotification();
    void updateLocale(const std::string& identifier);
    void resetTimeFormat();
    void setLocale(const std::string& identifier) override;
    void setLocaleFromCalendarID(const std::string& calendar);
    void setLocaleFromLanguageIdentifier(const std::string& language);
    void setLocaleFromRegionCode(const std::string& region) override;
    std::vector<std::string> availableLocaleIdentifiers() override;
    std::shared_ptr<KQLocale> currentLocale() override;
    // The stored identifier: "en_US" when absent, none when it is no usable string.
    std::optional<std::string> currentLocaleIdentifier();

protected:
    ZEBLocaleSelector() = default;

private:
    ZEBWatchGlobalDomain domain_;
};

class ZEBInternationalController : public XTListController {
    KQ_CLASS(ZEBInternationalController, XTListController)

public:
    static std::shared_ptr<ZEBInternationalController> init();
    void queryTrovikForLocalesInfo();
    void handleLocalesInfoError(const std::optional<KQDictionary>& info, const KQErrorRef& error);
    std::vector<XTSpecifierRef> specifiers() override;
    void tableViewDidSelectRowAtIndexPath(UXTableView& table, UXIndexPath path) override;
    void startSpinnerInCellForSpecifier(const XTSpecifierRef& row) { spinner_.start(row, true); }
    void stopSpinner() { spinner_.stop(); }
    bool shouldReloadSpecifiersOnResume() override { return false; }
    void reloadNumberingSystemSpecifier();
    XTSpecifierRef numberingSystemSpecifier();

    KQValue trovikLanguage(const XTSpecifierRef&);
    void setTrovikLanguageSpecifier(const std::string& language, const XTSpecifierRef&);
    void showLanguageSheet(const XTSpecifierRef& row);
    KQValue countryForCurrentLocale(const XTSpecifierRef&);
    KQValue numberingSystem(const XTSpecifierRef& row);
    void setNumberingSystemSpecifier(const std::string& numbering, const XTSpecifierRef&);
    KQArray numberingSystemsValues();
    KQArray numberingSystemsTitles();
    KQValue calendar(const XTSpecifierRef&);
    void setCalendarSpecifier(const std::string& calendar, const XTSpecifierRef&);

    std::string validateLocale(const std::string& locale);
    std::string defaultCalendarForLocaleID(const std::string& locale);
    std::string canonicalLocaleIdentifierWithValidCalendarForComponents(KQLocaleServices::Components& components);
    void setLanguageWithNewRegion(const std::string& region);
    static bool capitalizeLanguageNames();

    const std::vector<std::string>& systemLanguages() const { return systemLanguages_; }
    const std::vector<std::string>& availableLocaleIdentifiers() const { return availableLocaleIdentifiers_; }
    const std::shared_ptr<ZEBLanguageSelector>& languageSelector() const { return languageSelector_; }
    const std::shared_ptr<ZEBLocaleSelector>& localeSelector() const { return localeSelector_; }
    const XTSpecifierRef& remoteLoadingSpecifier() const { return spinner_.row(); }
    bool hasFetchedLocalesInfo() const { return hasFetchedLocalesInfo_; }

protected:
    ZEBInternationalController() = default;

private:
    XTSpecifierRef makeNumberingSystemSpecifier();
    std::string currentLocaleID();

    bool hasFetchedLocalesInfo_ = false;
    bool errorHasOccurred_ = false;
    std::vector<std::string> systemLanguages_;
    std::vector<std::string> availableLocaleIdentifiers_;
    std::vector<std::string> supportedCalendars_;
    std::map<std::string, std::string> defaultCalendars_;
    std::shared_ptr<ZEBLanguageSelector> languageSelector_;
    std::shared_ptr<ZEBLocaleSelector> localeSelector_;
    std::map<std::string, std::vector<std::string>> numberingSystems_;
    JUSManagerRef jusManager_;
    ZEBRemoteLoadingSpinner spinner_;
};

// The modal language sheet: keeps the language picked in its list until it commits.
class ZEBInternationalLanguageSetupController : public XTSetupController {
    KQ_CLASS(ZEBInternationalLanguageSetupController, XTSetupController)

public:
    static std::shared_ptr<ZEBInternationalLanguageSetupController> init();
    bool useOfficialLanguages() const { return true; }
    // Light content: the sheet's bar is dark.
    int64_t preferredStatusBarStyle() const override { return 1; }
    void setupController();
    void setLanguageSpecifier(const std::string& language, const XTSpecifierRef&) { languageToSet_ = language; }
    void commit();
    void dismissSheet();
    const std::optional<std::string>& languageToSet() const { return languageToSet_; }

protected:
    ZEBInternationalLanguageSetupController() = default;

private:
    std::optional<std::string> languageToSet_;
};

class ZEBInternationalLanguageController : public XTInternationalLanguageController {
    KQ_CLASS(ZEBInternationalLanguageController, XTInternationalLanguageController)

public:
    static std::shared_ptr<ZEBInternationalLanguageController> init();
    std::shared_ptr<ZEBInternationalController> internationalController();
    std::shared_ptr<XTLanguageSelector> languageSelector() override;
    std::shared_ptr<XTLocaleSelector> localeSelector() override;
    void updateNavigationItem() override;
    void cancelButtonTapped();

protected:
    ZEBInternationalLanguageController() = default;
};

class ZEBLocaleController : public XTLocaleController {
    KQ_CLASS(ZEBLocaleController, XTLocaleController)

public:
    static std::shared_ptr<ZEBLocaleController> init();
    std::shared_ptr<XTLocaleSelector> localeSelector() override;

protected:
    ZEBLocaleController() = default;
};
