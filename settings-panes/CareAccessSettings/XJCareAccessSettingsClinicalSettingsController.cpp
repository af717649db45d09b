/*
 * Shows one app's clinical records permissions: its usage text, a privacy policy button, a switch
 * per record type and, while at least one type is on, a choice between one-time and continuous
 * sharing. Receiving the specifier starts the policy address look-up, whose result is read only
 * when the button is pressed. The sharing rows are made once and kept in modeSpecifiers_, then
 * added to or removed from the list as switches change. mode_ mirrors the chosen mode and drives
 * the checked row and the footer, so it is updated before either is refreshed.
 */
#include "settings-panes/CareAccessSettings/XJCareAccessSettingsClinicalSettingsController.h"

#include <algorithm>

#include "platform/core/KQAssert.h"
#include "platform/core/KQFormat.h"
#include "platform/core/KQURL.h"
#include "platform/kits/healthinterface/XJDisplayTypeController.h"
#include "platform/kits/healthinterface/XJHealthInterfaceStrings.h"
#include "platform/launch/KQApplicationLauncher.h"
#include "platform/log/KQLog.h"
#include "platform/ui/UXAlertController.h"
#include "platform/ui/UXApplication.h"
#include "platform/ui/UXLayoutConstraint.h"

// Rows ask for this cell by its class name, stored as a string under XTCellClassKey, rather than
// by constructing it.
KQ_REGISTER_CLASS(XJMultilineXTTableCell)
KQ_REGISTER_CLASS(XJCareAccessSettingsClinicalSettingsController)

KQ_REGISTER_METHOD(XJCareAccessSettingsClinicalSettingsController, "_setTypeEnabled:specifier:",
                   [](XJCareAccessSettingsClinicalSettingsController& self, const KQArray& args) {
                       self._setTypeEnabledSpecifier(args.get(0), args.get(1).objectAs<XTSpecifier>());
                   })
KQ_REGISTER_METHOD(XJCareAccessSettingsClinicalSettingsController, "_isTypeEnabledWithSpecifier:",
                   [](XJCareAccessSettingsClinicalSettingsController& self, const KQArray& args) {
                       return self._isTypeEnabledWithSpecifier(args.get(0).objectAs<XTSpecifier>());
                   })
KQ_REGISTER_METHOD(XJCareAccessSettingsClinicalSettingsController, "_viewAppPrivacyPolicyButtonPressed:",
                   [](XJCareAccessSettingsClinicalSettingsController& self, const KQArray&) {
                       self._viewAppPrivacyPolicyButtonPressed();
                   })

namespace {

// These numbers are stored on the two mode rows and passed unchanged to the authorization
// controller, so they must keep agreeing with the modes it uses.
constexpr int64_t kContinuous = 0;
constexpr int64_t kOneTime = 1;

// The health interface's clinical records table.
std::string text(const std::string& key) { return XJHealthInterfaceClinicalLocalizedString(key); }

// Without a footer the property is left unset, instead of being set to an empty text.
XTSpecifierRef group(const std::string& title, const std::optional<std::string>& footer) {
    auto made = XTSpecifier::groupSpecifierWithName(title);
    if (footer) made->setPropertyForKey(KQValue(*footer), XTFooterTextGroupKey);
    return made;
}

}  // namespace

std::shared_ptr<XJCareAccessSettingsClinicalSettingsController> XJCareAccessSettingsClinicalSettingsController::init() {
    auto page = std::shared_ptr<XJCareAccessSettingsClinicalSettingsController>(new XJCareAccessSettingsClinicalSettingsController());
    page->_initListController();
    return page;
}

XJCareAccessSettingsClinicalSettingsController::~XJCareAccessSettingsClinicalSettingsController() {
    if (lookUp_) lookUp_->cancel();
}

// Read from the screen's specifier at each call and not cached, so it follows a later
// setSpecifier. Null when the row carries no context.
XJSourceContextRef XJCareAccessSettingsClinicalSettingsController::context() const {
    return XJCareAccessSettingsContextOfRow(specifier());
}

void XJCareAccessSettingsClinicalSettingsController::setSpecifier(const XTSpecifierRef& row) {
    XTListController::setSpecifier(row);
    if (auto found = XJCareAccessSettingsContextOfSpecifier(row, *this)) _fetchPrivacyPolicyURLForSource(found->source());
}

