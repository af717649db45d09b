#pragma once

// The one place where the kind of data chooses a page, list provider or
// form: operations added to the display type (free functions taking it
// first). The tables hold class names; a class makes itself available by
// registering its factory for the initialiser shape the dispatch calls
// (QVRegister… below, beside the class), so the dispatch stands before the
// classes it names. A name without a factory answers none with a fault line
// naming it. Every answer is a new object; nothing is cached. Main thread.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/KQDate.h"
#include "platform/core/KQObject.h"
#include "platform/kits/healthinterface/XJDisplayType.h"
#include "platform/kits/healthinterface/XJUnitPreferenceController.h"
#include "platform/ui/UXViewController.h"

class QVProfile;
class QVDataListViewControllerDataProvider;

// Interactive chart option bits.
inline constexpr uint64_t QVChartOptionCurrentValueHidden = 0x40;
inline constexpr uint64_t QVChartOptionHourTimeScope = 0x80;
inline constexpr uint64_t QVChartOptionNoYearTimeScope = 0x100;
inline constexpr uint64_t QVChartOptionTilingDisabled = 0x200;

using QVProfileRef = std::shared_ptr<QVProfile>;
using QVDataProviderRef = std::shared_ptr<QVDataListViewControllerDataProvider>;
using QVPageRef = std::shared_ptr<UXViewController>;
using QVOptionalDate = std::optional<KQDate>;

// A page that can be told which display type to show first (the heart room).
class QVPreferredDisplayTypeSelecting {
public:
    virtual ~QVPreferredDisplayTypeSelecting() = default;
    virtual void setPreferredSelectedDisplayType(const XJDisplayTypeRef& displayType) = 0;
};

// One factory type per initialiser shape.
namespace QVDisplayTypeFactories {
// initWithDisplayType:profile:
using Provider = std::function<QVDataProviderRef(const XJDisplayTypeRef&, const QVProfileRef&)>;
// initWithDisplayType:profile:dataProvider:
using DataList = std::function<QVPageRef(const XJDisplayTypeRef&, const QVProfileRef&, const QVDataProviderRef&)>;
// initWithDisplayType:profile:unitController:initialStartDate:
using AddData = std::function<QVPageRef(const XJDisplayTypeRef&, const QVProfileRef&,
                                        const std::shared_ptr<XJUnitPreferenceController>&, const QVOptionalDate&)>;
// initWithDisplayType:displayCategory:profile:displayDate:
using TypeCategoryDate = std::function<QVPageRef(const XJDisplayTypeRef&, const XJDisplayCategoryRef&,
                                                 const QVProfileRef&, const QVOptionalDate&)>;
// initWithDisplayTypes:profile:displayDate:title:category:
using TypesDateTitleCategory = std::function<QVPageRef(const std::vector<XJDisplayTypeRef>&, const QVProfileRef&,
                                                       const QVOptionalDate&, const std::string&, const XJDisplayCategoryRef&)>;
// initWithDisplayTypes:profile:title:category:
using TypesTitleCategory = std::function<QVPageRef(const std::vector<XJDisplayTypeRef>&, const QVProfileRef&,
                                                   const std::string&, const XJDisplayCategoryRef&)>;
// initWithDisplayType:profile:
using TypeProfile = std::function<QVPageRef(const XJDisplayTypeRef&, const QVProfileRef&)>;
// initWithProfile:
using Profile = std::function<QVPageRef(const QVProfileRef&)>;
// initWithProfile:displayDate:
using ProfileDate = std::function<QVPageRef(const QVProfileRef&, const QVOptionalDate&)>;

// A later registration of a name replaces the earlier one.
void registerProvider(const std::string& className, Provider factory);
void registerDataList(const std::string& className, DataList factory);
void registerAddData(const std::string& className, AddData factory);
void registerTypeCategoryDate(const std::string& className, TypeCategoryDate factory);
void registerTypesDateTitleCategory(const std::string& className, TypesDateTitleCategory factory);
void registerTypesTitleCategory(const std::string& className, TypesTitleCategory factory);
void registerTypeProfile(const std::string& className, TypeProfile factory);
void registerProfile(const std::string& className, Profile factory);
void registerProfileDate(const std::string& className, ProfileDate factory);
// From here until the test environment's reset, registrations only cover
// (never replace) the lasting ones, and names no registration covers answer none.
void beginTestingOverrides();
}  // namespace QVDisplayTypeFactories

QVDataProviderRef qv_listViewControllerDataProviderWithProfileUnitController(
    const XJDisplayTypeRef& type, const QVProfileRef& profile, const std::shared_ptr<XJUnitPreferenceController>& units);
// The unit controller is accepted and not passed on.
QVDataProviderRef qv_listViewControllerDataProviderWithProfileUnitControllerIsHierarchical(
    const XJDisplayTypeRef& type, const QVProfileRef& profile, const std::shared_ptr<XJUnitPreferenceController>& units,
    bool hierarchical);
// The profile's unit controller would only be handed to the provider, which does not keep it.
QVPageRef qv_dataListViewControllerWithProfile(const XJDisplayTypeRef& type, const QVProfileRef& profile);
// None when there is no provider.
QVPageRef qv_dataListViewControllerWithProfileUnitController(const XJDisplayTypeRef& type, const QVProfileRef& profile,
                                                             const std::shared_ptr<XJUnitPreferenceController>& units);
QVPageRef qv_addDataViewControllerWithProfileUnitControllerInitialStartDate(
    const XJDisplayTypeRef& type, const QVProfileRef& profile, const std::shared_ptr<XJUnitPreferenceController>& units,
    const QVOptionalDate& initialStartDate);
std::vector<int64_t> qv_valueOrderForAddDataViewController(const XJDisplayTypeRef& type);
std::optional<int64_t> qv_defaultValueForAddDataViewController(const XJDisplayTypeRef& type);
// Time scopes: 0 year, 1 month, 2 week, 3 day, 4 hour. At least 1.
int64_t qv_stackedChartSectionsCountForTimeScope(const XJDisplayTypeRef& type, int64_t timeScope);
uint64_t qv_interactiveChartOptions(const XJDisplayTypeRef& type);
// The class names of the tables, and their classes (nil until registered).
std::string _qv_listViewControllerDataProviderClassName(const XJDisplayTypeRef& type, bool hierarchical);
const KQClass* _qv_listViewControllerDataProviderClass(const XJDisplayTypeRef& type, bool hierarchical);
std::string _qv_addDataViewControllerClassName(const XJDisplayTypeRef& type);
const KQClass* _qv_addDataViewControllerClass(const XJDisplayTypeRef& type);
QVPageRef qv_contextDetailViewControllerWithProfileDisplayDate(const XJDisplayTypeRef& type, const QVProfileRef& profile,
                                                               const QVOptionalDate& displayDate);
// None for the types without a page; the caller's programming errors (103,
// 104, 106 to 112, 114) also answer none, after a fault line.
QVPageRef qv_detailViewControllerWithProfileDisplayDate(const XJDisplayTypeRef& type, const QVProfileRef& profile,
                                                        const QVOptionalDate& displayDate);
