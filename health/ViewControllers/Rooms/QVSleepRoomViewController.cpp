/*
 * Runs the sleep room, a grouped table whose chart row hosts an interactive sleep chart above rows
 * for favourites, all data, access and a description. sectionTypes_ and rows_ turn an index path
 * into a row type, a builder makes a cell tagged with that type, and configuring, highlighting and
 * selecting then go by the tag. The chart reports zooms, scrolls and new data back to the room,
 * which replaces state_ (context, time scope, visible range) and refreshes the chart's detail view
 * from it. Choosing a context goes through the data source first and then to the chart. Chart and
 * context updates must arrive on the main queue.
 */
#include "health/ViewControllers/Rooms/QVSleepRoomViewController.h"

#include <algorithm>

#include "health/InteractiveCharts/QVChartHosts.h"
#include "health/Models/Categories/XJDisplayType+QVDataProviders.h"
#include "health/QVProfile.h"
#include "health/Utilities/QVUtilities.h"
#include "health/ViewControllers/DataLists/QVDataListViewController.h"
#include "health/ViewControllers/ZeroruZata/QVDisplayTypeDataSourcesTableViewController.h"
#include "health/ViewControllers/ZeroruZata/QVDisplayTypeDetailViewController.h"
#include "health/Views/TableView Cells/QVZeroruZataCategoryTitleTableViewCell.h"
#include "platform/core/KQAssert.h"
#include "platform/core/KQException.h"
#include "platform/dispatch/KQQueue.h"
#include "platform/kits/healthinterface/XJClinicalRecordsUI.h"
#include "platform/kits/healthinterface/XJDisplayTypeController.h"
#include "platform/kits/healthinterface/XJHealthInterfaceStrings.h"
#include "platform/kits/healthinterface/charts/XJSelectedRangeData.h"
#include "platform/ui/UXLayoutConstraint.h"

KQ_REGISTER_CLASS(QVSleepRoomViewControllerState)
KQ_REGISTER_CLASS(QVSleepRoomDescriptionCell)
KQ_REGISTER_CLASS(QVSleepRoomViewController)

namespace {
// Written into the activity dictionary by _addActivityForActionNewResponder and compared again in
// applyTransitionActivity, so both sides depend on the same number.
constexpr int64_t kActionAddData = 1;
// The one scope with a detail view under the chart; entering it also disables the chart's x axis
// and interaction.
constexpr XJTimeScope kDayScope = XJTimeScopeDay;
constexpr int64_t kNeverLargeTitle = 2;

// Gives a reuse identifier only for the chart, context and title rows. The null for other types
// makes tableViewCellForRowAtIndexPath skip the dequeue and build a new cell. The strings must
// match the identifiers the builders give their cells, or a dequeue would never find them.
const char* dequeueIdentifier(int64_t rowType) {
    switch (rowType) {
        case QVHealthRoomRowTypeChart: return "ChartTableViewCell";
        case QVHealthRoomRowTypeContext: return "ContextTableViewCell";
        case QVHealthRoomRowTypeTitle: return "TitleTableViewCell";
        case QVHealthRoomRowTypeTallTitle: return "TitleTallTableViewCell";
        default: return nullptr;
    }
}

std::shared_ptr<UXTableViewCell> plainCell(const char* identifier) {
    return UXTableViewCell::initWithStyleReuseIdentifier(UXTableViewCellStyle::Default, identifier);
}

// The chart's separator sits past the table's width, out of sight.
void hideSeparator(UXTableViewCell& cell, UXTableView& table) { cell.setSeparatorInset({0, table.frame().size.width, 0, 0}); }
}  // namespace

// The comma expression runs registerClass during static initialisation and then yields true, so
// the room's factory is registered without an explicit call. The variable itself is never read,
// hence maybe_unused.
[[maybe_unused]] static const bool registered = (QVSleepRoomViewController::registerClass(), true);

// ---- state

QVSleepRoomViewControllerStateRef QVSleepRoomViewControllerState::initWithContextTypeTimeScopeVisibleRange(uint64_t contextType,
                                                                                                          XJTimeScope timeScope,
                                                                                                          XJValueRangeRef visibleRange) {
    // The room never edits a state in place: each change builds a new one here, carrying over the
    // parts that stay the same.
    std::shared_ptr<QVSleepRoomViewControllerState> state(new QVSleepRoomViewControllerState());
    state->contextType_ = contextType;
    state->timeScope_ = timeScope;
    state->visibleRange_ = std::move(visibleRange);
    return state;
}

