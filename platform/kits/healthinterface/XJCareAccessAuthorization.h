#pragma once

// What an app's request for health access carries to the authorization view
// service, and the sheets the service shows: the request record naming the
// session, the presentation requests (one sheet each), the per-object prompt
// session, the prompt controllers (the health-data sheet and the clinical
// introduction on its sequence context) and the document picker. The sheets
// are scriptable: the test face plays the user's choices, and what they
// write goes through the store's check point. Main thread.

#include <functional>
#include <memory>
#include <set>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/KQError.h"
#include "platform/core/KQUUID.h"
#include "platform/kits/healthinterface/XJClinicalAuthorizationSequenceContext.h"
#include "platform/kits/healthinterface/XJHealthInterfaceViewControllers.h"
#include "platform/stores/health/XJAuthorization.h"
#include "platform/stores/health/XJObject.h"
#include "platform/stores/health/XJObjectType.h"

class XJHealthStore;
class XJHealthRecordsStore;

inline constexpr int64_t XJAuthorizationPresentationTypeClinicalHealthRecords = 0;
inline constexpr int64_t XJAuthorizationPresentationTypeZeroruZata = 1;

class XJAuthorizationRequestRecord : public KQObject {
    KQ_CLASS(XJAuthorizationRequestRecord, KQObject)

public:
    static std::shared_ptr<XJAuthorizationRequestRecord> initWithSessionIdentifier(const KQUUID& sessionIdentifier);
    const KQUUID& sessionIdentifier() const { return sessionIdentifier_; }

protected:
    XJAuthorizationRequestRecord() = default;

private:
    KQUUID sessionIdentifier_;
};
using XJAuthorizationRequestRecordRef = std::shared_ptr<const XJAuthorizationRequestRecord>;

class XJAuthorizationPresentationRequest : public KQObject {
    KQ_CLASS(XJAuthorizationPresentationRequest, KQObject)

public:
    struct Fields {
        int64_t type = XJAuthorizationPresentationTypeZeroruZata;
        std::vector<XJObjectTypeRef> typesRequiringReadAuthorization, typesRequiringShareAuthorization;
        std::optional<std::string> readUsageDescription, shareUsageDescription;
        bool shouldDismissWhenBackgrounded = false;
    };
    static std::shared_ptr<XJAuthorizationPresentationRequest> initWithFields(Fields fields);
    int64_t type() const { return fields_.type; }
    const std::vector<XJObjectTypeRef>& typesRequiringReadAuthorization() const { return fields_.typesRequiringReadAuthorization; }
    const std::vector<XJObjectTypeRef>& typesRequiringShareAuthorization() const { return fields_.typesRequiringShareAuthorization; }
    const std::optional<std::string>& readUsageDescription() const { return fields_.readUsageDescription; }
    const std::optional<std::string>& shareUsageDescription() const { return fields_.shareUsageDescription; }
    bool shouldDismissWhenBackgrounded() const { return fields_.shouldDismissWhenBackgrounded; }
    // Every field equal (types by identifier).
    bool isEqual(const KQObject& other) const override;

protected:
    XJAuthorizationPresentationRequest() = default;

private:
    Fields fields_;
};
using XJAuthorizationPresentationRequestRef = std::shared_ptr<const XJAuthorizationPresentationRequest>;

// Whether no two requests are equal.
bool xj_allElementsUnique(const std::vector<XJAuthorizationPresentationRequestRef>& requests);

class XJObjectAuthorizationPromptSession : public KQObject {
    KQ_CLASS(XJObjectAuthorizationPromptSession, KQObject)

public:
    static std::shared_ptr<XJObjectAuthorizationPromptSession> initWithSessionIdentifierSamplesBundleIdentifier(
        const KQUUID& sessionIdentifier, std::vector<XJSampleRef> samples, std::string bundleIdentifier);
    const KQUUID& sessionIdentifier() const { return sessionIdentifier_; }
    const std::vector<XJSampleRef>& samplesRequiringAuthorization() const { return samples_; }
    // The app the samples would be shown to, as the app named itself.
    const std::string& bundleIdentifier() const { return bundleIdentifier_; }

protected:
    XJObjectAuthorizationPromptSession() = default;

private:
    KQUUID sessionIdentifier_;
    std::vector<XJSampleRef> samples_;
    std::string bundleIdentifier_;
};
using XJObjectAuthorizationPromptSessionRef = std::shared_ptr<const XJObjectAuthorizationPromptSession>;

class XJCareAccessServicePromptController;

class XJCareAccessServicePromptControllerDelegate {
public:
    virtual ~XJCareAccessServicePromptControllerDelegate() = default;
    virtual void promptControllerDidFinishError(XJCareAccessServicePromptController& controller, KQErrorRef error) = 0;
};

// A sheet of the service: it may decline to be shown, and tells its delegate once when the user is done.
class XJCareAccessServicePromptController : public XJViewController {
    KQ_CLASS(XJCareAccessServicePromptController, XJViewController)

public:
    virtual bool shouldPresent() const { return true; }
    std::shared_ptr<XJCareAccessServicePromptControllerDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(std::weak_ptr<XJCareAccessServicePromptControllerDelegate> delegate) { delegate_ = std::move(delegate); }
    // Test face: the user ends the sheet (an error: it failed).
    void _userFinish(KQErrorRef error = nullptr);

protected:
    XJCareAccessServicePromptController() = default;

private:
    std::weak_ptr<XJCareAccessServicePromptControllerDelegate> delegate_;
};

