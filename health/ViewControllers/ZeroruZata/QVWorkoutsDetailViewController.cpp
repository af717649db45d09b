/*
 * Adds a section of two workout route rows to the display-type page and answers for those rows
 * itself. viewDidLoad registers the two cell classes and inserts their reuse identifiers into the
 * section model inherited from the base class. Titles and taps then look for the identifiers in
 * that model: a match is handled here, the rest goes to the base class. The route rows open their
 * pages with the shared route display type, not with the display type this page was made for.
 */
#include "health/ViewControllers/ZeroruZata/QVWorkoutsDetailViewController.h"

#include "health/Models/Categories/XJDisplayType+QVDataProviders.h"
#include "health/QVProfile.h"
#include "health/ViewControllers/DataLists/QVDataListViewController.h"
#include "health/ViewControllers/DataLists/QVWorkoutRouteListDataProvider.h"
#include "health/ViewControllers/ZeroruZata/QVDisplayTypeDataSourcesTableViewController.h"
#include "platform/kits/healthinterface/XJHealthInterfaceStrings.h"

KQ_REGISTER_CLASS(QVWorkoutRouteShowAllDataTableViewCell)
KQ_REGISTER_CLASS(QVWorkoutRouteDataSourcesAndAccessViewCell)
KQ_REGISTER_CLASS(QVWorkoutsDetailViewController)

namespace {
// After the chart and the main sections.
constexpr size_t kRoutesSectionIndex = 2;

// Runs during static initialisation for its side effect: the bool just gives the lambda a place to
// run, so no call from elsewhere is needed.
const bool kRegistered = [] {
    QVDisplayTypeFactories::registerTypeCategoryDate(
        "QVWorkoutsDetailViewController",
        [](const XJDisplayTypeRef& type, const XJDisplayCategoryRef& category, const QVProfileRef& profile, const QVOptionalDate& date) {
            return QVWorkoutsDetailViewController::initWithDisplayTypeDisplayCategoryProfileDisplayDate(type, category, profile, date);
        });
    return true;
}();
}  // namespace

std::shared_ptr<QVWorkoutRouteShowAllDataTableViewCell> QVWorkoutRouteShowAllDataTableViewCell::initWithStyleReuseIdentifier(
    UXTableViewCellStyle style, std::string reuseIdentifier) {
    std::shared_ptr<QVWorkoutRouteShowAllDataTableViewCell> cell(new QVWorkoutRouteShowAllDataTableViewCell());
    cell->_initShowAllRow(style, std::move(reuseIdentifier));
    return cell;
}

std::shared_ptr<QVWorkoutRouteDataSourcesAndAccessViewCell> QVWorkoutRouteDataSourcesAndAccessViewCell::initWithStyleReuseIdentifier(
    UXTableViewCellStyle style, std::string reuseIdentifier) {
    std::shared_ptr<QVWorkoutRouteDataSourcesAndAccessViewCell> cell(new QVWorkoutRouteDataSourcesAndAccessViewCell());
    cell->_initAccessRow(style, std::move(reuseIdentifier));
    return cell;
}

std::shared_ptr<QVWorkoutsDetailViewController> QVWorkoutsDetailViewController::initWithDisplayTypeDisplayCategoryProfileDisplayDate(
    XJDisplayTypeRef displayType, XJDisplayCategoryRef displayCategory, std::shared_ptr<QVProfile> profile,
    std::optional<KQDate> displayDate) {
    std::shared_ptr<QVWorkoutsDetailViewController> page(new QVWorkoutsDetailViewController());
    // The page is already in a shared pointer here, which the base initialiser requires.
    page->_initWithDisplayTypeDisplayCategoryProfileDisplayDate(std::move(displayType), std::move(displayCategory), std::move(profile),
                                                                std::move(displayDate));
    return page;
}

