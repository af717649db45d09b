/*
 * Builds the sections of a record's detail page and serves them by section and row. Creation
 * queues one computation, which starts four fetches at once and joins them in a group; each
 * completion fills its own part, and the final step lays the parts out in order on the resource
 * queue. The readers sync onto that same queue, so they see either no sections or the full set,
 * and must not be called from it.
 */
#include "health/ViewControllers/Clinical/DataProviders/QVMedicalRecordDetailDataProvider.h"

#include <algorithm>

#include "health/Models/Clinical/QVMedicalRecordDisplayable.h"
#include "platform/dispatch/KQGroup.h"
#include "platform/intl/KQLocalizedSearch.h"
#include "platform/kits/healthinterface/XJHealthInterfaceStrings.h"
#include "platform/stores/health/XJHealthApp.h"

KQ_REGISTER_CLASS(QVMedicalRecordDetailDataProvider)

namespace {

using Items = QVMedicalRecordDisplayItems;

// The header is an ordinary row put in front of its section's items, so it takes row 0 and is
// included in the placement.
QVMedicalRecordDisplayItemRef sectionHeader(const std::string& key) {
    auto header = QVMedicalRecordDisplayItem::sectionHeaderItem();
    // Upper case by the rules of the user's language, accented letters included.
    header->title = KQLocalizedUppercaseString(XJHealthInterfaceClinicalLocalizedString(key));
    header->extraTopPadding = true;
    header->separatorStyle = 0;
    header->separatorHidden = false;
    return header;
}

// What the four fetches brought; each completion writes only its own part.
struct Parts {
    Items title;
    // Absent and empty are treated alike: both choose the layout without structured groups.
    std::optional<std::vector<Items>> groups;
    Items details;
    Items displayNames;
};

}  // namespace

QVMedicalRecordDetailDataProviderRef QVMedicalRecordDetailDataProvider::initWithHealthRecordsStoreMedicalRecordDelegate(
    std::shared_ptr<const XJHealthRecordsStore> store, XJMedicalRecordRef record,
    std::weak_ptr<QVMedicalRecordDetailDataProviderDelegate> delegate) {
    struct Made : QVMedicalRecordDetailDataProvider {};
    auto provider = std::make_shared<Made>();
    provider->store_ = std::move(store);
    provider->record_ = std::move(record);
    provider->delegate_ = std::move(delegate);
    provider->resourceQueue_ = XJCreateSerialDispatchQueue(provider.get(), "_resourceQueue");
    // The queue must exist before this line, and the strong capture keeps the provider alive until
    // the block has run.
    provider->resourceQueue_->async([provider] { provider->_rqueue_recomputeDisplayItems(); });
    return provider;
}

int64_t QVMedicalRecordDetailDataProvider::numberOfSections() {
    int64_t count = 0;
    resourceQueue_->sync([&] { count = static_cast<int64_t>(sections_.size()); });
    return count;
}

int64_t QVMedicalRecordDetailDataProvider::numberOfRowsForSection(int64_t section) {
    const auto items = displayItemsForSection(section);
    return items ? static_cast<int64_t>(items->size()) : 0;
}

// Copies the row list out while on the queue, so callers can go through it without holding the
// queue; the rows themselves are shared.
std::optional<QVMedicalRecordDisplayItems> QVMedicalRecordDetailDataProvider::displayItemsForSection(int64_t section) {
    std::optional<Items> items;
    resourceQueue_->sync([&] {
        const auto found = sections_.find(section);
        if (found != sections_.end()) items = found->second;
    });
    return items;
}

QVMedicalRecordDisplayItemRef QVMedicalRecordDetailDataProvider::displayItemForSectionRow(int64_t section, int64_t row) {
    const auto items = displayItemsForSection(section);
    if (!items || row < 0 || row >= static_cast<int64_t>(items->size())) return nullptr;
    return (*items)[static_cast<size_t>(row)];
}

// Relies on the original data row being placed last: with 7 sections the answer is 6.
int64_t QVMedicalRecordDetailDataProvider::sectionFHIRSourceData() { return numberOfSections() - 1; }

void QVMedicalRecordDetailDataProvider::_updatePlacementForDisplayItems(const QVMedicalRecordDisplayItems& items) {
    if (items.empty()) return;
    // All rows start as middle and the ends are then overwritten: three rows become first, middle,
    // last, and two become first and last. A lone row has to leave early, or it would end up as
    // last.
    for (const auto& item : items) item->placement = QVMedicalRecordCellPlacementMiddle;
    if (items.size() == 1) {
        items.front()->placement = QVMedicalRecordCellPlacementSingle;
        return;
    }
    items.front()->placement = QVMedicalRecordCellPlacementFirst;
    items.back()->placement = QVMedicalRecordCellPlacementLast;
}

