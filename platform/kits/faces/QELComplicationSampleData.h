/*
 * Declares the families, a template that pairs one family with named texts, and a collection
 * holding at most one template per family. Templates are fixed once made, while a collection
 * changes through setTemplateForFamily. Both are made by static functions that return shared
 * pointers, and both write themselves to a coder that their initWithCoder reads back.
 */
#pragma once
// Complication samples: a template per complication family, archivable with
// secure coding (class names "ZLVComplicationTemplate", "QELComplicationSampleData").
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/archive/KQSecureCoding.h"
#include "platform/core/KQObject.h"
#include "platform/core/KQValue.h"

// The numbers are what archives store, so renumbering an entry would change the meaning of data
// already saved. They are not contiguous: 5 and 6 have no name.
enum class ZLVComplicationFamily : int64_t {
    GridSmall = 0,
    GridLarge = 1,
    StripSmall = 2,
    StripLarge = 3,
    RoundSmall = 4,
    ExtraLarge = 7,
    Graphic = 8,
};

// "GridSmall", ...; "Unknown(<n>)" for other values.
std::string ZLVStringForComplicationFamily(ZLVComplicationFamily family);

class ZLVComplicationTemplate : public KQObject, public KQSecureCoding {
    KQ_CLASS(ZLVComplicationTemplate, KQObject)
public:
    static std::shared_ptr<ZLVComplicationTemplate> templateWithFamilyTexts(ZLVComplicationFamily family,
                                                                           KQDictionary texts);
    static std::shared_ptr<ZLVComplicationTemplate> initWithCoder(KQCoder& coder);
    void encodeWithCoder(KQCoder& coder) const override;
    ZLVComplicationFamily family() const { return family_; }
    // Text providers by name ("header", "body", ...): strings only.
    const KQDictionary& texts() const { return texts_; }
    bool isEqual(const KQObject& other) const override;
    std::string description() const override;

protected:
    ZLVComplicationTemplate(ZLVComplicationFamily family, KQDictionary texts) : family_(family), texts_(std::move(texts)) {}

private:
    ZLVComplicationFamily family_;
    KQDictionary texts_;
};

class QELComplicationSampleData : public KQObject, public KQSecureCoding {
    KQ_CLASS(QELComplicationSampleData, KQObject)
public:
    static std::shared_ptr<QELComplicationSampleData> init();
    // Families the client supplies samples for, in order; setting a template
    // adds its family.
    static std::shared_ptr<QELComplicationSampleData> initWithSupportedFamilies(std::vector<ZLVComplicationFamily> families);
    // Refers to the live list, which can grow when a template is set; copy it before setting
    // templates inside a loop over it.
    const std::vector<ZLVComplicationFamily>& supportedFamilies() const { return supportedFamilies_; }
    static std::shared_ptr<QELComplicationSampleData> initWithCoder(KQCoder& coder);
    void encodeWithCoder(KQCoder& coder) const override;
    // Null when the family has no template, even if it is listed as supported.
    std::shared_ptr<ZLVComplicationTemplate> templateForFamily(ZLVComplicationFamily family) const;
    void setTemplateForFamily(std::shared_ptr<ZLVComplicationTemplate> sample, ZLVComplicationFamily family);
    const std::map<ZLVComplicationFamily, std::shared_ptr<ZLVComplicationTemplate>>& templatesByFamily() const {
        return templates_;
    }
    bool isEqual(const KQObject& other) const override;

protected:
    QELComplicationSampleData() = default;

private:
    // No duplicates, in order of first mention. A family may stand here without a template.
    std::vector<ZLVComplicationFamily> supportedFamilies_;
    // Ordered by the family's number, which also fixes the order in which templates are archived.
    // Values are never null.
    std::map<ZLVComplicationFamily, std::shared_ptr<ZLVComplicationTemplate>> templates_;
};