void QVWorkoutsDetailViewController::viewDidLoad() {
    // Comes first, because the base class builds its sections here and the routes go in among
    // them.
    QVDisplayTypeDetailViewController::viewDidLoad();
    auto table = tableView();
    // Both identifiers are registered before the reload below, so the table knows them by the time
    // it asks for the new rows.
    table->registerCellFactoryForCellReuseIdentifier(
        [](const std::string& id) -> std::shared_ptr<UXTableViewCell> {
            return QVWorkoutRouteShowAllDataTableViewCell::initWithStyleReuseIdentifier(UXTableViewCellStyle::Default, id);
        },
        QVWorkoutRouteShowAllDataTableViewCell::defaultReuseIdentifier());
    table->registerCellFactoryForCellReuseIdentifier(
        [](const std::string& id) -> std::shared_ptr<UXTableViewCell> {
            return QVWorkoutRouteDataSourcesAndAccessViewCell::initWithStyleReuseIdentifier(UXTableViewCellStyle::Default, id);
        },
        QVWorkoutRouteDataSourcesAndAccessViewCell::defaultReuseIdentifier());
    auto& model = sections();
    // With five sections the routes go in at index 2 and the old 2 to 4 move to 3 to 5; with only
    // one, min gives 1 and they go at the end instead of past it.
    const size_t at = std::min(kRoutesSectionIndex, model.size());
    model.insert(model.begin() + std::ptrdiff_t(at), {QVWorkoutRouteShowAllDataTableViewCell::defaultReuseIdentifier(),
                                                      QVWorkoutRouteDataSourcesAndAccessViewCell::defaultReuseIdentifier()});
    table->reloadData();
}

// Recognises the section by its first row, not by kRoutesSectionIndex, since the insert may have
// landed earlier and the model can change afterwards. The empty check comes before front(), which
// is undefined on an empty vector.
bool QVWorkoutsDetailViewController::tableViewSectionIsMySection(UXTableView&, int64_t section) {
    const auto& model = sections();
    return section >= 0 && size_t(section) < model.size() && !model[size_t(section)].empty() &&
           model[size_t(section)].front() == QVWorkoutRouteShowAllDataTableViewCell::defaultReuseIdentifier();
}

std::optional<std::string> QVWorkoutsDetailViewController::tableViewTitleForHeaderInSection(UXTableView& table, int64_t section) {
    if (tableViewSectionIsMySection(table, section)) return XJHealthFrameworkLocalizedString("WORKOUT_ROUTES_HEADER");
    return QVDisplayTypeDetailViewController::tableViewTitleForHeaderInSection(table, section);
}

void QVWorkoutsDetailViewController::tableViewDidSelectRowAtIndexPath(UXTableView& table, UXIndexPath path) {
    const auto& model = sections();
    // A path outside the model leaves row empty; it then matches neither route row and goes to the
    // base class.
    const bool inModel = path.section >= 0 && size_t(path.section) < model.size() && path.row >= 0 &&
                         size_t(path.row) < model[size_t(path.section)].size();
    const std::string row = inModel ? model[size_t(path.section)][size_t(path.row)] : std::string();
    if (row == QVWorkoutRouteShowAllDataTableViewCell::defaultReuseIdentifier()) {
        table.deselectRowAtIndexPathAnimated(path, true);
        auto provider = QVWorkoutRouteListDataProvider::initWithDisplayTypeProfile(QVWorkoutRouteDisplayType::sharedDisplayType(), profile());
        auto list = QVDataListViewController::initWithDisplayTypeProfileDataProvider(QVWorkoutRouteDisplayType::sharedDisplayType(), profile(),
                                                                                     provider);
        // Without a navigation controller the list is dropped and the tap only clears the
        // selection.
        if (auto navigation = navigationController()) navigation->pushViewControllerAnimated(list, true);
    } else if (row == QVWorkoutRouteDataSourcesAndAccessViewCell::defaultReuseIdentifier()) {
        table.deselectRowAtIndexPathAnimated(path, true);
        // The category is looked up by the route type's own identifier; displayCategory() is the
        // one this page was opened with.
        auto category = profile()->displayCategoryController()->categoryWithID(QVWorkoutRouteDisplayType::kCategoryIdentifier);
        auto sources = QVDisplayTypeDataSourcesTableViewController::initWithDisplayTypeDisplayCategorySourceOrderControllerProfile(
            QVWorkoutRouteDisplayType::sharedDisplayType(), category, profile()->sourceOrderController(), profile());
        if (auto navigation = navigationController()) navigation->pushViewControllerAnimated(sources, true);
    } else {
        // Passed on with the row still selected: in this method only the two branches above clear
        // the selection.
        QVDisplayTypeDetailViewController::tableViewDidSelectRowAtIndexPath(table, path);
    }
}
