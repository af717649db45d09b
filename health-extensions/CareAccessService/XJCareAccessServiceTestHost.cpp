/*
 * Provides a small host app that drives both authorization controllers from scripted session
 * steps. A step reads its arguments, finds the host controller through the application delegate,
 * and either connects a new service to it or acts on the connected one as a person or the system
 * would. The service answers through didFinishWithError, which the host records and shows as lines
 * of text on its page. The steps share the verified bundle identifier, so careAccessHost should
 * run before a step that opens a service for another app. A step returns a message when it cannot
 * run and nothing when it could; how the session ended is seen on the host.
 */
#include "health-extensions/CareAccessService/XJCareAccessServiceTestHost.h"

#include <algorithm>

#include "health-extensions/CareAccessService/XJCareAccessServiceAuthorizationViewController.h"
#include "health-extensions/CareAccessService/XJCareAccessServiceDocumentPickerViewController.h"
#include "platform/core/KQSessionSteps.h"
#include "platform/kits/healthinterface/XJUIMetricColors.h"
#include "platform/launch/KQApplicationTesting.h"
#include "platform/stores/health/XJAuthorizationDelegateTransaction.h"
#include "platform/stores/health/XJHealthStoreTesting.h"
#include "platform/ui/UXColor.h"
#include "platform/ui/UXFont.h"

KQ_REGISTER_CLASS(XJCareAccessTestHostViewController)
KQ_REGISTER_CLASS(XJCareAccessServiceAppDelegate)