bool QVSleepRoomViewControllerState::isEqual(const KQObject& other) const {
    // The receiver must be of the other's class or a subclass of it.
    if (!other.isKindOfClass(this->kqClass()) && !this->isKindOfClass(other.kqClass())) return false;
    const auto* state = dynamic_cast<const QVSleepRoomViewControllerState*>(&other);
    if (!state || !this->isKindOfClass(other.kqClass())) return false;
    // Ranges are compared by content, so two states holding separate range objects with the same
    // bounds still match.
    return contextType_ == state->contextType_ && timeScope_ == state->timeScope_ && visibleRange_ && state->visibleRange_ &&
           visibleRange_->isEqual(*state->visibleRange_);
}

uint64_t QVSleepRoomViewControllerState::hash() const {
    // The range's hash by value, so equal states hash alike.
    const uint64_t range = visibleRange_ ? visibleRange_->minValue().hash() * 31 + visibleRange_->maxValue().hash() : 0;
    // A missing range counts as 0. For example, context 1, a scope with raw value 4 and no range
    // give 1 ^ 4 ^ 0 = 5.
    return contextType_ ^ uint64_t(timeScope_) ^ range;
}

// ---- description cell

std::shared_ptr<QVSleepRoomDescriptionCell> QVSleepRoomDescriptionCell::initWithStyleReuseIdentifier(UXTableViewCellStyle style,
                                                                                                    std::string reuseIdentifier) {
    std::shared_ptr<QVSleepRoomDescriptionCell> cell(new QVSleepRoomDescriptionCell());
    cell->_initWithStyleReuseIdentifier(style, std::move(reuseIdentifier));
    cell->label_ = UXLabel::initWithFrame({});
    // Zero lines means no limit, so the long description wraps instead of being cut off.
    cell->label_->setNumberOfLines(0);
    // Without this the label's autoresizing mask would add constraints of its own, which would
    // clash with the ones activated below.
    cell->label_->setTranslatesAutoresizingMaskIntoConstraints(false);
    auto content = cell->contentView();
    content->addSubview(cell->label_);
    QVSetRowTextMargins(*content);
    auto margins = content->layoutMarginsGuide();
    // The label is tied to all four sides, so the height of its wrapped text sets the height of
    // the cell, which the table's automatic row heights rely on. The trailing and bottom
    // constraints run from the container to the label, which keeps their spacing positive.
    UXLayoutConstraint::activateConstraints({
        cell->label_->leadingAnchor().constraintEqualToAnchor(margins->leadingAnchor()),
        margins->trailingAnchor().constraintEqualToAnchor(cell->label_->trailingAnchor()),
        cell->label_->topAnchor().constraintEqualToSystemSpacingBelowAnchorMultiplier(content->topAnchor(), 1),
        content->bottomAnchor().constraintEqualToSystemSpacingBelowAnchorMultiplier(cell->label_->bottomAnchor(), 1),
    });
    return cell;
}

// ---- creation

void QVSleepRoomViewController::registerClass() {
    // Ties the class name string to the factory method, so a caller holding only the name can
    // create the room from its types, profile, date, title and category.
    QVDisplayTypeFactories::registerTypesDateTitleCategory(
        "QVSleepRoomViewController", [](const std::vector<XJDisplayTypeRef>& types, const QVProfileRef& profile,
                                        const QVOptionalDate& date, const std::string& title, const XJDisplayCategoryRef& category) {
            return QVSleepRoomViewController::initWithDisplayTypesProfileDisplayDateTitleCategory(types, profile, date, title, category);
        });
}

// Raises on each call: a table style alone brings neither the display types nor the profile that
// the room needs.
std::shared_ptr<QVSleepRoomViewController> QVSleepRoomViewController::initWithStyle(UXTableViewStyle) {
    KQ_RAISE(KQInvalidArgumentException, "The -%@ method is not available on %@", "initWithStyle:", "QVSleepRoomViewController");
}

