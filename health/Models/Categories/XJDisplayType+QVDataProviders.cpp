/*
 * Turns a display type's numeric identifier into a class name, then finds the factory registered
 * under that name and calls it to make a page, an entry form or a list provider. The factories
 * live in one shared registry with a table per call signature, filled by the register functions
 * and read through find, so a class must be registered before a dispatch asks for it. A second,
 * test-only layer can stand in for the lasting one until the test reset. Other functions answer by
 * identifier without the registry, such as chart options and value order.
 */
#include "health/Models/Categories/XJDisplayType+QVDataProviders.h"

#include <map>
#include <mutex>

#include "platform/core/KQShared.h"
#include "platform/kits/healthinterface/XJDisplayTypeController.h"
#include "platform/log/KQLog.h"
#include "platform/stores/health/XJLogs.h"
#include "platform/kits/healthinterface/XJHealthInterfaceStrings.h"

namespace {

// Every factory shape in one table per shape, lasting and test-scoped.
template <class Factory>
struct Table {
    // The overriding flag picks one of these maps for both writing and reading. A lookup that
    // misses in testing does not go on to lasting.
    std::map<std::string, Factory> lasting, testing;
};

// The one mutex guards the flag and all the tables, so a registration always lands in the layer
// that the flag names at that moment.
struct Factories {
    std::mutex mutex;
    bool overriding = false;
    Table<QVDisplayTypeFactories::Provider> provider;
    Table<QVDisplayTypeFactories::DataList> dataList;
    Table<QVDisplayTypeFactories::AddData> addData;
    Table<QVDisplayTypeFactories::TypeCategoryDate> typeCategoryDate;
    Table<QVDisplayTypeFactories::TypesDateTitleCategory> typesDateTitleCategory;
    Table<QVDisplayTypeFactories::TypesTitleCategory> typesTitleCategory;
    Table<QVDisplayTypeFactories::TypeProfile> typeProfile;
    Table<QVDisplayTypeFactories::Profile> profile;
    Table<QVDisplayTypeFactories::ProfileDate> profileDate;

