/*
 * Turns the attachments of a share request into a document picker or an alert, then saves what the
 * user picks. Loading starts from viewDidLoad, so the request context has to be set before the
 * view loads. Each attachment's load callback filters and validates its XML, and posts results to
 * the main queue, where the document list and the counters are changed. When the count of pending
 * loads returns to zero, the outcome is decided once from those counters. Cancel, a failed save
 * and a finished save all lead to one dismissal path, which completes the request.
 */
#include "health-extensions/CareShareExtension/XJShareExtensionViewController.h"

#include <algorithm>
#include <cctype>
#include <string_view>

#include "platform/core/KQFormat.h"
#include "platform/core/KQString.h"
#include "platform/core/KQURL.h"
#include "platform/dispatch/KQQueue.h"
#include "platform/kits/healthinterface/XJHealthInterfaceFormatters.h"
#include "platform/kits/healthinterface/XJHealthInterfaceStrings.h"
#include "platform/kits/healthinterface/XJPathmateViews.h"
#include "platform/log/KQLog.h"
#include "platform/stores/health/XJHealthStore.h"
#include "platform/stores/health/XJLogs.h"
#include "platform/ui/UXAlertController.h"
#include "platform/ui/UXNavigationController.h"

KQ_REGISTER_CLASS(XJLoadingShareViewController)
KQ_REGISTER_CLASS(XJShareExtensionViewController)

namespace {

// Both rules are paths from the document's root element, and the second ends in an attribute. The
// preflight check requires a value for each of them.
constexpr const char kTitleRule[] = "ClinicalDocument/title";
constexpr const char kSectionTemplateRule[] = "ClinicalDocument/component/structuredBody/component/section/templateId/@root";

std::string L(const std::string& key) {
    // Without a bundle the key itself is shown, so an alert still has some text.
    auto bundle = XJHealthInterfaceBundle();
    return bundle ? bundle->localizedStringForKey(key, {}, "Sanavue-Localizable") : key;
}

// Case is ignored, so "Report.XML" matches. The length test keeps the subtraction below from
// wrapping on names shorter than four characters.
bool endsWithXML(std::string name) {
    // The parameter is unsigned char because tolower is undefined for negative char values, which
    // non-ASCII bytes can be.
    std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return name.size() >= 4 && name.compare(name.size() - 4, 4, ".xml") == 0;
}

// Whether the bytes decode as UTF-8 to at least one character that is not
// NUL; when `cut`, a sequence the end of the bytes splits is ignored.
bool decodesAsUTF8WithCharacter(std::string_view bytes, bool cut) {
    // A cut at a fixed byte count can land inside a multi-byte character, which would make good
    // text look invalid. Counting stops at three because a UTF-8 sequence has at most three
    // continuation bytes.
    if (cut) {
        size_t continuations = 0;
        while (continuations < 3 && continuations < bytes.size() &&
               (uint8_t(bytes[bytes.size() - 1 - continuations]) & 0xC0) == 0x80)
            ++continuations;
        // If every byte is a continuation byte there is no lead byte to look at, and the index
        // below would wrap.
        if (continuations < bytes.size()) {
            const uint8_t lead = uint8_t(bytes[bytes.size() - 1 - continuations]);
            // The lead byte gives the full length of its sequence; 0 stands for ASCII or an
            // invalid lead, and then nothing is removed.
            const size_t length = lead >= 0xC2 && lead <= 0xDF ? 2 : lead >= 0xE0 && lead <= 0xEF ? 3 : lead >= 0xF0 && lead <= 0xF4 ? 4 : 0;
            // Only an incomplete tail is dropped. Bytes ending in E2 82 have one continuation and
            // a lead that promises three bytes, so 3 > 2 and both go. An ending of C3 A9 is
            // complete, 2 > 2 is false, and it stays.
            if (length > continuations + 1) bytes.remove_suffix(continuations + 1);
        }
    }
    // Empty input gives false here, since it has no character other than NUL.
    return KQString::isValidUTF8(bytes) && bytes.find_first_not_of('\0') != std::string_view::npos;
}

}  // namespace

// ---- loading screen

std::shared_ptr<XJLoadingShareViewController> XJLoadingShareViewController::init() {
    return std::shared_ptr<XJLoadingShareViewController>(new XJLoadingShareViewController());
}

// The indicator is itself the screen's view. It is created here, before viewDidLoad schedules the
// block that starts it.
void XJLoadingShareViewController::loadView() {
    activityIndicatorView_ = UXActivityIndicatorView::initWithFrame({});
    activityIndicatorView_->setActivityIndicatorViewStyle(UXActivityIndicatorViewStyle::Gray);
    activityIndicatorView_->setHidesWhenStopped(true);
    activityIndicatorView_->stopAnimating();
    setView(activityIndicatorView_);
}

