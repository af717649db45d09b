/*
 * Fills a table section with the sources and devices that supply health data, sorted by name.
 * reloadSources starts two independent queries, one for sources and one for peripherals, whose
 * identifiers _lookUpDevices turns into devices. Both answers move to the main queue and meet in
 * setSourcesDevices, which rebuilds the rows from the new half and the stored other half and
 * reloads the table. A tap passes willSelectRow, and then the page chosen by _pageForEntry is
 * pushed.
 */
#include "health/ViewControllers/Sources/QVDeviceSourcesListTableViewSection.h"

#include <algorithm>

#include "health/QVProfile.h"
#include "health/Utilities/QVUtilities.h"
#include "health/ViewControllers/Sources/QVStoredDataByCategoryViewController.h"
#include "platform/dispatch/KQQueue.h"
#include "platform/intl/KQLocalizedSearch.h"
#include "platform/kits/healthinterface/XJClinicalRecordsUI.h"
#include "platform/kits/healthinterface/XJIngestSettingsPages.h"
#include "platform/log/KQLog.h"
#include "platform/motion/KQMotionManager.h"
#include "platform/stores/health/XJHealthPeripherals.h"
#include "platform/stores/health/XJHealthStore.h"
#include "platform/stores/health/XJLogs.h"
#include "platform/ui/UXFont.h"
#include "platform/ui/UXLabel.h"

KQ_REGISTER_CLASS(QVSource)
KQ_REGISTER_CLASS(QVDeviceSourcesListTableViewSection)

std::shared_ptr<const QVSource> QVSource::initWithSourceDevice(XJSourceRef source, XJDeviceRef device) {
    std::shared_ptr<QVSource> entry(new QVSource());
    // A given source decides the name. A gym device with a known manufacturer gets its full name,
    // or the manufacturer if that is empty. Other devices take the first text that is not empty:
    // an empty name and model M2 give M2. If nothing is found the name stays empty.
    if (source) {
        entry->name_ = source->name();
    } else if (device) {
        if (device->isConnectedGymDevice() && !device->manufacturer().empty()) {
            const std::string full = device->connectedGymDeviceFullName();
            entry->name_ = full.empty() ? device->manufacturer() : full;
        } else {
            for (const std::string* candidate : {&device->name(), &device->model(), &device->manufacturer()})
                if (!candidate->empty()) {
                    entry->name_ = *candidate;
                    break;
                }
        }
    }
    entry->source_ = std::move(source);
    entry->device_ = std::move(device);
    return entry;
}

void QVDeviceSourcesListTableViewSection::reloadSources() {
    auto owner = delegate();
    if (!owner || !owner->profile()) return;
    auto store = owner->profile()->healthStore();
    // Weak for the section, which may be gone when an answer arrives; the store is captured
    // strongly because the answers still use it.
    auto weak = _weakSelf();
    store->allSourcesWithCompletion([weak, store](std::optional<std::vector<XJSourceRef>> all, KQErrorRef error) {
        if (!all) {
            KQLogError(XJLogDefault(), "Sources for devices not returned, %@", error);
            return;
        }
        KQQueue::main()->async([weak, store, all = std::move(*all)] {
            auto section = weak.lock();
            if (!section) return;
            // devices_ is read here on the main queue and not when the query starts, so whichever
            // answer comes second finds the result of the first. The parameters are taken by
            // value, so passing the section's own field is allowed.
            section->setSourcesDevices(store->xj_sourcesForDevicesWithSources(all), section->devices_);
        });
    });
    // Runs on the store's queue: it touches only the store, never the section's fields.
    healthPeripheralsWithFilterHandler(*store, XJHealthPeripheralFilterBluetoothHealth,
                                       [weak, store](std::optional<std::vector<XJHealthPeripheralRef>> peripherals, KQErrorRef error) {
                                           if (!peripherals) {
                                               KQLogError(XJLogDefault(), "BTLE services not returned, %@", error);
                                               return;
                                           }
                                           // The gym identifier is in the set from the start, so
                                           // gym devices are looked up even when the peripheral
                                           // list is empty.
                                           std::set<std::string> identifiers{XJDeviceConnectedGymIdentifier};
                                           for (const auto& peripheral : *peripherals)
                                               if (peripheral && peripheral->type() == XJHealthPeripheralTypeDevice)
                                                   identifiers.insert(peripheral->identifier().UUIDString());
                                           _lookUpDevices(*store, std::move(identifiers), weak);
                                       });
}