    // Works for a table of any factory type and leaves its lasting map alone. The caller must
    // already hold the mutex.
    template <class F>
    void clearTesting(Table<F>& table) {
        table.testing.clear();
    }
};

Factories& factories() {
    // Made on the first call and never deleted. Registrations that run during static
    // initialisation therefore find it whatever the order, and the pointer held by the reset hook
    // stays valid.
    static Factories* shared = [] {
        auto* made = new Factories();
        kq::detail::addTestResetHook([made] {
            std::lock_guard lock(made->mutex);
            made->overriding = false;
            // A table added to Factories needs its own line here. Otherwise its test factories
            // would survive the reset and show up again at the next beginTestingOverrides.
            made->clearTesting(made->provider);
            made->clearTesting(made->dataList);
            made->clearTesting(made->addData);
            made->clearTesting(made->typeCategoryDate);
            made->clearTesting(made->typesDateTitleCategory);
            made->clearTesting(made->typesTitleCategory);
            made->clearTesting(made->typeProfile);
            made->clearTesting(made->profile);
            made->clearTesting(made->profileDate);
        });
        return made;
    }();
    return *shared;
}

// The member pointer names the table, and F is deduced from both table and factory, so a factory
// whose type does not match the table fails to compile. Assigning through the map's index replaces
// an earlier factory of the same name in that layer.
template <class F>
void add(Table<F> Factories::*table, const std::string& name, F factory) {
    Factories& f = factories();
    std::lock_guard lock(f.mutex);
    ((f.*table).*(f.overriding ? &Table<F>::testing : &Table<F>::lasting))[name] = std::move(factory);
}

// The factory of `name`, or none with a fault line naming the class.
template <class F>
F find(Table<F> Factories::*table, const std::string& name, const XJDisplayType& type) {
    // The factory is copied out under the lock and called by the dispatch functions after the lock
    // is released. A page's factory can thus register or dispatch in turn without blocking on this
    // non-recursive mutex.
    F found;
    {
        Factories& f = factories();
        std::lock_guard lock(f.mutex);
        const auto& map = f.overriding ? (f.*table).testing : (f.*table).lasting;
        if (auto it = map.find(name); it != map.end()) found = it->second;
    }
    // A name registered with an empty std::function counts as missing too.
    if (!found)
        KQLogFault(XJLogQuillmere(), "Display type %lld: class %{public}@ is not available",
                   static_cast<long long>(type.displayTypeIdentifier()), name);
    return found;
}

// A null type reads as 0, which none of the switches on idOf list, so it takes their default
// branch.
int64_t idOf(const XJDisplayTypeRef& type) { return type ? type->displayTypeIdentifier() : 0; }

// A null type, or one whose sample type is null or of another class, is not a category type.
bool isCategoryType(const XJDisplayTypeRef& type) {
    return type && std::dynamic_pointer_cast<const XJCategoryType>(type->sampleType()) != nullptr;
}

// 101 and 105 are in this set, yet they also have overview pages of their own in the detail
// function. Which page they get depends on the entry point used.
bool isHeartRoomType(int64_t id) { return id == 6 || id == 95 || id == 97 || id == 101 || id == 105; }

// Asks the class registry, not the factory tables. A class can be known here and still have no
// factory, so an answer does not mean that a page can be made.
const KQClass* classNamed(const std::string& name, const XJDisplayType& type) {
    const KQClass* cls = KQClass::named(name);
    if (!cls)
        KQLogFault(XJLogQuillmere(), "Display type %lld: class %{public}@ is not registered",
                   static_cast<long long>(type.displayTypeIdentifier()), name);
    return cls;
}

}  // namespace

namespace QVDisplayTypeFactories {
// Each function ties one call signature to one table, and a dispatch searches just the table it
// expects. QVSleepRoomViewController registered through registerTypeCategoryDate would be stored
// but not found, because type 58 looks in typesDateTitleCategory.
void registerProvider(const std::string& n, Provider f) { add(&Factories::provider, n, std::move(f)); }
void registerDataList(const std::string& n, DataList f) { add(&Factories::dataList, n, std::move(f)); }
void registerAddData(const std::string& n, AddData f) { add(&Factories::addData, n, std::move(f)); }
void registerTypeCategoryDate(const std::string& n, TypeCategoryDate f) { add(&Factories::typeCategoryDate, n, std::move(f)); }
void registerTypesDateTitleCategory(const std::string& n, TypesDateTitleCategory f) {
    add(&Factories::typesDateTitleCategory, n, std::move(f));
}
void registerTypesTitleCategory(const std::string& n, TypesTitleCategory f) {
    add(&Factories::typesTitleCategory, n, std::move(f));
}
void registerTypeProfile(const std::string& n, TypeProfile f) { add(&Factories::typeProfile, n, std::move(f)); }
void registerProfile(const std::string& n, Profile f) { add(&Factories::profile, n, std::move(f)); }
void registerProfileDate(const std::string& n, ProfileDate f) { add(&Factories::profileDate, n, std::move(f)); }
// Sets the flag and clears nothing, so a second call before the reset keeps the test factories
// registered so far.
void beginTestingOverrides() {
    Factories& f = factories();
    std::lock_guard lock(f.mutex);
    f.overriding = true;
}
}  // namespace QVDisplayTypeFactories

