#pragma once

// One switch row that lets the voice assistant's and the search service's
// suggestions learn from this app, or not: it edits the search service's
// set of excluded apps (no setting of its own) and reads it back.

#include <memory>
#include <string>
#include <vector>

#include "health/ViewControllers/QVTableViewController.h"
#include "health/ViewControllers/Sources/QVAppSourcesListTableViewSection.h"
#include "platform/kits/healthinterface/XJSwitchTableViewCell.h"
#include "platform/notify/KQNotificationCenter.h"

class QVVokraSwitchTableViewCell : public XJSwitchTableViewCell, public XJSwitchTableViewCellDelegate {
    KQ_CLASS(QVVokraSwitchTableViewCell, XJSwitchTableViewCell)
public:
    static std::string defaultReuseIdentifier() { return "QVVokraSwitchTableViewCell"; }
    static std::shared_ptr<QVVokraSwitchTableViewCell> initWithStyleReuseIdentifier(UXTableViewCellStyle style, std::string reuseIdentifier);
    ~QVVokraSwitchTableViewCell() override;
    void updateSwitch();
    static bool isPersonalizationAndSearchEnabled();
    static void setPersonalizationAndSearchEnabled(bool enabled);
    void switchCellValueChanged(XJSwitchTableViewCell& cell, bool value) override;
    // The app's own bundle identifier (the main bundle's).
    static std::string appBundleIdentifier();

protected:
    QVVokraSwitchTableViewCell() = default;

private:
    std::vector<KQObserverToken> observers_;
};

class QVVokraSourceSection : public QVTableViewSection, public QVSourceTableViewSection {
    KQ_CLASS(QVVokraSourceSection, QVTableViewSection)
public:
    void setUpWithTableViewController(const std::shared_ptr<QVTableViewController>& controller) override;
    void reloadSources() override {}
    uint64_t numberOfRows() override { return 1; }
    std::shared_ptr<UXTableViewCell> cellForRowTable(uint64_t row, UXTableView& table) override;
    std::optional<std::string> titleForFooter() override;

protected:
    QVVokraSourceSection() = default;
};
