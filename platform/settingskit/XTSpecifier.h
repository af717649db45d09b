#pragma once

// Rows of the settings kit. A row (specifier) has a name, an identifier (the
// name when none is set), a cell kind, a weakly held target with getter and
// setter selectors, a detail class, a button action and a property
// dictionary under the XT…Key names. Row files use the same key names.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/KQObject.h"
#include "platform/core/KQSelector.h"
#include "platform/core/KQValue.h"

enum class XTCellType : int64_t {
    Default = -1,
    Group = 0,
    Link = 1,
    LinkList = 2,    // a link showing the getter's value; opens a choice list
    ListItem = 3,    // an item of a radio group
    TitleValue = 4,
    Slider = 5,
    Switch = 6,
    EditText = 8,
    SecureEditText = 12,  // an edit-text row of a secret (XTSecureTextCell.h)
    Button = 13,
    Spinner = 15,    // busy placeholder
};

// Property keys (their values are ours; row files use the same strings).
inline constexpr const char XTIDKey[] = "id";
inline constexpr const char XTTitleKey[] = "label";
inline constexpr const char XTCellTypeKey[] = "cell";
inline constexpr const char XTKeyNameKey[] = "key";
inline constexpr const char XTDefaultsKey[] = "defaults";
inline constexpr const char XTDefaultValueKey[] = "default";
inline constexpr const char XTValueKey[] = "value";
inline constexpr const char XTEnabledKey[] = "enabled";
inline constexpr const char XTCellClassKey[] = "cellClass";
inline constexpr const char XTDetailClassKey[] = "detail";
inline constexpr const char XTGetterKey[] = "get";
inline constexpr const char XTSetterKey[] = "set";
inline constexpr const char XTActionKey[] = "action";
// A slider row's range (0 to 1 where a row names none).
inline constexpr const char XTMinValueKey[] = "min";
inline constexpr const char XTMaxValueKey[] = "max";
inline constexpr const char XTValidTitlesKey[] = "validTitles";
inline constexpr const char XTValidValuesKey[] = "validValues";
inline constexpr const char XTTitlesDataSourceKey[] = "titlesDataSource";
inline constexpr const char XTValuesDataSourceKey[] = "valuesDataSource";
inline constexpr const char XTFooterTextGroupKey[] = "footerText";
inline constexpr const char XTIsRadioGroupKey[] = "isRadioGroup";
inline constexpr const char XTRadioGroupCheckedSpecifierKey[] = "radioGroupCheckedSpecifier";
inline constexpr const char XTLazyIconAppID[] = "appIDForLazyIcon";
inline constexpr const char XTLazyIconLoading[] = "useLazyIcons";
// The row's icon, a UXImage object.
inline constexpr const char XTIconImageKey[] = "iconImage";
// A row file item's icon: the name of an image of the row file's bundle, which the row is given as
// its icon image.
inline constexpr const char XTIconKey[] = "icon";
inline constexpr const char XTBundlePathKey[] = "bundle";
inline constexpr const char XTFooterCellClassGroupKey[] = "footerCellClass";
// A group's header view: the name of a UXView class that adopts XTHeaderFooterView.
inline constexpr const char XTHeaderCellClassGroupKey[] = "headerCellClass";
inline constexpr const char XTFooterHyperlinkViewTitleKey[] = "footerHyperlinkTitle";
inline constexpr const char XTFooterHyperlinkViewLinkRangeKey[] = "footerHyperlinkRange";
inline constexpr const char XTFooterHyperlinkViewTargetKey[] = "footerHyperlinkTarget";
inline constexpr const char XTFooterHyperlinkViewActionKey[] = "footerHyperlinkAction";
// A footer's text alignment: 1 centred (else leading).
inline constexpr const char XTFooterAlignmentGroupKey[] = "footerAlignment";
inline constexpr const char XTPlaceholderKey[] = "placeholder";
inline constexpr const char XTHeaderDetailTextGroupKey[] = "headerDetailText";
// A link row drawn without its disclosure arrow.
inline constexpr const char XTHidesDisclosureIndicatorKey[] = "hidesDisclosureIndicator";
// A control row whose value is still being fetched (drawn as busy).
inline constexpr const char XTControlIsLoadingKey[] = "isLoading";
inline constexpr const char XTTableCellHeightKey[] = "height";
// A system notification posted after the row wrote its defaults value.
inline constexpr const char XTValueChangedNotificationKey[] = "valueChangedNotification";
// The row's accessory (UXTableViewCellAccessoryType number).
inline constexpr const char XTAccessoryKey[] = "accessory";

class XTSpecifier;
using XTSpecifierRef = std::shared_ptr<XTSpecifier>;

class XTSpecifier : public KQObject {
    KQ_CLASS(XTSpecifier, KQObject)

public:
    static XTSpecifierRef init();
    static XTSpecifierRef preferenceSpecifierNamedTargetSetGetDetailCellEdit(
        std::string name, const std::shared_ptr<KQObject>& target, KQSelector set, KQSelector get,
        const KQClass* detail, XTCellType cell, const KQClass* edit);
    static XTSpecifierRef groupSpecifierWithName(std::string name);
    static XTSpecifierRef groupSpecifierWithID(std::string identifier);
    static XTSpecifierRef emptyGroupSpecifier();

