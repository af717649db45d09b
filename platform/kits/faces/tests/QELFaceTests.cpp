/*
 * Checks faces, their configurations and the helpers around them: JSON and archive round trips,
 * change detection, the validation string, the validators and the style names. Several tests start
 * from sampleFace(), so a change to its option or complications also changes the expected strings
 * further down.
 */
#include <gtest/gtest.h>

#include "platform/core/KQException.h"
#include "platform/kits/faces/QELDefines.h"
#include "platform/kits/faces/QELFace.h"
#include "platform/kits/faces/QELFaceBuilder.h"
#include "platform/testing/KQTestEnvironment.h"

namespace {

class QELFaceTest : public KQTestEnvironment {};

// Covers one option, a plain complication and a tombstone wrapping another, so round trips have to
// preserve both kinds of slot content. Top is set before bottom, which matters to the validation
// string test.
std::shared_ptr<QELFace> sampleFace() {
    auto face = QELFace::faceWithStyle(1);
    auto configuration = QELFaceConfiguration::init();
    configuration->setOptionForName("red", "color");
    configuration->setComplicationForSlot(QELComplication::complicationWithIdentifier("date"), "top");
    configuration->setComplicationForSlot(
        QELComplicationTombstone::tombstoneWithComplication(QELComplication::complicationWithIdentifier("weather")),
        "bottom");
    face->applyConfiguration(*configuration);
    return face;
}

TEST_F(QELFaceTest, JSONObjectRoundTripsAndMigrationReadingIsLenient) {
    auto face = sampleFace();
    auto back = QELFace::faceWithJSONObjectRepresentation(face->JSONObjectRepresentation(),
                                                          ZLVDevice::currentDevice(), false);
    // Asserted rather than expected, because the following lines dereference the result.
    ASSERT_TRUE(back);
    EXPECT_TRUE(back->isEqual(*face));
    // Checks the type directly: the bottom slot must come back as a tombstone, not as the weather
    // complication it wraps.
    EXPECT_TRUE(kq::isKindOf<QELComplicationTombstone>(back->configuration()->complicationForSlot("bottom")));

    // Has a style but no configuration. Strict reading, with the last argument false, must throw;
    // lenient reading must accept it and keep style 3.
    KQValue old = KQDictionary{{"faceStyle", 3}};
    EXPECT_THROW(QELFace::faceWithJSONObjectRepresentation(old, ZLVDevice::currentDevice(), false), KQException);
    EXPECT_EQ(QELFace::faceWithJSONObjectRepresentation(old, ZLVDevice::currentDevice(), true)->faceStyle(), 3);
    // Leniency covers missing parts, not wrong types. A bare string, a style given as text and
    // options given as a number must each throw even with the last argument true.
    for (KQValue bad : {KQValue("face"), KQValue(KQDictionary{{"faceStyle", "1"}}),
                        KQValue(KQDictionary{{"faceStyle", 1}, {"configuration", KQDictionary{{"options", 5}}}})}) {
        EXPECT_THROW(QELFace::faceWithJSONObjectRepresentation(bad, nullptr, true), KQException) << bad.description();
    }
}

// Built-in and custom assets are different option classes that share edit slot 12. The selected
// option is compared as class name and value, so the reader has to restore the right class as well
// as the number.
TEST_F(QELFaceTest, AKaleidoscopeFaceKeepsItsCustomAssetBesideTheBuiltInOnesThroughItsJSON) {
    auto device = ZLVDevice::currentDevice();
    auto face = QELFace::faceWithStyle(23);
    face->selectOptionForCustomEditModeSlot(QELKaleidoscopeCustomAssetOption.optionWithAsset(QELKaleidoscopeCustomAssetValue, device), 12,
                                            std::nullopt);
    auto back = QELFace::faceWithJSONObjectRepresentation(face->JSONObjectRepresentation(), device, false);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->selectedOptionForCustomEditModeSlot(12, std::nullopt), "QELKaleidoscopeCustomAssetOption:1000");
    // Selecting in the same slot replaces the earlier choice, even though the new option is of the
    // other class.
    face->selectOptionForCustomEditModeSlot(QELKaleidoscopeAssetOption.optionWithAsset(3, device), 12, std::nullopt);
    EXPECT_EQ(face->selectedOptionForCustomEditModeSlot(12, std::nullopt), "QELKaleidoscopeAssetOption:3") << "the built-in asset replaces it";
}

