/*
 * Runs two screens on which the user decides what an app may do with health data, and builds the
 * small request, session and context objects that go with them. The authorization sheet keeps its
 * switches as two sets of type identifiers, one for writing and one for reading; its table is
 * drawn from those sets and each flip goes back into them. Ending that sheet turns the sets into
 * one status per type, writes them to the health store and then tells the delegate. The document
 * picker keeps a list of the samples turned on and writes nothing itself: its delegate is told
 * when it ends. In both, a separate rows object feeds the table and holds its controller weakly,
 * so rows can outlive the controller and then show as empty.
 */
#include "platform/kits/healthinterface/XJCareAccessAuthorization.h"

#include <algorithm>

#include "platform/stores/health/XJCDADocument.h"
#include "platform/core/KQFormat.h"
#include "platform/kits/healthinterface/XJDisplayTypeController.h"
#include "platform/kits/healthinterface/XJHealthInterfaceFormatters.h"
#include "platform/kits/healthinterface/XJUnitPreferenceController.h"
#include "platform/kits/healthinterface/XJUIMetricColors.h"
#include "platform/kits/healthinterface/XJHealthInterfaceStrings.h"
#include "platform/ui/UXControls.h"
#include "platform/ui/UXLabel.h"
#include "platform/ui/UXLayer.h"
#include "platform/ui/UXNavigationController.h"
#include "platform/ui/UXTableView.h"

#include <map>

#include "platform/dispatch/KQQueue.h"
#include "platform/stores/health/XJHealthStore.h"

KQ_REGISTER_CLASS(XJAuthorizationRequestRecord)
KQ_REGISTER_CLASS(XJAuthorizationPresentationRequest)
KQ_REGISTER_CLASS(XJObjectAuthorizationPromptSession)
KQ_REGISTER_CLASS(XJCareAccessServicePromptController)
KQ_REGISTER_CLASS(XJAuthorizationSheetViewController)
KQ_REGISTER_CLASS(XJClinicalAuthorizationSequenceContext)
KQ_REGISTER_CLASS(XJClinicalAuthorizationIntroViewController)
KQ_REGISTER_CLASS(XJDocumentPickerViewController)

namespace {

// Order counts: the lists {A, B} and {B, A} differ. Types are matched by identifier, not by
// object, so two separate objects for one type are equal. A null entry matches only another null
// at the same position.
bool sameTypes(const std::vector<XJObjectTypeRef>& a, const std::vector<XJObjectTypeRef>& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (!a[i] != !b[i] || (a[i] && a[i]->identifier() != b[i]->identifier())) return false;
    return true;
}

}  // namespace

std::shared_ptr<XJAuthorizationRequestRecord> XJAuthorizationRequestRecord::initWithSessionIdentifier(const KQUUID& sessionIdentifier) {
    std::shared_ptr<XJAuthorizationRequestRecord> record(new XJAuthorizationRequestRecord());
    record->sessionIdentifier_ = sessionIdentifier;
    return record;
}

std::shared_ptr<XJAuthorizationPresentationRequest> XJAuthorizationPresentationRequest::initWithFields(Fields fields) {
    std::shared_ptr<XJAuthorizationPresentationRequest> request(new XJAuthorizationPresentationRequest());
    request->fields_ = std::move(fields);
    return request;
}

// An object of another class is unequal, not an error. Both type lists are compared in order, so
// two requests for the same types listed differently count as distinct. A field added to Fields
// has no effect on equality until it is compared here.
bool XJAuthorizationPresentationRequest::isEqual(const KQObject& other) const {
    auto* o = dynamic_cast<const XJAuthorizationPresentationRequest*>(&other);
    if (!o) return false;
    const Fields &a = fields_, &b = o->fields_;
    return a.type == b.type && sameTypes(a.typesRequiringReadAuthorization, b.typesRequiringReadAuthorization) &&
           sameTypes(a.typesRequiringShareAuthorization, b.typesRequiringShareAuthorization) &&
           a.readUsageDescription == b.readUsageDescription && a.shareUsageDescription == b.shareUsageDescription &&
           a.shouldDismissWhenBackgrounded == b.shouldDismissWhenBackgrounded;
}

