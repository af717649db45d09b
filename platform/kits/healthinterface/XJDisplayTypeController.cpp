/*
 * Turns the registry text into one table of display types and categories, checks it row by row,
 * and answers lookups from it. The build function does the parsing and checking, and registry()
 * runs it once, on first use, and keeps the result for the life of the process. Both controllers
 * read that same table, so the vectors they return by reference stay valid and unchanged. The
 * testing entry at the end runs the same checks into a table of its own. What can change after
 * loading is the wheelchair use cache, which the controller's mutex guards.
 */
#include "platform/kits/healthinterface/XJDisplayTypeController.h"

#include <map>
#include <set>

#include "platform/core/KQAssert.h"
#include "platform/core/KQShared.h"
#include "platform/intl/KQLocale.h"
#include "platform/kits/healthinterface/XJHealthInterfaceTesting.h"
#include "platform/log/KQLog.h"
#include "platform/notify/KQNotificationCenter.h"
#include "platform/plist/KQJSON.h"
#include "platform/stores/health/XJLogs.h"

KQ_REGISTER_CLASS(XJDisplayTypeController)
KQ_REGISTER_CLASS(XJDisplayCategoryController)

namespace {

// What the app's pages take for granted of the rows they name.
const std::map<int64_t, std::string>& assumedKinds() {
    // Build compares a listed row's kind with this table, so a change of kind in the registry file
    // must be made here too. A number that is not listed may have whichever kind its object type
    // has.
    static const std::map<int64_t, std::string> kinds{
        {1, "quantity"},   {3, "quantity"},    {6, "quantity"},        {7, "quantity"},    {8, "quantity"},
        {13, "correlation"}, {58, "category"}, {71, "quantity"},       {72, "workout"},    {73, "quantity"},
        {75, "category"},  {77, "category"},   {78, "category"},       {79, "category"},   {80, "category"},
        {81, "quantity"},  {82, "category"},   {85, "quantity"},       {87, "document"},   {88, "quantity"},
        {90, "category"},  {91, "quantity"},   {92, "characteristic"}, {95, "quantity"},   {96, "quantity"},
        {97, "quantity"},  {98, "quantity"},   {100, "quantity"},      {101, "category"},  {104, "quantity"},
        {105, "category"},
    };
    return kinds;
}

// Their detail page is a programming error, so search never offers them.
bool unsearchable(int64_t id) { return id == 103 || (id >= 106 && id <= 112); }

// Gives the store's kind in the words a row uses, so the two can be compared as strings. The type
// must not be null. Kinds without a case of their own come out as "clinical" or "document".
std::string kindOf(const XJObjectTypeRef& type) {
    switch (type->kind()) {
        case XJObjectKind::Quantity: return "quantity";
        case XJObjectKind::Category: return "category";
        case XJObjectKind::Correlation: return "correlation";
        case XJObjectKind::Workout: return "workout";
        case XJObjectKind::Series: return "series";
        case XJObjectKind::ActivitySummary: return "activity";
        case XJObjectKind::Characteristic: return "characteristic";
        default: return type->isClinicalType() ? "clinical" : "document";
    }
}

struct Registry {
    std::vector<XJDisplayTypeRef> types;  // index = identifier - 1
    std::map<std::string, XJDisplayTypeRef> byObjectType;
    std::vector<XJDisplayCategoryRef> categories;  // top-level order, then the others
    std::vector<int64_t> topLevel;
};

// Returns the reason for the first row that fails, or nullopt when the whole file passes. On
// failure `out` still holds what was accepted before that row. Categories are read first because
// the display types check against them and borrow from them.
std::optional<std::string> build(const KQValue& root, Registry& out) {
    if (!root.isDictionary()) return "the registry is not a dictionary";
    const KQDictionary file = root.dictionaryValue();
    std::map<int64_t, XJDisplayCategoryRef> categories;
    std::vector<XJDisplayCategoryRef> inFileOrder;
    for (const KQValue& row : file.get("categories").arrayValue()) {
        std::string reason;
        auto category = XJDisplayCategory::initFromDictionary(row.dictionaryValue(), &reason);
        if (!category) return reason;
        if (category->categoryID() > XJDisplayCategoryIdentifierOther)
            return "category " + std::to_string(category->categoryID()) + " is outside the numbering 1 to 12";
        if (!categories.emplace(category->categoryID(), category).second)
            return "category " + std::to_string(category->categoryID()) + " twice";
        inFileOrder.push_back(category);
    }
    // This array, not the order of the category rows, decides the order of the top level. With
    // rows 1, 7, 2 and a top level of 2, 1, the categories come out as 2, 1, 7.
    for (const KQValue& id : file.get("topLevelCategoryIdentifiers").arrayValue()) {
        auto found = categories.find(id.integerValue());
        if (found == categories.end()) return "top-level category " + id.description() + " is not a category";
        if (std::find(out.topLevel.begin(), out.topLevel.end(), id.integerValue()) != out.topLevel.end())
            return "top-level category " + id.description() + " twice";
        out.topLevel.push_back(id.integerValue());
        out.categories.push_back(found->second);
    }
    // The others (such as the user's own characteristics) follow in the file's order.
    for (const auto& category : inFileOrder)
        if (std::find(out.topLevel.begin(), out.topLevel.end(), category->categoryID()) == out.topLevel.end())
            out.categories.push_back(category);

    std::set<std::pair<int64_t, std::string>> names;
    for (const KQValue& value : file.get("displayTypes").arrayValue()) {
        KQDictionary row = value.dictionaryValue();
        std::string reason;
        // A type that names no colour or icon of its own shows its category's, so no card or header stands bare.
        if (auto found = categories.find(row.get(XJDisplayTypeLookupKeyCategory).integerValue()); found != categories.end()) {
            // Filled in before the type is made, since a type is immutable afterwards. The test is
            // for the key, so a row that has the key with an empty value keeps that value.
            if (!row.contains(XJDisplayTypeLookupKeyColor)) row.set(XJDisplayTypeLookupKeyColor, found->second->color());
            if (!row.contains(XJDisplayTypeLookupKeyListIcon)) row.set(XJDisplayTypeLookupKeyListIcon, found->second->listIcon());
        }
        auto type = XJDisplayType::initFromDictionary(row, &reason);
        if (!type) return reason;
        const int64_t id = type->displayTypeIdentifier();
        const std::string at = "display type " + std::to_string(id) + ": ";
        // Lookup by identifier relies on index = identifier - 1, and this one test rules out gaps,
        // repeats and disorder. After four accepted types the next must be 5; another 4 or a jump
        // to 6 is refused.
        if (id != int64_t(out.types.size()) + 1) return at + "out of order (1 to 113, each once)";
        // Category 0 means none and needs no category row.
        if (type->categoryIdentifier() != 0 && !categories.count(type->categoryIdentifier())) return at + "unknown category";
        // The pair is what must be unique: two categories may each have a type of the same name.
        // Types without a category share group 0 and so may not repeat a name among themselves.
        if (!names.insert({type->categoryIdentifier(), type->displayName()}).second) return at + "name repeated in its category";
        if (const auto& objectType = type->objectType()) {
            // A negative code is accepted just for clinical types and documents. This comes before
            // the comparison of kinds, so an identifier the store lacks is reported as that and
            // not as a wrong kind.
            const bool known = objectType->code() >= 0 || objectType->isClinicalType() || type->kind() == "document";
            if (!known) return at + "the store has no type " + objectType->identifier();
            if (kindOf(objectType) != type->kind()) return at + "kind " + type->kind() + " but the store's type is " + kindOf(objectType);
            // One object type leads to one display type; a second row for it would leave
            // displayTypeForObjectType without a single answer.
            if (!out.byObjectType.emplace(objectType->identifier(), type).second) return at + "object type listed twice";
        } else if (type->kind() != "none") {
            return at + "kind " + type->kind() + " without an object type";
        }
        if (auto assumed = assumedKinds().find(id); assumed != assumedKinds().end() && assumed->second != type->kind())
            return at + "must be of kind " + assumed->second;
        // The check goes one way: other types may also be left out of search by their rows.
        if (unsearchable(id) && type->isSearchable()) return at + "must be excluded from search";
        out.types.push_back(type);
    }
    // The order check above cannot notice a file that ends early. One that stops after type 110
    // passes each row and is refused here, as 114 - 1 = 113 are needed.
    if (out.types.size() != size_t(XJDisplayTypeIdentifierEnding - 1)) return "the registry must hold display types 1 to 113";
    return std::nullopt;
}

// The static's initialiser runs once even when several threads arrive together; the others wait
// for it. The table is not freed, so references into it hold until the process ends.
const Registry& registry() {
    static const Registry* shared = [] {
        auto* made = new Registry();
        KQErrorRef error;
        const std::string text = XJDisplayTypeRegistryText();
        auto reason = build(KQJSON::valueWithData(KQData(text.begin(), text.end()), &error), *made);
        if (reason) {
            // Logged ahead of the assertion, whose own text does not say which row failed.
            KQLogFault(XJLogDefault(), "Display type registry: %{public}@", *reason);
            KQ_ASSERT(!"the built-in display type registry is sound");
        }
        return made;
    }();
    return *shared;
}

bool isBloodPressureQuantity(const XJObjectTypeRef& type) {
    return type && (type->identifier() == XJQuantityTypeIdentifierBloodPressureSystolic ||
                    type->identifier() == XJQuantityTypeIdentifierBloodPressureDiastolic);
}

// The correlation that stands for both the systolic and the diastolic quantity; assumedKinds holds
// row 13 to that kind.
constexpr int64_t kBloodPressure = 13;

}  // namespace