TEST_F(QELFaceTest, ApplyingAConfigurationTellsWhetherTheFaceChanged) {
    auto face = sampleFace();
    // Applying a face's own configuration changes nothing and must return false.
    EXPECT_FALSE(face->applyConfiguration(*face->configuration()));
    auto configuration = face->configuration();
    // This edit must not reach the face by itself; otherwise applyConfiguration() would find no
    // difference and the next expectation would fail.
    configuration->setOptionForName("blue", "color");
    EXPECT_TRUE(face->applyConfiguration(*configuration));
    EXPECT_EQ(face->configuration()->optionForName("color"), "blue");
}

TEST_F(QELFaceTest, ValidationStringIsCanonical) {
    auto face = sampleFace();
    // The path itself stays out of the string; having a directory shows only as "resources=YES".
    face->setResourceDirectory("/x");
    // Bottom comes before top although sampleFace() sets top first, so the order must not follow
    // insertion. The tombstone is spelled out, which keeps it distinct from a live weather
    // complication.
    EXPECT_EQ(face->configuration()->validationString(),
              "options={color=red};complications={bottom=(tombstone weather),top=date};resources=YES");
}

TEST_F(QELFaceTest, ValidatorsRaiseOnForeignElements) {
    // An array passes when its elements are of the listed classes: one stray number beside a
    // dictionary throws, and so does a dictionary passed in place of the array.
    EXPECT_NO_THROW(QELValidateArray(KQArray{KQDictionary{}}, {QELValueClass::Dictionary}));
    EXPECT_THROW(QELValidateArray(KQArray{KQDictionary{}, 1}, {QELValueClass::Dictionary}), KQException);
    EXPECT_THROW(QELValidateArray(KQDictionary{}, {QELValueClass::Dictionary}), KQException);
    // Keys and values have separate class lists, so the same key passes with the number 1 and
    // throws with the string "1".
    EXPECT_NO_THROW(QELValidateDictionary(KQDictionary{{"a", 1}}, {QELValueClass::String}, {QELValueClass::Number}));
    EXPECT_THROW(QELValidateDictionary(KQDictionary{{"a", "1"}}, {QELValueClass::String}, {QELValueClass::Number}),
                 KQException);
    // Two absent strings count as equal, while an absent one differs from a present one.
    EXPECT_TRUE(QELEqualStrings(std::nullopt, std::nullopt));
    EXPECT_FALSE(QELEqualStrings(std::string("a"), std::nullopt));
}

TEST_F(QELFaceTest, StyleDescriptionsNameTheDaemonsOwnStyleNumbers) {
    EXPECT_EQ(QELFaceStyleDescription(22), "Photos");  // the photos face the daemon curates
    EXPECT_EQ(QELFaceStyleDescription(1), "Simple");
    EXPECT_EQ(QELFaceStyleDescription(4), "Modular");
    // A number without a name gives a fallback that still shows the number, rather than failing.
    EXPECT_EQ(QELFaceStyleDescription(6), "unknown(6)");
}

}  // namespace

#include "platform/archive/KQKeyedArchiver.h"
#include "platform/kits/faces/QELComplicationSampleData.h"

namespace {

// Sends sample data holding one template through a secure archive, reading it back by its expected
// class. Equality is checked on the decoded object, so the template and its family must both
// survive.
TEST_F(QELFaceTest, SampleDataRoundTripsThroughASecureArchive) {
    auto data = QELComplicationSampleData::init();
    data->setTemplateForFamily(ZLVComplicationTemplate::templateWithFamilyTexts(ZLVComplicationFamily::GridLarge,
                                                                               KQDictionary{{"header", "Rain"}}),
                               ZLVComplicationFamily::GridLarge);
    auto archive = KQKeyedArchiver::archivedDataWithRootObjectRequiringSecureCoding(KQValue(data), true);
    // Stops the test here on failure, since the archive is dereferenced next.
    ASSERT_TRUE(archive);
    KQValue back = KQKeyedUnarchiver::unarchivedObjectOfClass(QELComplicationSampleData::kqClass(), *archive);
    ASSERT_TRUE(back.objectAs<QELComplicationSampleData>());
    EXPECT_TRUE(back.objectAs<QELComplicationSampleData>()->isEqual(*data));
    EXPECT_EQ(ZLVStringForComplicationFamily(ZLVComplicationFamily::GridLarge), "GridLarge");
    // The cast makes a family outside the named ones, whose text must fall back to its number.
    EXPECT_EQ(ZLVStringForComplicationFamily(static_cast<ZLVComplicationFamily>(42)), "Unknown(42)");
}

}  // namespace
