/*
 * Builds the list of sources, the chooser, the health data switches and the notice, and picks
 * which screen a tapped source opens. The list fetches its sources asynchronously, then gives each
 * source row a context that holds that source's authorization controllers. The context travels
 * onward as a row property, so a switch changed on one screen is seen by the chooser through the
 * same controllers. Rows name their getters, setters and actions by string, and the registrations
 * below tie those strings to methods. A detail screen needs its specifier before its rows are
 * asked for, because without a context it yields none.
 */
#include "settings-panes/CareAccessSettings/XJCareAccessSettings.h"

#include "platform/core/KQAssert.h"
#include "platform/core/KQFormat.h"
#include "platform/fs/KQBundle.h"
#include "platform/kits/healthinterface/XJDisplayTypeController.h"
#include "platform/kits/healthinterface/XJHealthInterfaceStrings.h"
#include "platform/launch/KQApplicationLauncher.h"
#include "platform/log/KQLog.h"
#include "platform/ui/UXColor.h"
#include "platform/ui/UXFont.h"
#include "platform/ui/UXLabel.h"
#include "settings-panes/CareAccessSettings/XJCareAccessSettingsClinicalSettingsController.h"

KQ_REGISTER_CLASS(XJCareAccessSettingsSourceContext)
KQ_REGISTER_CLASS(XJCareAccessSettingsSourceListController)
KQ_REGISTER_CLASS(XJCareAccessSettingsSourceDetailController)
KQ_REGISTER_CLASS(XJCareAccessSettingsZeroruZataSettingsController)
KQ_REGISTER_CLASS(XJCareAccessSettingsAppDeletedDetailController)

KQ_REGISTER_METHOD(XJCareAccessSettingsSourceListController, "_showSourceDetailForSpecifier:",
                   [](XJCareAccessSettingsSourceListController& self, const KQArray& args) {
                       // The registered string must stay equal to the one given to
                       // setControllerLoadAction in _specifierForSource; the compiler cannot check
                       // the match.
                       self._showSourceDetailForSpecifier(args.get(0).objectAs<XTSpecifier>());
                   })
KQ_REGISTER_METHOD(XJCareAccessSettingsSourceDetailController, "_valueStringForFamilyLinkSpecifier:",
                   [](XJCareAccessSettingsSourceDetailController& self, const KQArray& args) {
                       return KQValue(self._valueStringForFamilyLinkSpecifier(args.get(0).objectAs<XTSpecifier>()));
                   })
KQ_REGISTER_METHOD(XJCareAccessSettingsZeroruZataSettingsController, "_setTypeEnabled:specifier:",
                   [](XJCareAccessSettingsZeroruZataSettingsController& self, const KQArray& args) {
                       self._setTypeEnabledSpecifier(args.get(0), args.get(1).objectAs<XTSpecifier>());
                   })
KQ_REGISTER_METHOD(XJCareAccessSettingsZeroruZataSettingsController, "_isTypeEnabledWithSpecifier:",
                   [](XJCareAccessSettingsZeroruZataSettingsController& self, const KQArray& args) {
                       return self._isTypeEnabledWithSpecifier(args.get(0).objectAs<XTSpecifier>());
                   })
KQ_REGISTER_METHOD(XJCareAccessSettingsZeroruZataSettingsController, "openAppWithSpecifier:",
                   [](XJCareAccessSettingsZeroruZataSettingsController& self, const KQArray& args) {
                       self.openAppWithSpecifier(args.get(0).objectAs<XTSpecifier>());
                   })

