/*
 * Tests two guards on file access between processes. The first test trades a file's token and a
 * process identifier for a handle, which is above 0 when granted and 0 when refused, and which
 * counts as live until released. The second checks that container folders are built per pairing
 * and that a path is accepted only if it really lies inside its folder.
 */
#include "platform/kits/connectivity/JVSandboxToken.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "platform/fs/KQRoot.h"
#include "platform/kits/connectivity/JVContainerFolders.h"
#include "platform/testing/KQTestEnvironment.h"

namespace {

class JVSandboxTokenTest : public KQTestEnvironment {};

}  // namespace

TEST_F(JVSandboxTokenTest, AHandleNeedsTheTokenOfThatVeryFileAndAReader) {
    const std::string file = KQRoot::resolve("/var/owner/a/file");
    const std::string other = KQRoot::resolve("/var/owner/a/other");
    writeFile(file, "x");
    writeFile(other, "y");
    std::filesystem::create_symlink(file, KQRoot::resolve("/var/owner/a/link"));
    const int32_t self = int32_t(::getpid());

    // This process may read what it wrote; its handle is counted until given back.
    int64_t handle = JVCheckFileAndConsumeSandboxTokenForProcessID(file, JVSandboxTokenForFile(file), self);
    EXPECT_GT(handle, 0);
    EXPECT_EQ(JVSandboxTesting::liveHandleCount(), 1u);
    JVSandboxReleaseHandle(handle);
    EXPECT_EQ(JVSandboxTesting::liveHandleCount(), 0u);
    // A link to the file is the file; the token names the file the link points at.
    EXPECT_GT(JVCheckFileAndConsumeSandboxTokenForProcessID(KQRoot::resolve("/var/owner/a/link"),
                                                            JVSandboxTokenForFile(file), self),
              0);

    struct Refused {
        std::string path;
        KQData token;
        int32_t pid;
    };
    // Each case breaks a condition: a token for another file, an empty token, a folder instead of
    // a file, a path that does not exist, and process 0. The path is printed on failure to tell
    // the cases apart.
    for (const Refused& r : {Refused{file, JVSandboxTokenForFile(other), self}, Refused{file, KQData{}, self},
                             Refused{KQRoot::resolve("/var/owner/a"), JVSandboxTokenForFile(KQRoot::resolve("/var/owner/a")), self},
                             Refused{KQRoot::resolve("/var/owner/a/missing"), JVSandboxTokenForFile("/var/owner/a/missing"), self},
                             Refused{file, JVSandboxTokenForFile(file), 0}})
        EXPECT_EQ(JVCheckFileAndConsumeSandboxTokenForProcessID(r.path, r.token, r.pid), 0) << r.path;
    // The token is still the right one; losing the right to read is enough for a refusal.
    JVSandboxTesting::setProcessMayRead(self, file, false);
    EXPECT_EQ(JVCheckFileAndConsumeSandboxTokenForProcessID(file, JVSandboxTokenForFile(file), self), 0);
}

TEST_F(JVSandboxTokenTest, ContainerFoldersArePerPairingAndConfineTheirContents) {
    const std::string container = KQRoot::resolve("/var/owner/Library/AppContainers/X");
    const std::string pairing = "0E5F4743-CC9F-4D02-8874-9BDBB743DDFF";
    // The container is given with a trailing slash here, and the result must not contain a double
    // one.
    EXPECT_EQ(JVUserInfoTransfersInContainer(container + "/", pairing), container + "/Library/Wristlane/" + pairing + "/Outbox/UserInfo");
    EXPECT_EQ(JVInboxAppContextFolderURLInContainer(container, pairing),
              container + "/Library/Wristlane/" + pairing + "/Inbox/ApplicationContext");
    // A pairing identifier carrying .. gives no folder, so it cannot climb out of the Wristlane
    // folder; an empty container gives none either.
    EXPECT_FALSE(JVFileTransfersURLInContainer(container, "../" + pairing));
    EXPECT_FALSE(JVTransferredFilesURLInContainer("", pairing));

    const std::string outbox = *JVUserInfoTransfersInContainer(container, pairing);
    writeFile(outbox + "/T/object", "o");
    writeFile(container + "/secret", "s");
    EXPECT_TRUE(JVPathLiesInsideFolder(outbox + "/T/object", outbox));
    // The folder does not count as lying inside itself.
    EXPECT_FALSE(JVPathLiesInsideFolder(outbox, outbox));
    // The text begins with the outbox, but its .. steps climb out again, so comparing prefixes of
    // the text would not be enough.
    EXPECT_FALSE(JVPathLiesInsideFolder(outbox + "/T/../../../../../../../secret", outbox));
    // A path under the folder is still refused when nothing exists there.
    EXPECT_FALSE(JVPathLiesInsideFolder(outbox + "/missing", outbox));
}
