/*
 * Checks the item that represents one row of the recents list, apart from the controller that
 * builds it. The tests cover archiving, the mutable and immutable copies, and the two free
 * functions that derive the count text and the glyph from a call.
 */
#include <gtest/gtest.h>

#include "phone/Ringset/Recents/PHRecentsItem.h"
#include "phone/shared/UXImage+CallwrightAdditions.h"
#include "phone/shared/tests/PhoneTestBundle.h"
#include "platform/archive/KQKeyedArchiver.h"

namespace {

class PHRecentsItemTest : public PhoneTest {};

// Fields are set on the mutable class, but the immutable copy is what gets archived. A field left
// out of encoding or decoding would come back empty and fail its check.
TEST_F(PHRecentsItemTest, ArchiveRoundTripKeepsTheSixFields) {
    auto item = PHMutableRecentsItem::init();
    item->setImage(UXImageRingset::recentsTTYRelayGlyphImage());
    item->setLocalizedCount("(12)");
    item->setLocalizedSubtitle("mobile");
    item->setLocalizedTitle("Ann Example");
    item->setDate(KQDate::dateWithTimeIntervalSinceReferenceDate(812345678));
    item->setLocalizedSenderIdentityTitle("P");
    auto frozen = kq::as<PHRecentsItem>(item->copy());
    ASSERT_NE(frozen, nullptr);
    // Secure coding is required here, which is why the class expected back is named when
    // unarchiving.
    auto data = KQKeyedArchiver::archivedDataWithRootObjectRequiringSecureCoding(KQValue(frozen), true);
    ASSERT_TRUE(data);
    auto back = KQKeyedUnarchiver::unarchivedObjectOfClass(PHRecentsItem::kqClass(), *data).objectAs<PHRecentsItem>();
    ASSERT_NE(back, nullptr);
    // Compares with the shared glyph, so a decoded image has to count as equal to the original
    // one.
    EXPECT_EQ(back->image(), UXImageRingset::recentsTTYRelayGlyphImage());
    EXPECT_EQ(back->localizedCount(), "(12)");
    EXPECT_EQ(back->localizedSubtitle(), "mobile");
    EXPECT_EQ(back->localizedTitle(), "Ann Example");
    EXPECT_EQ(back->date(), item->date());
    EXPECT_EQ(back->localizedSenderIdentityTitle(), "P");
}

// copy gives the immutable class even from a mutable item, and mutableCopy gives the mutable one
// from an immutable item.
TEST_F(PHRecentsItemTest, CopiesHaveTheRightClasses) {
    auto item = PHRecentsItem::init();
    EXPECT_EQ(item->copy()->className(), "PHRecentsItem");
    EXPECT_EQ(item->mutableCopy()->className(), "PHMutableRecentsItem");
    auto mutableItem = PHMutableRecentsItem::init();
    mutableItem->setLocalizedTitle("x");
    auto copied = mutableItem->copy();
    EXPECT_EQ(copied->className(), "PHRecentsItem");
    // Changing the source after copying shows that the copy has its own values: the source now
    // reads y, the copy still x.
    mutableItem->setLocalizedTitle("y");
    EXPECT_EQ(kq::as<PHRecentsItem>(copied)->localizedTitle(), "x");
}

// A single call needs no number, and zero is treated in the same way; from the larger numbers 12
// is tried and gives (12).
TEST_F(PHRecentsItemTest, CountOnlyForMoreThanOneCall) {
    EXPECT_FALSE(PHRecentsItemLocalizedCount(1));
    EXPECT_FALSE(PHRecentsItemLocalizedCount(0));
    EXPECT_EQ(PHRecentsItemLocalizedCount(12), "(12)");
}

// The TTY type is looked at first: a missed call with type 1 still gets the direct glyph. Without
// TTY, cancelled and connected outgoing calls get the outgoing glyph.
TEST_F(PHRecentsItemTest, GlyphRules) {
    struct Case { int64_t tty; uint32_t status; QYMediaType media; UXImageRef image; };
    // Among outgoing calls the media type picks the audio or the video glyph. Incoming and missed
    // calls have no glyph, whatever their media, so a null image is a valid result that callers
    // must expect.
    const Case cases[] = {
        {2, kQYCallStatusConnectedIncoming, QYMediaType::Audio, UXImageRingset::recentsTTYRelayGlyphImage()},
        {1, kQYCallStatusMissed, QYMediaType::Audio, UXImageRingset::recentsTTYDirectGlyphImage()},
        {0, kQYCallStatusCancelled, QYMediaType::Audio, UXImageRingset::recentsOutgoingAudioCallGlyphImage()},
        {0, kQYCallStatusConnectedOutgoing, QYMediaType::Video, UXImageRingset::recentsOutgoingVideoCallGlyphImage()},
        {0, kQYCallStatusConnectedIncoming, QYMediaType::Audio, nullptr},
        {0, kQYCallStatusMissed, QYMediaType::Video, nullptr},
    };
    for (const auto& c : cases) {
        auto call = QYRecentCall::init();
        call->setTtyType(c.tty);
        call->setCallStatus(c.status);
        call->setMediaType(c.media);
        EXPECT_EQ(PHRecentsItemImageForRecentCall(*call), c.image) << c.tty << " " << c.status;
    }
}

}  // namespace