namespace {

using StepError = std::optional<std::string>;

// Empty until XJCareAccessServiceSetInterfaceTint is called. It is read when the window is made
// and when a service is connected, so setting it later does not recolour what is already up.
UXColorRef& interfaceTint() {
    static UXColorRef tint;
    return tint;
}

// The identity shared by the steps: sessions are registered for it, services are connected with
// it, and state changes are applied to it. The default serves scripts that do not name a host.
std::string& verifiedHost() {
    static std::string host = "com.example.careaccess.host";
    return host;
}

// Null when the application runs with another delegate or before launch has created the host, so
// each step tests the result.
std::shared_ptr<XJCareAccessTestHostViewController> host() {
    auto delegate = std::dynamic_pointer_cast<XJCareAccessServiceAppDelegate>(UXApplication::sharedApplication()->delegate());
    return delegate ? delegate->host() : nullptr;
}

// shownLine reads this text back by its prefix and by the word "none", so the two have to be
// changed together.
std::string describe(const KQErrorRef& error) {
    return error ? "didFinishWithError: " + error->domain() + " " + std::to_string(error->code()) : "didFinishWithError: none";
}

// Goes on past an unknown name and leaves a message about the last one found. The returned list is
// then incomplete, so the caller must look at `error` before using it.
std::vector<XJObjectTypeRef> typesFrom(const KQValue& value, std::string& error) {
    std::vector<XJObjectTypeRef> types;
    for (const auto& entry : value.arrayValue()) {
        auto type = XJObjectType::typeForIdentifier(entry.stringValue());
        if (!type) error = "unknown type \"" + entry.stringValue() + "\"";
        else types.push_back(type);
    }
    return types;
}

StepError careAccessHost(const KQDictionary& arguments) {
    if (auto unknown = KQSessionSteps::unknownArgument(arguments, {"bundleIdentifier"})) return unknown;
    StepError error;
    auto bundle = KQSessionSteps::string(arguments, "bundleIdentifier", error);
    if (error) return error;
    if (!bundle || bundle->empty()) return std::string("\"bundleIdentifier\" is required");
    // Reached after the checks, so a bad argument leaves the previous host in force.
    verifiedHost() = *bundle;
    KQApplicationTesting::installApplication(*bundle);
    KQApplicationTesting::setApplicationState(*bundle, KQApplicationState::Foreground);
    return std::nullopt;
}

// The whole list is read before a service is made, so an unknown type leaves the service now on
// screen untouched. An empty list is not refused here; it goes to the controller, which ends with
// a precondition error.
StepError careAccessRequest(const KQDictionary& arguments) {
    if (auto unknown = KQSessionSteps::unknownArgument(arguments, {"requests"})) return unknown;
    auto h = host();
    if (!h) return std::string("there is no host");
    std::vector<XJAuthorizationPresentationRequestRef> requests;
    for (const auto& entry : arguments.get("requests").arrayValue()) {
        const KQDictionary r = entry.dictionaryValue();
        XJAuthorizationPresentationRequest::Fields fields;
        fields.type = r.get("type").integerValue();
        std::string error;
        fields.typesRequiringReadAuthorization = typesFrom(r.get("read"), error);
        fields.typesRequiringShareAuthorization = typesFrom(r.get("share"), error);
        if (!error.empty()) return error;
        if (r.get("readDescription").isString()) fields.readUsageDescription = r.get("readDescription").stringValue();
        if (r.get("shareDescription").isString()) fields.shareUsageDescription = r.get("shareDescription").stringValue();
        fields.shouldDismissWhenBackgrounded = r.get("dismissWhenBackgrounded").boolValue();
        requests.push_back(XJAuthorizationPresentationRequest::initWithFields(std::move(fields)));
    }
    // What the store records when the app asks; then the system brings up the service.
    const KQUUID session = KQUUID::UUID();
    XJRegisterAuthorizationSession(session, verifiedHost());
    auto service = XJCareAccessServiceAuthorizationViewController::initWithLayoutNameBundle(std::nullopt, nullptr);
    // Connecting comes before the requests, because the controller looks up its verified host as
    // soon as they arrive and would otherwise end the session for lack of one.
    h->connectService(service, verifiedHost());
    // The session opens here but no sheet appears until careAccessShow. A precondition that fails
    // inside the controller shows up as a line on the host, not as an error of this step.
    service->setRequestRecordPresentationRequests(XJAuthorizationRequestRecord::initWithSessionIdentifier(session), std::move(requests));
    return std::nullopt;
}

StepError careAccessShow(const KQDictionary& arguments) {
    if (auto unknown = KQSessionSteps::unknownArgument(arguments, {})) return unknown;
    auto h = host();
    // The cast gives null when a document picker is the connected service, so this step then
    // reports that there is no authorization service.
    auto service = h ? std::dynamic_pointer_cast<XJCareAccessServiceAuthorizationViewController>(h->service()) : nullptr;
    if (!service) return std::string("there is no authorization service");
    service->show();
    return std::nullopt;
}

// Reaches the sheet the way it was presented: the service presents a navigation controller whose
// first view controller is the sheet. Any link missing on that path gives "no sheet is shown", for
// example before careAccessShow or after the last sheet has ended.
StepError careAccessSheet(const KQDictionary& arguments) {
    if (auto unknown = KQSessionSteps::unknownArgument(arguments, {"allow", "error"})) return unknown;
    auto h = host();
    auto service = h ? h->service() : nullptr;
    auto navigation = service ? std::dynamic_pointer_cast<UXNavigationController>(service->presentedViewController()) : nullptr;
    auto sheet = navigation ? std::dynamic_pointer_cast<XJCareAccessServicePromptController>(navigation->viewControllers().front()) : nullptr;
    if (!sheet) return std::string("no sheet is shown");
    // "error" wins over "allow" when both are given.
    if (arguments.get("error").isString()) {
        sheet->_userFinish(KQError::make("com.example.careaccess", 1, KQDictionary{{KQLocalizedDescriptionKey, arguments.get("error").stringValue()}}));
        return std::nullopt;
    }
    // Leaving out "allow" means yes. The clinical intro sheet has no such choice here: it finishes
    // without error whatever "allow" says.
    if (auto settings = std::dynamic_pointer_cast<XJAuthorizationSheetViewController>(sheet))
        settings->_userSetAllAndFinish(arguments.get("allow").isNil() || arguments.get("allow").boolValue());
    else
        sheet->_userFinish(nullptr);
    return std::nullopt;
}

StepError careAccessPromptSession(const KQDictionary& arguments) {
    if (auto unknown = KQSessionSteps::unknownArgument(arguments, {"samples", "bundleIdentifier"})) return unknown;
    auto h = host();
    if (!h) return std::string("there is no host");
    StepError error;
    const double count = KQSessionSteps::number(arguments, "samples", 1, error).value_or(1);
    auto named = KQSessionSteps::string(arguments, "bundleIdentifier", error);
    if (error) return error;
    // The range is tested before the number is cut to an int, so 20.5 is refused while 2.9 passes
    // and gives two samples.
    if (count < 1 || count > 20) return std::string("\"samples\" must be from 1 to 20");
    std::vector<XJSampleRef> samples;
    auto type = XJQuantityType::quantityTypeForIdentifier(XJQuantityTypeIdentifierHeartRate);
    auto bpm = XJUnit::unitFromString("count/min");
    // Values differ by one from sample to sample: three samples read 60, 61 and 62 count/min.
    for (int i = 0; i < int(count); ++i)
        samples.push_back(XJQuantitySample::quantitySampleWithTypeQuantityStartDateEndDate(
            type, XJQuantity::quantityWithUnitDoubleValue(bpm, 60 + i), KQDate::now(), KQDate::now()));
    const KQUUID session = KQUUID::UUID();
    XJRegisterAuthorizationSession(session, verifiedHost());
    auto service = XJCareAccessServiceDocumentPickerViewController::initWithLayoutNameBundle(std::nullopt, nullptr);
    h->connectService(service, verifiedHost());
    // "bundleIdentifier" changes just the app the prompt session names, not the host it is
    // connected to. Naming a different app therefore exercises the refusal in setPromptSession,
    // while leaving it out gives a match.
    service->setPromptSession(
        XJObjectAuthorizationPromptSession::initWithSessionIdentifierSamplesBundleIdentifier(session, samples, named.value_or(verifiedHost())));
    return std::nullopt;
}

StepError careAccessPickDocuments(const KQDictionary& arguments) {
    if (auto unknown = KQSessionSteps::unknownArgument(arguments, {"enabled"})) return unknown;
    auto h = host();
    auto service = h ? std::dynamic_pointer_cast<XJCareAccessServiceDocumentPickerViewController>(h->service()) : nullptr;
    // A refused prompt session leaves a connected service without a picker, which is why both are
    // tested.
    if (!service || !service->documentPickerController()) return std::string("there is no document picker");
    std::vector<size_t> enabled;
    for (const auto& index : arguments.get("enabled").arrayValue()) enabled.push_back(size_t(index.integerValue()));
    service->documentPickerController()->_userEnableAndFinish(enabled);
    return std::nullopt;
}

// Moves the host app to a numbered state, dropping any fraction. State 3 ends a document picker
// session, whose bound is 4, but leaves an authorization sheet with the default bound of 2 open;
// state 1 ends either.
StepError careAccessHostState(const KQDictionary& arguments) {
    if (auto unknown = KQSessionSteps::unknownArgument(arguments, {"state"})) return unknown;
    StepError error;
    const double state = KQSessionSteps::number(arguments, "state", std::nullopt, error).value_or(0);
    if (error) return error;
    KQApplicationTesting::setApplicationState(verifiedHost(), KQApplicationState(uint32_t(state)));
    return std::nullopt;
}

// Taking the service down is also how a document picker session gets to close its store
// transaction, since that waits for the view to disappear.
StepError careAccessClose(const KQDictionary& arguments) {
    if (auto unknown = KQSessionSteps::unknownArgument(arguments, {})) return unknown;
    auto h = host();
    if (!h || !h->service()) return std::string("there is no service");
    h->closeService();
    return std::nullopt;
}

}  // namespace

