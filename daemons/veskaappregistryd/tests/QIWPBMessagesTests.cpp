#include <gtest/gtest.h>

#include "daemons/veskaappregistryd/QIWPBMessages.h"
#include "daemons/veskaappregistryd/tests/QIJTestSupport.h"
#include "platform/fs/KQBundle.h"
#include "platform/plist/KQPlist.h"

namespace {

class QIWPBMessagesTest : public KQTestEnvironment {};

KQData plistData(const KQDictionary& info, KQPlistFormat format = KQPlistFormat::Binary) {
    return *KQPlist::dataFromValue(KQValue(info), format);
}

QIWPBApplicationWrapperRef fullWrapper() {
    auto w = QIWPBApplicationWrapper::init();
    w->setVersion(3);
    w->setSyncId("com.a");
    w->setSparsePlistData(plistData({{KQBundleIdentifierKey, "com.a"}}));
    auto fr = QIWPBLocalizationInfo::init();
    fr->setLocalization("fr");
    fr->addKey("Name");
    fr->addLocalizedValue("Nom");
    w->addLocalizationInfo(fr);
    w->addHarvelPlistKeys("k");
    w->addHarvelPlistValues("v");
    w->setSequenceNumber(9);
    w->setAppBundleType("Kestrane");
    auto state = QIWPBApplicationStateWrapper::init();
    state->setIsRestricted(true);
    w->setAppState(state);
    w->addAppTags("hidden");
    w->setSupportsForegroundApplication(false);
    return w;
}

TEST_F(QIWPBMessagesTest, RecordsRoundTripAndSkipUnknownFields) {
    auto wrapper = fullWrapper();
    auto back = QIWPBApplicationWrapper::initWithData(wrapper->data());
    ASSERT_TRUE(back);
    EXPECT_TRUE(back->isEqual(*wrapper));
    EXPECT_EQ(back->hash(), wrapper->hash());

    auto envelope = QIWPBProtoBuffMessage::init();
    auto metadata = QIWPBWorkspaceMetadata::init();
    metadata->setSequenceNumber(12);
    metadata->setUUID("0C6D6E0B-5B1E-4F7A-9E55-6A2D0B1C0A11");
    envelope->setWorkspaceMetadata(metadata);
    auto envelopeBack = QIWPBProtoBuffMessage::initWithData(envelope->data());
    ASSERT_TRUE(envelopeBack);
    EXPECT_TRUE(envelopeBack->isEqual(*envelope));

    // Fields 9, 10 and 99 before the known ones read as if absent.
    KQData bytes{0x48, 0x05, 0x52, 0x02, 'z', 'z', 0x98, 0x06, 0x01};
    const KQData known = wrapper->data();
    bytes.insert(bytes.end(), known.begin(), known.end());
    auto skipped = QIWPBApplicationWrapper::initWithData(bytes);
    ASSERT_TRUE(skipped);
    EXPECT_TRUE(skipped->isEqual(*wrapper));

    KQDictionary d = wrapper->dictionaryRepresentation();
    EXPECT_EQ(d.get("syncId").stringValue(), "com.a");
    EXPECT_EQ(d.get("infoPlistLocalizations").arrayValue()[0].dictionaryValue().get("localization").stringValue(), "fr");
    EXPECT_EQ(d.get("appState").dictionaryValue().get("isRestricted").boolValue(), true);
}

TEST_F(QIWPBMessagesTest, ReadingRulesForHashVarintsAndSubRecords) {
    auto metadata = QIWPBWorkspaceMetadata::init();
    EXPECT_EQ(metadata->syncId(), "0");
    metadata->setSequenceNumber(7);
    EXPECT_EQ(metadata->syncId(), "7");
    EXPECT_EQ(metadata->objectIdentifier(), "7");
    EXPECT_EQ(metadata->hash(), uint64_t(7) * 2654435761u);
    auto state = QIWPBApplicationStateWrapper::init();
    state->setIsRestricted(true);
    state->setIsRemovedSystemApp(true);
    EXPECT_EQ(state->hash(), 2654435761u ^ 2654435761u);
    state->setHasIsRemovedSystemApp(false);
    EXPECT_EQ(state->hash(), 2654435761u);

    // An over-long varint reads as 0.
    auto overlong = QIWPBWorkspaceMetadata::initWithData(KQData{0x08, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff});
    ASSERT_TRUE(overlong);
    EXPECT_EQ(overlong->sequenceNumber(), 0u);
    // A sub-record that does not read fails the whole envelope.
    EXPECT_FALSE(QIWPBProtoBuffMessage::initWithData(KQData{0x0a, 0x02, 0x08, 0xff}));
    EXPECT_FALSE(QIWPBProtoBuffMessage::initWithData(KQData{0x0a, 0x05, 0x01}));
}

TEST_F(QIWPBMessagesTest, TheSerializerPrefersTheApplicationAndMakesDeletions) {
    auto envelope = QIWPBProtoBuffMessage::init();
    envelope->setApplicationWrapper(fullWrapper());
    auto metadata = QIWPBWorkspaceMetadata::init();
    metadata->setSequenceNumber(1);
    envelope->setWorkspaceMetadata(metadata);
    QIWZWStoreSerializer serializer;
    auto change = serializer.changeFromDataOfType(envelope->data(), ZWChangeTypeAdd);
    EXPECT_TRUE(std::dynamic_pointer_cast<QIWPBApplicationWrapper>(change));
    auto deletion = serializer.changeFromDataOfType(serializer.dataFromChange(std::make_shared<ZWDeletedObject>("com.gone")),
                                                    ZWChangeTypeDelete);
    ASSERT_TRUE(std::dynamic_pointer_cast<ZWDeletedObject>(deletion));
    EXPECT_EQ(deletion->objectIdentifier(), "com.gone");
    auto onlyMetadata = serializer.changeFromDataOfType(*QIWZWStoreSerializer::dataWithZWObject(metadata), 1);
    EXPECT_TRUE(std::dynamic_pointer_cast<QIWPBWorkspaceMetadata>(onlyMetadata));
    EXPECT_FALSE(serializer.changeFromDataOfType(QIWPBProtoBuffMessage::init()->data(), 1));
    EXPECT_FALSE(serializer.changeFromDataOfType(KQData{0xff}, 1));
    EXPECT_FALSE(QIWZWStoreSerializer::dataWithZWObject(std::make_shared<ZWPlainChange>("x", 1)));
}

TEST_F(QIWPBMessagesTest, ConversionFollowsTheWrapperFieldByField) {
    struct Case {
        const char* name;
        std::function<void(QIWPBApplicationWrapper&)> change;
        std::function<void(const QIWApplicationRef&)> check;
    };
    const KQDictionary info{{KQBundleIdentifierKey, "com.a"}};
    const std::vector<Case> cases{
        {"no plist", [](auto& w) { w.setSparsePlistData(std::nullopt); }, [](auto& a) { EXPECT_FALSE(a); }},
        {"unparsable plist", [](auto& w) { w.setSparsePlistData(KQData{'n', 'o'}); }, [](auto& a) { EXPECT_FALSE(a); }},
        {"xml plist", [&](auto& w) { w.setSparsePlistData(plistData(info, KQPlistFormat::XML)); },
         [](auto& a) { ASSERT_TRUE(a); EXPECT_EQ(a->applicationIdentifier(), "com.a"); }},
        {"unstorable identifier", [](auto& w) { w.setSparsePlistData(plistData({{KQBundleIdentifierKey, ".."}})); },
         [](auto& a) { EXPECT_FALSE(a); }},
        {"everything", [](auto&) {},
         [](auto& a) {
             ASSERT_TRUE(a);
             EXPECT_EQ(a->localizedStrings(), (KQDictionary{{"fr", KQDictionary{{"Name", "Nom"}}}}));
             EXPECT_EQ(a->HarvelPlistStrings(), (KQDictionary{{"k", "v"}}));
             EXPECT_EQ(a->sequenceNumber(), 9u);
             EXPECT_EQ(a->kestraneBundleType(), std::optional<std::string>("Kestrane"));
             EXPECT_TRUE(a->isHidden());
             EXPECT_TRUE(a->appState()->isRestricted());
             EXPECT_FALSE(a->appState()->isRemovedSystemApp());
             EXPECT_FALSE(a->supportsForegroundApplication());
         }},
        {"localizations with mismatched or no values",
         [](auto& w) {
             auto two = QIWPBLocalizationInfo::init();
             two->setLocalization("de");
             two->addKey("A");
             two->addKey("B");
             two->addLocalizedValue("a");
             auto none = QIWPBLocalizationInfo::init();
             none->setLocalization("it");
             none->addKey("A");
             auto later = QIWPBLocalizationInfo::init();
             later->setLocalization("fr");
             later->addKey("Name");
             later->addLocalizedValue("Nouveau");
             w.setLocalizationInfos({two, none, w.localizationInfos()[0], later});
         },
         [](auto& a) { EXPECT_EQ(a->localizedStrings(), (KQDictionary{{"fr", KQDictionary{{"Name", "Nouveau"}}}})); }},
        {"store strings count mismatch",
         [](auto& w) {
             w.setHarvelPlistKeys({"a", "b", "c"});
             w.setHarvelPlistValues({"1", "2"});
         },
         [](auto& a) { EXPECT_FALSE(a->HarvelPlistStrings()); }},
        {"store strings both empty",
         [](auto& w) {
             w.setHarvelPlistKeys({});
             w.setHarvelPlistValues({});
         },
         [](auto& a) { EXPECT_EQ(a->HarvelPlistStrings(), KQDictionary{}); }},
        {"absent optionals",
         [](auto& w) {
             w.setHasSupportsForegroundApplication(false);
             w.setAppState(nullptr);
             w.setHasSequenceNumber(false);
             w.setAppBundleType(std::nullopt);
         },
         [](auto& a) {
             EXPECT_TRUE(a->supportsForegroundApplication());
             EXPECT_FALSE(a->appState()->isRestricted());
             EXPECT_EQ(a->sequenceNumber(), 0u);
             EXPECT_FALSE(a->kestraneBundleType());
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto wrapper = fullWrapper();
        c.change(*wrapper);
        c.check(QIJApplicationFromWrapper(*wrapper));
    }
    auto bare = QIWPBApplicationWrapper::init();
    bare->setSparsePlistData(plistData(info));
    auto app = QIJApplicationFromWrapper(*bare);
    ASSERT_TRUE(app);
    EXPECT_FALSE(app->appTags());
    EXPECT_EQ(app->HarvelPlistStrings(), KQDictionary{});
    EXPECT_EQ(app->localizedStrings(), KQDictionary{});
}

}  // namespace
