/*
 * Shows which apps may read one sample and offers a row that resets those choices. Authorization
 * records from the health store are sorted into a shared and a not-shared list, and the table
 * callbacks read their rows from these two lists through appAt. Creation starts the first fetch,
 * and a successful reset starts another. Each fetch that succeeds replaces both lists on the main
 * queue and reloads the table, while a failed one is logged and leaves the lists as they were.
 */
#include "health/ViewControllers/Sources/QVAppAccessListViewController.h"

#include "health/Utilities/QVUtilities.h"
#include "platform/kits/healthinterface/XJClinicalRecordsUI.h"
#include "platform/log/KQLog.h"
#include "platform/stores/health/XJHealthStore.h"
#include "platform/stores/health/XJLogs.h"
#include "platform/ui/UXApplication.h"
#include "platform/ui/UXLabel.h"

KQ_REGISTER_CLASS(QVAppAccessListViewController)

namespace {
// A record with any other status puts its source in neither list.
constexpr int64_t kStatusShared = 2, kStatusNotShared = 1;
}  // namespace

std::shared_ptr<QVAppAccessListViewController> QVAppAccessListViewController::initWithSampleHealthStore(
    XJSampleRef sample, std::shared_ptr<XJHealthStore> healthStore) {
    std::shared_ptr<QVAppAccessListViewController> made(new QVAppAccessListViewController());
    made->_initWithStyle(UXTableViewStyle::Grouped);
    made->sample_ = std::move(sample);
    made->healthStore_ = std::move(healthStore);
    // Must come after the sample and store are set, since the refresh returns at once if either is
    // null. It also needs the shared pointer made above, because it calls shared_from_this.
    made->_refreshAppAuthorizationData();
    return made;
}

QVAppAccessListViewController::~QVAppAccessListViewController() {
    for (const auto& token : observers_) KQNotificationCenter::defaultCenter().removeObserver(token);
}

void QVAppAccessListViewController::viewDidLoad() {
    XJTableViewController::viewDidLoad();
    tableView()->metrics().estimatedRowHeight = XJTableViewDefaultRowHeight;
    tableView()->metrics().automaticRowHeight = true;
    std::weak_ptr<QVAppAccessListViewController> weak = std::static_pointer_cast<QVAppAccessListViewController>(shared_from_this());
    // Dropping the cached font is enough here: the next bodyFont call fetches one for the new text
    // size.
    observers_.push_back(KQNotificationCenter::defaultCenter().addObserver<QVAppAccessListViewController>(
        weak, UXContentSizeCategoryDidChangeNotification, nullptr, KQQueue::main(),
        [](QVAppAccessListViewController& page, const KQNotification&) { page.bodyFont_ = nullptr; }));
}

void QVAppAccessListViewController::_refreshAppAuthorizationData() {
    if (!healthStore_ || !sample_) return;
    std::weak_ptr<QVAppAccessListViewController> weak = std::static_pointer_cast<QVAppAccessListViewController>(shared_from_this());
    // The completion holds its own reference to the sample, so it can log and compare even after
    // the page is gone. The page itself is held weakly, so a pending fetch does not keep it alive.
    const auto sample = sample_;
    healthStore_->retrieveAllAuthorizationRecordsForSampleCompletion(
        sample, [weak, sample](std::optional<std::vector<std::pair<XJSourceRef, int64_t>>> records, KQErrorRef error) {
            if (!records) {
                // The sample by its UUID: its values stay out of the log.
                KQQueue::main()->async([sample, error] {
                    KQLogError(XJLogAuthorization(), "Failed to retrieve authorization records for sample: %@ with error: %@",
                               sample->UUID().UUIDString(), error);
                });
                return;
            }
            std::vector<XJSourceRef> allowed, disallowed;
            const auto own = sample->sourceRevision().source;
            auto same = [](const XJSourceRef& a, const XJSourceRef& b) { return a == b || (a && b && a->isEqual(*b)); };
            // Remembers that the sample's own source has a record with some other status, which
            // must stop it from being added as shared below.
            bool ownHasOtherStatus = false;
            for (const auto& [source, status] : *records) {
                if (status == kStatusShared) allowed.push_back(source);
                else if (status == kStatusNotShared) disallowed.push_back(source);
                else if (same(source, own)) ownHasOtherStatus = true;
            }
            auto listed = [&](const std::vector<XJSourceRef>& list) {
                return std::ranges::any_of(list, [&](const XJSourceRef& s) { return same(s, own); });
            };
            // The source that wrote the sample counts as shared unless a record says otherwise.
            // With records A=2 and B=1 and own source C, the shared list becomes A, C. If C has a
            // record with status 0, it is listed nowhere, and if C has status 1 it stays under not
            // shared.
            if (own && !ownHasOtherStatus && !listed(allowed) && !listed(disallowed)) allowed.push_back(own);
            // Both lists are swapped and the table reloaded in one main-queue block, so row counts
            // and cell contents come from the same fetch.
            KQQueue::main()->async([weak, allowed = std::move(allowed), disallowed = std::move(disallowed)] {
                auto page = weak.lock();
                if (!page) return;
                page->allowed_ = allowed;
                page->disallowed_ = disallowed;
                page->tableView()->reloadData();
            });
        });
}