// Compares every pair once: for three requests, 0 with 1, 0 with 2, then 1 with 2. Null entries
// are skipped, so several nulls still count as unique, and so does an empty list. The cost grows
// with the square of the count.
bool xj_allElementsUnique(const std::vector<XJAuthorizationPresentationRequestRef>& requests) {
    for (size_t i = 0; i < requests.size(); ++i)
        for (size_t j = i + 1; j < requests.size(); ++j)
            if (requests[i] && requests[j] && requests[i]->isEqual(*requests[j])) return false;
    return true;
}

std::shared_ptr<XJObjectAuthorizationPromptSession> XJObjectAuthorizationPromptSession::initWithSessionIdentifierSamplesBundleIdentifier(
    const KQUUID& sessionIdentifier, std::vector<XJSampleRef> samples, std::string bundleIdentifier) {
    std::shared_ptr<XJObjectAuthorizationPromptSession> session(new XJObjectAuthorizationPromptSession());
    session->sessionIdentifier_ = sessionIdentifier;
    session->samples_ = std::move(samples);
    session->bundleIdentifier_ = std::move(bundleIdentifier);
    return session;
}

// A null error means the prompt ended normally. With no delegate set the call does nothing, and
// the local reference keeps the delegate alive while it runs.
void XJCareAccessServicePromptController::_userFinish(KQErrorRef error) {
    if (auto d = delegate()) d->promptControllerDidFinishError(*this, std::move(error));
}

// The store may be null; the sheet still works, but its end then writes no statuses. The type
// lists, the source and the descriptions are not set here, and must be in place before the view
// loads, because the table reads them as it is filled.
std::shared_ptr<XJAuthorizationSheetViewController> XJAuthorizationSheetViewController::initWithHealthStoreStyle(
    std::shared_ptr<XJHealthStore> store, int64_t style) {
    std::shared_ptr<XJAuthorizationSheetViewController> sheet(new XJAuthorizationSheetViewController());
    sheet->_initWithLayoutNameBundle(std::nullopt, nullptr);
    sheet->healthStore_ = std::move(store);
    sheet->style_ = style;
    return sheet;
}