void XJLoadingShareViewController::viewDidLoad() {
    XJViewController::viewDidLoad();
    // A quick import never shows the indicator.
    std::weak_ptr<XJLoadingShareViewController> weak = std::static_pointer_cast<XJLoadingShareViewController>(shared_from_this());
    // The delayed block is not cancelled when loading ends, so it checks finished_ itself. The
    // weak reference lets the screen go away before the delay is over.
    KQQueue::main()->after(XJShareIndicatorDelay, [weak] {
        if (auto self = weak.lock(); self && !self->finished_) self->activityIndicatorView_->startAnimating();
    });
}

// The flag is set even when the view was never loaded, hence the null check on the indicator.
void XJLoadingShareViewController::finishedLoading() {
    finished_ = true;
    if (activityIndicatorView_) activityIndicatorView_->stopAnimating();
}

// ---- the extension

std::shared_ptr<XJShareExtensionViewController> XJShareExtensionViewController::init() {
    auto controller = std::shared_ptr<XJShareExtensionViewController>(new XJShareExtensionViewController());
    // There is no root controller yet; viewDidLoad puts the loading screen in place.
    controller->_initWithRootViewController(nullptr);
    return controller;
}

// Only stores the context. If it is still null when the view loads, the request is treated as one
// with no attachments.
void XJShareExtensionViewController::beginRequestWithExtensionContext(std::shared_ptr<UXExtensionContext> context) {
    context_ = std::move(context);
}

void XJShareExtensionViewController::viewDidLoad() {
    XJNavigationController::viewDidLoad();
    loadingShareViewController_ = XJLoadingShareViewController::init();
    setViewControllersAnimated({loadingShareViewController_}, false);
    documentPickerController_.reset();
    view()->setTintColor(XJHealthTintColor());
    // Comes last, so the loading screen is already installed when the outcome code tells it to
    // stop.
    _fetchShareData();
}

// Sorts the attachments into zip and XML loads first and starts them afterwards. Each started load
// must end in exactly one _shareProviderFinished call, on failure too, or the count never reaches
// zero and the loading screen stays.
void XJShareExtensionViewController::_fetchShareData() {
    documentsForPreview_.clear();
    providerLoadingCount_ = incomingDocumentCount_ = passwordProtectedZipCount_ = 0;
    decided_ = false;
    struct Load {
        std::shared_ptr<KQItemProvider> provider;
        bool zip;
    };
    std::vector<Load> loads;
    for (const auto& item : context_ ? context_->inputItems() : std::vector<std::shared_ptr<UXExtensionItem>>{}) {
        for (const auto& provider : item->attachments()) {
            // A zip must also be offered as a file URL, because the extractor opens it by path.
            // One without a URL falls through to the XML test.
            if (provider->hasItemConformingToTypeIdentifier(kFTTypeZipArchive) && provider->hasItemConformingToTypeIdentifier(kFTTypeFileURL)) {
                loads.push_back({provider, true});
            } else if (provider->hasItemConformingToTypeIdentifier(kFTTypeXML)) {
                loads.push_back({provider, false});
            } else {
                std::string types;
                for (const auto& type : provider->registeredTypeIdentifiers()) types += (types.empty() ? "" : ", ") + type;
                // An unsupported attachment is logged but not added to the loads, so it does not
                // hold up the outcome.
                _logErrorMessage(nullptr, KQFormat("Share content is neither zip or XML: %@", types));
            }
        }
    }
    // Every pending provider is counted before the first load can finish.
    for (size_t i = 0; i < loads.size(); ++i) _shareProviderLoading();
    // The callbacks hold the controller strongly, which keeps it alive until the last load has
    // reported.
    auto self = std::static_pointer_cast<XJShareExtensionViewController>(shared_from_this());
    if (loads.empty()) {
        // Posted instead of called directly, so the alert for an empty request is presented after
        // viewDidLoad has returned.
        KQQueue::main()->async([self] { self->_allShareProvidersFinished(); });
        return;
    }
    for (const auto& load : loads) {
        if (load.zip) {
            load.provider->loadFileURLForTypeIdentifier(kFTTypeFileURL, {}, [self](std::optional<std::string> url, KQErrorRef error) {
                if (url) self->_extractZipContent(*url);
                else _logErrorMessage(error, std::string("Failed to deliver zip contents to share extension"));
                // Posted after the extraction has posted its own documents and counts. The main
                // queue runs blocks in order, so those are in place before this one can trigger
                // the decision.
                KQQueue::main()->async([self] { self->_shareProviderFinished(); });
            });
        } else {
            load.provider->loadDataForTypeIdentifier(kFTTypeXML, {}, [self](std::optional<KQData> data, KQErrorRef error) {
                if (data) self->_prepareXMLData(*data);
                else _logErrorMessage(error, std::string("Failed to deliver XML content to share extension"));
                KQQueue::main()->async([self] { self->_shareProviderFinished(); });
            });
        }
    }
}

