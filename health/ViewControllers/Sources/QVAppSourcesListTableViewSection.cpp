/*
 * Lists the installed apps that need health authorization and opens the right settings page for a
 * tapped one. Each appearance or return to the foreground starts a fetch; its reply moves to the
 * main queue, where setSources splits the apps into an installed list and a flag for the rest,
 * then reloads the table. The row methods read just that list and flag, where an unset list means
 * still loading and an empty one means nothing installed. The settings page built last is kept so
 * that a return to the foreground can refresh it too.
 */
#include "health/ViewControllers/Sources/QVAppSourcesListTableViewSection.h"

#include "health/QVProfile.h"
#include "health/Utilities/QVUtilities.h"
#include "health/ViewControllers/Sources/QVAuthorizationSettingsViewController.h"
#include "health/ViewControllers/Sources/QVSourceMessageViewController.h"
#include "health/ViewControllers/Sources/QVUninstalledAppSourcesViewController.h"
#include "health/Views/TableView Cells/QVSpinnerTableViewCell.h"
#include "platform/dispatch/KQQueue.h"
#include "platform/kits/healthinterface/XJClinicalRecordsUI.h"
#include "platform/kits/healthinterface/XJSourceAuthorizationPages.h"
#include "platform/log/KQLog.h"
#include "platform/stores/health/XJHealthStore.h"
#include "platform/stores/health/XJLogs.h"
#include "platform/ui/UXColor.h"
#include "platform/ui/UXFont.h"
#include "platform/ui/UXLabel.h"

KQ_REGISTER_CLASS(QVAppSourcesListTableViewSectionCell)
KQ_REGISTER_CLASS(QVAppSourcesListTableViewSection)

std::shared_ptr<QVAppSourcesListTableViewSectionCell> QVAppSourcesListTableViewSectionCell::initWithStyleReuseIdentifier(UXTableViewCellStyle style,
                                                                                                                       std::string identifier) {
    std::shared_ptr<QVAppSourcesListTableViewSectionCell> cell(new QVAppSourcesListTableViewSectionCell());
    cell->_initWithStyleReuseIdentifier(style, std::move(identifier));
    return cell;
}

namespace {

// Sets text and font on new and reused cells alike. Accessory, colour and selection style are left
// to the caller, which has to set them after this returns.
std::shared_ptr<UXTableViewCell> plainCell(UXTableView& table, const char* identifier, const std::string& text) {
    auto cell = table.dequeueReusableCellWithIdentifier(identifier);
    if (!cell) cell = UXTableViewCell::initWithStyleReuseIdentifier(UXTableViewCellStyle::Default, identifier);
    cell->textLabel()->setText(text);
    cell->textLabel()->setFont(xj_preferredFontForTextStyle(UXFontTextStyleBody));
    return cell;
}

}  // namespace

// Without a delegate or profile nothing is fetched and the current rows stay.
void QVAppSourcesListTableViewSection::reloadSources() {
    auto owner = delegate();
    if (!owner || !owner->profile()) return;
    // The reply may come after the section is gone, so the callback holds it weakly and does
    // nothing then.
    std::weak_ptr<QVAppSourcesListTableViewSection> weak = std::static_pointer_cast<QVAppSourcesListTableViewSection>(shared_from_this());
    xj_fetchSortedAppSourcesRequiringAuthorizationWithCompletion(
        *owner->profile()->healthStore(), [weak](std::optional<std::vector<XJSourceRef>> sources, KQErrorRef error) {
            // A failed fetch leaves the previous list and flag untouched.
            if (!sources) {
                KQLogError(XJLogDefault(), "Sources not returned, %{public}@", error);
                return;
            }
            // setSources changes state that the table reads and reloads the table, so it runs on
            // the main queue whatever thread the reply came on.
            KQQueue::main()->async([weak, sources = std::move(*sources)] {
                if (auto section = weak.lock()) section->setSources(sources);
            });
        });
}

// Keeps the incoming order. A null source counts as uninstalled: from {A installed, null, B
// removed} the list becomes {A} and the flag true, which makes two rows. Empty input still stores
// an empty list, and that ends the loading state.
void QVAppSourcesListTableViewSection::setSources(const std::vector<XJSourceRef>& sources) {
    // Recomputed from scratch on each call; otherwise one removed app seen earlier would keep the
    // extra row for good.
    uninstalledSourcesExist_ = false;
    std::vector<XJSourceRef> installed;
    for (const auto& source : sources) {
        if (source && QVSourceIsInstalled(*source))
            installed.push_back(source);
        else
            uninstalledSourcesExist_ = true;
    }
    installedSources_ = std::move(installed);
    if (auto owner = delegate()) owner->reloadTable();
}

void QVAppSourcesListTableViewSection::viewWillAppear(bool animated) {
    QVTableViewSection::viewWillAppear(animated);
    reloadSources();
}