namespace {

// A sheet's two bar buttons: the one that declines on the left, the one that ends it on the right.
void setDeclineAndConfirmItems(UXNavigationItem& item, const std::string& decline, std::function<void()> declined,
                               const std::string& confirm, std::function<void()> confirmed) {
    // The closures are copied into the button actions and live as long as the bar item does.
    // Callers should capture their controller weakly: a strong capture would make a ring from
    // controller to navigation item to button and back, and the controller would never be freed.
    item.setLeftBarButtonItemAnimated(UXBarButtonItem::initWithTitleStyleAction(
                                          decline, UXBarButtonItemStyle::Plain, [declined](UXBarButtonItem&) { declined(); }),
                                      false);
    item.setRightBarButtonItemAnimated(UXBarButtonItem::initWithTitleStyleAction(
                                           confirm, UXBarButtonItemStyle::Done, [confirmed](UXBarButtonItem&) { confirmed(); }),
                                       false);
}

// Falls back in steps: the display name, then the raw identifier when no display type is known,
// then an empty string for a null type.
std::string typeName(const XJObjectTypeRef& type) {
    auto shown = type ? XJDisplayTypeController::sharedInstance()->displayTypeForObjectType(type) : nullptr;
    return shown ? shown->displayName() : (type ? type->identifier() : std::string());
}

// The sheet's rows: the turn-all row, the types to write, the types to read.
class XJAuthorizationSheetRows : public UXTableViewDataSource, public UXTableViewDelegate {
public:
    // The sheet owns this object through rows_, so a strong pointer back would keep both alive for
    // good.
    explicit XJAuthorizationSheetRows(std::weak_ptr<XJAuthorizationSheetViewController> sheet) : sheet_(std::move(sheet)) {}
    // The sections shown: 0 the turn-all row, 1 the types to write, 2 the types to read (empty ones left out).
    std::vector<int> sections() const {
        // Table section numbers are positions in this list, not kinds, and have to be translated
        // through it. With types to read but none to write the list is {0, 2}, so table section 1
        // is kind 2. The turn-all row always comes first, even when both lists are empty or the
        // sheet is gone.
        std::vector<int> shown{0};
        auto sheet = sheet_.lock();
        if (sheet && !sheet->typesToShare.empty()) shown.push_back(1);
        if (sheet && !sheet->typesToRead.empty()) shown.push_back(2);
        return shown;
    }
    int64_t numberOfSectionsInTableView(UXTableView&) override { return int64_t(sections().size()); }
    int64_t tableViewNumberOfRowsInSection(UXTableView&, int64_t section) override {
        auto sheet = sheet_.lock();
        // Once the sheet is gone sections() still yields the turn-all section, so the null check
        // is what makes that section empty.
        if (!sheet || section < 0 || size_t(section) >= sections().size()) return 0;
        switch (sections()[size_t(section)]) {
            case 1: return int64_t(sheet->typesToShare.size());
            case 2: return int64_t(sheet->typesToRead.size());
            default: return 1;
        }
    }
    std::optional<std::string> tableViewTitleForHeaderInSection(UXTableView&, int64_t section) override {
        if (section < 0 || size_t(section) >= sections().size()) return std::nullopt;
        switch (sections()[size_t(section)]) {
            case 1: return XJHealthInterfaceLocalizedString("ALLOW_UPDATE_HEADER");
            case 2: return XJHealthInterfaceLocalizedString("ALLOW_READ_HEADER");
            default: return std::nullopt;
        }
    }
    std::optional<std::string> tableViewTitleForFooterInSection(UXTableView&, int64_t section) override {
        auto sheet = sheet_.lock();
        if (!sheet || section < 0 || size_t(section) >= sections().size()) return std::nullopt;
        const int kind = sections()[size_t(section)];
        // The turn-all section explains who is asking: the source's name, or its bundle identifier
        // when the name is empty, or an empty string when there is no source.
        if (kind == 0) {
            const std::string app = sheet->source && !sheet->source->name().empty() ? sheet->source->name()
                                    : sheet->source                             ? sheet->source->bundleIdentifier()
                                                                                : std::string();
            return KQFormat(XJHealthInterfaceLocalizedString("AUTHORIZATION_SHEET_EXPLANATION %@"), app);
        }
        // The names mislead here: updateDescription is the app's reason for writing, while
        // shareDescription is its reason for reading. A missing or empty reason gives no footer.
        const auto& why = kind == 1 ? sheet->updateDescription : sheet->shareDescription;
        if (!why || why->empty()) return std::nullopt;
        return KQFormat(XJHealthInterfaceLocalizedString("AUTHORIZATION_SHEET_APP_EXPLANATION %@"), *why);
    }
    std::shared_ptr<UXTableViewCell> tableViewCellForRowAtIndexPath(UXTableView&, UXIndexPath path) override {
        // A new cell is made on each call and none is taken from a reuse pool, so no switch or
        // action is left over from another row.
        auto cell = UXTableViewCell::initWithStyleReuseIdentifier(UXTableViewCellStyle::Default, "type");
        auto sheet = sheet_.lock();
        if (!sheet || path.section < 0 || size_t(path.section) >= sections().size()) return cell;
        const int kind = sections()[size_t(path.section)];
        if (kind == 0) {
            // The title names what a tap will do, so it offers to turn off only when everything is
            // on, matching the choice made in _toggleAll.
            const bool allOn = allSwitchesOn(*sheet);
            cell->textLabel()->setText(XJHealthInterfaceLocalizedString(allOn ? "AUTHORIZATION_SHEET_TURN_OFF_ALL" : "AUTHORIZATION_SHEET_TURN_ON_ALL"));
            cell->textLabel()->setTextColor(XJHealthAppTintColor());
            return cell;
        }
        const auto& types = kind == 1 ? sheet->typesToShare : sheet->typesToRead;
        // A negative row turns into a huge unsigned number, so this one test covers both ends of
        // the range.
        if (size_t(path.row) >= types.size()) return cell;
        const auto type = types[size_t(path.row)];
        cell->textLabel()->setText(typeName(type));
        // Only the switch acts on these rows; a tap on the row itself changes nothing, so it
        // should not highlight.
        cell->setSelectionStyle(UXTableViewCellSelectionStyle::None);
        auto toggle = UXSwitch::init();
        toggle->setOnAnimated(sheet->isOnForTypeSharing(type, kind == 1), false);
        std::weak_ptr<XJAuthorizationSheetViewController> weak = sheet_;
        const bool sharing = kind == 1;
        // The action keeps its own copy of the type and the kind, not the index path, so it still
        // reaches the right switch if the sections shift. The sheet is held weakly because the
        // sheet's view holds the table, and so this closure.
        toggle->addActionForControlEvents(
            [weak, type, sharing](UXControl& control) {
                auto owner = weak.lock();
                auto flipped = dynamic_cast<UXSwitch*>(&control);
                if (owner && flipped) owner->setOnForTypeSharing(type, sharing, flipped->isOn());
            },
            UXControlEvents::ValueChanged);
        cell->setAccessoryView(toggle);
        return cell;
    }
    void tableViewDidSelectRowAtIndexPath(UXTableView&, UXIndexPath path) override {
        auto sheet = sheet_.lock();
        // Section 0 can be tested directly, without translation, because sections() always puts
        // the turn-all row first.
        if (sheet && path.section == 0) sheet->_toggleAll();
    }
    // True when both lists are empty, as there is then no switch that is off. One type left off in
    // either list is enough for false.
    static bool allSwitchesOn(const XJAuthorizationSheetViewController& sheet) {
        for (const auto& type : sheet.typesToShare)
            if (!sheet.isOnForTypeSharing(type, true)) return false;
        for (const auto& type : sheet.typesToRead)
            if (!sheet.isOnForTypeSharing(type, false)) return false;
        return true;
    }

private:
    std::weak_ptr<XJAuthorizationSheetViewController> sheet_;
};

}  // namespace