void XJShareExtensionViewController::_extractZipContent(const std::string& fileURL) {
    auto url = KQURL::URLWithString(fileURL);
    // A string that does not parse as a file URL is used as a plain path.
    std::string path = url && url->isFileURL() ? url->path() : fileURL;
    auto extractor = _XJZipArchiveExtractor::initWithPathname(path);
    if (!extractor) {
        _logErrorMessage(nullptr, std::string("Shared zip archive could not be opened"));
        return;
    }
    // Entry names only choose what is read; nothing is written by them.
    extractor->enumerateEntriesUsingBlock([this, &extractor](const std::string& name) {
        if (!endsWithXML(name)) return;
        auto data = extractor->getDataForCurrentEntryWithMaxSizeBytes(XJShareMaximumEntryBytes);
        // Missing data counts as protected, which is why the other branch can dereference it
        // without a check.
        if (_containsPasswordProtectedData(data)) _passwordProtectedZip();
        else _prepareXMLData(*data);
    });
}

// Returns true when the data is missing, empty or does not start as UTF-8 text. It is a guess from
// the first 50 bytes, resting on encrypted content rarely being valid UTF-8. The last argument is
// true only if bytes were left out, so a broken ending in a shorter entry still counts as invalid.
bool XJShareExtensionViewController::_containsPasswordProtectedData(const std::optional<KQData>& data) {
    if (!data) return true;
    size_t length = std::min(data->size(), XJSharePasswordTestBytes);
    return !decodesAsUTF8WithCharacter({reinterpret_cast<const char*>(data->data()), length}, data->size() > length);
}

void XJShareExtensionViewController::_prepareXMLData(const KQData& data) {
    if (!_preflightForCDA(data)) {
        _logErrorMessage(nullptr, std::string("Document did not pass preflight checks"));
        return;
    }
    // Counted after preflight but before validation. The gap between this count and the preview
    // list is therefore the number of documents that failed validation, while files that fail
    // preflight appear in neither.
    _incomingDocument();
    KQErrorRef error;
    // One timestamp serves as both start and end, so the two are equal.
    KQDate now = KQDate::now();
    auto sample = XJCDADocumentSample::CDADocumentSampleWithDataStartDateEndDateMetadata(data, now, now, {}, &error);
    if (sample) _addDocumentForPreview(sample);
    else _logErrorMessage(error, std::string("Document did not pass validation"));
}

// A cheap filter that runs before a sample is built. Only the first value of each rule is looked
// at, so an empty first title fails the document even if a later one has text.
bool XJShareExtensionViewController::_preflightForCDA(const KQData& data) {
    // The cap holds before any parsing too.
    if (data.size() >= XJShareMaximumEntryBytes) return false;
    auto extractor = _XJXMLExtractor::init();
    extractor->addTagRuleForExtraction(kTitleRule);
    extractor->addTagRuleForExtraction(kSectionTemplateRule);
    if (!extractor->parseWithData(data)) return false;
    auto title = _extractFirstOccurrenceOfTagRuleExtactor(kTitleRule, *extractor);
    auto root = _extractFirstOccurrenceOfTagRuleExtactor(kSectionTemplateRule, *extractor);
    return title && !title->empty() && root && !root->empty();
}

std::optional<std::string> XJShareExtensionViewController::_extractFirstOccurrenceOfTagRuleExtactor(const std::string& rule,
                                                                                                   const _XJXMLExtractor& extractor) {
    auto values = extractor.getDataForTagRule(rule);
    if (values.empty()) return std::nullopt;
    return values.front();
}

void XJShareExtensionViewController::_shareProviderLoading() { ++providerLoadingCount_; }

// Runs on the main queue, like the other counter changes, so the decrement and the test need no
// lock.
void XJShareExtensionViewController::_shareProviderFinished() {
    if (--providerLoadingCount_ == 0) _allShareProvidersFinished();
}

// Posts to the main queue because the caller may be running in a provider's callback; the block
// keeps the controller alive until it has run.
void XJShareExtensionViewController::_addDocumentForPreview(XJCDADocumentSampleRef document) {
    auto self = std::static_pointer_cast<XJShareExtensionViewController>(shared_from_this());
    KQQueue::main()->async([self, document] { self->documentsForPreview_.push_back(document); });
}