std::shared_ptr<QVSleepRoomViewController> QVSleepRoomViewController::initWithDisplayTypesProfileDisplayDateTitleCategory(
    const std::vector<XJDisplayTypeRef>& displayTypes, std::shared_ptr<QVProfile> profile, std::optional<KQDate> displayDate,
    const std::string& title, XJDisplayCategoryRef category) {
    // Checked before anything is built, because front() on an empty list is undefined and the data
    // source, chart and favourites all work from the profile.
    if (displayTypes.empty() || !profile)
        KQ_RAISE(KQInvalidArgumentException, "Invalid parameter not satisfying: %@", "displayTypes.count > 0 && profile");
    std::shared_ptr<QVSleepRoomViewController> room(new QVSleepRoomViewController());
    room->_initWithStyle(UXTableViewStyle::Grouped);
    room->profile_ = std::move(profile);
    // Only the first type is kept as the room's own. It decides the title text, favourite state,
    // manual entry and data list, while the chart's types come from the data source.
    room->displayType_ = displayTypes.front();
    room->category_ = std::move(category);
    // Must come before setupInteractiveChartController, which asks the data source for the types
    // to chart and also reads displayDate_.
    room->dataSource_ = QVSleepRoomDataSource::initWithProfile(room->profile_);
    room->selectedContextIndex_ = 0;
    room->displayDate_ = displayDate;
    // The room starts in context 1, the same one _chartCell charts, and in the week scope. The
    // visible range stays null until the chart reports one.
    room->state_ = QVSleepRoomViewControllerState::initWithContextTypeTimeScopeVisibleRange(1, XJTimeScopeWeek, nullptr);
    room->tableView()->setContentInset({0, 0, 4, 0});
    room->navigationItem()->setTitle(title);
    room->_setupRowsInUse();
    room->setupInteractiveChartController();
    // A type that can't be a favourite gets no observer. The room is added only after a shared_ptr
    // owns it and its fields are filled.
    if (room->displayType_->canBecomeFavorite()) {
        room->profile_->favoriteDisplayTypesController()->addObserver(room);
        room->observingFavorites_ = true;
    }
    return room;
}

QVSleepRoomViewController::~QVSleepRoomViewController() {
    // The favourites controller holds its observers weakly; a freed room has already left it.
}

void QVSleepRoomViewController::setupInteractiveChartController() {
    // Without a display date the chart gets an empty value, which leaves the choice of its
    // starting position to the chart.
    const KQValue initialX = displayDate_ ? KQValue(*displayDate_) : KQValue();
    chart_ = QVSleepChartViewController::initWithDisplayTypesProfileInitialXValueOptions(
        dataSource_->displayTypesForSelectedContext().value_or(std::vector<XJDisplayTypeRef>{}), profile_, initialX, 0);
    // Observing is what brings zoom, scroll and new-data calls back to the room; without it state_
    // would stay as the factory method set it.
    chart_->addChartViewObserver(_self());
    addChildViewController(chart_);
}

void QVSleepRoomViewController::_setupRowsInUse() {
    // The position in this list is the table's section number, while rows_ is keyed by section
    // type, so reordering sections means changing only this line. Here the access row lies at
    // section 1, row 2. A row type shows up only if listed in rows_, and a new one needs a case in
    // _cellForRowAtIndexPath and usually in _configureCellForRowAtIndexPath.
    sectionTypes_ = {QVHealthRoomSectionChart, QVHealthRoomSectionActions, QVHealthRoomSectionDescription};
    rows_ = {{QVHealthRoomSectionChart, {QVHealthRoomRowTypeChart}},
             {QVHealthRoomSectionActions, {QVHealthRoomRowTypeAddToFavorites, QVHealthRoomRowTypeShowAllData, QVHealthRoomRowTypeAccess}},
             {QVHealthRoomSectionDescription, {QVHealthRoomRowTypeDescription}}};
}

void QVSleepRoomViewController::viewDidLoad() {
    XJTableViewController::viewDidLoad();
    auto table = tableView();
    // Applies to the rows for which tableViewHeightForRowAtIndexPath gives no height, which is
    // every row but the chart.
    table->metrics().automaticRowHeight = true;
    table->metrics().estimatedRowHeight = XJTableViewDefaultRowHeight;
    if (displayType_->allowsManualEntry()) {
        // The button's action is kept by the room's own navigation item, so a strong pointer in it
        // would form a cycle and the room would never be freed.
        std::weak_ptr<QVSleepRoomViewController> weak = _self();
        navigationItem()->setRightBarButtonItemAnimated(
            UXBarButtonItem::initWithBarButtonSystemItemAction(UXBarButtonSystemItem::Add, [weak](UXBarButtonItem&) {
                if (auto self = weak.lock()) self->_showAddDataVC();
            }),
            false);
    }
    dataSource_->startObservingHealthStore();
}