// Cancels an earlier look-up before replacing it, so a second setSpecifier leaves only the newest
// one running. No completion is given here; the button handler later reads whatever address the
// operation then holds.
void XJCareAccessSettingsClinicalSettingsController::_fetchPrivacyPolicyURLForSource(const XJSourceRef& source) {
    KQ_ASSERT_MSG(source && source->_isApplication(), "Invalid parameter not satisfying: source._isApplication");
    if (lookUp_) lookUp_->cancel();
    lookUp_ = XJLookUpAppPrivacyPolicyURLOperation::initWithBundleIdentifier(source->bundleIdentifier());
    KQLogDefault(XJLogQuillmere(), "%{public}@ starting operation %{public}@", className(), lookUp_->className());
    lookUp_->start();
}

void XJCareAccessSettingsClinicalSettingsController::didMoveToParentViewController(const std::shared_ptr<UXViewController>& parent) {
    XTListController::didMoveToParentViewController(parent);
    // Leaving the screen: nothing will read the address any more.
    if (!parent && lookUp_) lookUp_->cancel();
}

// Pinning the label on all four sides lets the wrapped text decide the row's height. In a content
// view 320 wide the text gets 320 - 15 - 15 = 290, and a text 60 high needs a row content of 60 +
// 11 + 11 = 82.
std::shared_ptr<XJMultilineXTTableCell> XJMultilineXTTableCell::init() {
    auto cell = std::shared_ptr<XJMultilineXTTableCell>(new XJMultilineXTTableCell());
    cell->_initWithSpecifier(UXTableViewCellStyle::Default, "multiline", nullptr);
    auto& title = cell->titleLabel_;
    title = UXLabel::initWithFrame({});
    title->setNumberOfLines(0);
    title->setTranslatesAutoresizingMaskIntoConstraints(false);
    auto content = cell->contentView();
    content->addSubview(title);
    // The standard cell's insets, so the text lines up with the one-line rows around it.
    UXLayoutConstraint::activateConstraints({
        title->leadingAnchor().constraintEqualToAnchor(content->leadingAnchor(), 15),
        title->trailingAnchor().constraintEqualToAnchor(content->trailingAnchor(), -15),
        title->topAnchor().constraintEqualToAnchor(content->topAnchor(), 11),
        title->bottomAnchor().constraintEqualToAnchor(content->bottomAnchor(), -11),
    });
    return cell;
}

// The base class fills in the cell's text first, so it can be copied to the wrapping label before
// being cleared. Here text() is the cell's own accessor, not the string look-up above.
void XJMultilineXTTableCell::refreshCellContentsWithSpecifier(const XTSpecifierRef& specifier, const KQValue& value) {
    XTTableCell::refreshCellContentsWithSpecifier(specifier, value);
    // The standard label would show the cell's text again at every layout: the title moves to the wrapping label.
    titleLabel_->setText(text());
    setText(std::string());
    setNeedsLayout();
}

void XJMultilineXTTableCell::layoutSubviews() {
    // The list colours the standard label (a button row in the button colour) after the refresh: follow it.
    titleLabel_->setFont(textLabel()->font());
    titleLabel_->setTextColor(textLabel()->textColor());
    XTTableCell::layoutSubviews();
}