void XJShareExtensionViewController::_incomingDocument() {
    auto self = std::static_pointer_cast<XJShareExtensionViewController>(shared_from_this());
    KQQueue::main()->async([self] { ++self->incomingDocumentCount_; });
}

void XJShareExtensionViewController::_passwordProtectedZip() {
    auto self = std::static_pointer_cast<XJShareExtensionViewController>(shared_from_this());
    KQQueue::main()->async([self] { ++self->passwordProtectedZipCount_; });
}

void XJShareExtensionViewController::_allShareProvidersFinished() {
    if (decided_) return;
    decided_ = true;
    ++outcomes_;
    if (loadingShareViewController_) loadingShareViewController_->finishedLoading();
    const int64_t V = int64_t(documentsForPreview_.size()), I = incomingDocumentCount_, P = passwordProtectedZipCount_;
    XJAddValueForCDAImportCounter(XJCDAImportCounterImportCount, I);
    XJAddValueForCDAImportCounter(XJCDAImportCounterValidatedCount, V);
    // The alert's handlers hold the extension weakly: the extension presents the alert.
    std::weak_ptr<XJShareExtensionViewController> weak = std::static_pointer_cast<XJShareExtensionViewController>(shared_from_this());
    auto dismiss = [weak] {
        if (auto self = weak.lock()) self->_dismissShareExtension();
    };
    // With I = 3 and V = 3 the picker opens at once. With I = 3 and V = 2 the alert below reports
    // 1 of 3 first, and the picker opens when it is closed.
    if (V >= 1 && I <= V) {
        _postDocumentPreview();
    } else if (V >= 1) {
        _importAlertWithMessageDoneHandler(KQFormat(L("CDA_SHARE_SOME_INVALID_DOCUMENTS %@ %@"), XJLocalizedStringForNumberWithTemplate(I - V, 1),
                                                    XJLocalizedStringForNumberWithTemplate(I, 1)),
                                           [weak] {
                                               if (auto self = weak.lock()) self->_postDocumentPreview();
                                           });
    } else if (I >= 1) {
        _importAlertWithMessageDoneHandler(L("CDA_SHARE_NO_VALID_DOCUMENTS"), dismiss);
    } else if (P >= 1) {
        // Adds one per request, however many protected entries were found.
        XJAddValueForCDAImportCounter(XJCDAImportCounterPasswordProtected, 1);
        _importAlertWithMessageDoneHandler(L("CDA_SHARE_PASSWORD_PROTECTED"), dismiss);
    } else {
        XJAddValueForCDAImportCounter(XJCDAImportCounterEmpty, 1);
        _importAlertWithMessageDoneHandler(L("CDA_SHARE_NO_DOCUMENTS"), dismiss);
    }
}

// Replaces the loading screen with the picker and slides the view in. It reads the documents
// collected so far, so it must run after the outcome is decided.
void XJShareExtensionViewController::_postDocumentPreview() {
    std::vector<XJSampleRef> documents(documentsForPreview_.begin(), documentsForPreview_.end());
    auto picker = XJDocumentPickerViewController::initWithDocumentsPresentationStyle(documents, 2);
    picker->setSource(XJSource::defaultSource());
    // A single document comes switched on, so its import button saves it.
    if (documents.size() == 1) picker->_toggleDocumentAtIndex(0);
    std::weak_ptr<XJShareExtensionViewController> weak = std::static_pointer_cast<XJShareExtensionViewController>(shared_from_this());
    auto cancel = UXBarButtonItem::initWithBarButtonSystemItemAction(UXBarButtonSystemItem::Cancel, [weak](UXBarButtonItem&) {
        if (auto self = weak.lock()) self->_dismissShareExtension();
    });
    auto import = UXBarButtonItem::initWithTitleStyleAction(L("CDA_SHARE_DOCUMENT_IMPORT"), UXBarButtonItemStyle::Done, [weak](UXBarButtonItem&) {
        if (auto self = weak.lock()) self->_saveDocumentsAction();
    });
    import->setEnabled(documents.size() == 1);
    // The picker owns this handler, so holding the picker strongly here would make a cycle.
    std::weak_ptr<XJDocumentPickerViewController> weakPicker = picker;
    std::weak_ptr<UXBarButtonItem> weakImport = import;
    // Installed after the single-document toggle above, so that toggle does not reach it; the
    // button's first state is set from the document count instead.
    picker->setEnabledSamplesChangedHandler([weakPicker, weakImport] {
        auto p = weakPicker.lock();
        if (auto button = weakImport.lock(); p && button) button->setEnabled(!p->enabledSamples().empty());
    });
    picker->navigationItem()->setLeftBarButtonItemAnimated(cancel, false);
    picker->navigationItem()->setRightBarButtonItemAnimated(import, false);
    picker->navigationItem()->setTitle(L("CDA_SHARE_DOCUMENT_TITLE"));
    documentPickerController_ = picker;
    setViewControllersAnimated({picker}, false);
    // The view is first moved down by its own height and then animated back. With y = 0 and a
    // height of 800 it starts at y = 800 and ends at 0.
    GRRect frame = view()->frame();
    GRRect below = frame;
    below.origin.y += frame.size.height;
    view()->setFrame(below);
    auto moved = view();
    UXView::animateWithDuration(XJShareSlideDuration, [moved, frame] { moved->setFrame(frame); });
}