// The health-data sheet: a switch per type to read and to share, for one app.
// It declines to be shown when it has no type at all. Its page: "Don't Allow"
// and "Allow" in the bar, a row that turns every switch on (or off), then a
// section of the types to write and one of the types to read, each a row with
// its switch, under the app's explanation. All switches start off; "Allow"
// writes what they say, "Don't Allow" turns them all off.
class XJAuthorizationSheetViewController : public XJCareAccessServicePromptController {
    KQ_CLASS(XJAuthorizationSheetViewController, XJCareAccessServicePromptController)

public:
    static std::shared_ptr<XJAuthorizationSheetViewController> initWithHealthStoreStyle(std::shared_ptr<XJHealthStore> store, int64_t style);
    const std::shared_ptr<XJHealthStore>& healthStore() const { return healthStore_; }
    int64_t style() const { return style_; }
    std::vector<XJObjectTypeRef> typesToRead, typesToShare;
    std::optional<std::string> updateDescription, shareDescription;
    XJSourceRef source;
    bool shouldPresent() const override { return !typesToRead.empty() || !typesToShare.empty(); }
    void viewDidLoad() override;
    const std::shared_ptr<UXTableView>& tableView() const { return table_; }
    // Whether the switch of a type, in the write section or the read one, is on.
    bool isOnForTypeSharing(const XJObjectTypeRef& type, bool sharing) const;
    void setOnForTypeSharing(const XJObjectTypeRef& type, bool sharing, bool on);
    // The first row: every switch on, or, when all are on already, every one off.
    void _toggleAll();
    // "Allow": the statuses the switches say are written for the source, then the sheet ends.
    void _userAllow();
    // Test face: the user turns every switch on or off and taps Done; the
    // statuses are written for the source first, and a refused write ends the sheet with its error.
    void _userSetAllAndFinish(bool allow);

protected:
    XJAuthorizationSheetViewController() = default;

private:
    void _writeStatusesAndFinish();
    std::shared_ptr<XJHealthStore> healthStore_;
    int64_t style_ = 0;
    std::set<std::string> sharingOn_, readingOn_;
    std::shared_ptr<UXTableView> table_;
    std::shared_ptr<class UXTableViewDataSource> rows_;
};


class XJClinicalAuthorizationIntroViewController : public XJCareAccessServicePromptController {
    KQ_CLASS(XJClinicalAuthorizationIntroViewController, XJCareAccessServicePromptController)

public:
    static std::shared_ptr<XJClinicalAuthorizationIntroViewController> initWithContext(std::shared_ptr<XJClinicalAuthorizationSequenceContext> context);
    const std::shared_ptr<XJClinicalAuthorizationSequenceContext>& context() const { return context_; }

protected:
    XJClinicalAuthorizationIntroViewController() = default;

private:
    std::shared_ptr<XJClinicalAuthorizationSequenceContext> context_;
};

class XJDocumentPickerViewController;
class UXTableViewDataSource;

class XJDocumentPickerViewControllerDelegate {
public:
    virtual ~XJDocumentPickerViewControllerDelegate() = default;
    virtual void documentPickerViewControllerDidFinishError(XJDocumentPickerViewController& picker, KQErrorRef error) = 0;
};

// The documents an app may read, each with a switch; all start off. Its
// view is a table of the items (a document's title, another sample's type,
// value and date): tapping a row switches that item (a checkmark shows it
// on); "Done" ends with the ones turned on, "Don't Allow" with none.
class XJDocumentPickerViewController : public XJViewController {
    KQ_CLASS(XJDocumentPickerViewController, XJViewController)

public:
    static std::shared_ptr<XJDocumentPickerViewController> initWithSamplesPresentationStyle(std::vector<XJSampleRef> samples, int64_t style);
    static std::shared_ptr<XJDocumentPickerViewController> initWithDocumentsPresentationStyle(std::vector<XJSampleRef> documents,
                                                                                             int64_t style) {
        return initWithSamplesPresentationStyle(std::move(documents), style);
    }
    void viewDidLoad() override;
    // Switches the document at that index of allSamples; enabled ones keep allSamples' order.
    void _toggleDocumentAtIndex(size_t index);
    // Told after every switch.
    void setEnabledSamplesChangedHandler(std::function<void()> handler) { changed_ = std::move(handler); }
    const std::vector<XJSampleRef>& allSamples() const { return samples_; }
    const std::vector<XJSampleRef>& enabledSamples() const { return enabled_; }
    int64_t presentationStyle() const { return style_; }
    const XJSourceRef& source() const { return source_; }
    void setSource(XJSourceRef source) { source_ = std::move(source); }
    std::shared_ptr<XJDocumentPickerViewControllerDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(std::weak_ptr<XJDocumentPickerViewControllerDelegate> delegate) { delegate_ = std::move(delegate); }
    // Test face: the user turns on the documents at these indices of allSamples and taps Done (or the picker fails).
    void _userEnableAndFinish(const std::vector<size_t>& indices);
    void _userFail(KQErrorRef error);
    // "Done": the items turned on so far.
    void _userFinishWithTheOnesTurnedOn();

protected:
    XJDocumentPickerViewController() = default;

private:
    std::vector<XJSampleRef> samples_, enabled_;
    int64_t style_ = 0;
    XJSourceRef source_;
    std::weak_ptr<XJDocumentPickerViewControllerDelegate> delegate_;
    std::shared_ptr<UXTableViewDataSource> table_;
    std::function<void()> changed_;
};