// Builds the rows in screen order and refreshes mode_ and display_ from the authorization
// controller on the way. With no context it returns nothing and leaves the stored rows alone.
std::vector<XTSpecifierRef> XJCareAccessSettingsClinicalSettingsController::specifiers() {
    if (hasSpecifiers()) return mutableSpecifiers();
    auto found = XJCareAccessSettingsContextOfSpecifier(specifier(), *this);
    if (!found) return {};
    const auto& source = found->source();
    auto clinical = found->clinicalAuthorizationController();
    // mode_ and display_ must both be set before the mode rows are made below, because their
    // footer is worked out from the two; without display_ there would be no footer.
    mode_ = clinical->authorizationModeForSource();
    display_ = XJClinicalAuthorizationDisplayController::initWithAuthorizationController(clinical);
    auto self = std::static_pointer_cast<XJCareAccessSettingsClinicalSettingsController>(shared_from_this());

    std::vector<XTSpecifierRef> rows{group(text("APP_INFORMATION_TITLE"), text("VIEW_APP_PRIVACY_POLICY_FOOTER"))};
    // An app without a usage text loses just this row. The gap is logged, and the rest of the
    // screen is built as usual.
    if (auto usage = _shareUsageDescription()) {
        auto description = XTSpecifier::preferenceSpecifierNamedTargetSetGetDetailCellEdit(*usage, nullptr, {}, {}, nullptr,
                                                                                           XTCellType::TitleValue, nullptr);
        description->setIdentifier("_ShareUsageDescriptionSpecifierID");
        description->setPropertyForKey(KQValue(std::string(XJMultilineXTTableCell::kqClass()->name())), XTCellClassKey);
        rows.push_back(description);
    } else {
        KQLogError(XJLogQuillmere(), "Missing clinical share usage description for source %{private}@", source->bundleIdentifier());
    }
    auto policy = XTSpecifier::preferenceSpecifierNamedTargetSetGetDetailCellEdit(
        KQFormat(text("VIEW_APP_%@_PRIVACY_POLICY_BUTTON_TITLE"), source->name()), self, {}, {}, nullptr, XTCellType::Button,
        nullptr);
    policy->setIdentifier("_ViewAppPrivacyPolicySpecifierID");
    policy->setPropertyForKey(KQValue(std::string(XJMultilineXTTableCell::kqClass()->name())), XTCellClassKey);
    policy->setButtonAction("_viewAppPrivacyPolicyButtonPressed:");
    rows.push_back(policy);

    rows.push_back(group(KQFormat(text("SHARE_DATA_WITH_APP_%@_TITLE"), source->name()),
                         KQFormat(text("SHARE_DATA_WITH_APP_%@_INFORMER"), source->name())));
    for (const auto& type : clinical->orderedTypesForReading()) {
        auto displayType = XJDisplayTypeController::sharedInstance()->displayTypeForObjectTypeUnifyingBloodPressureTypes(type);
        // The display type's name is preferred, and the type's own localized name stands in when
        // there is no display type.
        auto row = XTSpecifier::preferenceSpecifierNamedTargetSetGetDetailCellEdit(
            displayType ? displayType->displayName() : type->xj_localizedName(), self, "_setTypeEnabled:specifier:",
            "_isTypeEnabledWithSpecifier:", nullptr, XTCellType::Switch, nullptr);
        row->setIdentifier(type->identifier());
        if (displayType && !displayType->listIcon().empty()) XJCareAccessSettingsSetIconNamed(row, displayType->listIcon());
        // The row keeps the type itself, which the switch's getter and setter read back to know
        // which permission they act on.
        row->setPropertyForKey(KQValue(std::const_pointer_cast<XJObjectType>(type)), XJSpecifierClinicalTypeKey);
        rows.push_back(row);
    }

    // Made even when no type is on, since turning on the first switch later inserts these same
    // rows. They join the list now only if some type is already enabled.
    _createAuthorizationModeSpecifiers();
    if (clinical->anyTypeEnabled()) rows.insert(rows.end(), modeSpecifiers_.begin(), modeSpecifiers_.end());
    _configureSelectedShareAuthorizationModeSpecifierWithMode(mode_);
    mutableSpecifiers() = rows;
    return rows;
}

// Checks for the information dictionary itself so that an uninstalled app is logged with its own
// error. Both that case and a missing key end in none.
std::optional<std::string> XJCareAccessSettingsClinicalSettingsController::_shareUsageDescription() {
    auto found = context();
    const XJSourceRef source = found ? found->source() : nullptr;
    KQ_ASSERT_MSG(source && source->_isApplication(), "Invalid parameter not satisfying: source._isApplication");
    if (!KQApplicationLauncher::infoDictionaryOfApplication(source->bundleIdentifier())) {
        const auto error = KQError::make(KQApplicationLauncherErrorDomain,
                                         static_cast<int64_t>(KQApplicationLauncherError::NotInstalled), {});
        KQLogError(XJLogQuillmere(), "Failed to retrieve health records share usage description for app: %{public}@",
                   error->description());
        return std::nullopt;
    }
    return XJCareAccessSettingsUsageDescription(source, XJHealthClinicalShareUsageDescriptionKey);
}

