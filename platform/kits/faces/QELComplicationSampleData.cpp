/*
 * Turns complication templates and the sample collections that hold them into keyed archives and
 * back, and looks templates up by family. A collection keeps a map from family to template beside
 * an ordered list of supported families; setTemplateForFamily keeps the two in step, and decoding
 * goes through it as well. Text, family and template entries of the wrong kind end decoding with
 * an unarchive exception, so no half-filled object is returned.
 */
#include "platform/kits/faces/QELComplicationSampleData.h"

#include <algorithm>

#include "platform/core/KQException.h"
#include "platform/kits/faces/QELDefines.h"

KQ_REGISTER_SECURE_CODING(ZLVComplicationTemplate)
KQ_REGISTER_SECURE_CODING(QELComplicationSampleData)

std::string ZLVStringForComplicationFamily(ZLVComplicationFamily family) {
    // A family cast from an archived number may have no enumerator. It matches no case and reaches
    // the return after the switch: 5 gives "Unknown(5)".
    switch (family) {
    case ZLVComplicationFamily::GridSmall: return "GridSmall";
    case ZLVComplicationFamily::GridLarge: return "GridLarge";
    case ZLVComplicationFamily::StripSmall: return "StripSmall";
    case ZLVComplicationFamily::StripLarge: return "StripLarge";
    case ZLVComplicationFamily::RoundSmall: return "RoundSmall";
    case ZLVComplicationFamily::ExtraLarge: return "ExtraLarge";
    case ZLVComplicationFamily::Graphic: return "Graphic";
    }
    return "Unknown(" + std::to_string(static_cast<int64_t>(family)) + ")";
}

std::shared_ptr<ZLVComplicationTemplate> ZLVComplicationTemplate::templateWithFamilyTexts(ZLVComplicationFamily family,
                                                                                        KQDictionary texts) {
    // The constructor is protected, which std::make_shared could not reach, so the object is
    // created with new inside a member.
    return std::shared_ptr<ZLVComplicationTemplate>(new ZLVComplicationTemplate(family, std::move(texts)));
}

std::shared_ptr<ZLVComplicationTemplate> ZLVComplicationTemplate::initWithCoder(KQCoder& coder) {
    auto family = static_cast<ZLVComplicationFamily>(coder.decodeInt64ForKey("family"));
    KQValue texts = coder.decodeObjectOfClassForKey(KQValueClasses::dictionary(), "texts");
    // QELValidateDictionary reports a bad key or value as an invalid argument. It is rethrown with
    // the same reason as an unarchive exception, so a caller that decodes has one kind of failure
    // to handle for bad content. A nil value skips the check, which would refuse it as not being a
    // dictionary.
    try {
        if (!texts.isNil()) QELValidateDictionary(texts, {QELValueClass::String}, {QELValueClass::String});
    } catch (const KQException& exception) {
        throw KQException(KQInvalidUnarchiveOperationException, exception.reason());
    }
    return templateWithFamilyTexts(family, texts.dictionaryValue());
}

void ZLVComplicationTemplate::encodeWithCoder(KQCoder& coder) const {
    coder.encodeInt64ForKey(static_cast<int64_t>(family_), "family");
    coder.encodeObjectForKey(texts_, "texts");
}

bool ZLVComplicationTemplate::isEqual(const KQObject& other) const {
    auto* o = kq::as<ZLVComplicationTemplate>(&other);
    return o && o->family_ == family_ && o->texts_ == texts_;
}

std::string ZLVComplicationTemplate::description() const {
    return "<ZLVComplicationTemplate " + ZLVStringForComplicationFamily(family_) + " " + texts_.description() + ">";
}

std::shared_ptr<QELComplicationSampleData> QELComplicationSampleData::init() {
    return std::shared_ptr<QELComplicationSampleData>(new QELComplicationSampleData());
}