namespace {

constexpr const char kHealthAppBundleIdentifier[] = "com.orvane.Rivora";
// Family numbers travel as the XJDataTypeFamilyKey property of the chooser's rows.
// _valueStringForFamilyLinkSpecifier asserts the range 0 to 1, so a further family needs that
// check widened as well as a branch in _anyCategoryEnabledForFamily.
constexpr int64_t kFamilyClinical = 0;
constexpr int64_t kFamilyData = 1;

std::string describe(const std::shared_ptr<KQObject>& object) { return object ? object->description() : "(null)"; }

// Looks in the bundle that holds the list controller's class, not in the host's. Without a bundle
// the result is an empty string, not the key.
std::string paneString(const std::string& key) {
    auto bundle = KQBundle::bundleForClass(XJCareAccessSettingsSourceListController::kqClass());
    return bundle ? bundle->localizedStringForKey(key, {}, "Localizable") : std::string();
}

}  // namespace

// Also yields none for a null source, for a source that is not an application and for a value that
// is not a string. An empty string passes through as a value, so a caller that needs real text
// must test for it.
std::optional<std::string> XJCareAccessSettingsUsageDescription(const XJSourceRef& source, const std::string& key) {
    if (!source || !source->_isApplication()) return std::nullopt;
    auto info = KQApplicationLauncher::infoDictionaryOfApplication(source->bundleIdentifier());
    if (!info) return std::nullopt;
    const KQValue value = info->get(key);
    return value.isString() ? std::optional<std::string>(value.stringValue()) : std::nullopt;
}

void XJCareAccessSettingsSetIconNamed(const XTSpecifierRef& row, const std::string& name) {
    if (auto image = XJHealthInterfaceImageNamed(name))
        row->setPropertyForKey(KQValue(std::static_pointer_cast<const KQObject>(image)), XTIconImageKey);
}

XJSourceContextRef XJCareAccessSettingsContextOfRow(const XTSpecifierRef& row) {
    return row ? row->propertyForKey(XJSourceContextKey).objectAs<XJCareAccessSettingsSourceContext>() : nullptr;
}

XJSourceContextRef XJCareAccessSettingsContextOfSpecifier(const XTSpecifierRef& specifier, const KQObject& screen) {
    auto context = XJCareAccessSettingsContextOfRow(specifier);
    if (!context) KQLogDefault(XJLogQuillmere(), "[%{public}@] Missing source context", screen.className());
    return context;
}

// ---- the context

std::shared_ptr<XJCareAccessSettingsSourceContext> XJCareAccessSettingsSourceContext::initWithSourceStores(
    XJSourceRef source, std::shared_ptr<XJHealthStore> store, std::shared_ptr<XJHealthRecordsStore> records) {
    // Both controllers are built whichever kind of data the source asked for, since
    // _sourceDetailClassForSpecifier queries both to choose a screen.
    auto context = std::shared_ptr<XJCareAccessSettingsSourceContext>(new XJCareAccessSettingsSourceContext());
    context->source_ = source;
    context->data_ = XJSourceAuthorizationController::initWithHealthStoreSourceTypesForSharingTypesForReading(store, source, {}, {});
    context->clinical_ = XJClinicalSourceAuthorizationController::initWithHealthStoreHealthRecordsStoreSourceTypesRequestedForReading(
        store, records, source, {});
    return context;
}

// ---- the source list

std::shared_ptr<XJCareAccessSettingsSourceListController> XJCareAccessSettingsSourceListController::init() {
    auto list = std::shared_ptr<XJCareAccessSettingsSourceListController>(new XJCareAccessSettingsSourceListController());
    list->_initListController();
    list->store_ = XJHealthStore::init();
    // The records store is built on the list's own health store, so store_ has to be set first.
    list->records_ = XJHealthRecordsStore::initWithHealthStore(list->store_);
    return list;
}

// Returns the rows already held, or builds the footer group and one row per source. While sources_
// is unset it starts the fetch and stores the group alone; the completion then reloads the list
// and this runs again. With three sources that later pass gives four entries: the group and three
// links.
std::vector<XTSpecifierRef> XJCareAccessSettingsSourceListController::specifiers() {
    if (hasSpecifiers()) return mutableSpecifiers();
    auto group = XTSpecifier::emptyGroupSpecifier();
    group->setPropertyForKey(KQValue(paneString("SOURCES_LIST_FOOTER")), XTFooterTextGroupKey);
    std::vector<XTSpecifierRef> rows{group};
    // Unset and empty differ: unset means that no answer has arrived and starts a load, while an
    // empty vector is a finished answer and leaves just the footer group.
    if (sources_) {
        for (const auto& source : *sources_) rows.push_back(_specifierForSource(source));
    } else {
        _loadAuthorizationSources();
    }
    mutableSpecifiers() = rows;
    return rows;
}