void QVSleepRoomViewController::viewDidAppear(bool animated) {
    // The activity is set before the base class handles the appearance, and the chart row is laid
    // out only afterwards, if the current layout has one.
    _updateActivityForViewDidAppear();
    XJTableViewController::viewDidAppear(animated);
    if (auto path = _indexPathForRowType(QVHealthRoomRowTypeChart)) QVLayOutChartRow(*tableView(), *path);
}

// ---- table

int64_t QVSleepRoomViewController::_sectionForTableViewSection(int64_t section) const {
    // Negative or too large sections give kNotFound instead of reading past the list. Callers look
    // the result up in rows_, where a type without an entry counts as having no rows.
    if (section < 0 || section >= int64_t(sectionTypes_.size())) return kNotFound;
    return sectionTypes_[size_t(section)];
}

int64_t QVSleepRoomViewController::tableViewNumberOfRowsInSection(UXTableView&, int64_t section) {
    auto found = rows_.find(_sectionForTableViewSection(section));
    // With the current layout, sections 0, 1 and 2 have 1, 3 and 1 rows, and section 3 has 0.
    return found == rows_.end() ? 0 : int64_t(found->second.size());
}

int64_t QVSleepRoomViewController::_rowTypeAt(UXIndexPath path) const {
    auto found = rows_.find(_sectionForTableViewIndexPath(path));
    // A path outside the layout becomes the error type, which leads to an error cell rather than
    // an out-of-range read.
    if (found == rows_.end() || path.row < 0 || path.row >= int64_t(found->second.size())) return QVHealthRoomRowTypeError;
    return found->second[size_t(path.row)];
}

std::optional<std::string> QVSleepRoomViewController::_reuseIdentifierForIndexPath(UXIndexPath path) const {
    const char* identifier = dequeueIdentifier(_rowTypeAt(path));
    return identifier ? std::optional<std::string>(identifier) : std::nullopt;
}

// The reverse of _rowTypeAt: walks the sections in table order and returns the first match, so a
// row type listed twice would resolve to its earlier place. The favourites row, for example, is
// found at section 1, row 0. An empty result means the layout has no such row, and callers then do
// nothing.
std::optional<UXIndexPath> QVSleepRoomViewController::_indexPathForRowType(int64_t rowType) const {
    for (size_t section = 0; section < sectionTypes_.size(); ++section) {
        auto found = rows_.find(sectionTypes_[section]);
        if (found == rows_.end()) continue;
        for (size_t row = 0; row < found->second.size(); ++row)
            if (found->second[row] == rowType) return UXIndexPath{int64_t(section), int64_t(row)};
    }
    return std::nullopt;
}

std::shared_ptr<UXTableViewCell> QVSleepRoomViewController::tableViewCellForRowAtIndexPath(UXTableView& table, UXIndexPath path) {
    std::shared_ptr<UXTableViewCell> cell;
    if (auto identifier = _reuseIdentifierForIndexPath(path)) cell = table.dequeueReusableCellWithIdentifier(*identifier);
    if (!cell) cell = _cellForRowAtIndexPath(path);
    // Runs for both reused and new cells, so content that can change, such as the favourite
    // switch, is refreshed each time a cell is handed out.
    _configureCellForRowAtIndexPath(*cell, path);
    return cell;
}

std::shared_ptr<UXTableViewCell> QVSleepRoomViewController::_cellForRowAtIndexPath(UXIndexPath path) {
    switch (_rowTypeAt(path)) {
        case QVHealthRoomRowTypeChart: return _chartCell();
        case QVHealthRoomRowTypeDescription: return _descriptionCell();
        case QVHealthRoomRowTypeShowAllData: return _showAllCell();
        case QVHealthRoomRowTypeAddToFavorites: return _favoriteSwitchCell();
        case QVHealthRoomRowTypeAccess: return _accessCell();
        case QVHealthRoomRowTypeContext: return _contextCell();
        case QVHealthRoomRowTypeTitle: return _titleCellWithHeaderType(0);
        case QVHealthRoomRowTypeTallTitle: return _titleCellWithHeaderType(1);
        default: {
            // Reached for paths outside the layout and for row types without a builder. The error
            // tag has no case in _configureCellForRowAtIndexPath, so the cell is left as made.
            auto error = XJErrorTableViewCell::initWithClassName("QVSleepRoomViewController");
            error->setTag(QVHealthRoomRowTypeError);
            return error;
        }
    }
}