std::shared_ptr<QELComplicationSampleData> QELComplicationSampleData::initWithSupportedFamilies(
    std::vector<ZLVComplicationFamily> families) {
    auto data = init();
    // Keeps the first mention of each family and its place: RoundSmall, GridSmall, RoundSmall
    // becomes RoundSmall, GridSmall.
    for (auto family : families) {
        if (std::find(data->supportedFamilies_.begin(), data->supportedFamilies_.end(), family) ==
            data->supportedFamilies_.end())
            data->supportedFamilies_.push_back(family);
    }
    return data;
}

std::shared_ptr<QELComplicationSampleData> QELComplicationSampleData::initWithCoder(KQCoder& coder) {
    std::vector<ZLVComplicationFamily> families;
    KQValue supported = coder.decodeObjectOfClassesForKey(KQClassSet{KQValueClasses::array(), KQValueClasses::number()},
                                                          "families");
    for (const auto& entry : supported.arrayValue()) {
        // The class set lets through numbers in general and also nested arrays, so each entry is
        // tested before it is cast to a family.
        if (!entry.isInteger()) throw KQException(KQInvalidUnarchiveOperationException, "family is not an integer");
        families.push_back(static_cast<ZLVComplicationFamily>(entry.integerValue()));
    }
    // The families go in before the templates because setTemplateForFamily appends a family that
    // is not yet listed. With a saved order of RoundSmall, GridSmall, adding the templates first
    // would list GridSmall first, since they are archived in ascending family order.
    auto data = initWithSupportedFamilies(std::move(families));
    KQValue templates = coder.decodeObjectOfClassesForKey(
        KQClassSet{KQValueClasses::array(), ZLVComplicationTemplate::kqClass()}, "templates");
    for (const auto& entry : templates.arrayValue()) {
        auto sample = entry.objectAs<ZLVComplicationTemplate>();
        if (!sample) throw KQException(KQInvalidUnarchiveOperationException, "sample data holds a non-template");
        // The archive has no separate key for a template, so its own family decides its slot. A
        // second template of the same family replaces the first.
        data->setTemplateForFamily(sample, sample->family());
    }
    return data;
}

void QELComplicationSampleData::encodeWithCoder(KQCoder& coder) const {
    KQArray templates;
    for (const auto& [family, sample] : templates_) templates.add(sample);
    coder.encodeObjectForKey(templates, "templates");
    KQArray families;
    for (auto family : supportedFamilies_) families.add(static_cast<int64_t>(family));
    coder.encodeObjectForKey(families, "families");
}

std::shared_ptr<ZLVComplicationTemplate> QELComplicationSampleData::templateForFamily(ZLVComplicationFamily family) const {
    auto it = templates_.find(family);
    return it == templates_.end() ? nullptr : it->second;
}

void QELComplicationSampleData::setTemplateForFamily(std::shared_ptr<ZLVComplicationTemplate> sample,
                                                     ZLVComplicationFamily family) {
    // The family is listed before the template is stored, so a family that has a template is also
    // a supported one.
    if (sample) {
        if (std::find(supportedFamilies_.begin(), supportedFamilies_.end(), family) == supportedFamilies_.end())
            supportedFamilies_.push_back(family);
        templates_[family] = std::move(sample);
    } else {
        // A null sample removes the template but leaves the family in the supported list. Removing
        // one that was never set does nothing.
        templates_.erase(family);
    }
}

bool QELComplicationSampleData::isEqual(const KQObject& other) const {
    auto* o = kq::as<QELComplicationSampleData>(&other);
    // With equal sizes, finding each family of this map in the other one proves that both hold the
    // same families, so one pass is enough.
    if (!o || o->templates_.size() != templates_.size()) return false;
    for (const auto& [family, sample] : templates_) {
        auto mine = o->templateForFamily(family);
        // The stored sample can be dereferenced because setTemplateForFamily never puts a null
        // into the map.
        if (!mine || !mine->isEqual(*sample)) return false;
    }
    return true;
}