XJSourceContextRef XJCareAccessSettingsSourceListController::_createSourceContextForSource(const XJSourceRef& source) {
    return XJCareAccessSettingsSourceContext::initWithSourceStores(source, store_, records_);
}

// The detail class argument is null because the screen depends on what the app asked for. The
// controller-load action picks it at the moment of the tap.
XTSpecifierRef XJCareAccessSettingsSourceListController::_specifierForSource(const XJSourceRef& source) {
    auto self = std::static_pointer_cast<XJCareAccessSettingsSourceListController>(shared_from_this());
    auto row = XTSpecifier::preferenceSpecifierNamedTargetSetGetDetailCellEdit(source->name(), self, {}, {}, nullptr,
                                                                               XTCellType::Link, nullptr);
    row->setIdentifier(source->bundleIdentifier());
    row->setControllerLoadAction("_showSourceDetailForSpecifier:");
    row->setPropertyForKey(KQValue(_createSourceContextForSource(source)), XJSourceContextKey);
    row->setPropertyForKey(KQValue(source->bundleIdentifier()), XTLazyIconAppID);
    row->setPropertyForKey(KQValue(true), XTLazyIconLoading);
    return row;
}

// Starts the fetch that fills sources_. fetching_ is set before the request goes out, so calls to
// specifiers() made while it is under way do not send a second one.
void XJCareAccessSettingsSourceListController::_loadAuthorizationSources() {
    if (fetching_ || !XJHealthStoreIsZeroruZataAvailable()) return;
    fetching_ = true;
    // Held weakly so that a pending fetch does not keep a closed list alive.
    std::weak_ptr<XJCareAccessSettingsSourceListController> weak =
        std::static_pointer_cast<XJCareAccessSettingsSourceListController>(shared_from_this());
    xj_fetchSortedAppSourcesRequiringAuthorizationWithCompletion(
        *store_, [weak](std::optional<std::vector<XJSourceRef>> sources, KQErrorRef error) {
            if (!sources) {
                KQLogError(XJLogQuillmere(), "Failed to fetch sources: %{public}@",
                           error ? error->description() : std::string("(null)"));
                return;
            }
            // sources_ and the rows feed the user interface, so they are changed on the main
            // queue. The vector is moved into the block, which can outlive this callback, and the
            // weak pointer is locked there because the list may go away during the hop.
            KQQueue::main()->async([weak, sources = std::move(*sources)] {
                auto self = weak.lock();
                if (!self) return;
                self->sources_ = sources;
                self->reloadSpecifiers();
            });
        });
}

// The order of the tests matters. An application with no information dictionary gets the notice,
// whatever it had asked for. After that, clinical and other types together give the chooser,
// clinical alone the clinical screen, and the remaining cases the health data screen, including a
// source that requested neither.
const KQClass* XJCareAccessSettingsSourceListController::_sourceDetailClassForSpecifier(const XTSpecifierRef& specifier) {
    auto context = XJCareAccessSettingsContextOfRow(specifier);
    KQ_ASSERT_MSG(context != nullptr, "Specifier missing context: %@", describe(specifier));
    const auto& source = context->source();
    if (source->_isApplication() && !KQApplicationLauncher::infoDictionaryOfApplication(source->bundleIdentifier()))
        return XJCareAccessSettingsAppDeletedDetailController::kqClass();
    const bool clinical = context->clinicalAuthorizationController()->anyTypeRequested();
    const bool data = context->zeroruZataAuthorizationController()->anyTypeRequested();
    if (clinical && data) return XJCareAccessSettingsSourceDetailController::kqClass();
    if (clinical) return XJCareAccessSettingsClinicalSettingsController::kqClass();
    return XJCareAccessSettingsZeroruZataSettingsController::kqClass();
}

