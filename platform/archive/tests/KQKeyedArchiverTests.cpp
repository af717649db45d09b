#include "platform/archive/KQKeyedArchiver.h"

#include <gtest/gtest.h>

#include "platform/core/KQException.h"
#include "platform/plist/KQPlist.h"

namespace {

// Counts every instance ever made, so a test can prove decoding made none.
class ArchTestRecord : public KQObject, public KQSecureCoding {
    KQ_CLASS(ArchTestRecord, KQObject)

public:
    static inline int instancesMade = 0;

    static std::shared_ptr<ArchTestRecord> init() { return std::shared_ptr<ArchTestRecord>(new ArchTestRecord()); }

    static std::shared_ptr<ArchTestRecord> initWithCoder(KQCoder& coder) {
        auto r = init();
        r->name = coder.decodeStringForKey("name");
        r->count = coder.decodeInt64ForKey("count");
        r->token = coder.decodeUInt64ForKey("token");
        r->flag = coder.decodeBoolForKey("flag");
        r->ratio = coder.decodeDoubleForKey("ratio");
        r->dollar = coder.decodeStringForKey("$class");
        r->child = coder.decodeObjectOfClassForKey<ArchTestRecord>("child");
        r->error = coder.decodeObjectOfClassForKey<KQError>("error");
        r->tags = coder.decodeObjectOfClassForKey(KQValueClasses::array(), "tags").arrayValue();
        r->hadChild = coder.containsValueForKey("child");
        return r;
    }

    void encodeWithCoder(KQCoder& coder) const override {
        if (!name.empty()) coder.encodeObjectForKey(name, "name");
        if (count) coder.encodeInt64ForKey(count, "count");
        if (token) coder.encodeUInt64ForKey(token, "token");
        if (flag) coder.encodeBoolForKey(flag, "flag");
        if (ratio != 0) coder.encodeDoubleForKey(ratio, "ratio");
        if (!dollar.empty()) coder.encodeObjectForKey(dollar, "$class");
        coder.encodeObjectForKey(child, "child");
        coder.encodeObjectForKey(error, "error");
        if (!tags.empty()) coder.encodeObjectForKey(tags, "tags");
        coder.encodeObjectForKey(extra, "extra");
    }