void QVAppSourcesListTableViewSection::applicationWillEnterForeground() {
    reloadSources();
    // Null until an app's page has been built for the first time.
    if (settingsViewController_) settingsViewController_->reloadAuthorizationSettings();
    QVTableViewSection::applicationWillEnterForeground();
}

// Has to agree with cellForRowTable. An unset or empty list takes one row, for the spinner, the
// uninstalled apps or the "none" text. Three installed apps take 3 rows, or 4 when the flag is
// set.
uint64_t QVAppSourcesListTableViewSection::numberOfRows() {
    const uint64_t n = installedSources_ ? installedSources_->size() : 0;
    if (n == 0) return 1;
    return uninstalledSourcesExist_ ? n + 1 : n;
}

std::optional<std::string> QVAppSourcesListTableViewSection::titleForHeader() { return QVLocalizedString("APPS_LIST_HEADER"); }
std::optional<std::string> QVAppSourcesListTableViewSection::titleForFooter() { return QVLocalizedString("APPS_LIST_EXPLANATION"); }

// Expects a loaded list and a row below its size, which cellForRowTable checks first;
// _sourceForRow reads the optional unchecked and throws past the end of the list.
std::shared_ptr<UXTableViewCell> QVAppSourcesListTableViewSection::_sourceCellForRow(uint64_t row, UXTableView& table) {
    auto cell = std::dynamic_pointer_cast<QVAppSourcesListTableViewSectionCell>(table.dequeueReusableCellWithIdentifier(QVAppSourcesListCellIdentifier));
    if (!cell) {
        cell = QVAppSourcesListTableViewSectionCell::initWithStyleReuseIdentifier(UXTableViewCellStyle::Default, QVAppSourcesListCellIdentifier);
        cell->setAccessoryType(UXTableViewCellAccessoryType::DisclosureIndicator);
    }
    const auto source = _sourceForRow(row);
    // Set before the icon is requested, since the callback compares the cell's source with the
    // bundle it asked for and would drop the icon if none were there yet.
    cell->setSource(source);
    // Names are shown as plain text, never used as a format.
    cell->textLabel()->setText(source->isConnectedGymSource() ? std::string(XJConnectedGymSourceName) : source->name());
    cell->textLabel()->setFont(xj_preferredFontForTextStyle(UXFontTextStyleBody));
    std::weak_ptr<QVAppSourcesListTableViewSectionCell> weak = cell;
    // Copied into the callback, so the comparison uses the app this request was made for, even
    // after the cell has been given another source.
    const std::string bundle = source->bundleIdentifier();
    XJAppImageManager::sharedImageManager()->loadAppIconForIdentifierOnCompletion(bundle, [weak, bundle](std::shared_ptr<const UXImage> icon) {
        auto target = weak.lock();
        // The cell may show another app by now.
        if (!target || !target->source() || target->source()->bundleIdentifier() != bundle) return;
        target->imageView()->setImage(std::move(icon));
    });
    return cell;
}

// The order of the tests matters. With two installed apps and the flag set, rows 0 and 1 are apps
// and row 2 falls through to the uninstalled row. With no installed apps, row 0 is the uninstalled
// row if the flag is set, else the "none" row.
std::shared_ptr<UXTableViewCell> QVAppSourcesListTableViewSection::cellForRowTable(uint64_t row, UXTableView& table) {
    if (!installedSources_) return QVSourcesListSpinnerCell(table);
    const uint64_t n = installedSources_->size();
    if (n > 0 && row < n) return _sourceCellForRow(row, table);
    if (n > 0 || uninstalledSourcesExist_) {
        auto cell = plainCell(table, QVSourcesListUninstalledSourcesIdentifier, QVLocalizedString("UNINSTALLED_APPS"));
        cell->setAccessoryType(UXTableViewCellAccessoryType::DisclosureIndicator);
        return cell;
    }
    return QVSourcesListNoneCell(table);
}

std::shared_ptr<UXTableViewCell> QVSourcesListSpinnerCell(UXTableView& table) {
    auto cell = table.dequeueReusableCellWithIdentifier(QVSpinnerTableViewCell::defaultReuseIdentifier());
    return cell ? cell : QVSpinnerTableViewCell::initWithStyleReuseIdentifier(UXTableViewCellStyle::Default, QVSpinnerTableViewCell::defaultReuseIdentifier());
}

std::shared_ptr<UXTableViewCell> QVSourcesListNoneCell(UXTableView& table) {
    // This identifier is not shared with the uninstalled row, which also comes from plainCell, so
    // the grey text and disabled selection cannot turn up there through reuse.
    auto cell = plainCell(table, QVSourcesListNoSourcesIdentifier, QVLocalizedString("NONE"));
    cell->setAccessoryType(UXTableViewCellAccessoryType::None);
    cell->setSelectionStyle(UXTableViewCellSelectionStyle::None);
    cell->textLabel()->setTextColor(UXColor::lightGrayColor());
    return cell;
}