std::shared_ptr<XJDisplayTypeController> XJDisplayTypeController::sharedInstance() {
    return KQShared<XJDisplayTypeController>::get([] {
        auto controller = std::shared_ptr<XJDisplayTypeController>(new XJDisplayTypeController());
        // The result is not needed here; the call loads and checks the registry when the
        // controller is made instead of at the first lookup.
        registry();
        // Names come from the registry; observers still redraw, as the texts are the locale's.
        std::weak_ptr<XJDisplayTypeController> weak = controller;
        // The block holds the controller weakly, so the observer does not itself keep it alive.
        // Once the controller is gone, a locale change posts nothing.
        KQNotificationCenter::defaultCenter().addObserverForName(
            KQCurrentLocaleDidChangeNotification, nullptr, nullptr, [weak](const KQNotification&) {
                if (auto strong = weak.lock())
                    KQNotificationCenter::defaultCenter().postNotificationName(
                        XJDisplayTypeControllerDisplayTypeStringValuesChangedNotification, strong.get());
            });
        return controller;
    });
}

XJDisplayTypeRef XJDisplayTypeController::displayTypeWithIdentifier(int64_t identifier) const {
    const auto& types = registry().types;
    // Identifiers start at 1, so 0, negative numbers and 114 give nil. The lower bound must be
    // tested before the cast to size_t below.
    if (identifier < 1 || identifier > int64_t(types.size())) return nullptr;
    return types[size_t(identifier - 1)];
}