// Call it before launch finishes if the window is to have the tint as well.
void XJCareAccessServiceSetInterfaceTint() { interfaceTint() = XJHealthAppTintColor(); }

// The step functions look up the host when they run, not when they are registered, so this does
// not depend on the host existing yet.
void XJCareAccessServiceRegisterSessionSteps() {
    KQSessionSteps::registerStep("careAccessHost", "makes the app of \"bundleIdentifier\" the verified host, installed and in front", careAccessHost);
    KQSessionSteps::registerStep("careAccessRequest", "the host asks for authorization: \"requests\" [{type, read, share, ...}]", careAccessRequest);
    KQSessionSteps::registerStep("careAccessShow", "shows the authorization service's page", careAccessShow);
    KQSessionSteps::registerStep("careAccessSheet", "the user ends the sheet on top (\"allow\": false declines, \"error\" fails it)", careAccessSheet);
    KQSessionSteps::registerStep("careAccessPromptSession", "opens the document picker on \"samples\" heart-rate samples for a bundle", careAccessPromptSession);
    KQSessionSteps::registerStep("careAccessPickDocuments", "the user enables the documents at indexes \"enabled\" and finishes", careAccessPickDocuments);
    KQSessionSteps::registerStep("careAccessHostState", "the host's application \"state\" changes", careAccessHostState);
    KQSessionSteps::registerStep("careAccessClose", "the service's view goes away", careAccessClose);
}

