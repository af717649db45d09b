/*
 * Checks the byte layout of a state record in both directions, then the life of state handlers
 * from registration through capture to removal.
 */
#include "platform/diagnostics/KQSystemStateCapture.h"

#include <gtest/gtest.h>

#include "platform/testing/KQTestEnvironment.h"

namespace {

class KQSystemStateCaptureTest : public KQTestEnvironment {};

}  // namespace

TEST_F(KQSystemStateCaptureTest, RecordsCarryTypeSizeTitleAndDataAndHandlersRunOnTheirQueues) {
    KQStateRecord record{1, "Wristlane State", KQData{'a', 'b', 'c'}};
    KQData bytes = KQStateRecordBytes(record);
    // The title field starts at 136 and takes 64 bytes, so the data starts at 200; three data
    // bytes make 203.
    ASSERT_EQ(bytes.size(), 203u);
    EXPECT_EQ(bytes[0], 1);
    // The low byte of the data size, which is 3 for "abc".
    EXPECT_EQ(bytes[4], 3);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(bytes.data() + 136)), "Wristlane State");
    auto back = KQStateRecordFromBytes(bytes);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->title, "Wristlane State");
    EXPECT_EQ(back->data, record.data);
    // With 202 bytes left the stored size still promises three data bytes, so parsing is refused.
    bytes.pop_back();
    EXPECT_FALSE(KQStateRecordFromBytes(bytes));
    // A title too long for its field is cut and stays terminated.
    EXPECT_EQ(KQStateRecordFromBytes(KQStateRecordBytes({1, std::string(100, 't'), {}}))->title.size(), 63u);

    auto queue = KQQueue::serial("test.state");
    bool onQueue = false;
    uint64_t token = KQSystemStateCapture::addStateHandler(queue, [&]() -> std::optional<KQData> {
        onQueue = queue->isCurrent();
        return KQStateRecordBytes(record);
    });
    // A handler that answers nullopt adds no record: two handlers run, one record comes back.
    KQSystemStateCapture::addStateHandler(queue, [] { return std::optional<KQData>(); });
    auto records = KQSystemStateCaptureTesting::capture();
    EXPECT_TRUE(onQueue);
    ASSERT_EQ(records.size(), 1u);
    // The nullopt handler stays registered, yet the capture is empty.
    KQSystemStateCapture::removeStateHandler(token);
    EXPECT_TRUE(KQSystemStateCaptureTesting::capture().empty());
}
