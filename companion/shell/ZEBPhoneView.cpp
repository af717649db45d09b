/*
 * Draws the user's phone by turning two device answers, the product type and a colour, into the
 * name of a picture. initWithStyle settles that picture once, trying a stock finish when the
 * colour is unknown or its file is missing, and nests the screen picture inside it. sizeThatFits
 * and layoutSubviews then work from the picture that was chosen. The product type is cached for
 * the whole process behind a mutex, while the colour is asked for again with each view.
 */
#include "companion/shell/ZEBPhoneView.h"

#include <cmath>
#include <map>
#include <mutex>

#include "companion/shell/ZEBLog.h"
#include "companion/shell/ZEBUtilities.h"
#include "platform/core/KQShared.h"
#include "platform/device/KQDeviceAnswerNames.h"
#include "platform/device/KQDeviceAnswers.h"
#include "platform/fs/KQBundle.h"
#include "platform/fs/KQFileManager.h"
#include "platform/settingskit/XKTScreenValues.h"
#include "platform/ui/UXFont.h"
#include "platform/ui/UXScreen.h"

KQ_REGISTER_CLASS(ZEBPhoneView)

namespace {

// Selects the device answer that holds the finish: Enclosure reads a text looked up in
// enclosureColors, Housing reads a number looked up in housingColors.
enum class ColorMethod { Enclosure, Housing };

struct Family {
    const char* name;
    ColorMethod method;
};

// Our phone families, by product-type code (one or two codes each).
const std::map<std::string, Family>& families() {
    // Built on the first call, which C++ makes thread-safe, and shared afterwards. The match is on
    // the whole code, so "VP63,11" and "VP63,12" each need their own entry to give "cedar".
    static const std::map<std::string, Family> table{
        {"VP61,11", {"aster", ColorMethod::Housing}},      {"VP62,11", {"birch", ColorMethod::Housing}},
        {"VP63,11", {"cedar", ColorMethod::Housing}},      {"VP63,12", {"cedar", ColorMethod::Housing}},
        {"VP64,11", {"dune", ColorMethod::Housing}},       {"VP65,11", {"elm", ColorMethod::Enclosure}},
        {"VP65,12", {"elm", ColorMethod::Enclosure}},      {"VP66,11", {"fern", ColorMethod::Enclosure}},
        {"VP66,12", {"fern", ColorMethod::Enclosure}},     {"VP67,11", {"grove", ColorMethod::Enclosure}},
        {"VP67,12", {"grove", ColorMethod::Enclosure}},    {"VP68,11", {"heath", ColorMethod::Enclosure}},
        {"VP68,12", {"heath", ColorMethod::Enclosure}},    {"VP69,11", {"iris", ColorMethod::Enclosure}},
        {"VP69,12", {"iris", ColorMethod::Enclosure}},     {"VP70,11", {"juniper", ColorMethod::Enclosure}},
        {"VP70,12", {"juniper", ColorMethod::Enclosure}}, {"VP71,11", {"kelp", ColorMethod::Enclosure}},
        {"VP71,12", {"kelp", ColorMethod::Enclosure}},    {"VP72,11", {"larch", ColorMethod::Housing}},
        {"VP72,12", {"larch", ColorMethod::Housing}},     {"VP73,11", {"moss", ColorMethod::Housing}},
    };
    return table;
}

// Must stay a key of families(): initWithStyle looks it up with at(), which throws for a missing
// key. It leads to "larch".
constexpr const char kDefaultProductType[] = "VP72,11";
// The one family whose fallback finish is white.
constexpr const char kWhiteFallbackFamily[] = "aster";

const std::map<std::string, std::string>& enclosureColors() {
    // Keys are lower case and lack the leading character that colorFor cuts off, and the lookup is
    // exact. Two keys may share a finish, as "e1ccb5" and "e1ccb7" both give "gold".
    static const std::map<std::string, std::string> table{
        {"1f2020", "black"},    {"e1e4e3", "white"},     {"d7d9d8", "silver"},  {"99989b", "space"},
        {"e1ccb5", "gold"},     {"e1ccb7", "gold"},      {"e4c1b9", "rose"},    {"272728", "jet"},
        {"b9b7ba", "graphite"}, {"fcebd3", "sand"},      {"a50011", "red"},     {"f3f3ec", "pearl"},
        {"0a0a0a", "onyx"},     {"ffe681", "yellow"},    {"ff6e5a", "coral"},   {"5eb0e5", "blue"},
        {"4e5851", "pine"},     {"d1cdda", "lavender"},  {"aee1cd", "mint"},    {"3b3b3c", "slate"},
    };
    return table;
}

const std::map<int64_t, std::string>& housingColors() {
    static const std::map<int64_t, std::string> table{{1, "black"}, {2, "white"}, {3, "gold"},
                                                      {4, "rose"},  {5, "red"},   {6, "silver"}};
    return table;
}

struct ProductTypeState {
    std::mutex mutex;
    // Unset means not asked yet; an empty string counts as an answer and is kept.
    std::optional<std::string> productType;
};

ProductTypeState& productTypeState() {
    // Allocated once and never freed, so the raw pointer held by the reset hook stays valid and no
    // static destructor can take the mutex away from a late caller.
    static ProductTypeState* s = [] {
        auto* made = new ProductTypeState();
        kq::detail::addTestResetHook([made] {
            std::lock_guard lock(made->mutex);
            made->productType.reset();
        });
        return made;
    }();
    return *s;
}

std::string currentProductType() {
    // The lock is held across the device query, so two threads arriving together ask only once.
    // The mutex is not recursive: nothing called below may come back here.
    std::lock_guard lock(productTypeState().mutex);
    if (!productTypeState().productType)
        productTypeState().productType = KQDeviceAnswers::copyAnswer(KQDeviceAnswerProductType).stringValue();
    return *productTypeState().productType;
}

std::optional<std::string> colorFor(const Family& family) {
    if (family.method == ColorMethod::Enclosure) {
        const std::string answer = KQDeviceAnswers::copyAnswer(KQDeviceAnswerDeviceEnclosureColor).stringValue();
        // Drops the first character, so "#1f2020" becomes "1f2020" and gives "black". The empty
        // case is kept apart because substr(1) throws on an empty string.
        const std::string hex = answer.empty() ? answer : answer.substr(1);
        if (auto found = enclosureColors().find(hex); found != enclosureColors().end()) return found->second;
        KQLogDefault(zeb_log(), "Not a known enclosure color! (%@)", answer);
        return std::nullopt;
    }
    const KQValue housing = KQDeviceAnswers::copyAnswer(KQDeviceAnswerHousingColor);
    // The isNumber test is needed besides the lookup: integerValue of some other kind of value
    // could match a key by chance.
    if (auto found = housingColors().find(housing.integerValue()); housing.isNumber() && found != housingColors().end())
        return found->second;
    KQLogDefault(zeb_log(), "Not a known product color! (housingColor: %@)", housing.description());
    return std::nullopt;
}

std::string answerText(const char* key) {
    const KQValue value = KQDeviceAnswers::copyAnswer(key);
    return value.isNil() ? std::string("(null)") : value.isString() ? value.stringValue() : value.description();
}

}  // namespace