std::shared_ptr<UXTableViewCell> QVSleepRoomViewController::_chartCell() {
    auto cell = QVInteractiveChartTableViewCell::initWithStyleReuseIdentifier(UXTableViewCellStyle::Default, "ChartTableViewCell");
    // There is one chart for the room's lifetime; a new cell hosts that same view instead of
    // making another chart.
    cell->setHostedView(chart_->view());
    cell->setMarginMode(2);
    cell->setTag(QVHealthRoomRowTypeChart);
    // Building the cell also loads the chart: it gets the types of context 1 and its date range is
    // reset. A later context change passes false for the reset and so keeps the range the user is
    // looking at.
    chart_->replaceCurrentDisplayTypesWithTypesStackOffsetResetDateRange(
        dataSource_->displayTypesForContext(1).value_or(std::vector<XJDisplayTypeRef>{}), 0, true);
    return cell;
}

std::shared_ptr<XJDisplayTypeContextTableViewCell> QVSleepRoomViewController::_contextCell() {
    // Kept in a member and made once, because displayTypeContextViewDidSelectItemAtIndex passes
    // this very cell on when an item is chosen.
    if (!contextCell_) contextCell_ = XJDisplayTypeContextTableViewCell::initWithReuseIdentifier("ContextTableViewCell");
    contextCell_->contextView()->setDelegate(_self());
    contextCell_->setTag(QVHealthRoomRowTypeContext);
    return contextCell_;
}

std::shared_ptr<UXTableViewCell> QVSleepRoomViewController::_descriptionCell() {
    auto cell = QVSleepRoomDescriptionCell::initWithStyleReuseIdentifier(UXTableViewCellStyle::Default, "DescriptionTableViewCell");
    cell->setTag(QVHealthRoomRowTypeDescription);
    return cell;
}

std::shared_ptr<UXTableViewCell> QVSleepRoomViewController::_showAllCell() {
    auto cell = plainCell("ShowAllDataTableViewCell");
    cell->textLabel()->setText(QVLocalizedString("SHOW_ALL_DATA"));
    cell->setAccessoryType(UXTableViewCellAccessoryType::DisclosureIndicator);
    cell->setTag(QVHealthRoomRowTypeShowAllData);
    return cell;
}

std::shared_ptr<UXTableViewCell> QVSleepRoomViewController::_favoriteSwitchCell() {
    auto cell = XJSwitchTableViewCell::initWithStyleReuseIdentifier(UXTableViewCellStyle::Default, "AddToFavoritesTableViewCell");
    cell->setTag(QVHealthRoomRowTypeAddToFavorites);
    return cell;
}

std::shared_ptr<UXTableViewCell> QVSleepRoomViewController::_accessCell() {
    auto cell = plainCell("AccessTableViewCell");
    cell->setTag(QVHealthRoomRowTypeAccess);
    return cell;
}

std::shared_ptr<UXTableViewCell> QVSleepRoomViewController::_titleCellWithHeaderType(int64_t headerType) {
    const char* identifier = headerType == 0 ? "TitleTableViewCell" : "TitleTallTableViewCell";
    // Tries the reuse pool itself, so a call made without going through
    // tableViewCellForRowAtIndexPath also reuses cells. Header type 0 is the normal title and any
    // other value the tall one, for both identifier and tag.
    if (auto dequeued = tableView()->dequeueReusableCellWithIdentifier(identifier)) return dequeued;
    auto cell = QVZeroruZataCategoryTitleTableViewCell::initWithHeaderTypeReuseIdentifier(headerType, identifier);
    cell->setTag(headerType == 0 ? QVHealthRoomRowTypeTitle : QVHealthRoomRowTypeTallTitle);
    return cell;
}

