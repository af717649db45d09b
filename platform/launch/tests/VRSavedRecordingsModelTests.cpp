// The voice recorder's recordings model, found by its class name: an import
// copies the file as a new recording listed with its name and date.

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>

#include "platform/launch/VRSavedRecordingsModel.h"
#include "platform/testing/KQTestEnvironment.h"

namespace {

// Wraps the model's asynchronous import so that a test can treat it as a plain call returning
// success and error.
class RecordingsModelTest : public KQTestEnvironment {
protected:
    // Imports and waits for the completion.
    std::pair<bool, KQErrorRef> import(KQRecordingsImporting& model, const std::string& path, const std::string& name, KQDate date) {
        // The counter is atomic so that it stays correct if the completion runs on another thread.
        // Both locals are captured by reference, so the queues must be idle before this method
        // returns.
        std::atomic<int> calls{0};
        std::pair<bool, KQErrorRef> answer;
        model.importRecordingWithSourceAudioURLNameDateCompletionHandler(KQURL::fileURLWithPath(path), name, date,
                                                                         [&](bool ok, KQErrorRef error) {
                                                                             answer = {ok, error};
                                                                             ++calls;
                                                                         });
        runUntilIdle();
        // Exactly one completion is required, whether the import succeeds or is refused.
        EXPECT_EQ(calls.load(), 1);
        return answer;
    }
};

TEST_F(RecordingsModelTest, AnImportCopiesARegularFileAsANewListedRecordingAndRefusesALink) {
    EXPECT_FALSE(KQRecordingsImporterNamed("NoSuchModel"));
    EXPECT_FALSE(KQRecordingsImporterNamed("KQObject")) << "a class that does not import";
    auto model = KQRecordingsImporterNamed("VRSavedRecordingsModel");
    ASSERT_TRUE(model);

    writeFile("/tmp/message.m4a", std::string("audio"));
    auto [ok, error] = import(*model, root() + "/tmp/message.m4a", "Message from Ann", KQDate(100));
    EXPECT_TRUE(ok);
    EXPECT_FALSE(error);
    // Importing the same source again is not treated as a duplicate; it makes a second recording
    // with its own file.
    ASSERT_TRUE(import(*model, root() + "/tmp/message.m4a", "Again", KQDate(200)).first);
    // The link points to the file that was just imported twice, so the refusal can only come from
    // its being a link.
    std::filesystem::create_symlink(root() + "/tmp/message.m4a", root() + "/tmp/link.m4a");
    auto refused = import(*model, root() + "/tmp/link.m4a", "Linked", KQDate(300));
    EXPECT_FALSE(refused.first);
    EXPECT_TRUE(refused.second);

    auto list = VRSavedRecordingsModel::savedRecordings();
    // The refused import leaves no entry, and the two good ones are listed in the order they were
    // made.
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0].name, "Message from Ann");
    EXPECT_EQ(list[0].date.timeIntervalSinceReferenceDate(), 100);
    EXPECT_NE(list[0].file, list[1].file);
    // This path is relative to the test root, which is why the direct filesystem call below puts
    // root() in front.
    const std::string copy = std::string(VRRecordingsDirectory) + "/" + list[0].file;
    EXPECT_EQ(readFile(copy), "audio");
    EXPECT_EQ(std::filesystem::path(list[0].file).extension(), ".m4a");
    // Masking with all permission bits and comparing for equality demands exactly owner read and
    // write, so a stray group or other bit fails the test.
    EXPECT_EQ(std::filesystem::status(root() + copy).permissions() & std::filesystem::perms::all,
              std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
}

}  // namespace