void QVDeviceSourcesListTableViewSection::_lookUpDevices(XJHealthStore& store, std::set<std::string> identifiers,
                                                         std::weak_ptr<QVDeviceSourcesListTableViewSection> weak) {
    store.fetchDevicesMatchingPropertyValuesCompletion(
        XJDevicePropertyKeyLocalIdentifier, std::move(identifiers), [weak](std::optional<std::vector<XJDeviceRef>> devices, KQErrorRef error) {
            // A failed lookup keeps the devices shown rather than emptying their rows.
            if (!devices && error) {
                KQLogError(XJLogDefault(), "Devices not returned, %@", error);
                return;
            }
            // No devices and no error count as an empty answer, which clears the device rows.
            KQQueue::main()->async([weak, devices = devices.value_or(std::vector<XJDeviceRef>{})] {
                auto section = weak.lock();
                if (!section) return;
                section->setSourcesDevices(section->sources_, devices);
            });
        });
}

void QVDeviceSourcesListTableViewSection::setSourcesDevices(std::vector<XJSourceRef> sources, std::vector<XJDeviceRef> devices) {
    sources_ = std::move(sources);
    devices_ = std::move(devices);
    std::set<std::string> identifiers;
    std::vector<QVSourceRef> list;
    list.reserve(sources_.size() + devices_.size());
    for (const auto& source : sources_) {
        // Skipped gym sources also leave their bundle identifier out of the set, so they cannot
        // suppress a device below.
        if (!source || source->isConnectedGymSource()) continue;
        list.push_back(QVSource::initWithSourceDevice(source, nullptr));
        identifiers.insert(source->bundleIdentifier());
    }
    for (const auto& device : devices_)
        if (device && !identifiers.count(device->localIdentifier())) list.push_back(QVSource::initWithSourceDevice(nullptr, device));
    // The sort is stable, so with equal names sources stay ahead of devices.
    std::stable_sort(list.begin(), list.end(),
                     [](const QVSourceRef& a, const QVSourceRef& b) { return KQLocalizedCaseInsensitiveCompare(a->name(), b->name()) < 0; });
    list_ = std::move(list);
    // Even an empty set counts as loaded: cellForRowTable shows the spinner only until this is
    // first assigned, which happens with whichever answer arrives first.
    identifiers_ = std::move(identifiers);
    if (auto owner = delegate()) owner->reloadTable();
}

void QVDeviceSourcesListTableViewSection::setUpWithTableViewController(const std::shared_ptr<QVTableViewController>& controller) {
    reloadSources();
    QVTableViewSection::setUpWithTableViewController(controller);
}

void QVDeviceSourcesListTableViewSection::applicationWillEnterForeground() {
    reloadSources();
    QVTableViewSection::applicationWillEnterForeground();
}

// An empty list still needs one row for the spinner or the none cell: 0 entries give 1 row, 3 give
// 3.
uint64_t QVDeviceSourcesListTableViewSection::numberOfRows() { return std::max<uint64_t>(list_.size(), 1); }

std::optional<std::string> QVDeviceSourcesListTableViewSection::titleForHeader() { return QVLocalizedString("DEVICES_LIST_HEADER"); }

bool QVDeviceSourcesListTableViewSection::_isSourceSelectable(const XJSourceRef& source) {
    // The local device can be opened only where step counting is available. A null source, as in a
    // device entry, counts as selectable.
    if (source && source->isLocalDevice()) return KQPedometer::isStepCountingAvailable();
    return true;
}

