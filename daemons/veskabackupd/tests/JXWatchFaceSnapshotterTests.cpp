/*
 * Runs the watch face capture against scripted snapshot answers and checks the file, the log and
 * the time spent. The capture blocks its caller until an image comes or 3 virtual seconds pass, so
 * each result can be checked as soon as it returns. A missing or late image yields no error, just
 * no file; a failed write is answered as an error.
 */
#include <gtest/gtest.h>

#include "daemons/veskabackupd/JXWatchFaceSnapshotter.h"
#include "platform/dispatch/KQClock.h"
#include "platform/fs/KQFileManager.h"
#include "platform/testing/KQTestEnvironment.h"
#include "platform/testing/QELTestFaceSnapshots.h"

namespace {

using JXWatchFaceSnapshotterTest = KQTestEnvironment;

TEST_F(JXWatchFaceSnapshotterTest, TheImageIsWrittenWhenItComesInTimeAndOnlyThen) {
    const KQBitmap image = QELTestFaceSnapshots::sampleImage();
    struct Case {
        const char* name;
        std::function<void()> script;
        bool written;
        double waited;  // virtual seconds the capture took
        size_t timeOuts;
    } cases[] = {
        {"at once", [&] { QELTestFaceSnapshots::answerAtOnce(image); }, true, 0, 0},
        {"through the delegate in 2 s", [&] { QELTestFaceSnapshots::answerAfter(image, 2); }, true, 2, 0},
        {"after 4 s", [&] { QELTestFaceSnapshots::answerAfter(image, 4); }, false, 3, 1},
        {"never", [] { QELTestFaceSnapshots::answerNever(); }, false, 3, 1},
        {"no image", [] { QELTestFaceSnapshots::answerNoImage(); }, false, 0, 0},
        {"no client", [] { QELTestFaceSnapshots::makeClientAbsent(); }, false, 0, 0},
    };
    // Numbers the files face-0.png to face-5.png, so an image from one case cannot pass for the
    // output of another.
    int i = 0;
    // The capture does not make the folder itself: a missing one is a write error, as the next
    // test shows.
    KQFileManager::defaultManager()->createDirectoryAtPath(pathUnderRoot("/tmp"), true, {});
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        c.script();
        const std::string path = pathUnderRoot("/tmp/face-" + std::to_string(i++) + ".png");
        const size_t timeOutsBefore = log().count("Timed out waiting for snapshot from QEL");
        const double start = KQClock::now(KQClockKind::Uptime);
        EXPECT_EQ(JXWatchFaceSnapshotter::captureWatchFaceForPairingIDToFilePath(KQUUID::random(), path), nullptr);
        EXPECT_NEAR(KQClock::now(KQClockKind::Uptime) - start, c.waited, 0.01);
        EXPECT_EQ(log().count("Timed out waiting for snapshot from QEL") - timeOutsBefore, c.timeOuts);
        auto bytes = KQFileManager::defaultManager()->contentsAtPath(path);
        EXPECT_EQ(bool(bytes), c.written);
        // A PNG file starts with a non-ASCII byte, so the letters sit at offsets 1 to 3.
        if (bytes) { EXPECT_EQ(std::string(bytes->begin() + 1, bytes->begin() + 4), "PNG"); }
        // The 4 s answer is still due one second after its capture gave up; this lets it pass
        // before the next script is set.
        runUntilQuiet(10);
    }
    EXPECT_TRUE(log().contains("Failed to instantiate the Face Snapshot singleton"));
}

// The image is there at once, which leaves the write as the step that fails.
TEST_F(JXWatchFaceSnapshotterTest, AWriteIntoAMissingFolderAnswersItsError) {
    QELTestFaceSnapshots::answerAtOnce(QELTestFaceSnapshots::sampleImage());
    auto error = JXWatchFaceSnapshotter::captureWatchFaceForPairingIDToFilePath(
        KQUUID::random(), pathUnderRoot("/tmp/missing/folder/ActiveWatchFace.png"));
    ASSERT_TRUE(error);
    EXPECT_TRUE(log().contains("Failed to write clock face data"));
}

TEST_F(JXWatchFaceSnapshotterTest, ItsQueueIsSerialUtilityWithAPoolPerWorkItem) {
    auto queue = JXWatchFaceSnapshotter::initWithPairingID(KQUUID::random())->queue();
    ASSERT_TRUE(queue);
    EXPECT_EQ(queue->label(), "com.orvane.VeskaBackup.snapshotter");
    EXPECT_EQ(queue->qos(), KQQoS::Utility);
    EXPECT_TRUE(queue->autoreleasePerItem());
}

}  // namespace