    std::string name;
    int64_t count = 0;
    uint64_t token = 0;
    bool flag = false;
    double ratio = 0;
    std::string dollar;  // a key that looks like the class marker
    std::shared_ptr<ArchTestRecord> child;
    KQErrorRef error;
    KQArray tags;
    KQValue extra;  // written, never read back
    bool hadChild = false;

protected:
    ArchTestRecord() { ++instancesMade; }
};
KQ_REGISTER_SECURE_CODING(ArchTestRecord)

// Archivable, but never in the allowed sets below.
class ArchTestIntruder : public KQObject, public KQSecureCoding {
    KQ_CLASS(ArchTestIntruder, KQObject)

public:
    static inline int instancesMade = 0;
    static std::shared_ptr<ArchTestIntruder> init() {
        return std::shared_ptr<ArchTestIntruder>(new ArchTestIntruder());
    }
    static std::shared_ptr<ArchTestIntruder> initWithCoder(KQCoder&) { return init(); }
    void encodeWithCoder(KQCoder&) const override {}

protected:
    ArchTestIntruder() { ++instancesMade; }
};
KQ_REGISTER_SECURE_CODING(ArchTestIntruder)

// An object that does not adopt secure coding.
class ArchTestPlain : public KQObject {
    KQ_CLASS(ArchTestPlain, KQObject)

public:
    static std::shared_ptr<ArchTestPlain> init() { return std::shared_ptr<ArchTestPlain>(new ArchTestPlain()); }
};

KQData archive(const KQValue& root) {
    KQErrorRef error;
    auto data = KQKeyedArchiver::archivedDataWithRootObject(root, &error);
    EXPECT_TRUE(data.has_value()) << (error ? error->description() : "");
    return data.value_or(KQData{});
}

// An archive whose tree is given directly, for malformed inputs.
KQData archiveWithTree(const KQValue& rootNode) {
    KQDictionary top{{"root", rootNode}};
    KQDictionary archive{{"$archiver", "KQKeyedArchiver"}, {"$version", 1}, {"$top", top}};
    return KQPlist::dataFromValue(archive, KQPlistFormat::Binary).value();
}

void expectRaises(const KQClassSet& classes, const KQData& data) {
    try {
        KQKeyedUnarchiver::unarchivedObjectOfClassesRaising(classes, data);
        ADD_FAILURE() << "no exception";
    } catch (const KQException& e) {
        EXPECT_EQ(e.name(), KQInvalidUnarchiveOperationException) << e.reason();
    }
}

TEST(KQKeyedArchiver, EveryValueKindRoundTripsWithItsKind) {
    KQUUID uuid = *KQUUID::initWithUUIDString("E621E1F8-C36C-495A-93FC-0C247A3E6E5F");
    KQDictionary numberKeys{{1, KQDataWithString("jpeg")}, {9, KQDataWithString("video")}};
    KQDictionary dollarKeys{{"$class", "not a class"}, {"$$x", 1}, {"plain", "v"}};
    const KQValue cases[] = {
        KQValue("text"),
        KQValue(""),
        KQValue(true),
        KQValue(false),
        KQValue(int64_t{-42}),
        KQValue(uint64_t{7}),
        KQValue(UINT64_MAX),
        KQValue(2.5),
        KQValue(KQDataWithString("bytes")),
        KQValue(KQDate(123456.5)),
        KQValue(uuid),
        KQValue::null(),
        KQValue(KQArray{"a", 1, KQValue::null(), uuid, KQArray{}, KQSet{2, "b"}}),
        KQValue(KQDictionary{{"a", KQDictionary{{"b", KQArray{1, 2}}}}, {"u", uint64_t{5}}}),
        KQValue(numberKeys),
        KQValue(dollarKeys),
        KQValue(KQDictionary{{uuid, "uuid key"}}),
        KQValue(KQSet{"x", 3, uuid}),
    };
    for (const KQValue& value : cases) {
        SCOPED_TRACE(value.description());
        KQErrorRef error;
        KQValue back = KQKeyedUnarchiver::unarchivedObjectOfClasses(KQValueClasses::propertyListClasses(),
                                                                    archive(value), &error);
        EXPECT_FALSE(error) << error->description();
        EXPECT_TRUE(back.isEqual(value)) << back.description();
        EXPECT_EQ(back.kind(), value.kind());
    }
    // Unsigned stays unsigned deep inside too.
    KQValue nested = KQKeyedUnarchiver::unarchivedObjectOfClasses(
        KQValueClasses::propertyListClasses(), archive(KQArray{uint64_t{3}}));
    EXPECT_TRUE(nested.arrayValue()[0].isUnsigned());
}

TEST(KQKeyedArchiver, NestedObjectsAndErrorsRoundTrip) {
    auto inner = ArchTestRecord::init();
    inner->name = "inner";
    inner->count = -3;
    auto outer = ArchTestRecord::init();
    outer->name = "outer";
    outer->count = 1234567890123;
    outer->token = UINT64_MAX;
    outer->flag = true;
    outer->ratio = 0.25;
    outer->dollar = "escaped";
    outer->child = inner;
    outer->tags = KQArray{"a", "b"};
    outer->error = KQError::make("com.example.domain", 7,
                                 {{KQLocalizedDescriptionKey, "went wrong"},
                                  {KQUnderlyingErrorKey, KQError::make(KQPOSIXErrorDomain, 2)}});

    KQErrorRef error;
    auto back = KQKeyedUnarchiver::unarchivedObjectOfClass(ArchTestRecord::kqClass(), archive(outer), &error)
                    .objectAs<ArchTestRecord>();
    ASSERT_TRUE(back) << error->description();
    EXPECT_EQ(back->name, "outer");
    EXPECT_EQ(back->count, 1234567890123);
    EXPECT_EQ(back->token, UINT64_MAX);
    EXPECT_TRUE(back->flag);
    EXPECT_EQ(back->ratio, 0.25);
    EXPECT_EQ(back->dollar, "escaped");
    EXPECT_EQ(back->tags, (KQArray{"a", "b"}));
    ASSERT_TRUE(back->child);
    EXPECT_EQ(back->child->name, "inner");
    EXPECT_EQ(back->child->count, -3);
    EXPECT_FALSE(back->child->child);
    ASSERT_TRUE(back->error);
    EXPECT_TRUE(back->error->isEqual(*outer->error));
    ASSERT_TRUE(back->error->underlyingError());
    EXPECT_EQ(back->error->underlyingError()->code(), 2);
}

TEST(KQKeyedArchiver, MissingKeysDecodeAsNilZeroAndNo) {
    auto back = KQKeyedUnarchiver::unarchivedObjectOfClass(ArchTestRecord::kqClass(), archive(ArchTestRecord::init()))
                    .objectAs<ArchTestRecord>();
    ASSERT_TRUE(back);
    EXPECT_EQ(back->name, "");
    EXPECT_EQ(back->count, 0);
    EXPECT_EQ(back->token, 0u);
    EXPECT_FALSE(back->flag);
    EXPECT_EQ(back->ratio, 0);
    EXPECT_FALSE(back->child);
    EXPECT_FALSE(back->hadChild);
    EXPECT_FALSE(back->error);
}

TEST(KQKeyedArchiver, SeveralTopLevelKeysAndWrongKindsThroughTheInstanceApi) {
    auto archiver = KQKeyedArchiver::initRequiringSecureCoding(true);
    archiver->encodeInt64ForKey(5, "n");
    archiver->encodeObjectForKey("text", "s");
    archiver->encodeObjectForKey(KQValue(), "nil");
    auto data = archiver->encodedData();
    ASSERT_TRUE(data);

    auto unarchiver = KQKeyedUnarchiver::initForReadingFromData(*data);
    ASSERT_TRUE(unarchiver);
    EXPECT_EQ(unarchiver->decodeInt64ForKey("n"), 5);
    EXPECT_EQ(unarchiver->decodeStringForKey("s"), "text");
    EXPECT_FALSE(unarchiver->containsValueForKey("nil"));
    EXPECT_THROW(unarchiver->decodeInt64ForKey("s"), KQException);
    EXPECT_THROW(unarchiver->decodeObjectOfClassForKey(KQValueClasses::number(), "s"), KQException);
}

TEST(KQKeyedArchiver, ClassesOutsideTheAllowedSetRaiseBeforeAnythingIsMade) {
    auto record = ArchTestRecord::init();
    record->extra = ArchTestIntruder::init();
    auto withIntruder = archive(record);
    auto intruderInArray = archive(KQArray{"fine", ArchTestIntruder::init()});
    ArchTestRecord::instancesMade = 0;
    ArchTestIntruder::instancesMade = 0;

    KQClassSet dictOnly{KQValueClasses::dictionary()};
    // The record itself is not allowed.
    expectRaises(dictOnly, withIntruder);
    EXPECT_EQ(ArchTestRecord::instancesMade, 0);
    // An object in an allowed collection still needs its own class allowed.
    expectRaises({KQValueClasses::array()}, intruderInArray);
    // A collection kind not in the set, inside an allowed one.
    expectRaises(dictOnly, archive(KQDictionary{{"a", KQArray{1}}}));
    // The top-level value must be of an allowed class, scalars included.
    expectRaises(dictOnly, archive("a string"));
    EXPECT_EQ(ArchTestIntruder::instancesMade, 0);

    // The non-raising form reports the same as an error.
    KQErrorRef error;
    EXPECT_TRUE(KQKeyedUnarchiver::unarchivedObjectOfClasses(dictOnly, withIntruder, &error).isNil());
    ASSERT_TRUE(error);
    EXPECT_EQ(error->code(), KQCoderReadCorruptError);
    EXPECT_NE(error->localizedDescription().find("ArchTestRecord"), std::string::npos);

    // Scalars inside an allowed collection are admitted without being listed.
    KQValue ok = KQKeyedUnarchiver::unarchivedObjectOfClassesRaising(
        dictOnly, archive(KQDictionary{{"s", "x"}, {"n", 1}, {"d", KQDate(1)}}));
    EXPECT_EQ(ok.dictionaryValue().count(), 3u);
}

TEST(KQKeyedArchiver, MalformedArchivesRaise) {
    KQData good = archive(KQDictionary{{"key", "value"}, {"list", KQArray{1, 2, 3}}});
    KQValue deep = KQArray{};
    for (int i = 0; i < KQKeyedArchiveMaximumDepth + 5; ++i) deep = KQArray{deep};
    struct Case {
        const char* name;
        KQData data;
    };
    const Case cases[] = {
        {"truncated", KQData(good.begin(), good.begin() + static_cast<long>(good.size() / 2))},
        {"last byte cut", KQData(good.begin(), good.end() - 1)},
        {"empty", KQData{}},
        {"garbage", KQDataWithString("not an archive at all")},
        {"plist but no archive", KQPlist::dataFromValue(KQDictionary{{"root", 1}}, KQPlistFormat::Binary).value()},
        {"unknown class", archiveWithTree(KQDictionary{{"$class", "NoSuchClass"}})},
        {"class name not a string", archiveWithTree(KQDictionary{{"$class", 3}})},
        {"short uuid", archiveWithTree(KQDictionary{{"$class", "$uuid"}, {"v", KQDataWithString("abc")}})},
        {"negative unsigned", archiveWithTree(KQDictionary{{"$class", "$uint"}, {"v", -1}})},
        {"uneven dictionary",
         archiveWithTree(KQDictionary{{"$class", "$dict"}, {"k", KQArray{1, 2}}, {"v", KQArray{1}}})},
        {"set without members", archiveWithTree(KQDictionary{{"$class", "$set"}, {"v", "x"}})},
        {"too deep", archiveWithTree(deep)},
    };
    KQClassSet all = KQValueClasses::propertyListClasses();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        expectRaises(all, c.data);
        KQErrorRef error;
        EXPECT_TRUE(KQKeyedUnarchiver::unarchivedObjectOfClasses(all, c.data, &error).isNil());
        EXPECT_TRUE(error);
    }
}

