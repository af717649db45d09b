/*
 * Declares a table section that keeps sources and devices as one list of rows, and the read-only
 * row object which that list holds. setSourcesDevices takes both inputs, numberOfRows and
 * cellForRowTable serve the table, and _sourceForRow treats a row number as an index into the
 * list. The Sources page asks for fresh data through reloadSources, and the static device lookup
 * is handed the section as a weak pointer.
 */
#pragma once

// The devices whose data the store holds: device sources merged with the
// Bluetooth health peripherals and gym equipment, a peripheral with its own
// source listed once, sorted by name; each row opens the page that fits it.

#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "health/ViewControllers/QVTableViewController.h"
#include "health/ViewControllers/Sources/QVAppSourcesListTableViewSection.h"
#include "platform/stores/health/XJSource.h"

// One row: a source or a device, and the name shown.
class QVSource : public KQObject {
    KQ_CLASS(QVSource, KQObject)
public:
    static std::shared_ptr<const QVSource> initWithSourceDevice(XJSourceRef source, XJDeviceRef device);
    const XJSourceRef& source() const { return source_; }
    const XJDeviceRef& device() const { return device_; }
    const std::string& name() const { return name_; }

protected:
    // Protected, so rows come from initWithSourceDevice and are handed out as pointers to const.
    QVSource() = default;

private:
    XJSourceRef source_;
    XJDeviceRef device_;
    std::string name_;
};
using QVSourceRef = std::shared_ptr<const QVSource>;

inline constexpr const char QVSourcesListSourceIdentifier[] = "QVSourcesListTableViewSectionSource";

// KQ_CLASS names QVTableViewSection alone as the parent; the second base is the interface that the
// Sources page finds by dynamic cast when it reloads its sections.
class QVDeviceSourcesListTableViewSection : public QVTableViewSection, public QVSourceTableViewSection {
    KQ_CLASS(QVDeviceSourcesListTableViewSection, QVTableViewSection)
public:
    void reloadSources() override;
    void setSourcesDevices(std::vector<XJSourceRef> sources, std::vector<XJDeviceRef> devices);
    void setUpWithTableViewController(const std::shared_ptr<QVTableViewController>& controller) override;
    void applicationWillEnterForeground() override;

    uint64_t numberOfRows() override;
    std::optional<std::string> titleForHeader() override;
    std::shared_ptr<UXTableViewCell> cellForRowTable(uint64_t row, UXTableView& table) override;
    std::optional<int64_t> willSelectRow(std::optional<int64_t> row) override;
    void didSelectRowRepresentedByCellWithCompletion(uint64_t row, const std::shared_ptr<UXTableViewCell>& cell,
                                                     SelectionCompletion completion) override;

    const std::vector<QVSourceRef>& list() const { return list_; }
    const std::vector<XJSourceRef>& sources() const { return sources_; }
    const std::vector<XJDeviceRef>& devices() const { return devices_; }
    // None until the first merge: the section is loading.
    const std::optional<std::set<std::string>>& identifiers() const { return identifiers_; }
    // The row must be below list_.size(); at() throws std::out_of_range otherwise, for example for
    // row 3 of a three-row list.
    QVSourceRef _sourceForRow(uint64_t row) const { return list_.at(row); }
    static bool _isSourceSelectable(const XJSourceRef& source);

protected:
    QVDeviceSourcesListTableViewSection() = default;

private:
    std::shared_ptr<UXTableViewCell> _sourceCellForRowTableView(uint64_t row, UXTableView& table);
    std::shared_ptr<UXViewController> _pageForEntry(const QVSource& entry) const;
    // Static and given a weak pointer, so a lookup still running does not keep the section alive.
    static void _lookUpDevices(class XJHealthStore& store, std::set<std::string> identifiers,
                               std::weak_ptr<QVDeviceSourcesListTableViewSection> weak);
    // Works only once a shared_ptr owns the section, so it can't be used in the constructor.
    std::weak_ptr<QVDeviceSourcesListTableViewSection> _weakSelf() {
        return std::static_pointer_cast<QVDeviceSourcesListTableViewSection>(shared_from_this());
    }

    std::vector<QVSourceRef> list_;
    std::vector<XJSourceRef> sources_;
    std::vector<XJDeviceRef> devices_;
    std::optional<std::set<std::string>> identifiers_;
};
