#include "daemons/iconferryd/RPC/proto/ZUKPBMessages.h"

#include <gtest/gtest.h>

#include "platform/core/KQAssert.h"
#include "platform/core/KQException.h"
#include "platform/testing/KQTestEnvironment.h"

namespace {

class ZUKPBMessagesTest : public KQTestEnvironment {};

KQData encoded(const WPCodable& record) { return record.data(); }

std::shared_ptr<ZUKPBIcon> icon(const char* bundleID, int32_t variant, KQData data) {
    auto made = ZUKPBIcon::init();
    made->setBundleID(std::string(bundleID));
    made->setIconVariant(variant);
    made->setData(std::move(data));
    return made;
}

TEST_F(ZUKPBMessagesTest, RecordsEncodeAsTheWatchReadsThem) {
    auto request = ZUKPBResourceRequest::init();
    request->setBundleID(std::string("abc"));
    request->setType(1);
    request->setIconVariant(2);
    EXPECT_EQ(request->data(), (KQData{0x0a, 0x03, 'a', 'b', 'c', 0x10, 0x01, 0x28, 0x02}));
    // The type is written even when unset.
    EXPECT_EQ(ZUKPBResourceRequest::init()->data(), (KQData{0x10, 0x00}));

    auto fullSync = ZUKPBFullSyncRequest::init();
    fullSync->addIconVariants(2);
    fullSync->addIconVariants(15);
    EXPECT_EQ(fullSync->data(), (KQData{0x08, 0x02, 0x08, 0x0f}));

    const KQData iconBytes{0x0a, 0x03, 'a', 'b', 'c', 0x10, 0x00, 0x1a, 0x02, 0x01, 0x02};
    // (An icon's own data() is its field: the encoding is the record's.)
    EXPECT_EQ(encoded(*icon("abc", 0, {1, 2})), iconBytes);
    auto response = ZUKPBFullSyncResponse::init();
    response->addIcons(icon("abc", 0, {1, 2}));
    KQData framed{0x0a, 0x0b};
    framed.insert(framed.end(), iconBytes.begin(), iconBytes.end());
    EXPECT_EQ(response->data(), framed);

    EXPECT_TRUE(ZUKPBResourceResponse::init()->data().empty());
    auto empty = ZUKPBResourceResponse::initWithData({});
    ASSERT_TRUE(empty);
    EXPECT_FALSE(empty->hasResource());
}

TEST_F(ZUKPBMessagesTest, ReadingTakesBothVariantFormsSkipsUnknownFieldsAndFailsShortInput) {
    for (const KQData& bytes : {KQData{0x08, 0x02, 0x08, 0x0f}, KQData{0x0a, 0x02, 0x02, 0x0f}}) {
        auto read = ZUKPBFullSyncRequest::initWithData(bytes);
        ASSERT_TRUE(read);
        EXPECT_EQ(read->iconVariants(), (std::vector<int32_t>{2, 15}));
    }
    // Unknown fields of every wire type around the known ones.
    auto request = ZUKPBResourceRequest::initWithData(
        {0x48, 0x07, 0x0a, 0x01, 'x', 0x52, 0x02, 0xaa, 0xbb, 0x10, 0x01, 0x5d, 1, 2, 3, 4, 0x28, 0x30});
    ASSERT_TRUE(request);
    EXPECT_EQ(request->bundleID(), "x");
    EXPECT_EQ(request->type(), 1);
    EXPECT_EQ(request->iconVariant(), 0x30);
    auto withUnknown = ZUKPBFullSyncResponse::initWithData({0x10, 0x05, 0x0a, 0x07, 0x0a, 0x01, 'a', 0x20, 0x09, 0x1a, 0x00});
    ASSERT_TRUE(withUnknown);
    ASSERT_EQ(withUnknown->iconsCount(), 1u);
    EXPECT_EQ(withUnknown->iconsAtIndex(0)->bundleID(), "a");
    EXPECT_EQ(withUnknown->iconsAtIndex(0)->data(), KQData{});

    // screenScale is four bytes whatever its tag says (here: a varint tag).
    auto scaled = ZUKPBResourceRequest::initWithData({0x20, 0x00, 0x00, 0x00, 0x40, 0x10, 0x01});
    ASSERT_TRUE(scaled);
    EXPECT_TRUE(scaled->hasScreenScale());
    EXPECT_EQ(scaled->screenScale(), 2.0f);
    EXPECT_EQ(scaled->type(), 1);

    // A short icon fails the whole response.
    EXPECT_FALSE(ZUKPBFullSyncResponse::initWithData({0x0a, 0x05, 0x0a, 0x09, 'a'}));
    EXPECT_FALSE(ZUKPBResourceRequest::initWithData({0x0a, 0x05, 'a'}));
    EXPECT_FALSE(ZUKPBResourceRequest::initWithData({0x25, 0x00, 0x00}));
}

TEST_F(ZUKPBMessagesTest, EqualityMergeAndCopyFollowPresence) {
    auto base = [] {
        auto r = ZUKPBResourceRequest::init();
        r->setBundleID(std::string("com.x"));
        r->setType(1);
        return r;
    };
    struct Case {
        const char* name;
        std::function<void(ZUKPBResourceRequest&)> change;
        bool equal;
    } cases[] = {
        {"same", [](ZUKPBResourceRequest&) {}, true},
        {"variant only on one side", [](ZUKPBResourceRequest& r) { r.setIconVariant(0); }, false},
        {"absent variant's stored value ignored",
         [](ZUKPBResourceRequest& r) {
             r.setIconVariant(9);
             r.setHasIconVariant(false);
         },
         true},
        {"type always compared", [](ZUKPBResourceRequest& r) { r.setType(0); }, false},
        {"bundle ID", [](ZUKPBResourceRequest& r) { r.setBundleID(std::string("com.y")); }, false},
        {"properties only on one side", [](ZUKPBResourceRequest& r) { r.setProperties(KQData{}); }, false},
    };
    for (const auto& c : cases) {
        auto other = base();
        c.change(*other);
        EXPECT_EQ(base()->isEqual(*other), c.equal) << c.name;
    }
    EXPECT_FALSE(icon("a", 0, {1})->isEqual(*icon("a", 1, {1})));

    auto variants = [](std::vector<int32_t> values) {
        auto r = ZUKPBFullSyncRequest::init();
        for (int32_t v : values) r->addIconVariants(v);
        return r;
    };
    auto merged = variants({1});
    merged->mergeFrom(*variants({2, 3}));
    EXPECT_EQ(merged->iconVariants(), (std::vector<int32_t>{1, 2, 3}));
    auto copied = variants({1});
    variants({2, 3})->copyTo(*copied);
    EXPECT_EQ(copied->iconVariants(), (std::vector<int32_t>{2, 3}));
    variants({})->copyTo(*copied);
    EXPECT_EQ(copied->iconVariants(), (std::vector<int32_t>{2, 3}));

    auto target = base();
    auto source = ZUKPBResourceRequest::init();
    source->setIconVariant(48);
    source->setType(0);
    target->mergeFrom(*source);
    EXPECT_EQ(target->bundleID(), "com.x");
    EXPECT_TRUE(target->hasIconVariant());
    EXPECT_EQ(target->iconVariant(), 48);
    EXPECT_EQ(target->type(), 0);

    auto responses = ZUKPBFullSyncResponse::init();
    responses->addIcons(icon("a", 0, {1}));
    auto more = ZUKPBFullSyncResponse::init();
    more->addIcons(icon("b", 1, {2}));
    responses->mergeFrom(*more);
    EXPECT_EQ(responses->iconsCount(), 2u);
}

TEST_F(ZUKPBMessagesTest, ListsDictionariesAndProgrammingErrors) {
    auto request = ZUKPBFullSyncRequest::init();
    EXPECT_TRUE(request->dictionaryRepresentation().get("iconVariants").isArray());
    request->addIconVariants(47);
    EXPECT_EQ(request->iconVariantsAtIndex(0), 47);
    try {
        request->iconVariantsAtIndex(1);
        ADD_FAILURE() << "no range exception";
    } catch (const KQException& e) {
        EXPECT_EQ(e.name(), KQRangeException);
        EXPECT_EQ(e.reason(), "idx (1) is out of range (1)");
    }
    EXPECT_TRUE(ZUKPBFullSyncResponse::init()->dictionaryRepresentation().get("icons").isNil());
    auto single = ZUKPBResourceRequest::init();
    EXPECT_EQ(single->dictionaryRepresentation().get("type").integerValue(), 0);
    EXPECT_TRUE(single->dictionaryRepresentation().get("iconVariant").isNil());

    auto incomplete = ZUKPBIcon::init();
    incomplete->setBundleID(std::string("a"));
    EXPECT_THROW(encoded(*incomplete), KQAssertionFailure);
}

}  // namespace