std::shared_ptr<UXTableViewCell> QVDeviceSourcesListTableViewSection::_sourceCellForRowTableView(uint64_t row, UXTableView& table) {
    auto cell = table.dequeueReusableCellWithIdentifier(QVSourcesListSourceIdentifier);
    if (!cell) cell = UXTableViewCell::initWithStyleReuseIdentifier(UXTableViewCellStyle::Default, QVSourcesListSourceIdentifier);
    const auto entry = _sourceForRow(row);
    const bool selectable = _isSourceSelectable(entry->source());
    // Cells are reused, so both outcomes are set explicitly; otherwise a row could keep the arrow
    // of the entry it showed before.
    cell->setSelectionStyle(selectable ? UXTableViewCellSelectionStyle::Default : UXTableViewCellSelectionStyle::None);
    cell->setAccessoryType(selectable ? UXTableViewCellAccessoryType::DisclosureIndicator : UXTableViewCellAccessoryType::None);
    cell->imageView()->setImage(entry->device() ? QVIconForDevice(entry->device()) : QVIconForSource(entry->source()));
    // Device names are shown as plain text, never used as a format.
    cell->textLabel()->setText(entry->name());
    cell->textLabel()->setFont(xj_preferredFontForTextStyle(UXFontTextStyleBody));
    return cell;
}

std::shared_ptr<UXTableViewCell> QVDeviceSourcesListTableViewSection::cellForRowTable(uint64_t row, UXTableView& table) {
    if (!identifiers_) return QVSourcesListSpinnerCell(table);
    if (!list_.empty() && row < list_.size()) return _sourceCellForRowTableView(row, table);
    return QVSourcesListNoneCell(table);
}

std::optional<int64_t> QVDeviceSourcesListTableViewSection::willSelectRow(std::optional<int64_t> row) {
    // The spinner and none rows have no entry behind them and cannot be selected. The negative
    // test comes before the cast, which would turn -1 into a huge index.
    if (list_.empty() || !row || *row < 0 || static_cast<uint64_t>(*row) >= list_.size()) return std::nullopt;
    return _isSourceSelectable(list_[static_cast<size_t>(*row)]->source()) ? row : std::nullopt;
}

std::shared_ptr<UXViewController> QVDeviceSourcesListTableViewSection::_pageForEntry(const QVSource& entry) const {
    // Relies on the caller having checked the delegate and its profile, as both are used here
    // without a test.
    auto profile = delegate()->profile();
    if (const auto& source = entry.source()) {
        // The watch test comes first, so a watch gets its own page whatever its bundle identifier.
        // Of the rest, sources without a first-party identifier get the ingest settings and the
        // others the local device page.
        if (source->isOrvaneWatch()) {
            auto page = QVWatchStoredDataViewController::init();
            page->setSource(source);
            page->setProfile(profile);
            return page;
        }
        if (!source->hasFirstPartyBundleID())
            return XJSourceIngestSettingsViewController::initWithHealthStoreDisplayTypeControllerSource(profile->healthStore(),
                                                                                                       profile->displayTypeController(), source);
        auto page = QVLocalDeviceStoredDataViewController::init();
        page->setSource(source);
        page->setProfile(profile);
        return page;
    }
    // An entry without a source has a device, because setSourcesDevices skips null pointers and
    // fills exactly one of the two.
    const auto& device = entry.device();
    if (device->isConnectedGymDevice()) {
        auto page = QVDeviceStoredDataViewController::initWithStyle(UXTableViewStyle::Grouped);
        page->setDevice(device);
        page->setDisplayName(device->connectedGymDeviceFullName());
        page->setProfile(profile);
        return page;
    }
    return XJDeviceIngestSettingsViewController::initWithHealthStoreDisplayTypeControllerDevice(profile->healthStore(),
                                                                                               profile->displayTypeController(), device);
}

void QVDeviceSourcesListTableViewSection::didSelectRowRepresentedByCellWithCompletion(uint64_t row, const std::shared_ptr<UXTableViewCell>&,
                                                                                      SelectionCompletion completion) {
    auto owner = delegate();
    // The list can be rebuilt between the selection check and this call, so the row is tested
    // again. The completion is called on this path too, with a different second flag than after a
    // push.
    if (!owner || !owner->profile() || row >= list_.size()) return completion(true, true);
    owner->pushViewController(_pageForEntry(*list_[row]));
    completion(true, false);
}