// The screen comes from a class object, so two casts check it: XTController takes the specifier
// and the parent, while UXViewController is what can be shown.
void XJCareAccessSettingsSourceListController::_showSourceDetailForSpecifier(const XTSpecifierRef& specifier) {
    KQ_ASSERT_MSG(specifier != nullptr, "Invalid parameter not satisfying: %@", "specifier");
    const KQClass* cls = _sourceDetailClassForSpecifier(specifier);
    auto object = cls->create();
    auto* screen = dynamic_cast<XTController*>(object.get());
    auto controller = std::dynamic_pointer_cast<UXViewController>(object);
    KQ_ASSERT_MSG(screen && controller, "Source detail controller class %@ does not descend from XTViewController",
                  cls->name());
    // Set before the screen is shown: the specifier carries the context from which the screen
    // builds its rows, and the clinical screen starts its privacy policy look-up on receiving it.
    screen->setSpecifier(specifier);
    screen->setParentController(std::static_pointer_cast<UXViewController>(shared_from_this()));
    showControllerAnimate(controller, true);
}

// ---- the chooser

std::shared_ptr<XJCareAccessSettingsSourceDetailController> XJCareAccessSettingsSourceDetailController::init() {
    auto page = std::shared_ptr<XJCareAccessSettingsSourceDetailController>(new XJCareAccessSettingsSourceDetailController());
    page->_initListController();
    return page;
}

std::vector<XTSpecifierRef> XJCareAccessSettingsSourceDetailController::specifiers() {
    if (hasSpecifiers()) return mutableSpecifiers();
    auto context = XJCareAccessSettingsContextOfSpecifier(specifier(), *this);
    if (!context) return {};
    auto records = _createFamilyLinkSpecifierWithTitleFamilyDetailClass(
        "AUTHORIZATION_CLINICAL_HEALTH_DATA", kFamilyClinical, XJCareAccessSettingsClinicalSettingsController::kqClass());
    XJCareAccessSettingsSetIconNamed(records, "health_records_category");
    auto data = _createFamilyLinkSpecifierWithTitleFamilyDetailClass(
        "AUTHORIZATION_NON_CLINICAL_HEALTH_DATA", kFamilyData, XJCareAccessSettingsZeroruZataSettingsController::kqClass());
    data->setPropertyForKey(KQValue(std::string(kHealthAppBundleIdentifier)), XTLazyIconAppID);
    data->setPropertyForKey(KQValue(true), XTLazyIconLoading);
    mutableSpecifiers() = {records, data};
    return mutableSpecifiers();
}

// The title key serves both for the localized name and as the row's identifier, which therefore
// does not vary with the language. There is a getter but no setter, so the row shows a value that
// is changed on the linked screen.
XTSpecifierRef XJCareAccessSettingsSourceDetailController::_createFamilyLinkSpecifierWithTitleFamilyDetailClass(
    const std::string& title, int64_t family, const KQClass* detailClass) {
    auto self = std::static_pointer_cast<XJCareAccessSettingsSourceDetailController>(shared_from_this());
    auto row = XTSpecifier::preferenceSpecifierNamedTargetSetGetDetailCellEdit(
        XJHealthInterfaceLocalizedString(title), self, {}, "_valueStringForFamilyLinkSpecifier:", detailClass,
        XTCellType::LinkList, nullptr);
    row->setIdentifier(title);
    // Hands on the existing context, not a new one, so the linked screen changes the same
    // controllers that _anyCategoryEnabledForFamily reads.
    row->setPropertyForKey(KQValue(XJCareAccessSettingsContextOfRow(specifier())), XJSourceContextKey);
    row->setPropertyForKey(KQValue(family), XJDataTypeFamilyKey);
    return row;
}