// Runs once per screen; later calls keep the same row objects, so the ones inserted are also the
// ones removed. The group has to stay first, as _updateAuthorizationModeFooter takes front() for
// it.
void XJCareAccessSettingsClinicalSettingsController::_createAuthorizationModeSpecifiers() {
    if (!modeSpecifiers_.empty()) return;
    auto modes = group(text("AUTHORIZATION_MODE_TITLE"), _titleForShareAuthorizationModeFooter());
    modes->setIdentifier(XJModeSelectionGroupSpecifierID);
    modes->setPropertyForKey(KQValue(true), XTIsRadioGroupKey);
    // These rows have no target or setter. A tap is handled in tableViewDidSelectRowAtIndexPath,
    // which reads the mode stored here.
    auto row = [](const char* title, const char* identifier, int64_t mode) {
        auto made = XTSpecifier::preferenceSpecifierNamedTargetSetGetDetailCellEdit(text(title), nullptr, {}, {}, nullptr,
                                                                                    XTCellType::ListItem, nullptr);
        made->setIdentifier(identifier);
        made->setPropertyForKey(KQValue(mode), XJSpecifierAuthorizationModeKey);
        return made;
    };
    modeSpecifiers_ = {modes, row("ONE_TIME_AUTHORIZATION", XJAnchorLimitedShareModeSpecifierID, kOneTime),
                       row("CONTINUOUS_AUTHORIZATION", XJUnlimitedShareModeSpecifierID, kContinuous)};
}

// Needs _createAuthorizationModeSpecifiers to have run, or the look-up by identifier asserts. Mode
// 0 checks the continuous row, and any other value checks the one-time row.
void XJCareAccessSettingsClinicalSettingsController::_configureSelectedShareAuthorizationModeSpecifierWithMode(int64_t mode) {
    auto byID = [&](const char* identifier) {
        auto found = std::find_if(modeSpecifiers_.begin(), modeSpecifiers_.end(),
                                  [&](const auto& row) { return row->identifier() == identifier; });
        KQ_ASSERT_MSG(found != modeSpecifiers_.end(), "Invalid parameter not satisfying: mode specifier");
        return *found;
    };
    auto modes = byID(XJModeSelectionGroupSpecifierID);
    auto checked = byID(mode == kContinuous ? XJUnlimitedShareModeSpecifierID : XJAnchorLimitedShareModeSpecifierID);
    modes->setPropertyForKey(KQValue(checked), XTRadioGroupCheckedSpecifierKey);
}

bool XJCareAccessSettingsClinicalSettingsController::_isShowingAuthorizationModeSpecifiers() {
    return specifierForID(XJModeSelectionGroupSpecifierID) != nullptr;
}

// Acts only when the list and the permissions disagree. Hidden rows with a type on are inserted,
// shown rows with no type on are removed, and the two remaining cases change nothing, so the rows
// are not added twice.
void XJCareAccessSettingsClinicalSettingsController::_updateAuthorizationModeVisibilityIfNeeded() {
    auto found = context();
    if (!found) return;
    const bool any = found->clinicalAuthorizationController()->anyTypeEnabled();
    if (!_isShowingAuthorizationModeSpecifiers() && any) {
        // The footer may date from before the latest commit, so it is renewed before the rows come
        // into view.
        _updateAuthorizationModeFooter();
        addSpecifiersAnimated(modeSpecifiers_, true);
    } else if (_isShowingAuthorizationModeSpecifiers() && !any) {
        removeContiguousSpecifiersAnimated(modeSpecifiers_, true);
    }
}

std::optional<std::string> XJCareAccessSettingsClinicalSettingsController::_titleForShareAuthorizationModeFooter() {
    if (!display_) return std::nullopt;
    return display_->committedTitleForReadAuthorizationModeFooterWithSelectedModeFormatBlock(
        mode_, [](const std::string& date, int64_t mode, const XJSourceRef& source) {
            const char* format = mode == kContinuous ? "DETERMINED_RECORDS_CONTINUOUS_AUTHORIZATION_APP_%1$@_DATE_%2$@_CONFIRMATION"
                                                     : "DETERMINED_RECORDS_ONE_TIME_AUTHORIZATION_APP_%1$@_DATE_%2$@_CONFIRMATION";
            // The arguments are swapped on purpose: the format's first place takes the app's name
            // and its second the date, whereas the callback receives the date first.
            return KQFormat(text(format), source ? source->name() : std::string(), date);
        });
}

void XJCareAccessSettingsClinicalSettingsController::_updateAuthorizationModeFooter() {
    if (modeSpecifiers_.empty()) return;
    auto modes = modeSpecifiers_.front();
    const auto footer = _titleForShareAuthorizationModeFooter();
    // A nil value replaces an older footer when there is no text now. The reload that follows is
    // limited to a group actually in the list.
    modes->setPropertyForKey(footer ? KQValue(*footer) : KQValue(), XTFooterTextGroupKey);
    if (_isShowingAuthorizationModeSpecifiers()) reloadSpecifier(modes);
}