void QVAppAccessListViewController::resetAccess() {
    std::weak_ptr<QVAppAccessListViewController> weak = std::static_pointer_cast<QVAppAccessListViewController>(shared_from_this());
    const auto sample = sample_;
    healthStore_->resetSelectedObjectAuthorizationStatusesCompletion({sample_}, [weak, sample](bool success, KQErrorRef error) {
        if (!success) {
            KQLogError(XJLogAuthorization(), "Failed to reset authorization for sample: %@ with error: %@", sample->UUID().UUIDString(), error);
            return;
        }
        // The lists are not edited here; the new state is read back from the store.
        if (auto page = weak.lock()) page->_refreshAppAuthorizationData();
    });
}

int64_t QVAppAccessListViewController::tableViewNumberOfRowsInSection(UXTableView&, int64_t section) {
    // An empty list still takes one row, which holds the "no apps" text: 0 apps give 1 row, 3 apps
    // give 3.
    if (section == kSharedSection) return std::max<int64_t>(1, int64_t(allowed_.size()));
    if (section == kNotSharedSection) return std::max<int64_t>(1, int64_t(disallowed_.size()));
    return section == kResetSection ? 1 : 0;
}

std::optional<std::string> QVAppAccessListViewController::tableViewTitleForHeaderInSection(UXTableView&, int64_t section) {
    if (section == kSharedSection) return QVLocalizedString("CCD_SHARED_WITH_APP");
    if (section == kNotSharedSection) return QVLocalizedString("CCD_NOT_SHARED_WITH_APP");
    return std::nullopt;
}

// Returns null for the reset section and for a row past the end of its list. The cell helpers rely
// on this to recognise the placeholder row, such as row 0 of an empty list.
XJSourceRef QVAppAccessListViewController::appAt(UXIndexPath path) const {
    const auto* list = path.section == kSharedSection ? &allowed_ : path.section == kNotSharedSection ? &disallowed_ : nullptr;
    if (!list || path.row < 0 || path.row >= int64_t(list->size())) return nullptr;
    return (*list)[size_t(path.row)];
}

std::string QVAppAccessListViewController::_identifierForCellInSection(int64_t section, int64_t row) const {
    if (section == kResetSection) return "QVAppAccessListResetAllCell";
    return appAt({section, row}) ? "QVAppAccessListAppCell" : "QVAppAccessListNoneCell";
}

UXImageRef QVAppAccessListViewController::_imageForCellAtIndexPath(UXIndexPath path) const {
    auto app = appAt(path);
    return app ? QVIconForSource(app) : nullptr;
}

std::string QVAppAccessListViewController::_textForCellAtIndexPath(UXIndexPath path) const {
    if (path.section == kResetSection) return QVLocalizedString("RESET_SHARING");
    auto app = appAt(path);
    return app ? app->name() : QVLocalizedString("NO_APPS_TO_SHOW");
}

// Fetched on first use and kept until the text size notification clears it.
UXFontRef QVAppAccessListViewController::bodyFont() {
    if (!bodyFont_) bodyFont_ = xj_preferredFontForTextStyle(UXFontTextStyleBody);
    return bodyFont_;
}

std::shared_ptr<UXTableViewCell> QVAppAccessListViewController::tableViewCellForRowAtIndexPath(UXTableView& table, UXIndexPath path) {
    const auto identifier = _identifierForCellInSection(path.section, path.row);
    auto cell = table.dequeueReusableCellWithIdentifier(identifier);
    if (!cell) cell = UXTableViewCell::initWithStyleReuseIdentifier(UXTableViewCellStyle::Default, identifier);
    // Every property is set on each pass, even to a null image, because a reused cell still
    // carries the values of its previous row.
    cell->setSelectionStyle(path.section == kResetSection ? UXTableViewCellSelectionStyle::Default : UXTableViewCellSelectionStyle::None);
    cell->imageView()->setImage(_imageForCellAtIndexPath(path));
    cell->textLabel()->setText(_textForCellAtIndexPath(path));
    cell->textLabel()->setFont(bodyFont());
    return cell;
}

void QVAppAccessListViewController::tableViewDidSelectRowAtIndexPath(UXTableView& table, UXIndexPath path) {
    // The reset starts on the tap itself, with no confirmation step. The row is deselected without
    // waiting for the result.
    if (path.section == kResetSection) resetAccess();
    table.deselectRowAtIndexPathAnimated(path, true);
}