void XJAuthorizationSheetViewController::viewDidLoad() {
    XJCareAccessServicePromptController::viewDidLoad();
    navigationItem()->setTitle(XJHealthInterfaceLocalizedString("AUTHORIZATION_SHEET_TITLE"));
    // shared_from_this needs the sheet to be owned by a shared_ptr already, which the factory
    // method provides.
    std::weak_ptr<XJAuthorizationSheetViewController> weak = std::static_pointer_cast<XJAuthorizationSheetViewController>(shared_from_this());
    // Declining is more than closing: it clears the switches and writes the refusal for each type
    // asked about. Allowing writes the switches as they stand, so types left off are refused then
    // too.
    setDeclineAndConfirmItems(
        *navigationItem(), XJHealthInterfaceLocalizedString("AUTHORIZATION_SHEET_DONT_ALLOW"),
        [weak] {
            if (auto self = weak.lock()) self->_userSetAllAndFinish(false);
        },
        XJHealthInterfaceLocalizedString("AUTHORIZATION_SHEET_ALLOW"),
        [weak] {
            if (auto self = weak.lock()) self->_userAllow();
        });
    auto rows = std::make_shared<XJAuthorizationSheetRows>(weak);
    rows_ = rows;
    table_ = UXTableView::initWithFrameStyle(view()->bounds(), UXTableViewStyle::Grouped);
    table_->setAutoresizingMask(UXViewAutoresizing(uint64_t(UXViewAutoresizing::FlexibleWidth) | uint64_t(UXViewAutoresizing::FlexibleHeight)));
    table_->setDataSource(rows);
    table_->setDelegate(rows);
    view()->addSubview(table_);
    table_->reloadData();
}

// A null type reads as off. The sets hold identifiers, so two objects for the same type share one
// switch, while the writing and reading switches of a type stay independent.
bool XJAuthorizationSheetViewController::isOnForTypeSharing(const XJObjectTypeRef& type, bool sharing) const {
    const auto& on = sharing ? sharingOn_ : readingOn_;
    return type && on.count(type->identifier());
}

// The whole table is reloaded because one flip can also change the title of the turn-all row.
// Before the view loads there is no table, and only the set changes.
void XJAuthorizationSheetViewController::setOnForTypeSharing(const XJObjectTypeRef& type, bool sharing, bool on) {
    if (!type) return;
    auto& set = sharing ? sharingOn_ : readingOn_;
    if (on) set.insert(type->identifier());
    else set.erase(type->identifier());
    if (table_) table_->reloadData();
}

void XJAuthorizationSheetViewController::_toggleAll() {
    // Decided once, before either set changes, so that all switches end up alike. With three of
    // four on, the first tap turns on the fourth and the next tap turns all four off.
    const bool on = !XJAuthorizationSheetRows::allSwitchesOn(*this);
    for (const auto& type : typesToShare) on ? (void)sharingOn_.insert(type->identifier()) : (void)sharingOn_.erase(type->identifier());
    for (const auto& type : typesToRead) on ? (void)readingOn_.insert(type->identifier()) : (void)readingOn_.erase(type->identifier());
    if (table_) table_->reloadData();
}

void XJAuthorizationSheetViewController::_userAllow() { _writeStatusesAndFinish(); }