// ---- the host

std::shared_ptr<XJCareAccessTestHostViewController> XJCareAccessTestHostViewController::init() {
    std::shared_ptr<XJCareAccessTestHostViewController> host(new XJCareAccessTestHostViewController());
    host->_initWithLayoutNameBundle(std::nullopt, nullptr);
    return host;
}

namespace {

// A call or record of the host, as its page says it: "didFinishWithError: none" is the service ending well, and
// "object statuses for <app>: 1 2" how many of the items the person shared.
std::string shownLine(const std::string& line) {
    const std::string finished = "didFinishWithError: ";
    // rfind with position 0 can match at the start alone, so this tests for a prefix without
    // searching the rest of the line.
    if (line.rfind(finished, 0) == 0) {
        const std::string rest = line.substr(finished.size());
        return rest == "none" ? "The health access sheet finished." : "The health access sheet ended with an error (" + rest + ").";
    }
    const std::string statuses = "object statuses for ";
    // For "object statuses for com.example.a: 1 2 2" the app is the text up to the first colon,
    // and the characters after it give "2 of 3 items shared with com.example.a." A line without a
    // colon takes the whole rest as the app and counts 0 of 0.
    if (line.rfind(statuses, 0) == 0) {
        const size_t colon = line.find(':', statuses.size());
        const std::string app = line.substr(statuses.size(), colon == std::string::npos ? std::string::npos : colon - statuses.size());
        size_t shared = 0, all = 0;
        for (size_t at = colon == std::string::npos ? line.size() : colon + 1; at < line.size(); ++at)
            if (line[at] != ' ') {
                // Each character that is not a space counts as one item, so this holds for
                // one-digit statuses such as the 1 and 2 the picker writes; a status of 10 would
                // be counted twice.
                ++all;
                if (line[at] == '2') ++shared;
            }
        return std::to_string(shared) + " of " + std::to_string(all) + " items shared with " + app + ".";
    }
    return line;
}

constexpr double kMargin = 15;

}  // namespace

// The labels get empty frames here; their places are worked out in viewDidLayoutSubviews, which
// knows the width.
void XJCareAccessTestHostViewController::viewDidLoad() {
    UXViewController::viewDidLoad();
    view()->setBackgroundColor(UXColor::colorWithRedGreenBlueAlpha(0.95, 0.95, 0.97, 1));
    titleLabel_ = UXLabel::initWithFrame({});
    titleLabel_->setText(verifiedHost());
    titleLabel_->setFont(UXFont::systemFontOfSizeWeight(28, UXFontWeight::Bold));
    view()->addSubview(titleLabel_);
    subtitleLabel_ = UXLabel::initWithFrame({});
    subtitleLabel_->setText("Stand-in app that asks for health access");
    subtitleLabel_->setFont(UXFont::systemFontOfSize(15));
    subtitleLabel_->setTextColor(UXColor::systemGrayColor());
    view()->addSubview(subtitleLabel_);
}

void XJCareAccessTestHostViewController::viewDidLayoutSubviews() {
    UXViewController::viewDidLayoutSubviews();
    // Layout may be asked for before the labels exist.
    if (!titleLabel_) return;
    // A view 320 wide leaves 290 for text; one narrower than both margins gives 0 and not a
    // negative width.
    const double width = std::max(0.0, view()->bounds().width() - 2 * kMargin);
    // Set again at each layout, because careAccessHost can change the verified host after the view
    // has loaded.
    titleLabel_->setText(verifiedHost());
    // The labels are stacked from the top. With a title 34 high and a subtitle 18 high, the title
    // sits at 64, the subtitle at 104, and the first line at 146, after the extra gap of 18.
    double y = 64;
    for (const auto& label : {titleLabel_, subtitleLabel_}) {
        const double height = label->sizeThatFits({width, 0}).height;
        label->setFrame({kMargin, y, width, height});
        y += height + 6;
    }
    y += 18;
    for (const auto& label : labels_) {
        const double height = label->sizeThatFits({width, 0}).height;
        label->setFrame({kMargin, y, width, height});
        y += height + 10;
    }
}