    const std::string& name() const { return name_; }
    void setName(std::string name) { name_ = std::move(name); }
    // XTIDKey, else the name.
    std::string identifier() const;
    void setIdentifier(std::string identifier) { setPropertyForKey(identifier, XTIDKey); }
    XTCellType cellType() const { return cellType_; }
    void setCellType(XTCellType type) { cellType_ = type; }
    bool isGroup() const { return cellType_ == XTCellType::Group; }

    std::shared_ptr<KQObject> target() const { return target_.lock(); }
    void setTarget(const std::shared_ptr<KQObject>& target) { target_ = target; }
    const KQSelector& getter() const { return getter_; }
    const KQSelector& setter() const { return setter_; }
    void setGetter(KQSelector getter) { getter_ = std::move(getter); }
    void setSetter(KQSelector setter) { setter_ = std::move(setter); }
    void clearGetterAndSetter() {
        getter_ = {};
        setter_ = {};
    }
    // The getter's answer for this row (nil without target or getter).
    KQValue performGetter();
    // Calls the setter with (value, row); false without target or setter.
    bool performSetter(const KQValue& value);

    const KQClass* detailControllerClass() const { return detailClass_; }
    void setDetailControllerClass(const KQClass* cls) { detailClass_ = cls; }
    const KQClass* editPaneClass() const { return editClass_; }
    void setEditPaneClass(const KQClass* cls) { editClass_ = cls; }
    const KQSelector& buttonAction() const { return buttonAction_; }
    void setButtonAction(KQSelector action) { buttonAction_ = std::move(action); }
    // A link row with this action asks its target to open the next screen itself.
    const KQSelector& controllerLoadAction() const { return controllerLoadAction_; }
    void setControllerLoadAction(KQSelector action) { controllerLoadAction_ = std::move(action); }
    const KQValue& userInfo() const { return userInfo_; }
    void setUserInfo(KQValue info) { userInfo_ = std::move(info); }

    // A choice row's values and their titles (same length; shorter lists are cut to match).
    void setValuesTitles(const KQArray& values, const KQArray& titles);
    const KQArray& values() const { return values_; }
    const KQArray& titles() const { return titles_; }
    // The values and titles the row offers: those set, or what its target's data-source selectors
    // (XTValuesDataSourceKey, XTTitlesDataSourceKey) answer for the row where it names them.
    KQArray offeredValues();
    KQArray offeredTitles();
    // The title of a value among those offered; none when it is not among them.
    std::optional<std::string> titleForValue(const KQValue& value);

    KQValue propertyForKey(const std::string& key) const { return properties_.get(key); }
    // nil removes.
    void setPropertyForKey(const KQValue& value, const std::string& key) { properties_.set(key, value); }
    void removePropertyForKey(const std::string& key) { properties_.remove(key); }
    const KQDictionary& properties() const { return properties_; }
    // XTEnabledKey; enabled unless it says NO.
    bool isEnabled() const;

    std::string description() const override;

protected:
    XTSpecifier() = default;

private:
    std::string name_;
    XTCellType cellType_ = XTCellType::Default;
    std::weak_ptr<KQObject> target_;
    KQSelector getter_;
    KQSelector setter_;
    const KQClass* detailClass_ = nullptr;
    const KQClass* editClass_ = nullptr;
    KQSelector buttonAction_;
    KQSelector controllerLoadAction_;
    KQValue userInfo_;
    KQArray values_;
    KQArray titles_;
    KQDictionary properties_;
};

// An editable text row with a placeholder.
class XTTextFieldSpecifier : public XTSpecifier {
    KQ_CLASS(XTTextFieldSpecifier, XTSpecifier)

public:
    static std::shared_ptr<XTTextFieldSpecifier> preferenceSpecifierNamedTargetSetGetDetailCellEdit(
        std::string name, const std::shared_ptr<KQObject>& target, KQSelector set, KQSelector get,
        const KQClass* detail, XTCellType cell, const KQClass* edit);
    std::string placeholder() const { return propertyForKey(XTPlaceholderKey).stringValue(); }
    void setPlaceholder(std::string placeholder) { setPropertyForKey(placeholder, XTPlaceholderKey); }

protected:
    XTTextFieldSpecifier() = default;
};

// A button row that asks first: an alert with the title, prompt, OK and
// cancel texts; OK runs the row's button action.
class XTConfirmationSpecifier : public XTSpecifier {
    KQ_CLASS(XTConfirmationSpecifier, XTSpecifier)

public:
    static std::shared_ptr<XTConfirmationSpecifier> preferenceSpecifierNamedTargetSetGetDetailCellEdit(
        std::string name, const std::shared_ptr<KQObject>& target, KQSelector set, KQSelector get,
        const KQClass* detail, XTCellType cell, const KQClass* edit);
    std::string title;
    std::string prompt;
    std::string okButton;
    std::string cancelButton;
    bool destructive = false;

protected:
    XTConfirmationSpecifier() = default;
};

// A reference a row property holds without owning it (a footer link's target).
class XTWeakReference : public KQObject {
    KQ_CLASS(XTWeakReference, KQObject)

public:
    static std::shared_ptr<XTWeakReference> make(const std::shared_ptr<KQObject>& object);
    std::shared_ptr<KQObject> object() const { return object_.lock(); }

protected:
    XTWeakReference() = default;

private:
    std::weak_ptr<KQObject> object_;
};

// The cell kind of a row-file name ("XTSwitchCell", …); Default for an unknown one.
XTCellType XTCellTypeFromString(const std::string& name);