void QVSleepRoomViewController::_configureCellForRowAtIndexPath(UXTableViewCell& cell, UXIndexPath path) {
    auto table = tableView();
    // Goes by the cell's tag and not by the path, so each builder has to set the tag or its cell
    // would stay unconfigured.
    switch (cell.tag()) {
        case QVHealthRoomRowTypeChart: hideSeparator(cell, *table); break;
        case QVHealthRoomRowTypeDescription:
            if (auto* description = kq::as<QVSleepRoomDescriptionCell>(&cell)) description->label()->setAttributedText(_sleepRoomDescription());
            break;
        case QVHealthRoomRowTypeShowAllData:
            cell.textLabel()->setText(QVLocalizedString("SHOW_ALL_DATA"));
            cell.setAccessoryType(UXTableViewCellAccessoryType::DisclosureIndicator);
            break;
        case QVHealthRoomRowTypeAddToFavorites:
            if (auto* favorite = kq::as<XJSwitchTableViewCell>(&cell)) {
                favorite->setDisplayText(QVLocalizedString("ADD_TO_FAVORITES"));
                favorite->setSelectionStyle(UXTableViewCellSelectionStyle::None);
                // Read from the favourites controller on each pass, so a switch that was off
                // screen during a change shows the right state when it comes back.
                favorite->setOn(_isDisplayTypeFavorited());
                favorite->setDelegate(_self());
            }
            break;
        case QVHealthRoomRowTypeAccess:
            cell.textLabel()->setText(XJHealthInterfaceLocalizedString("SHARE_DATA_TITLE"));
            cell.setAccessoryType(UXTableViewCellAccessoryType::DisclosureIndicator);
            break;
        case QVHealthRoomRowTypeContext:
            if (auto* context = kq::as<XJDisplayTypeContextTableViewCell>(&cell)) {
                std::vector<std::string> texts;
                // Only the display texts are taken, so an empty analysis is enough here. The time
                // scope still matters, since the items are made for it.
                for (const auto& item : QVSleepRoomDataSource::contextItemsForTimeScopeSleepAnalysis(state_->timeScope(),
                                                                                                      XJSleepAnalysis::emptyAnalysis()))
                    texts.push_back(item->displayText());
                context->contextView()->setItems(std::move(texts));
                // Follows setItems because the index refers to the new list.
                context->contextView()->selectItemAtIndex(int64_t(selectedContextIndex_));
            }
            break;
        case QVHealthRoomRowTypeTitle:
        case QVHealthRoomRowTypeTallTitle:
            // Only a title in the first section takes the display type's name; in other sections
            // the text is left alone.
            if (auto* title = kq::as<QVZeroruZataCategoryTitleTableViewCell>(&cell); title && _sectionForTableViewIndexPath(path) == 0)
                title->setTitleText(displayType_->displayName());
            hideSeparator(cell, *table);
            break;
        default: break;
    }
}

UXAttributedStringRef QVSleepRoomViewController::_sleepRoomDescription() {
    const auto body = UXTextAttributes::withFont(UXFont::preferredFontForTextStyle(UXFontTextStyleBody));
    return XJUIJoinAttributedStringsForLocale({
        UXAttributedString::initWithString(QVLocalizedString("SLEEP_ROOM_DESCRIPTION_PARAGRAPH_1"), body),
        UXAttributedString::initWithString(QVLocalizedString("SLEEP_ROOM_DESCRIPTION_PARAGRAPH_JOINT")),
        UXAttributedString::initWithString(QVLocalizedString("SLEEP_ROOM_DESCRIPTION_PARAGRAPH_2"), body),
    });
}

double QVSleepRoomViewController::tableViewHeightForHeaderInSection(UXTableView&, int64_t section) {
    // The first section's header is a single pixel high, which keeps the chart close to the top of
    // the table.
    return section == 0 ? XJUIOnePixel() : UXTableViewAutomaticDimension;
}

std::optional<double> QVSleepRoomViewController::tableViewHeightForRowAtIndexPath(UXTableView&, UXIndexPath path) {
    // The chart states the height it needs; an empty result leaves the other rows to automatic
    // sizing.
    if (_rowTypeAt(path) == QVHealthRoomRowTypeChart) return chart_->minimumHeightForChart();
    return std::nullopt;
}

std::shared_ptr<UXView> QVSleepRoomViewController::tableViewViewForHeaderInSection(UXTableView&, int64_t) {
    return UXView::initWithFrame({});
}

bool QVSleepRoomViewController::tableViewShouldHighlightRowAtIndexPath(UXTableView& table, UXIndexPath path) {
    auto cell = table.cellForRowAtIndexPath(path);
    // Must name the same two tags that tableViewDidSelectRowAtIndexPath acts on, so that the rows
    // that light up are the ones that lead somewhere. A path without a cell doesn't highlight.
    return cell && (cell->tag() == QVHealthRoomRowTypeShowAllData || cell->tag() == QVHealthRoomRowTypeAccess);
}

void QVSleepRoomViewController::tableViewDidSelectRowAtIndexPath(UXTableView& table, UXIndexPath path) {
    table.deselectRowAtIndexPathAnimated(path, true);
    auto cell = table.cellForRowAtIndexPath(path);
    if (!cell) return;
    if (cell->tag() == QVHealthRoomRowTypeAccess) {
        // The category is looked up through the display type's identifier, not taken from the
        // category_ passed at creation.
        auto category = profile_->displayCategoryController()->categoryWithID(displayType_->categoryIdentifier());
        _push(QVDisplayTypeDataSourcesTableViewController::initWithDisplayTypeDisplayCategorySourceOrderControllerProfile(
            displayType_, category, profile_->sourceOrderController(), profile_));
    } else if (cell->tag() == QVHealthRoomRowTypeShowAllData) {
        _push(_showAllDataVC());
    }
}