// Both sets are emptied first, so nothing the user had flipped survives a refusal. With allow
// false they stay empty, and each listed type is then written as not allowed.
void XJAuthorizationSheetViewController::_userSetAllAndFinish(bool allow) {
    sharingOn_.clear();
    readingOn_.clear();
    if (allow) {
        for (const auto& type : typesToShare) sharingOn_.insert(type->identifier());
        for (const auto& type : typesToRead) readingOn_.insert(type->identifier());
    }
    _writeStatusesAndFinish();
}

// Builds one status per type from the switches. The loop over types to read must run first: the
// second loop looks in the map to learn whether a type was also asked for reading, and then
// replaces the entry with the combined status.
void XJAuthorizationSheetViewController::_writeStatusesAndFinish() {
    std::map<std::string, int64_t> statuses;
    for (const auto& type : typesToRead)
        statuses[type->identifier()] = isOnForTypeSharing(type, false) ? XJAuthorizationStatusReadingAllowed : XJAuthorizationStatusNeitherAllowed;
    for (const auto& type : typesToShare) {
        // Reading counts only if the type was asked for reading as well. Take a type in both lists
        // with reading on and writing off: the first loop stores reading allowed, and this one
        // replaces it with the status for sharing false, reading true. A type in the write list
        // alone gets reading false.
        const bool reads = statuses.count(type->identifier()) && isOnForTypeSharing(type, false);
        statuses[type->identifier()] = XJAuthorizationStatusWithSharingReading(isOnForTypeSharing(type, true), reads);
    }
    // Without a store or a source there is nothing to write to or no app to write for, so the
    // sheet ends at once with no error. The delegate is called here before this method returns,
    // unlike the path below, where it is called later.
    if (!healthStore_ || !source) {
        _userFinish(nullptr);
        return;
    }
    std::weak_ptr<XJAuthorizationSheetViewController> weak =
        std::static_pointer_cast<XJAuthorizationSheetViewController>(shared_from_this());
    // Written for the app the store named as the source, never a name the request carried.
    healthStore_->setAuthorizationStatusesAuthorizationModesForBundleIdentifierOptionsCompletion(
        statuses, {}, source->bundleIdentifier(), 0, [weak](bool, KQErrorRef error) {
            // The delegate is told on the main queue, whichever queue the store completes on. If
            // the sheet has been freed by then, it is not told at all.
            KQQueue::main()->async([weak, error] {
                if (auto self = weak.lock()) self->_userFinish(error);
            });
        });
}

std::shared_ptr<XJClinicalAuthorizationSequenceContext> XJClinicalAuthorizationSequenceContext::initWithAuthorizationController(
    std::shared_ptr<XJClinicalSourceAuthorizationController> controller) {
    std::shared_ptr<XJClinicalAuthorizationSequenceContext> context(new XJClinicalAuthorizationSequenceContext());
    context->controller_ = std::move(controller);
    return context;
}

std::shared_ptr<XJClinicalAuthorizationIntroViewController> XJClinicalAuthorizationIntroViewController::initWithContext(
    std::shared_ptr<XJClinicalAuthorizationSequenceContext> context) {
    std::shared_ptr<XJClinicalAuthorizationIntroViewController> sheet(new XJClinicalAuthorizationIntroViewController());
    sheet->_initWithLayoutNameBundle(std::nullopt, nullptr);
    sheet->context_ = std::move(context);
    return sheet;
}

// The style is only stored here; it later selects the footer text, where 2 stands apart from the
// other values.
std::shared_ptr<XJDocumentPickerViewController> XJDocumentPickerViewController::initWithSamplesPresentationStyle(std::vector<XJSampleRef> samples,
                                                                                                               int64_t style) {
    std::shared_ptr<XJDocumentPickerViewController> picker(new XJDocumentPickerViewController());
    picker->_initWithLayoutNameBundle(std::nullopt, nullptr);
    picker->samples_ = std::move(samples);
    picker->style_ = style;
    return picker;
}

// Replaces the current choice instead of adding to it. Indices past the end are dropped: with
// three samples, {2, 5} turns on only the third. An empty list ends the picker with nothing on,
// which is how the decline button works. The changed_ callback is not run here.
void XJDocumentPickerViewController::_userEnableAndFinish(const std::vector<size_t>& indices) {
    enabled_.clear();
    for (size_t i : indices)
        if (i < samples_.size()) enabled_.push_back(samples_[i]);
    if (auto d = delegate()) d->documentPickerViewControllerDidFinishError(*this, nullptr);
}