bool XJCareAccessSettingsSourceDetailController::_anyCategoryEnabledForFamily(int64_t family) {
    auto context = XJCareAccessSettingsContextOfRow(specifier());
    if (!context) return false;
    return family == kFamilyClinical ? context->clinicalAuthorizationController()->anyTypeEnabled()
                                     : context->zeroruZataAuthorizationController()->anyTypeEnabled();
}

// Switches may have changed on a linked screen, so the rows are rebuilt on each return. Otherwise
// a row could still say that all categories are off after one was turned on.
void XJCareAccessSettingsSourceDetailController::viewWillAppear(bool animated) {
    XTListController::viewWillAppear(animated);
    reloadSpecifiers();
}

// A row of family 0 with one clinical type on gives the AUTHORIZATION_ANY_CATEGORY_ON text, and
// with none on the AUTHORIZATION_ALL_CATEGORIES_OFF text. Nil is ruled out before the range check,
// because 0 is itself a valid family.
std::string XJCareAccessSettingsSourceDetailController::_valueStringForFamilyLinkSpecifier(const XTSpecifierRef& row) {
    const KQValue family = row ? row->propertyForKey(XJDataTypeFamilyKey) : KQValue();
    KQ_ASSERT_MSG(!family.isNil(), "Specifier %@ missing required property for key %@.", describe(row), XJDataTypeFamilyKey);
    KQ_ASSERT_MSG(family.integerValue() >= 0 && family.integerValue() <= 1, "Invalid data type family: %@",
                  family.description());
    return XJHealthInterfaceLocalizedString(_anyCategoryEnabledForFamily(family.integerValue()) ? "AUTHORIZATION_ANY_CATEGORY_ON"
                                                                                                : "AUTHORIZATION_ALL_CATEGORIES_OFF");
}

// ---- the health data screen

std::shared_ptr<XJCareAccessSettingsZeroruZataSettingsController> XJCareAccessSettingsZeroruZataSettingsController::init() {
    auto page = std::shared_ptr<XJCareAccessSettingsZeroruZataSettingsController>(new XJCareAccessSettingsZeroruZataSettingsController());
    page->_initListController();
    page->store_ = XJHealthStore::init();
    return page;
}

// Lays out the update section, the share section, then the research text with its button. A
// section without types adds nothing, even if the app supplies a usage text for it. With no
// context the empty result is not stored.
std::vector<XTSpecifierRef> XJCareAccessSettingsZeroruZataSettingsController::specifiers() {
    if (hasSpecifiers()) return mutableSpecifiers();
    auto context = XJCareAccessSettingsContextOfSpecifier(specifier(), *this);
    if (!context) return {};
    const auto& source = context->source();
    const auto update = XJCareAccessSettingsUsageDescription(source, XJHealthUpdateUsageDescriptionKey);
    const auto share = XJCareAccessSettingsUsageDescription(source, XJHealthShareUsageDescriptionKey);
    const auto research = XJCareAccessSettingsUsageDescription(source, XJHealthResearchStudyUsageDescriptionKey);
    std::vector<XTSpecifierRef> rows;
    _addSpecifiersInSection(XJAuthorizationSectionUpdate, update, context, rows);
    _addSpecifiersInSection(XJAuthorizationSectionShare, share, context, rows);
    if (research && !research->empty()) _addResearchStudyUsageDescriptionToSpecifiersSource(*research, rows, source);
    mutableSpecifiers() = rows;
    return rows;
}

// Returns a key, not display text: _addSpecifiersInSection localizes it, puts in the app's name
// and uses the raw key as the group's identifier. Any section other than update takes the share
// title.
std::string XJCareAccessSettingsZeroruZataSettingsController::_titleForGroupInSection(int64_t section) {
    return section == XJAuthorizationSectionUpdate ? "ALLOW_%@_TO_UPDATE" : "SHARE_DATA_WITH_%@";
}