void QVMedicalRecordDetailDataProvider::_rqueue_recomputeDisplayItems() {
    KQ_ASSERT_ON_QUEUE(resourceQueue_);
    auto self = std::static_pointer_cast<QVMedicalRecordDetailDataProvider>(shared_from_this());
    const auto displayable = QVMedicalRecordDisplayableForRecord(record_);
    auto parts = std::make_shared<Parts>();
    auto group = KQGroup::create();

    // Every enter comes before its fetch and notify is registered after all four, so the group
    // cannot run empty early even if a completion fires at once.
    group->enter();
    displayable->fetchTitleWithHealthRecordsStore(store_, [parts, group, record = record_](std::string title) {
        auto category = QVMedicalRecordDisplayItem::timelineSummaryDetailCategoryTitleItemWithMedicalRecord(record);
        category->extraTopPadding = true;
        auto row = QVMedicalRecordDisplayItem::detailTitleItem();
        row->title = title;
        row->placement = QVMedicalRecordCellPlacementMiddle;
        row->separatorStyle = 0;
        row->separatorHidden = false;
        parts->title = {category, row};
        group->leave();
    });
    group->enter();
    displayable->fetchStructuredFieldItemsWithHealthRecordsStore(store_, [parts, group](std::optional<std::vector<Items>> groups) {
        if (groups) {
            for (const auto& rows : *groups) {
                // Styles all rows but the last two: of 4 rows, 0 and 1. Adding 2 to i avoids
                // subtracting from an unsigned size, which would wrap for lists of 0 or 1 row.
                for (size_t i = 0; i + 2 < rows.size(); ++i) rows[i]->separatorStyle = 1;
            }
        }
        parts->groups = std::move(groups);
        group->leave();
    });
    group->enter();
    displayable->fetchDetailItemsWithHealthRecordsStore(store_, [parts, group](Items rows) {
        if (!rows.empty()) rows.back()->separatorHidden = true;
        parts->details = std::move(rows);
        group->leave();
    });
    group->enter();
    displayable->fetchDisplayNameItemWithHealthRecordsStore(store_, [parts, group](Items rows) {
        // The header is added only when there are names, so the section is left out entirely
        // otherwise.
        if (!rows.empty()) {
            rows.back()->separatorHidden = true;
            parts->displayNames.push_back(sectionHeader("MEDICAL_RECORD_DISPLAY_NAMES_TITLE"));
            parts->displayNames.insert(parts->displayNames.end(), rows.begin(), rows.end());
        }
        group->leave();
    });

    const Items dataSource{sectionHeader("MEDICAL_RECORD_DATA_SOURCE_TITLE"), QVMedicalRecordDisplayItem::accountSourceItem()};
    auto original = QVMedicalRecordDisplayItem::standaloneItem();
    original->title = XJHealthInterfaceClinicalLocalizedString("ORIGINAL_SOURCE_DATA_TITLE");
    original->extraTopPadding = true;

    group->notify(resourceQueue_, [self, parts, dataSource, original] {
        std::map<int64_t, Items> sections;
        int64_t next = 0;
        // Numbers are handed out only to sections actually placed, so skipped ones leave no gap.
        // Title, two groups, details, names, data source and original data give 0 to 6.
        auto place = [&](Items rows) {
            _updatePlacementForDisplayItems(rows);
            sections[next++] = std::move(rows);
        };
        const bool structured = parts->groups && !parts->groups->empty();
        if (structured) {
            // Here the title row closes a section of its own; in the other layout it is followed
            // by details and keeps its separator.
            if (!parts->title.empty()) parts->title.back()->separatorHidden = true;
            place(parts->title);
            for (const auto& rows : *parts->groups) {
                if (rows.empty()) continue;
                rows.back()->separatorHidden = true;
                place(rows);
            }
            if (!parts->details.empty()) {
                parts->details.front()->extraTopPadding = true;
                place(parts->details);
            }
        } else {
            // Title and details share one section, so placement runs across both: 2 title rows and
            // 3 detail rows make one block of 5.
            Items rows = parts->title;
            rows.insert(rows.end(), parts->details.begin(), parts->details.end());
            place(std::move(rows));
        }
        if (!parts->displayNames.empty()) place(parts->displayNames);
        place(dataSource);
        place({original});
        self->sections_ = std::move(sections);
        // Queued as a separate block, so reads already waiting on the queue are served before the
        // delegate is called.
        self->resourceQueue_->async([self] {
            if (auto delegate = self->delegate_.lock()) delegate->detailDataProviderHasDisplayItemUpdate(*self);
        });
    });
}