namespace {

// What a row says of an item: a document by its title and date; any other sample by its type, its value and
// its date.
std::pair<std::string, std::string> itemTexts(const XJSampleRef& sample) {
    const std::string date = XJDateStringWithTemplate(sample->startDate(), "yMMMdjmm");
    // A document with no content loaded or an empty title falls through and is named by its type
    // like any other sample.
    if (auto document = std::dynamic_pointer_cast<const XJCDADocumentSample>(sample);
        document && document->document() && !document->document()->title().empty())
        return {document->document()->title(), date};
    auto type = XJDisplayTypeController::sharedInstance()->displayTypeForObjectType(sample->sampleType());
    const std::string name = type ? type->displayName() : sample->sampleType()->identifier();
    // The display type is required as well, because the unit's name is looked up for it. Without
    // one, the row shows the identifier and the date but no value.
    if (auto quantity = std::dynamic_pointer_cast<const XJQuantitySample>(sample); quantity && type) {
        // Made on the first quantity shown and shared by later calls. It has no health store, and
        // serves only to name units.
        static const auto units = XJUnitPreferenceController::initWithHealthStore(nullptr);
        // The value is read in the unit the sample itself carries, so no conversion takes place.
        const auto& unit = *quantity->quantity()->unit();
        const std::string value = XJFormattedNumber(quantity->quantity()->doubleValueForUnit(unit), 0) + " " +
                                  units->localizedDisplayNameForUnit(unit, *type);
        return {name, value + " \u00b7 " + date};
    }
    return {name, date};
}

// The picker's rows: one per item, with a checkmark on those turned on, under the app's explanation.
class XJDocumentPickerRows : public UXTableViewDataSource, public UXTableViewDelegate {
public:
    explicit XJDocumentPickerRows(std::weak_ptr<XJDocumentPickerViewController> picker) : picker_(std::move(picker)) {}
    int64_t tableViewNumberOfRowsInSection(UXTableView&, int64_t) override {
        auto picker = picker_.lock();
        return picker ? int64_t(picker->allSamples().size()) : 0;
    }
    std::optional<std::string> tableViewTitleForFooterInSection(UXTableView&, int64_t) override {
        auto picker = picker_.lock();
        // With the picker gone there is no footer, and the row count above is zero.
        if (!picker) return std::nullopt;
        // Style 2 imports documents into the health records; the others ask what an app may read.
        if (picker->presentationStyle() == 2) return XJHealthInterfaceLocalizedString("DOCUMENT_PICKER_IMPORT_EXPLANATION");
        const auto& source = picker->source();
        const std::string app = source && !source->name().empty() ? source->name() : source ? source->bundleIdentifier() : std::string();
        return KQFormat(XJHealthInterfaceLocalizedString("DOCUMENT_PICKER_EXPLANATION %@"), app);
    }
    std::shared_ptr<UXTableViewCell> tableViewCellForRowAtIndexPath(UXTableView&, UXIndexPath path) override {
        auto cell = UXTableViewCell::initWithStyleReuseIdentifier(UXTableViewCellStyle::Subtitle, "document");
        auto picker = picker_.lock();
        // As the row is converted to unsigned, a negative one is also out of range and gives an
        // empty cell.
        if (!picker || size_t(path.row) >= picker->allSamples().size()) return cell;
        const auto& sample = picker->allSamples()[size_t(path.row)];
        const auto [title, detail] = itemTexts(sample);
        cell->textLabel()->setText(title);
        cell->detailTextLabel()->setText(detail);
        const auto& enabled = picker->enabledSamples();
        // Compares pointers, not contents: two separate samples with equal data are marked
        // separately, while one object listed twice is marked in both rows.
        bool on = std::find(enabled.begin(), enabled.end(), sample) != enabled.end();
        cell->setAccessoryType(on ? UXTableViewCellAccessoryType::Checkmark : UXTableViewCellAccessoryType::None);
        // An item not chosen shows the empty ring a tap fills, so every row reads as one to choose.
        if (!on) {
            // A corner radius of 11, half the 22-point side, rounds the square into a full circle.
            auto ring = UXView::initWithFrame({0, 0, 22, 22});
            ring->layer()->setCornerRadius(11);
            ring->layer()->setBorderWidth(1.5);
            ring->layer()->setBorderColor(UXColor::colorWithWhiteAlpha(0.78, 1));
            cell->setAccessoryView(ring);
        }
        return cell;
    }
    // The toggle comes before the reload, since the reload rebuilds the checkmarks from the
    // picker's list. An index out of range is ignored by the picker.
    void tableViewDidSelectRowAtIndexPath(UXTableView& table, UXIndexPath path) override {
        if (auto picker = picker_.lock()) picker->_toggleDocumentAtIndex(size_t(path.row));
        // The mark, not a lasting highlight, shows what the tap did.
        table.deselectRowAtIndexPathAnimated(path, true);
        table.reloadData();
    }

private:
    std::weak_ptr<XJDocumentPickerViewController> picker_;
};

}  // namespace

