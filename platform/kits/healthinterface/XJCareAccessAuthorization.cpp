#include "platform/kits/healthinterface/XJCareAccessAuthorization.h"

#include <algorithm>

#include "platform/stores/health/XJCDADocument.h"
#include "platform/ui/UXLabel.h"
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

bool XJAuthorizationPresentationRequest::isEqual(const KQObject& other) const {
    auto* o = dynamic_cast<const XJAuthorizationPresentationRequest*>(&other);
    if (!o) return false;
    const Fields &a = fields_, &b = o->fields_;
    return a.type == b.type && sameTypes(a.typesRequiringReadAuthorization, b.typesRequiringReadAuthorization) &&
           sameTypes(a.typesRequiringShareAuthorization, b.typesRequiringShareAuthorization) &&
           a.readUsageDescription == b.readUsageDescription && a.shareUsageDescription == b.shareUsageDescription &&
           a.shouldDismissWhenBackgrounded == b.shouldDismissWhenBackgrounded;
}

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

void XJCareAccessServicePromptController::_userFinish(KQErrorRef error) {
    if (auto d = delegate()) d->promptControllerDidFinishError(*this, std::move(error));
}

std::shared_ptr<XJAuthorizationSheetViewController> XJAuthorizationSheetViewController::initWithHealthStoreStyle(
    std::shared_ptr<XJHealthStore> store, int64_t style) {
    std::shared_ptr<XJAuthorizationSheetViewController> sheet(new XJAuthorizationSheetViewController());
    sheet->_initWithLayoutNameBundle(std::nullopt, nullptr);
    sheet->healthStore_ = std::move(store);
    sheet->style_ = style;
    return sheet;
}

void XJAuthorizationSheetViewController::_userSetAllAndFinish(bool allow) {
    std::map<std::string, int64_t> statuses;
    for (const auto& type : typesToRead)
        statuses[type->identifier()] = allow ? XJAuthorizationStatusReadingAllowed : XJAuthorizationStatusNeitherAllowed;
    for (const auto& type : typesToShare) {
        const bool reads = statuses.count(type->identifier()) && allow;
        statuses[type->identifier()] = XJAuthorizationStatusWithSharingReading(allow, reads);
    }
    if (!healthStore_ || !source) {
        _userFinish(nullptr);
        return;
    }
    std::weak_ptr<XJAuthorizationSheetViewController> weak =
        std::static_pointer_cast<XJAuthorizationSheetViewController>(shared_from_this());
    // Written for the app the store named as the source, never a name the request carried.
    healthStore_->setAuthorizationStatusesAuthorizationModesForBundleIdentifierOptionsCompletion(
        statuses, {}, source->bundleIdentifier(), 0, [weak](bool, KQErrorRef error) {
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

std::shared_ptr<XJDocumentPickerViewController> XJDocumentPickerViewController::initWithSamplesPresentationStyle(std::vector<XJSampleRef> samples,
                                                                                                               int64_t style) {
    std::shared_ptr<XJDocumentPickerViewController> picker(new XJDocumentPickerViewController());
    picker->_initWithLayoutNameBundle(std::nullopt, nullptr);
    picker->samples_ = std::move(samples);
    picker->style_ = style;
    return picker;
}

void XJDocumentPickerViewController::_userEnableAndFinish(const std::vector<size_t>& indices) {
    enabled_.clear();
    for (size_t i : indices)
        if (i < samples_.size()) enabled_.push_back(samples_[i]);
    if (auto d = delegate()) d->documentPickerViewControllerDidFinishError(*this, nullptr);
}

namespace {

// The picker's rows: one per document, titled by the document.
class XJDocumentPickerRows : public UXTableViewDataSource, public UXTableViewDelegate {
public:
    explicit XJDocumentPickerRows(std::weak_ptr<XJDocumentPickerViewController> picker) : picker_(std::move(picker)) {}
    int64_t tableViewNumberOfRowsInSection(UXTableView&, int64_t) override {
        auto picker = picker_.lock();
        return picker ? int64_t(picker->allSamples().size()) : 0;
    }
    std::shared_ptr<UXTableViewCell> tableViewCellForRowAtIndexPath(UXTableView&, UXIndexPath path) override {
        auto cell = UXTableViewCell::initWithStyleReuseIdentifier(UXTableViewCellStyle::Default, "document");
        auto picker = picker_.lock();
        if (!picker || size_t(path.row) >= picker->allSamples().size()) return cell;
        const auto& sample = picker->allSamples()[size_t(path.row)];
        auto document = std::dynamic_pointer_cast<const XJCDADocumentSample>(sample);
        std::string title = document && document->document() ? document->document()->title() : std::string();
        cell->textLabel()->setText(title.empty() ? sample->UUID().UUIDString() : title);
        const auto& enabled = picker->enabledSamples();
        bool on = std::find(enabled.begin(), enabled.end(), sample) != enabled.end();
        cell->setAccessoryType(on ? UXTableViewCellAccessoryType::Checkmark : UXTableViewCellAccessoryType::None);
        return cell;
    }
    void tableViewDidSelectRowAtIndexPath(UXTableView& table, UXIndexPath path) override {
        if (auto picker = picker_.lock()) picker->_toggleDocumentAtIndex(size_t(path.row));
        table.reloadData();
    }

private:
    std::weak_ptr<XJDocumentPickerViewController> picker_;
};

}  // namespace

void XJDocumentPickerViewController::viewDidLoad() {
    XJViewController::viewDidLoad();
    auto rows = std::make_shared<XJDocumentPickerRows>(std::static_pointer_cast<XJDocumentPickerViewController>(shared_from_this()));
    table_ = rows;
    auto table = UXTableView::initWithFrameStyle(view()->bounds(), UXTableViewStyle::Plain);
    table->setDataSource(rows);
    table->setDelegate(rows);
    view()->addSubview(table);
    table->reloadData();
}

void XJDocumentPickerViewController::_toggleDocumentAtIndex(size_t index) {
    if (index >= samples_.size()) return;
    const auto& sample = samples_[index];
    std::vector<XJSampleRef> enabled;
    bool wasOn = std::find(enabled_.begin(), enabled_.end(), sample) != enabled_.end();
    for (const auto& s : samples_) {
        bool on = std::find(enabled_.begin(), enabled_.end(), s) != enabled_.end();
        if (s == sample) on = !wasOn;
        if (on) enabled.push_back(s);
    }
    enabled_ = std::move(enabled);
    if (changed_) changed_();
}

void XJDocumentPickerViewController::_userFail(KQErrorRef error) {
    if (auto d = delegate()) d->documentPickerViewControllerDidFinishError(*this, std::move(error));
}