void QVSleepRoomViewController::_push(const std::shared_ptr<UXViewController>& page) {
    // A null page is ignored, and so is a push while the room is in no navigation controller. The
    // title mode is set before the push so that the page already appears with it.
    if (!page) return;
    page->navigationItem()->setLargeTitleDisplayMode(kNeverLargeTitle);
    if (auto navigation = navigationController()) navigation->pushViewControllerAnimated(page, true);
}

std::shared_ptr<UXViewController> QVSleepRoomViewController::_showAllDataVC() {
    // The display type itself decides whether its samples are listed as a hierarchy or flat.
    auto provider = qv_listViewControllerDataProviderWithProfileUnitControllerIsHierarchical(
        displayType_, profile_, profile_->unitController(), displayType_->showAllDataHierarchically());
    return QVDataListViewController::initWithDisplayTypeProfileDataProvider(displayType_, profile_, provider);
}

std::shared_ptr<UXViewController> QVSleepRoomViewController::_showAddDataVC() {
    // The form is presented and not pushed. The callback records the add-data action as a
    // transition from the room to the form, and the form is returned so that
    // applyTransitionActivity can hand the activity on to it.
    return QVPresentAddDataForm(*this, displayType_, profile_,
                                [this](const std::shared_ptr<UXViewController>& form) { _addActivityForActionNewResponder(kActionAddData, form); });
}

bool QVSleepRoomViewController::_isDisplayTypeFavorited() const {
    return profile_->favoriteDisplayTypesController()->displayTypeIsFavorited(displayType_);
}

// ---- following the chart

void QVSleepRoomViewController::didUpdateFromDateZoomToDateZoomNewVisibleRange(XJTimeScope, XJTimeScope to, const XJValueRangeRef& range) {
    // Compared with the old state, so this must run before state_ is replaced. Going from week to
    // day passes true and going back passes false, while a report that keeps the scope leaves the
    // chart's interaction untouched.
    if (to != state_->timeScope()) chart_->setDisableXAxisAndInteraction(to == kDayScope);
    state_ = QVSleepRoomViewControllerState::initWithContextTypeTimeScopeVisibleRange(state_->contextType(), to, range);
    _updateContextualViews();
}

void QVSleepRoomViewController::didUpdateVisibleValueRangeChangeContext(const XJValueRangeRef& range, int64_t) {
    // A scroll changes only the range; context and scope are carried over.
    state_ = QVSleepRoomViewControllerState::initWithContextTypeTimeScopeVisibleRange(state_->contextType(), state_->timeScope(), range);
    _updateContextualViews();
}

void QVSleepRoomViewController::newDataArrivedWithValueRange(const XJValueRangeRef& range) {
    // New data is handled as a move to the given range, which makes the detail view recompute even
    // if the range is the same as before.
    didUpdateVisibleValueRangeChangeContext(range, 0);
}

void QVSleepRoomViewController::_updateContextualViews() {
    KQ_ASSERT(KQQueue::current() == KQQueue::main());
    if (state_->timeScope() != kDayScope) {
        // A null view removes the detail, so one from an earlier day doesn't linger under a wider
        // scope.
        chart_->showDetailView(nullptr);
        return;
    }
    // The days come from the points now visible in the graph, so the detail matches what is on
    // screen. Points without sleep information or without a day are skipped. If the graph or its
    // series is missing, the list stays empty and the analysis is made from no days.
    std::vector<XJSleepDayRef> days;
    if (auto graphController = chart_->primaryGraphViewController()) {
        auto graph = graphController->graphView();
        if (auto series = graph->primarySeries())
            graph->enumerateVisibleCoordinatesForSeries(series, [&days](const XJChartPointRef& point, GRPoint) {
                if (auto info = std::dynamic_pointer_cast<XJSleepChartPointUserInfo>(point ? point->userInfo() : nullptr);
                    info && info->sleepDay())
                    days.push_back(info->sleepDay());
            });
    }
    chart_->showDetailView(QVSleepRoomDataSource::detailViewForContextTypeValueRangeSleepAnalysis(
                               state_->contextType(), state_->visibleRange(), XJSleepAnalysisUtilities::sleepAnalysisForSleepDays(days)),
                           days);
}