// Saves the samples switched on in the picker. With no picker or nothing switched on, it dismisses
// without saving or counting.
void XJShareExtensionViewController::_saveDocumentsAction() {
    auto enabled = documentPickerController_ ? documentPickerController_->enabledSamples() : std::vector<XJSampleRef>{};
    if (enabled.empty()) {
        _dismissShareExtension();
        return;
    }
    const int64_t count = int64_t(enabled.size());
    XJAddValueForCDAImportCounter(XJCDAImportCounterAccept, count);
    // Kept in a member so the store outlives this method while the save is running.
    saveStore_ = XJHealthStore::init();
    std::vector<XJObjectRef> objects(enabled.begin(), enabled.end());
    auto self = std::static_pointer_cast<XJShareExtensionViewController>(shared_from_this());
    saveStore_->saveObjectsWithCompletion(objects, [self, count](bool success, KQErrorRef error) {
        // The save's completion moves to the main queue before it touches the alert or the view.
        // The whole batch is counted as either succeeded or failed, using the count taken before
        // the save.
        KQQueue::main()->async([self, count, success, error] {
            if (success) {
                XJAddValueForCDAImportCounter(XJCDAImportCounterSuccess, count);
                self->_dismissShareExtension();
                return;
            }
            XJAddValueForCDAImportCounter(XJCDAImportCounterFail, count);
            if (error) {
                _logErrorMessage(error, std::string("Failed to save documents in salvex"));
                std::weak_ptr<XJShareExtensionViewController> weak = self;
                self->_importAlertWithMessageDoneHandler(error->localizedDescription(), [weak] {
                    if (auto me = weak.lock()) me->_dismissShareExtension();
                });
            } else {
                _logErrorMessage(nullptr, std::string("Failed to save documents in salvex -- no error provided"));
                self->_dismissShareExtension();
            }
        });
    });
}

// Slides the view down by its height and completes the request only when the animation ends, so
// the slide is seen. The blocks capture the view and the context instead of the controller, so
// they work even if it is released meanwhile.
void XJShareExtensionViewController::_dismissShareExtension() {
    GRRect frame = view()->frame();
    frame.origin.y += frame.size.height;
    auto moved = view();
    auto context = context_;
    UXView::animateWithDuration(
        XJShareSlideDuration, [moved, frame] { moved->setFrame(frame); },
        [context](bool) {
            if (context) context->completeRequestReturningItemsCompletionHandler({});
        });
}

// The handler runs when the user taps the button, not when the alert appears. An empty handler is
// allowed and just closes the alert.
void XJShareExtensionViewController::_importAlertWithMessageDoneHandler(const std::string& message, std::function<void()> doneHandler) {
    auto alert = UXAlertController::alertControllerWithTitleMessagePreferredStyle(L("CDA_SHARE_ALERT_TITLE"), message,
                                                                                 UXAlertControllerStyle::Alert);
    alert->addAction(UXAlertAction::actionWithTitleStyleHandler(L("CDA_SHARE_ALERT_OK"), UXAlertActionStyle::Default,
                                                                [doneHandler](UXAlertAction&) {
                                                                    if (doneHandler) doneHandler();
                                                                }));
    presentViewControllerAnimatedCompletion(alert, true, {});
}

// Logs whichever of the message and the error is present, and nothing when both are missing.
void XJShareExtensionViewController::_logErrorMessage(const KQErrorRef& error, const std::optional<std::string>& message) {
    if (message && error) KQLogError(XJLogQuillmere(), "Share extension problem: %@: %@", *message, error->localizedDescription());
    else if (message) KQLogError(XJLogQuillmere(), "Share extension problem: %@", *message);
    else if (error) KQLogError(XJLogQuillmere(), "Share extension problem: %@", error->localizedDescription());
}
