#include "platform/settingskit/XTSpecifier.h"

#include <algorithm>
#include <map>

#include "platform/core/KQFormat.h"
#include "platform/settingskit/XTSecureTextCell.h"

KQ_REGISTER_CLASS(XTSpecifier)
KQ_REGISTER_CLASS(XTTextFieldSpecifier)
KQ_REGISTER_CLASS(XTConfirmationSpecifier)

namespace {

template <class T>
std::shared_ptr<T> made(std::shared_ptr<T> row, std::string name, const std::shared_ptr<KQObject>& target,
                        KQSelector set, KQSelector get, const KQClass* detail, XTCellType cell, const KQClass* edit) {
    row->setName(std::move(name));
    row->setTarget(target);
    row->setSetter(std::move(set));
    row->setGetter(std::move(get));
    row->setDetailControllerClass(detail);
    row->setCellType(cell);
    row->setEditPaneClass(edit);
    return row;
}

}  // namespace

XTSpecifierRef XTSpecifier::init() { return XTSpecifierRef(new XTSpecifier()); }

XTSpecifierRef XTSpecifier::preferenceSpecifierNamedTargetSetGetDetailCellEdit(std::string name,
                                                                               const std::shared_ptr<KQObject>& target,
                                                                               KQSelector set, KQSelector get,
                                                                               const KQClass* detail, XTCellType cell,
                                                                               const KQClass* edit) {
    return made(init(), std::move(name), target, std::move(set), std::move(get), detail, cell, edit);
}

XTSpecifierRef XTSpecifier::groupSpecifierWithName(std::string name) {
    auto group = init();
    group->setName(std::move(name));
    group->setCellType(XTCellType::Group);
    return group;
}

XTSpecifierRef XTSpecifier::groupSpecifierWithID(std::string identifier) {
    auto group = groupSpecifierWithName({});
    group->setIdentifier(std::move(identifier));
    return group;
}

XTSpecifierRef XTSpecifier::emptyGroupSpecifier() { return groupSpecifierWithName({}); }

std::string XTSpecifier::identifier() const {
    KQValue id = propertyForKey(XTIDKey);
    return id.isString() && !id.stringValue().empty() ? id.stringValue() : name_;
}

KQValue XTSpecifier::performGetter() {
    auto t = target();
    if (!t || getter_.isEmpty()) return {};
    return KQSelectors::perform(t, getter_, KQArray{KQValue(std::static_pointer_cast<XTSpecifier>(shared_from_this()))});
}

bool XTSpecifier::performSetter(const KQValue& value) {
    auto t = target();
    if (!t || setter_.isEmpty()) return false;
    KQSelectors::perform(t, setter_, KQArray{value, KQValue(std::static_pointer_cast<XTSpecifier>(shared_from_this()))});
    return true;
}

void XTSpecifier::setValuesTitles(const KQArray& values, const KQArray& titles) {
    size_t n = std::min(values.count(), titles.count());
    values_ = {};
    titles_ = {};
    for (size_t i = 0; i < n; ++i) {
        values_.add(values.get(i));
        titles_.add(titles.get(i));
    }
}

namespace {
KQArray offered(XTSpecifier& row, const char* dataSourceKey, const KQArray& own) {
    KQValue selector = row.propertyForKey(dataSourceKey);
    auto t = row.target();
    if (!t || !selector.isString()) return own;
    return KQSelectors::perform(t, selector.stringValue(), KQArray{KQValue(std::static_pointer_cast<XTSpecifier>(row.shared_from_this()))})
        .arrayValue();
}
}  // namespace

KQArray XTSpecifier::offeredValues() { return offered(*this, XTValuesDataSourceKey, values_); }
KQArray XTSpecifier::offeredTitles() { return offered(*this, XTTitlesDataSourceKey, titles_); }

std::optional<std::string> XTSpecifier::titleForValue(const KQValue& value) {
    const KQArray values = offeredValues(), titles = offeredTitles();
    for (size_t i = 0; i < std::min(values.count(), titles.count()); ++i)
        if (values.get(i) == value) return titles.get(i).stringValue();
    return std::nullopt;
}

bool XTSpecifier::isEnabled() const {
    KQValue enabled = propertyForKey(XTEnabledKey);
    return enabled.isNil() || enabled.boolValue();
}

std::string XTSpecifier::description() const {
    return KQFormat("<%@ %@ cell %lld>", className(), identifier(), static_cast<long long>(cellType_));
}

std::shared_ptr<XTTextFieldSpecifier> XTTextFieldSpecifier::preferenceSpecifierNamedTargetSetGetDetailCellEdit(
    std::string name, const std::shared_ptr<KQObject>& target, KQSelector set, KQSelector get, const KQClass* detail,
    XTCellType cell, const KQClass* edit) {
    return made(std::shared_ptr<XTTextFieldSpecifier>(new XTTextFieldSpecifier()), std::move(name), target,
                std::move(set), std::move(get), detail, cell, edit);
}

std::shared_ptr<XTConfirmationSpecifier> XTConfirmationSpecifier::preferenceSpecifierNamedTargetSetGetDetailCellEdit(
    std::string name, const std::shared_ptr<KQObject>& target, KQSelector set, KQSelector get, const KQClass* detail,
    XTCellType cell, const KQClass* edit) {
    return made(std::shared_ptr<XTConfirmationSpecifier>(new XTConfirmationSpecifier()), std::move(name), target,
                std::move(set), std::move(get), detail, cell, edit);
}

KQ_REGISTER_CLASS(XTWeakReference)

std::shared_ptr<XTWeakReference> XTWeakReference::make(const std::shared_ptr<KQObject>& object) {
    auto ref = std::shared_ptr<XTWeakReference>(new XTWeakReference());
    ref->object_ = object;
    return ref;
}

XTCellType XTCellTypeFromString(const std::string& name) {
    static const std::map<std::string, XTCellType> types{
        {"XTGroupCell", XTCellType::Group},         {"XTLinkCell", XTCellType::Link},
        {"XTLinkListCell", XTCellType::LinkList},   {"XTListItemCell", XTCellType::ListItem},
        {"XTTitleValueCell", XTCellType::TitleValue}, {"XTSliderCell", XTCellType::Slider},
        {"XTSwitchCell", XTCellType::Switch},       {"XTEditTextCell", XTCellType::EditText},
        {"XTButtonCell", XTCellType::Button},       {"XTSpinnerCell", XTCellType::Spinner},
        {"XTSecureEditTextCell", XTCellTypeSecureEditText},
    };
    auto it = types.find(name);
    return it == types.end() ? XTCellType::Default : it->second;
}