// Specific identifiers come first, then the general rule: a category sample type gets the category
// provider, and the rest get a quantity provider chosen by the hierarchical flag.
std::string _qv_listViewControllerDataProviderClassName(const XJDisplayTypeRef& type, bool hierarchical) {
    switch (idOf(type)) {
        case 13: return "QVBloodPressureListDataProvider";
        case 58: return "QVSleepListDataProvider";
        case 72: return "QVWorkoutListDataProvider";
        // When not hierarchical, the break leads to the general rule below the switch, not to an
        // empty name.
        case 75:
            if (hierarchical) return "QVOrvaneStandHourStatisticsListDataProvider";
            break;
        case 79: return "QVSexualActivityListDataProvider";
        case 87: return "QVDocumentListDataProvider";
        case 90: return "QVMindfulSessionListDataProvider";
        case 96: return "QVInsulinDeliveryListDataProvider";
        case 100: return hierarchical ? "QVHeartRateVariabilityListStatisticsDataProvider" : "QVHeartRateVariabilityDataProvider";
        case 101: return "QVTachycardiaListDataProvider";
        // Keeps the plain quantity provider even when hierarchical is true, where the general rule
        // could pick the statistics one.
        case 104: return "QVQuantityListDataProvider";
        case 105: return "QVBradycardiaListDataProvider";
        default: break;
    }
    if (isCategoryType(type)) return "QVCategoryListDataProvider";
    return hierarchical ? "QVQuantityListStatisticsDataProvider" : "QVQuantityListDataProvider";
}

// The null check matters because the name function still answers a quantity provider's name for a
// null type.
const KQClass* _qv_listViewControllerDataProviderClass(const XJDisplayTypeRef& type, bool hierarchical) {
    return type ? classNamed(_qv_listViewControllerDataProviderClassName(type, hierarchical), *type) : nullptr;
}

// Several category types share one form, and types not listed get the general form, so the name is
// never empty.
std::string _qv_addDataViewControllerClassName(const XJDisplayTypeRef& type) {
    switch (idOf(type)) {
        case 3: return "QVHeightAddDataViewController";
        case 13: return "QVBloodPressureAddDataViewController";
        case 58:
        case 77:
        case 78:
        case 82:
        case 90: return "QVCategoryAddDataViewController";
        case 72: return "QVWorkoutAddDataViewController";
        case 73: return "QVBloodGlucoseAddDataViewController";
        case 79: return "QVSexualActivityAddDataViewController";
        case 80: return "QVMenstruationAddDataViewController";
        case 81: return "QVUVExposureAddDataViewController";
        case 96: return "QVInsulinDeliveryAddDataViewController";
        default: return "QVDisplayTypeAddDataViewController";
    }
}

const KQClass* _qv_addDataViewControllerClass(const XJDisplayTypeRef& type) {
    return type ? classNamed(_qv_addDataViewControllerClassName(type), *type) : nullptr;
}

QVDataProviderRef qv_listViewControllerDataProviderWithProfileUnitController(
    const XJDisplayTypeRef& type, const QVProfileRef& profile, const std::shared_ptr<XJUnitPreferenceController>& units) {
    // The short-circuit keeps a null type from being dereferenced; the called function then
    // answers none.
    return qv_listViewControllerDataProviderWithProfileUnitControllerIsHierarchical(
        type, profile, units, type && type->showAllDataHierarchically());
}

QVDataProviderRef qv_listViewControllerDataProviderWithProfileUnitControllerIsHierarchical(
    const XJDisplayTypeRef& type, const QVProfileRef& profile, const std::shared_ptr<XJUnitPreferenceController>&,
    bool hierarchical) {
    if (!type) return nullptr;
    // The hierarchical flag only chooses the class name. The factory is not told of it, so the two
    // kinds of list must be different classes.
    auto factory = find(&Factories::provider, _qv_listViewControllerDataProviderClassName(type, hierarchical), *type);
    return factory ? factory(type, profile) : nullptr;
}

QVPageRef qv_dataListViewControllerWithProfile(const XJDisplayTypeRef& type, const QVProfileRef& profile) {
    return qv_dataListViewControllerWithProfileUnitController(type, profile, nullptr);
}