void XJDocumentPickerViewController::viewDidLoad() {
    XJViewController::viewDidLoad();
    auto self = std::static_pointer_cast<XJDocumentPickerViewController>(shared_from_this());
    // The bar closures use this weak pointer, as the navigation item that keeps them belongs to
    // the picker. The strong one lasts only for this call.
    std::weak_ptr<XJDocumentPickerViewController> weak = self;
    // A page that set the picker's bar (the share extension's import sheet) keeps it.
    if (!navigationItem()->leftBarButtonItem() && !navigationItem()->rightBarButtonItem()) {
        // One button already in place, on either side, is enough to leave the bar and the title
        // untouched. A page that wants its own bar must therefore set it before the view loads.
        navigationItem()->setTitle(XJHealthInterfaceLocalizedString("DOCUMENT_PICKER_TITLE"));
        setDeclineAndConfirmItems(
        *navigationItem(), XJHealthInterfaceLocalizedString("AUTHORIZATION_SHEET_DONT_ALLOW"),
        [weak] {
            if (auto picker = weak.lock()) picker->_userEnableAndFinish({});
        },
        XJHealthInterfaceLocalizedString("DOCUMENT_PICKER_DONE"),
        [weak] {
            if (auto picker = weak.lock()) picker->_userFinishWithTheOnesTurnedOn();
        });
    }
    auto rows = std::make_shared<XJDocumentPickerRows>(self);
    // Despite its name, table_ holds the rows object, not the table view, which is a local handed
    // to the view. It keeps the rows alive along with the picker.
    table_ = rows;
    auto table = UXTableView::initWithFrameStyle(view()->bounds(), UXTableViewStyle::Grouped);
    table->setAutoresizingMask(UXViewAutoresizing(uint64_t(UXViewAutoresizing::FlexibleWidth) | uint64_t(UXViewAutoresizing::FlexibleHeight)));
    table->setDataSource(rows);
    table->setDelegate(rows);
    view()->addSubview(table);
    table->reloadData();
}

// Leaves enabled_ as the taps made it. Declining reaches the delegate through the same call, also
// with a null error, so the delegate can tell the two apart only by whether any samples are turned
// on.
void XJDocumentPickerViewController::_userFinishWithTheOnesTurnedOn() {
    if (auto d = delegate()) d->documentPickerViewControllerDidFinishError(*this, nullptr);
}

// Rebuilds the list by walking samples_, so the chosen items keep the order of the rows, not of
// the taps. With samples A, B, C and only C on, toggling A gives {A, C}. An index past the end
// changes nothing and runs no callback.
void XJDocumentPickerViewController::_toggleDocumentAtIndex(size_t index) {
    if (index >= samples_.size()) return;
    const auto& sample = samples_[index];
    std::vector<XJSampleRef> enabled;
    // Read from the old list before the loop, so that a sample listed twice is flipped the same
    // way in both places.
    bool wasOn = std::find(enabled_.begin(), enabled_.end(), sample) != enabled_.end();
    for (const auto& s : samples_) {
        bool on = std::find(enabled_.begin(), enabled_.end(), s) != enabled_.end();
        if (s == sample) on = !wasOn;
        if (on) enabled.push_back(s);
    }
    enabled_ = std::move(enabled);
    // Called after the new list is in place, so a callback that reads the picker sees the result
    // of the tap.
    if (changed_) changed_();
}

// Ends the picker through the same delegate call as a normal finish, but with the error set. The
// chosen samples are left as they are, so the delegate should look at the error first.
void XJDocumentPickerViewController::_userFail(KQErrorRef error) {
    if (auto d = delegate()) d->documentPickerViewControllerDidFinishError(*this, std::move(error));
}