void XJCareAccessSettingsZeroruZataSettingsController::_addResearchStudyUsageDescriptionToSpecifiersSource(
    const std::string& usage, std::vector<XTSpecifierRef>& rows, const XJSourceRef& source) {
    // The list is flat, and a group covers the rows up to the next group. The first group exists
    // for its footer alone; the second puts the button below that text.
    auto footer = XTSpecifier::emptyGroupSpecifier();
    footer->setPropertyForKey(KQValue(usage), XTFooterTextGroupKey);
    rows.push_back(footer);
    rows.push_back(XTSpecifier::emptyGroupSpecifier());
    auto self = std::static_pointer_cast<XJCareAccessSettingsZeroruZataSettingsController>(shared_from_this());
    auto open = XTSpecifier::preferenceSpecifierNamedTargetSetGetDetailCellEdit(
        KQFormat(XJHealthFrameworkLocalizedString("OPEN_%@"), source->name()), self, {}, {}, nullptr,
        XTCellType::Button, nullptr);
    open->setIdentifier("OPEN_APP");
    open->setButtonAction("openAppWithSpecifier:");
    rows.push_back(open);
}

void XJCareAccessSettingsZeroruZataSettingsController::_addSpecifiersInSection(int64_t section,
                                                                               const std::optional<std::string>& usage,
                                                                               const XJSourceContextRef& context,
                                                                               std::vector<XTSpecifierRef>& rows) {
    const auto types = context->zeroruZataAuthorizationController()->typesInSection(section);
    if (types.empty()) return;
    const std::string title = _titleForGroupInSection(section);
    auto group = XTSpecifier::groupSpecifierWithName(KQFormat(XJHealthInterfaceLocalizedString(title), context->source()->name()));
    group->setIdentifier(title);
    rows.push_back(group);
    auto self = std::static_pointer_cast<XJCareAccessSettingsZeroruZataSettingsController>(shared_from_this());
    for (const auto& type : types) {
        auto row = XTSpecifier::preferenceSpecifierNamedTargetSetGetDetailCellEdit(
            type->xj_localizedName(), self, "_setTypeEnabled:specifier:", "_isTypeEnabledWithSpecifier:", nullptr,
            XTCellType::Switch, nullptr);
        // A type may appear in both sections, so the section number goes in front: a type with
        // identifier T gives "2:T" for update and "4:T" for share, and the two rows stay distinct.
        row->setIdentifier(std::to_string(section) + ":" + type->identifier());
        if (auto display = XJDisplayTypeController::sharedInstance()->displayTypeForObjectTypeUnifyingBloodPressureTypes(type);
            display && !display->listIconImageName().empty())
            XJCareAccessSettingsSetIconNamed(row, display->listIconImageName());
        // The getter and the setter find the permission through the row, so its section and type
        // are stored there.
        row->setPropertyForKey(KQValue(section), XJAuthorizationSectionKey);
        row->setPropertyForKey(KQValue(std::const_pointer_cast<XJObjectType>(type)), XJObjectTypeKey);
        rows.push_back(row);
    }
    // group is already in rows, but both refer to one object, so a footer set this late still
    // appears.
    if (auto explanation = XJAuthorizationExplanationText(usage)) {
        group->setPropertyForKey(KQValue(*explanation), XTFooterTextGroupKey);
        rows.push_back(XTSpecifier::emptyGroupSpecifier());
    }
}

// Switch rows built here carry no context of their own, so the look-up falls back to the screen's
// specifier. A missing context, type or section reads as off.
KQValue XJCareAccessSettingsZeroruZataSettingsController::_isTypeEnabledWithSpecifier(const XTSpecifierRef& row) {
    auto context = XJCareAccessSettingsContextOfRow(row);
    if (!context) context = XJCareAccessSettingsContextOfRow(specifier());
    auto type = row ? row->propertyForKey(XJObjectTypeKey).objectAs<XJObjectType>() : nullptr;
    const KQValue section = row ? row->propertyForKey(XJAuthorizationSectionKey) : KQValue();
    if (!context || !type || section.isNil()) return KQValue(false);
    return KQValue(context->zeroruZataAuthorizationController()->isTypeEnabledInSection(type, section.integerValue()));
}