QVPageRef qv_dataListViewControllerWithProfileUnitController(const XJDisplayTypeRef& type, const QVProfileRef& profile,
                                                             const std::shared_ptr<XJUnitPreferenceController>& units) {
    // The provider is made first because the page needs it. A null type yields no provider, so the
    // dereference below is reached only with a type present.
    auto provider = qv_listViewControllerDataProviderWithProfileUnitController(type, profile, units);
    if (!provider) return nullptr;
    auto factory = find(&Factories::dataList, "QVDataListViewController", *type);
    return factory ? factory(type, profile, provider) : nullptr;
}

QVPageRef qv_addDataViewControllerWithProfileUnitControllerInitialStartDate(
    const XJDisplayTypeRef& type, const QVProfileRef& profile, const std::shared_ptr<XJUnitPreferenceController>& units,
    const QVOptionalDate& initialStartDate) {
    if (!type) return nullptr;
    // Unlike the list provider's factory, this one does receive the unit controller and the start
    // date, either of which may be empty.
    auto factory = find(&Factories::addData, _qv_addDataViewControllerClassName(type), *type);
    return factory ? factory(type, profile, units, initialStartDate) : nullptr;
}

// The order is deliberate data, not a numeric sort: type 75 puts 1 before 0, and type 80 puts 5
// before 1 to 4. An empty list means that the type has no order laid down here.
std::vector<int64_t> qv_valueOrderForAddDataViewController(const XJDisplayTypeRef& type) {
    switch (idOf(type)) {
        case 58: return {0, 1};
        case 75: return {1, 0};
        case 77: return {1, 2, 3, 4, 5};
        case 78: return {1, 2, 3};
        case 80: return {5, 1, 2, 3, 4};
        default: return {};
    }
}

// For type 58 the default is the value 0, which differs from none. Callers must test whether the
// optional is set, not whether its value is zero.
std::optional<int64_t> qv_defaultValueForAddDataViewController(const XJDisplayTypeRef& type) {
    if (idOf(type) == 58) return 0;
    return std::nullopt;
}

int64_t qv_stackedChartSectionsCountForTimeScope(const XJDisplayTypeRef& type, int64_t timeScope) {
    if (!type) return 1;
    // The stacked interval style gives one section however many labels there are. A type without
    // charting rules goes on to the label count.
    if (type->chartingRules() && type->chartingRules()->chartStyleForTimeScope(timeScope) == XJChartStyleStackedInterval)
        return 1;
    const size_t labels = type->xj_enumeratedValueLabels().size();
    // No labels or one label gives 1, and five labels give 5, so the result can be used as a
    // divisor.
    return labels <= 1 ? 1 : int64_t(labels);
}

uint64_t qv_interactiveChartOptions(const XJDisplayTypeRef& type) {
    switch (idOf(type)) {
        case 6:
        case 95:
        case 97: return QVChartOptionHourTimeScope;
        case 77:
        // The options are separate bits joined by OR: 0x200 and 0x40 give 0x240.
        case 78: return QVChartOptionTilingDisabled | QVChartOptionCurrentValueHidden;
        case 80: return QVChartOptionTilingDisabled;
        case 82: return QVChartOptionCurrentValueHidden;
        case 96: return QVChartOptionNoYearTimeScope;
        default: return 0;
    }
}

QVPageRef qv_contextDetailViewControllerWithProfileDisplayDate(const XJDisplayTypeRef& type, const QVProfileRef& profile,
                                                               const QVOptionalDate& displayDate) {
    // A null type also goes this way, and the detail function answers none for it.
    if (!type || !isHeartRoomType(type->displayTypeIdentifier()))
        return qv_detailViewControllerWithProfileDisplayDate(type, profile, displayDate);
    auto factory = find(&Factories::profileDate, "QVHeartRoomViewController", *type);
    if (!factory) return nullptr;
    auto room = factory(profile, displayDate);
    // A page that does not implement the interface is still returned, just without a preselected
    // type. A null page fails the cast as well, so nothing is called on it.
    if (auto selecting = std::dynamic_pointer_cast<QVPreferredDisplayTypeSelecting>(room))
        selecting->setPreferredSelectedDisplayType(type);
    return room;
}