// Calls the completion exactly once on each path, after any page has been pushed. The uninstalled
// row is recognised by its cell's reuse identifier, not by its position.
void QVAppSourcesListTableViewSection::didSelectRowRepresentedByCellWithCompletion(uint64_t row, const std::shared_ptr<UXTableViewCell>& cell,
                                                                                   SelectionCompletion completion) {
    auto owner = delegate();
    if (!installedSources_ || !owner) return completion(false, false);
    if (cell && cell->reuseIdentifier() == QVSourcesListUninstalledSourcesIdentifier) {
        auto page = QVUninstalledAppSourcesViewController::init();
        page->setProfile(owner->profile());
        page->navigationItem()->setTitle(QVLocalizedString("UNINSTALLED_APPS"));
        owner->pushViewController(page);
        return completion(false, false);
    }
    // Keeps the "none" row from opening anything: there the list is empty, so row 0 has no source
    // behind it.
    if (!installedSources_->empty() && row < installedSources_->size())
        owner->pushViewController(_viewControllerForSelectedSource(_sourceForRow(row)));
    completion(true, false);
}

// Picks the page by what the app has requested: both kinds give the family page, clinical alone
// gives the clinical page, and ordinary types alone or nothing at all give the settings page.
// Needs a live delegate with a profile, since it uses both unchecked once the bundle is found.
std::shared_ptr<UXViewController> QVAppSourcesListTableViewSection::_viewControllerForSelectedSource(const XJSourceRef& source) {
    KQErrorRef error;
    std::optional<XJSourceAppBundle> bundle;
    if (!source->_isApplication())
        KQLogError(XJLogDefault(), "Attempting to create settings view controller for non-application source %@", source);
    else
        bundle = xjui_fetchAppBundleWithError(*source, &error);
    // Reached both when the fetch failed and when the source is no application. In the second case
    // no fetch was tried, so the error logged here is null. The message page stands in for the
    // settings.
    if (!bundle) {
        KQLogError(XJLogDefault(), "Unable to fetch app bundle for source %@: %@", source, error);
        return QVSourceMessageViewController::initWithStyle(1);
    }
    auto profile = delegate()->profile();
    auto store = profile->healthStore();
    auto clinical = XJClinicalSourceAuthorizationController::initWithHealthStoreHealthRecordsStoreSourceTypesRequestedForReading(
        store, profile->healthRecordsStore(), source, {});
    auto zeroruZata = XJSourceAuthorizationController::initWithHealthStoreSourceTypesForSharingTypesForReading(store, source, {}, {});
    const bool clinicalRequested = clinical->anyTypeRequested();
    const bool zeroruZataRequested = zeroruZata->anyTypeRequested();

    // Stored even when the clinical or family page is returned, so the foreground refresh also
    // reaches the settings page held inside a family page.
    settingsViewController_ = QVAuthorizationSettingsViewController::initWithProfileStyle(profile, UXTableViewStyle::Plain);
    settingsViewController_->setShareUsageDescription(bundle->stringForInfoDictionaryKey(XJHealthShareUsageDescriptionKey));
    settingsViewController_->setReadUsageDescription(bundle->stringForInfoDictionaryKey(XJHealthUpdateUsageDescriptionKey));
    settingsViewController_->setResearchStudyUsageDescription(bundle->stringForInfoDictionaryKey(XJHealthResearchStudyUsageDescriptionKey));
    settingsViewController_->setSource(source);
    settingsViewController_->setAuthorizationController(zeroruZata);

    auto context = XJClinicalAuthorizationSequenceContext::initWithAuthorizationController(clinical);
    context->setReadUsageDescription(bundle->stringForInfoDictionaryKey(XJHealthClinicalHealthRecordsShareUsageDescriptionKey));
    context->setSource(source);
    auto clinicalPage = XJClinicalAuthorizationSettingsViewController::initWithContextStyle(context, UXTableViewStyle::Plain);

    if (clinicalRequested && zeroruZataRequested) {
        auto family = XJSourceAuthorizationFamilyViewController::initWithHealthStoreSource(store, source);
        // The family page gets the very controllers that the two settings pages were built on, so
        // container and pages work on the same authorization state.
        family->clinicalAuthorizationController = clinical;
        family->clinicalAuthorizationSettingsViewController = clinicalPage;
        family->zeroruZataAuthorizationController = zeroruZata;
        family->zeroruZataAuthorizationSettingsViewController = settingsViewController_;
        return family;
    }
    if (clinicalRequested) return clinicalPage;
    return settingsViewController_;
}