UXImageRef ZEBAppImageNamed(const std::string& name) {
    if (name.empty()) return nullptr;
    return UXImage::imageNamedInBundleScale(name, KQBundle::mainBundle(), UXScreen::mainScreen()->scale());
}

std::string ZEBPhoneView::imageNameForStyleFamilyColor(int64_t style, const std::string& family, const std::string& color) {
    // Style 1 with "elm" and "black" gives "PhoneUnlock-elm-black". Other styles have an empty
    // prefix but keep the dash, "-elm-black", so the picture files must be named that way.
    return ZEBDeviceAssetPath((style == 1 ? std::string("PhoneUnlock") : std::string()) + "-" + family + "-" + color);
}

std::optional<std::string> ZEBPhoneView::familyForProductType(const std::string& productType) {
    if (auto found = families().find(productType); found != families().end()) return std::string(found->second.name);
    KQLogDefault(zeb_log(), "Not a known product type! (%@)", productType);
    return std::nullopt;
}

void ZEBPhoneView::_forgetProductTypeForTesting() {
    std::lock_guard lock(productTypeState().mutex);
    productTypeState().productType.reset();
}

std::shared_ptr<ZEBPhoneView> ZEBPhoneView::initWithStyle(int64_t style) {
    // The constructor is protected, so make_shared cannot reach it.
    auto view = std::shared_ptr<ZEBPhoneView>(new ZEBPhoneView());
    view->_initWithFrame({});
    view->style_ = style;
    std::string productType = currentProductType();
    auto family = familyForProductType(productType);
    std::optional<std::string> color;
    if (family) {
        // at() cannot throw here, since familyForProductType has just found the same key.
        color = colorFor(families().at(productType));
    } else {
        // An unknown product type gets a colour too, so the first load already looks for a real
        // file, the silver "larch".
        productType = kDefaultProductType;
        family = families().at(productType).name;
        color = "silver";
    }
    // Captures by reference, so the second call sees the replaced colour. Without a colour the
    // name ends in a dash, as in "-elm-", and no file is looked for; the null result leads to the
    // fallback.
    auto load = [&] {
        view->deviceImageName_ = imageNameForStyleFamilyColor(style, *family, color.value_or(""));
        KQLogDefault(zeb_log(), "ZEBPhoneView: (%@)", view->deviceImageName_);
        // The file alone: a family without its picture falls back to another below.
        return color ? UXImage::imageFileNamedInBundleScale(view->deviceImageName_, KQBundle::mainBundle(), UXScreen::mainScreen()->scale())
                     : nullptr;
    };
    UXImageRef picture = load();
    // Reached for an unknown finish and also for a known one without a file: if "-fern-mint" is
    // missing, "-fern-silver" is tried. On internal installs the label is added even when that
    // second try succeeds.
    if (!color || !picture) {
        color = *family == kWhiteFallbackFamily ? "white" : "silver";
        picture = load();
        if (KQDeviceAnswers::isInternalInstall()) {
            auto label = UXLabel::initWithFrame({});
            label->setFont(UXFont::systemFontOfSize(11));
            label->setText("<<Internal Only UI: Telvar image not correct? Before you file a snagbook please see 26125543...>>");
            label->setTextColor(UXColor::colorWithWhiteAlpha(0.667, 1));
            label->setNumberOfLines(0);
            label->setTextAlignment(UXTextAlignment::Center);
            view->internalErrorLabel_ = label;
        }
    }
    // No picture even then: the placeholder says so where the phone belongs.
    if (!picture && !view->deviceImageName_.empty()) picture = ZEBAppImageNamed(view->deviceImageName_);
    view->deviceImageView_ = UXImageView::initWithImage(picture);
    view->addSubview(view->deviceImageView_);
    // Starts without a picture. As a child of the phone picture, its frame is measured from the
    // phone's corner and not from this view's.
    view->screenImageView_ = UXImageView::initWithImage(nullptr);
    view->deviceImageView_->addSubview(view->screenImageView_);
    KQLogDefault(zeb_log(), "enclosure %@, color %@, rgb color %@", answerText(KQDeviceAnswerDeviceEnclosureColor),
                 answerText(KQDeviceAnswerDeviceColor), answerText(KQDeviceAnswerDeviceEnclosureRGBColor));
    if (view->internalErrorLabel_) view->deviceImageView_->addSubview(view->internalErrorLabel_);
    return view;
}