TEST(KQKeyedArchiver, UnarchivableValuesFailToArchive) {
    KQValue deep = KQArray{};
    for (int i = 0; i < KQKeyedArchiveMaximumDepth + 5; ++i) deep = KQArray{deep};
    const KQValue cases[] = {
        KQValue(ArchTestPlain::init()),
        KQValue(KQArray{1, ArchTestPlain::init()}),
        deep,
    };
    for (const KQValue& value : cases) {
        KQErrorRef error;
        EXPECT_FALSE(KQKeyedArchiver::archivedDataWithRootObject(value, &error));
        ASSERT_TRUE(error);
        EXPECT_EQ(error->code(), KQCoderInvalidValueError);
    }
    // Inside an object's own encoding, the failure reaches the caller too.
    auto record = ArchTestRecord::init();
    record->extra = ArchTestPlain::init();
    EXPECT_FALSE(KQKeyedArchiver::archivedDataWithRootObject(record));
}

TEST(KQKeyedArchiver, ValueClassesAreFoundByName) {
    EXPECT_EQ(KQClass::named("KQDictionary"), KQValueClasses::dictionary());
    EXPECT_EQ(KQClass::named("KQString"), KQValueClasses::string());
    EXPECT_EQ(KQValueClasses::classOfValue(KQValue(3.0)), KQValueClasses::number());
}

}  // namespace