XJDisplayTypeRef XJDisplayTypeController::displayTypeForObjectType(const XJObjectTypeRef& type) const {
    if (!type) return nullptr;
    const auto& byType = registry().byObjectType;
    // Matched by identifier string, so another object for the same type finds the same row. Nil
    // when no row names the type.
    auto found = byType.find(type->identifier());
    return found == byType.end() ? nullptr : found->second;
}

XJDisplayTypeRef XJDisplayTypeController::displayTypeForObjectTypeUnifyingBloodPressureTypes(const XJObjectTypeRef& type) const {
    // Either half of a reading leads to the blood pressure type, where displayTypeForObjectType
    // would look for a row of the quantity's own. A null type fails the test and ends as nil.
    if (isBloodPressureQuantity(type)) return displayTypeWithIdentifier(kBloodPressure);
    return displayTypeForObjectType(type);
}

const std::vector<XJDisplayTypeRef>& XJDisplayTypeController::allDisplayTypes() const { return registry().types; }

// In identifier order, as the table is. 0 gives the types listed under no category, and an unknown
// number gives an empty list.
std::vector<XJDisplayTypeRef> XJDisplayTypeController::displayTypesForCategoryIdentifier(int64_t categoryIdentifier) const {
    std::vector<XJDisplayTypeRef> out;
    for (const auto& type : registry().types)
        if (type->categoryIdentifier() == categoryIdentifier) out.push_back(type);
    return out;
}

void XJDisplayTypeController::setWheelchairUseCharacteristicCache(std::shared_ptr<XJWheelchairUseCharacteristicCache> cache) {
    std::lock_guard lock(mutex_);
    wheelchairUseCharacteristicCache_ = std::move(cache);
}

// Returns a shared pointer of the caller's own, so the cache it got stays alive if another thread
// sets a new one.
std::shared_ptr<XJWheelchairUseCharacteristicCache> XJDisplayTypeController::wheelchairUseCharacteristicCache() const {
    std::lock_guard lock(mutex_);
    return wheelchairUseCharacteristicCache_;
}

std::shared_ptr<XJDisplayCategoryController> XJDisplayCategoryController::sharedInstance() {
    // Unlike the display type controller's, this factory does not call registry() itself.
    return KQShared<XJDisplayCategoryController>::get(
        [] { return std::shared_ptr<XJDisplayCategoryController>(new XJDisplayCategoryController()); });
}

XJDisplayCategoryRef XJDisplayCategoryController::categoryWithID(int64_t categoryID) const {
    for (const auto& category : registry().categories)
        if (category->categoryID() == categoryID) return category;
    return nullptr;
}

const std::vector<XJDisplayCategoryRef>& XJDisplayCategoryController::allDisplayCategories() const {
    return registry().categories;
}

const std::vector<int64_t>& XJDisplayCategoryController::topLevelCategoryIdentifiers() const { return registry().topLevel; }

// Gives the reason the text is refused, or nullopt when it passes. It fills a scratch table, so
// the shared one is untouched, and a refusal is returned without the log entry and assertion of
// registry().
std::optional<std::string> XJHealthInterfaceTesting::checkDisplayTypeRegistryText(const std::string& text) {
    Registry scratch;
    return build(KQJSON::valueWithData(KQData(text.begin(), text.end())), scratch);
}