// The order of the tests decides the answer: identifiers refused with a fault line, then types
// with a page of their own, then types that quietly have none, and last the general page for what
// remains of 1 to 100. So 107 logs and gives none, 99 gives none silently, and 5 gets the general
// page.
QVPageRef qv_detailViewControllerWithProfileDisplayDate(const XJDisplayTypeRef& type, const QVProfileRef& profile,
                                                        const QVOptionalDate& displayDate) {
    if (!type) return nullptr;
    const int64_t id = type->displayTypeIdentifier();
    // These reach here from a search result or a restored chain, so they log and answer none rather than stop.
    if (id == 103 || (id >= 106 && id <= 112)) {
        KQLogFault(XJLogQuillmere(), "No detail view controller available for %{public}@", type->description());
        return nullptr;
    }
    if (id == 104) {
        KQLogFault(XJLogQuillmere(), "Reserved for future view controller");
        return nullptr;
    }
    // The range test further down would also refuse this identifier, but without a fault line.
    if (id == XJDisplayTypeIdentifierEnding) {
        KQLogFault(XJLogQuillmere(), "No detail view controller available for XJDisplayTypeIdentifierEnding");
        return nullptr;
    }
    switch (id) {
        case 58: {
            auto factory = find(&Factories::typesDateTitleCategory, "QVSleepRoomViewController", *type);
            // This page takes a list of types, so the single type is wrapped in a list of one.
            return factory ? factory({type}, profile, displayDate, type->displayName(),
                                     XJDisplayCategoryController::sharedInstance()->categoryWithID(XJDisplayCategoryIdentifierSleep))
                           : nullptr;
        }
        case 72: {
            auto factory = find(&Factories::typeCategoryDate, "QVWorkoutsDetailViewController", *type);
            // The category argument is passed as null, so the registered factory has to accept
            // that.
            return factory ? factory(type, nullptr, profile, displayDate) : nullptr;
        }
        case 87: {
            auto factory = find(&Factories::typesTitleCategory, "QVDocumentOverviewViewController", *type);
            // This signature has no date, so a display date given by the caller is dropped here,
            // as it is for 101, 102, 105 and 113 below.
            return factory ? factory({type}, profile, XJHealthFrameworkLocalizedString("CLINICAL_DOCUMENTS"),
                                     XJDisplayCategoryController::sharedInstance()->categoryWithID(XJDisplayCategoryIdentifierHealthRecords))
                           : nullptr;
        }
        case 101:
        case 105: {
            // Both types use the same signature and differ only in the class name.
            auto factory = find(&Factories::typeProfile,
                                id == 101 ? "QVTachycardiaOverviewViewController" : "QVBradycardiaOverviewViewController", *type);
            return factory ? factory(type, profile) : nullptr;
        }
        case 102:
        case 113: {
            auto factory = find(&Factories::profile, "QVMedicalRecordCategoryViewController", *type);
            return factory ? factory(profile) : nullptr;
        }
        // These lie within 1 to 100, so without their own cases they would get the general page
        // below.
        case 9:
        case 12:
        case 54:
        case 60:
        case 99: return nullptr;
        default: break;
    }
    // The types above 100 that have a page have already returned from the switch. What stops here
    // is an identifier such as 0 or 120.
    if (id < 1 || id > 100) return nullptr;
    // Heart types 6, 95 and 97 get this general page when asked for directly; only the context
    // function sends them to the heart room.
    auto factory = find(&Factories::typeCategoryDate, "QVDisplayTypeDetailViewController", *type);
    return factory ? factory(type, nullptr, profile, displayDate) : nullptr;
}