void XJCareAccessSettingsClinicalSettingsController::tableViewDidSelectRowAtIndexPath(UXTableView& table, UXIndexPath path) {
    // The row is looked up before the base class handles the tap, so it is the one the path meant
    // at that moment.
    auto row = specifierAtIndex(indexForIndexPath(path));
    XTListController::tableViewDidSelectRowAtIndexPath(table, path);
    auto rowGroup = row ? groupSpecifierForSpecifier(row) : nullptr;
    // Taps outside the mode group end here. Inside it, choosing the one-time row sets mode_ to 1,
    // commits with that mode and then renews the footer, which depends on both.
    if (!rowGroup || rowGroup->identifier() != XJModeSelectionGroupSpecifierID) return;
    const KQValue mode = row->propertyForKey(XJSpecifierAuthorizationModeKey);
    KQ_ASSERT_MSG(!mode.isNil(), "Invalid parameter not satisfying: mode");
    mode_ = mode.integerValue();
    if (auto found = context()) found->clinicalAuthorizationController()->commitAllTypesAndUpdateAuthorizationAnchorWithMode(mode_);
    _updateAuthorizationModeFooter();
}

KQValue XJCareAccessSettingsClinicalSettingsController::_isTypeEnabledWithSpecifier(const XTSpecifierRef& row) {
    auto found = context();
    auto type = row ? row->propertyForKey(XJSpecifierClinicalTypeKey).objectAs<XJObjectType>() : nullptr;
    return KQValue(found && type && found->clinicalAuthorizationController()->isTypeEnabled(type));
}

// Commits the switch, then brings the mode rows in line with it. Value and type are asserted,
// while a missing context makes the call do nothing.
void XJCareAccessSettingsClinicalSettingsController::_setTypeEnabledSpecifier(const KQValue& enabled, const XTSpecifierRef& row) {
    KQ_ASSERT_MSG(enabled.isNumber() || enabled.isBool(), "Invalid parameter not satisfying: value is a number");
    auto type = row ? row->propertyForKey(XJSpecifierClinicalTypeKey).objectAs<XJObjectType>() : nullptr;
    KQ_ASSERT_MSG(type != nullptr, "Invalid parameter not satisfying: type");
    auto found = context();
    if (!found) return;
    auto clinical = found->clinicalAuthorizationController();
    if (enabled.boolValue()) {
        // Has to be read before the type is enabled, as afterwards the answer would be true in any
        // case. With no type on, the first switch resets the mode to one time; a second switch
        // finds true here and keeps the mode chosen meanwhile.
        const bool anyBefore = clinical->anyTypeEnabled();
        clinical->setEnabledForTypeCommit(true, type, true);
        // The first type on starts with the default, one time.
        if (!anyBefore) {
            mode_ = kOneTime;
            clinical->commitAllTypesAndUpdateAuthorizationAnchorWithMode(kOneTime);
            _configureSelectedShareAuthorizationModeSpecifierWithMode(kOneTime);
        }
    } else {
        clinical->setEnabledForTypeCommit(false, type, true);
    }
    // Comes after the commit, because it asks the controller whether any type is on. Turning off
    // the last type therefore takes the mode rows away.
    _updateAuthorizationModeVisibilityIfNeeded();
}

// Opens the address if the look-up has one and it parses as a URL. No look-up, no address yet and
// an unparsable address all fall through to the same alert asking to try later.
void XJCareAccessSettingsClinicalSettingsController::_viewAppPrivacyPolicyButtonPressed() {
    if (auto address = lookUp_ ? lookUp_->privacyPolicyURL() : std::nullopt)
        if (auto url = KQURL::URLWithString(*address)) {
            UXApplication::sharedApplication()->openURLOptionsCompletionHandler(*url, {});
            return;
        }
    auto alert = UXAlertController::alertControllerWithTitleMessagePreferredStyle(
        std::nullopt, text("VIEW_APP_PRIVACY_POLICY_URL_ERROR_TRY_LATER"), UXAlertControllerStyle::Alert);
    alert->addAction(UXAlertAction::actionWithTitleStyleHandler(text("VIEW_APP_PRIVACY_POLICY_URL_ERROR_OK_BUTTON"),
                                                                UXAlertActionStyle::Default, nullptr));
    presentViewControllerAnimatedCompletion(alert, true, nullptr);
}