// ---- contexts, switch, favourites

void QVSleepRoomViewController::displayTypeContextViewDidSelectItemAtIndex(XJDisplayTypeContextView&, int64_t index) {
    // Negative indexes are dropped before the cast to unsigned, where -1 would turn into
    // 18446744073709551615.
    if (index >= 0) contextCellDidSelectItemAtIndex(contextCell_.get(), uint64_t(index));
}

void QVSleepRoomViewController::contextCellDidSelectItemAtIndex(XJDisplayTypeContextTableViewCell*, uint64_t index) {
    KQ_ASSERT(KQQueue::current() == KQQueue::main());
    // Choosing the current item again would only rebuild the same chart, so it stops here.
    if (index == selectedContextIndex_) return;
    selectedContextIndex_ = index;
    // The data source is told of the choice first, because the chart's new types are read from its
    // selected context just below.
    const uint64_t context = dataSource_->selectContextAtIndex(index);
    state_ = QVSleepRoomViewControllerState::initWithContextTypeTimeScopeVisibleRange(context, state_->timeScope(), state_->visibleRange());
    chart_->replaceCurrentDisplayTypesWithTypesStackOffsetResetDateRange(
        dataSource_->displayTypesForSelectedContext().value_or(std::vector<XJDisplayTypeRef>{}), 0, false);
    // In the day scope a detail view for the new context goes up with an empty analysis, and
    // _updateContextualViews then replaces it with one built from the visible days. In other
    // scopes both calls clear it.
    chart_->showDetailView(state_->timeScope() == kDayScope ? QVSleepRoomDataSource::detailViewForContextTypeValueRangeSleepAnalysis(
                                                                 context, state_->visibleRange(), XJSleepAnalysis::emptyAnalysis())
                                                           : nullptr);
    _updateContextualViews();
}

void QVSleepRoomViewController::switchCellValueChanged(XJSwitchTableViewCell&, bool value) {
    // Only the controller is changed here. The room's own switch is brought in line through
    // favoriteDisplayTypesControllerDidUpdate, which covers changes made elsewhere too.
    profile_->favoriteDisplayTypesController()->setIsFavoritedDisplayType(value, displayType_);
}

void QVSleepRoomViewController::favoriteDisplayTypesControllerDidUpdate(QVFavoriteDisplayTypesController&) {
    // The block may run after the room is gone, so it holds the room weakly and gives up if it
    // can't be locked.
    std::weak_ptr<QVSleepRoomViewController> weak = _self();
    KQQueue::main()->async([weak] {
        auto self = weak.lock();
        if (!self || !self->isViewLoaded()) return;
        auto path = self->_indexPathForRowType(QVHealthRoomRowTypeAddToFavorites);
        if (!path) return;
        const auto visible = self->tableView()->indexPathsForVisibleRows();
        // A row off screen needs no update, as its cell reads the favourite state when it is next
        // configured.
        if (std::find(visible.begin(), visible.end(), *path) == visible.end()) return;
        if (auto cell = std::dynamic_pointer_cast<XJSwitchTableViewCell>(self->tableView()->cellForRowAtIndexPath(*path)))
            cell->setOn(self->_isDisplayTypeFavorited());
    });
}

// ---- user activity

void QVSleepRoomViewController::_updateActivityForViewDidAppear() {
    // Uses the navigation title set in the factory method and the type's keywords, with no
    // activity dictionary of its own.
    profile_->userActivityManager()->changeActivityForResponderActivityDictionaryTitleKeywords(
        _self(), std::nullopt, navigationItem()->title(), displayType_->keywords());
}

void QVSleepRoomViewController::_addActivityForActionNewResponder(int64_t action, const std::shared_ptr<UXViewController>& responder) {
    KQDictionary transition;
    transition.set(QVDisplayActionActivityKey, action);
    profile_->userActivityManager()->transitionActivityForResponderNewResponderTransitionDictionary(
        _self(), QVAsUserActivityResponder(responder), transition);
}

std::shared_ptr<QVUserActivityResponder> QVSleepRoomViewController::applyTransitionActivity(const KQDictionary& activity) {
    // Presents the add-data form again for an activity that recorded that action, and returns the
    // form as the next responder. If there is no form, or it can't act as a responder, or the
    // action is another one, the room itself stays the responder.
    if (activity.get(QVDisplayActionActivityKey).integerValue() == kActionAddData)
        if (auto form = _showAddDataVC())
            if (auto responder = QVAsUserActivityResponder(form)) return responder;
    return _self();
}