void XJCareAccessTestHostViewController::addLine(const std::string& line) {
    auto label = UXLabel::initWithFrame({});
    label->setText(shownLine(line));
    label->setFont(UXFont::systemFontOfSize(17));
    label->setNumberOfLines(0);
    // The host's own lines lie under the service's view, which covers the screen as a host shows it.
    if (service_ && service_->isViewLoaded() && service_->view()->superview() == view())
        view()->insertSubviewBelowSubview(label, service_->view());
    else
        view()->addSubview(label);
    // Kept in order of arrival, as viewDidLayoutSubviews stacks the lines from this list; a label
    // missing from it would keep its empty frame.
    labels_.push_back(label);
    view()->setNeedsLayout();
}

void XJCareAccessTestHostViewController::didFinishWithError(KQErrorRef error) {
    // The raw text is recorded, while the page shows the friendlier wording that addLine makes of
    // it.
    calls_.push_back(describe(error));
    addLine(calls_.back());
    // What the store recorded for the app while the document picker was up: the items the person shared.
    if (!std::dynamic_pointer_cast<XJCareAccessServiceDocumentPickerViewController>(service_)) return;
    const auto writes = XJHealthStoreTesting::statusWrites();
    // Starts at the count taken when the service was connected, so writes of earlier sessions are
    // left out. With two writes before and three now, just index 2 is shown.
    for (size_t i = statusWritesBefore_; i < writes.size(); ++i) {
        std::vector<int64_t> values;
        for (const auto& [uuid, status] : writes[i].statuses) values.push_back(status);
        // The statuses come in the order of the sample identifiers, which differ from run to run.
        // Sorting gives the same text each time: 2 1 2 becomes "1 2 2".
        std::sort(values.begin(), values.end());
        std::string line = "object statuses for " + writes[i].bundleIdentifier + ":";
        for (int64_t v : values) line += ' ' + std::to_string(v);
        addLine(line);
    }
    // Moves the mark forward, so another report from the same service does not list these writes
    // again.
    statusWritesBefore_ = writes.size();
}

// Takes down the previous service first, so the host has one at a time. The order after that
// matters: the mark for status writes is set before the new service can cause any, and the host is
// connected before view() is asked for, since that may load the view and run the controller's
// viewDidLoad.
void XJCareAccessTestHostViewController::connectService(const std::shared_ptr<UXViewController>& service, const std::string& bundleIdentifier) {
    closeService();
    statusWritesBefore_ = XJHealthStoreTesting::statusWrites().size();
    if (auto remote = std::dynamic_pointer_cast<UXRemoteViewService>(service))
        remote->_connectHost(bundleIdentifier, std::static_pointer_cast<KQObject>(shared_from_this()));
    // Set before the view is added, because addLine compares against it to place new lines below
    // the service's view.
    service_ = service;
    addChildViewController(service);
    service->view()->setFrame(view()->bounds());
    if (interfaceTint()) service->view()->setTintColor(interfaceTint());
    view()->addSubview(service->view());
    service->didMoveToParentViewController(std::static_pointer_cast<UXViewController>(shared_from_this()));
    // The appearance calls are made by hand as a pair, matching the pair in closeService.
    service->beginAppearanceTransition(true, false);
    service->endAppearanceTransition();
}

void XJCareAccessTestHostViewController::closeService() {
    if (!service_) return;
    // The member is emptied before the teardown, so a call back into the host in the meantime sees
    // no service and a nested closeService returns at once. The local pointer keeps the controller
    // alive until the last step is done.
    auto service = std::move(service_);
    service_.reset();
    service->beginAppearanceTransition(false, false);
    // Removed between the two appearance calls, so the view is already out of the host's page when
    // the disappearance is completed.
    service->view()->removeFromSuperview();
    service->endAppearanceTransition();
    service->willMoveToParentViewController(nullptr);
    service->removeFromParentViewController();
}

// ---- the delegate

std::shared_ptr<XJCareAccessServiceAppDelegate> XJCareAccessServiceAppDelegate::init() {
    return std::shared_ptr<XJCareAccessServiceAppDelegate>(new XJCareAccessServiceAppDelegate());
}

// Creates the host that the session steps look for, so steps that need one report "there is no
// host" until this has run.
bool XJCareAccessServiceAppDelegate::applicationDidFinishLaunchingWithOptions(UXApplication&, const KQDictionary&) {
    window_ = UXWindow::init();
    if (interfaceTint()) window_->setTintColor(interfaceTint());
    host_ = XJCareAccessTestHostViewController::init();
    window_->setRootViewController(host_);
    window_->makeKeyAndVisible();
    return true;
}