// Writes through the same controller that the getter reads. The last argument asks for an
// immediate commit, so there is no save step on leaving; a row lacking its type or section is
// ignored.
void XJCareAccessSettingsZeroruZataSettingsController::_setTypeEnabledSpecifier(const KQValue& enabled, const XTSpecifierRef& row) {
    auto context = XJCareAccessSettingsContextOfRow(specifier());
    auto type = row ? row->propertyForKey(XJObjectTypeKey).objectAs<XJObjectType>() : nullptr;
    const KQValue section = row ? row->propertyForKey(XJAuthorizationSectionKey) : KQValue();
    if (!context || !type || section.isNil()) return;
    context->zeroruZataAuthorizationController()->setEnabledForTypeInSectionCommit(enabled.boolValue(), type,
                                                                                  section.integerValue(), true);
}

void XJCareAccessSettingsZeroruZataSettingsController::openAppWithSpecifier(const XTSpecifierRef&) {
    auto context = XJCareAccessSettingsContextOfRow(specifier());
    if (!context) return;
    // The completion may run after this method has returned, so it captures its own copy of the
    // identifier.
    const std::string identifier = context->source()->bundleIdentifier();
    KQApplicationLauncher::openApplication(identifier, {}, [identifier](KQErrorRef error) {
        if (error) KQLogError(XJLogQuillmere(), "Failed to launch \"%{public}@\": %{public}@", identifier, error->description());
    });
}

// ---- the notice

std::shared_ptr<XJCareAccessSettingsAppDeletedDetailController> XJCareAccessSettingsAppDeletedDetailController::init() {
    auto page = std::shared_ptr<XJCareAccessSettingsAppDeletedDetailController>(new XJCareAccessSettingsAppDeletedDetailController());
    page->_initWithLayoutNameBundle(std::nullopt, nullptr);
    return page;
}

void XJCareAccessSettingsAppDeletedDetailController::viewDidLoad() {
    XTViewController::viewDidLoad();
    auto root = view();
    // Components run from 0 to 1, so 239 becomes about 0.937 and 244 about 0.957. The decimal
    // point in 255.0 matters, as 239 / 255 in integers would be 0.
    root->setBackgroundColor(UXColor::colorWithRedGreenBlueAlpha(239 / 255.0, 239 / 255.0, 244 / 255.0, 1));
    label_ = UXLabel::initWithFrame({});
    label_->setFont(UXFont::systemFontOfSize(36));
    label_->setTextColor(UXColor::colorWithWhiteAlpha(0.5, 0.6));
    label_->setNumberOfLines(0);
    label_->setTextAlignment(UXTextAlignment::Center);
    label_->setText(paneString("APP_NOT_INSTALLED"));
    root->addSubview(label_);
    _placeLabel();
}

void XJCareAccessSettingsAppDeletedDetailController::viewWillLayoutSubviews() {
    XTViewController::viewWillLayoutSubviews();
    _placeLabel();
}

void XJCareAccessSettingsAppDeletedDetailController::_placeLabel() {
    if (!label_) return;
    // As wide as the view less 100 points, as tall as its lines; centred across, at 0.8 of the middle down.
    const GRRect bounds = view()->bounds();
    const double width = bounds.size.width - 100;
    const GRSize fitted = label_->sizeThatFits({width, bounds.size.height});
    label_->setFrame({0, 0, width, fitted.height});
    // In a view 400 wide and 800 high the label is 300 wide, with its centre at 200 across and 0.8
    // * 400 = 320 down. The frame fixes the size first, and the centre then only moves it.
    label_->setCenter({bounds.size.width / 2, 0.8 * (bounds.size.height / 2)});
}