void ZEBPhoneView::setScreenImageName(const std::string& name) {
    screenImageName_ = name;
    if (name.empty()) {
        screenImageView_->setImage(nullptr);
        return;
    }
    screenImageView_->setImage(ZEBAppImageNamed(ZEBDeviceAssetPath(name)));
    // layoutSubviews takes the frame's size from the image, so a new picture needs a new layout
    // pass.
    setNeedsLayout();
}

GRSize ZEBPhoneView::sizeThatFits(GRSize size) const {
    return deviceImageView_ ? deviceImageView_->sizeThatFits(size) : GRSize{};
}

void ZEBPhoneView::layoutSubviews() {
    UXView::layoutSubviews();
    if (!deviceImageView_) return;
    const double scale = UXScreen::mainScreen()->scale();
    // Rounds to whole device pixels: at scale 3, 10.4 becomes 31.2, then 31, then about 10.33.
    // Edges between pixels would look blurred.
    auto pixel = [scale](double value) { return std::round(value * scale) / scale; };
    const GRSize size = deviceImageView_->sizeThatFits(bounds().size);
    const GRRect box = bounds();
    deviceImageView_->setFrame(GRRect(pixel(box.origin.x + (box.size.width - size.width) / 2),
                                      pixel(box.origin.y + (box.size.height - size.height) / 2), size.width, size.height));
    // Offset, in points, of the screen picture within the phone picture. Other styles and screen
    // types not listed below keep the corner.
    GRPoint origin{0, 0};
    if (style_ == 1) {
        switch (XKTCurrentScreenType()) {
            case 1: origin = {26.5, 55.5}; break;
            case 2: origin = {39, 43}; break;
            case 3:
            case 4: origin = {30, 53}; break;
            default: break;
        }
    }
    auto screen = screenImageView_->image();
    screenImageView_->setFrame(GRRect(origin.x, origin.y, screen ? screen->size().width : 0, screen ? screen->size().height : 0));
    if (internalErrorLabel_) {
        const GRRect device = deviceImageView_->frame();
        // The huge height leaves the label free to wrap at 140 points into as many lines as it
        // needs.
        const double height = internalErrorLabel_->sizeThatFits(GRSize{140, 1e6}).height;
        internalErrorLabel_->setFrame(GRRect(device.origin.x + device.size.width, 10, 140, height));
    }
}
