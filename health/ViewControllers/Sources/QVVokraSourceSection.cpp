/*
 * Keeps a switch in step with the search service's set of disabled bundles, without holding a copy
 * of the state. The set is read when the cell is made, when the app returns to the foreground and
 * after each flip, and all three go through updateSwitch. The section registers a factory for the
 * cell with its table and can also build the cell itself.
 */
#include "health/ViewControllers/Sources/QVVokraSourceSection.h"

#include "health/Utilities/QVUtilities.h"
#include "platform/fs/KQBundle.h"
#include "platform/stores/health/XJSearchPreferences.h"
#include "platform/ui/UXApplication.h"

KQ_REGISTER_CLASS(QVVokraSwitchTableViewCell)
KQ_REGISTER_CLASS(QVVokraSourceSection)

std::shared_ptr<QVVokraSwitchTableViewCell> QVVokraSwitchTableViewCell::initWithStyleReuseIdentifier(UXTableViewCellStyle style,
                                                                                                   std::string reuseIdentifier) {
    std::shared_ptr<QVVokraSwitchTableViewCell> cell(new QVVokraSwitchTableViewCell());
    cell->_initSwitchCell(style, std::move(reuseIdentifier));
    cell->setDisplayText(QVLocalizedString("SOURCES_VOKRA_AND_APP_SUGGESTIONS"));
    cell->setSelectionStyle(UXTableViewCellSelectionStyle::None);
    // The cell is its own delegate, so a flip arrives at switchCellValueChanged without passing
    // through the section.
    cell->setDelegate(cell);
    std::weak_ptr<QVVokraSwitchTableViewCell> weak = cell;
    // The set can change while the app is in the background, so it is read again on return. The
    // observer gets only a weak reference and does not keep the cell alive.
    cell->observers_.push_back(KQNotificationCenter::defaultCenter().addObserver<QVVokraSwitchTableViewCell>(
        weak, UXApplicationWillEnterForegroundNotification, nullptr, KQQueue::main(),
        [](QVVokraSwitchTableViewCell& self, const KQNotification&) { self.updateSwitch(); }));
    cell->updateSwitch();
    return cell;
}

QVVokraSwitchTableViewCell::~QVVokraSwitchTableViewCell() {
    for (const auto& token : observers_) KQNotificationCenter::defaultCenter().removeObserver(token);
}

std::string QVVokraSwitchTableViewCell::appBundleIdentifier() {
    auto bundle = KQBundle::mainBundle();
    return bundle ? bundle->bundleIdentifier() : std::string();
}

bool QVVokraSwitchTableViewCell::isPersonalizationAndSearchEnabled() {
    // The set names the apps that are switched off, so an app missing from it counts as on.
    return !XJSearchService::disabledBundlesSet(1).contains(appBundleIdentifier());
}

void QVVokraSwitchTableViewCell::updateSwitch() { setOn(isPersonalizationAndSearchEnabled()); }

void QVVokraSwitchTableViewCell::setPersonalizationAndSearchEnabled(bool enabled) {
    // Negated because the service stores the opposite: switching on passes false for disabled.
    XJSearchService::setBundleDisabled(appBundleIdentifier(), !enabled);
}

void QVVokraSwitchTableViewCell::switchCellValueChanged(XJSwitchTableViewCell&, bool value) {
    setPersonalizationAndSearchEnabled(value);
    // Shows what was stored, not what was asked for.
    updateSwitch();
}

void QVVokraSourceSection::setUpWithTableViewController(const std::shared_ptr<QVTableViewController>& controller) {
    QVTableViewSection::setUpWithTableViewController(controller);
    // Without a controller there is no table to register with, so only the base setup is done.
    if (!controller) return;
    controller->tableView()->registerCellFactoryForCellReuseIdentifier(
        [](const std::string& identifier) {
            return QVVokraSwitchTableViewCell::initWithStyleReuseIdentifier(UXTableViewCellStyle::Default, identifier);
        },
        QVVokraSwitchTableViewCell::defaultReuseIdentifier());
}

std::shared_ptr<UXTableViewCell> QVVokraSourceSection::cellForRowTable(uint64_t, UXTableView& table) {
    auto cell = table.dequeueReusableCellWithIdentifier(QVVokraSwitchTableViewCell::defaultReuseIdentifier());
    // Covers a table that has no cell or factory for this identifier, for instance when the setup
    // ran without a controller.
    if (!cell) cell = QVVokraSwitchTableViewCell::initWithStyleReuseIdentifier(UXTableViewCellStyle::Default, QVVokraSwitchTableViewCell::defaultReuseIdentifier());
    return cell;
}

std::optional<std::string> QVVokraSourceSection::titleForFooter() { return QVLocalizedString("SOURCES_VOKRA_AND_APP_SUGGESTIONS_FOOTER"); }
