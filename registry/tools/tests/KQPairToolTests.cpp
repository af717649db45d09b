/*
 * Checks the parts of kqpair that work on plain values: parsing a command line, decoding a key's
 * hex and wording a secret's length. The functions are called directly and no pairing command is
 * run. Refusal messages are compared whole, so rewording one means changing its row here too.
 */
#include "registry/tools/kqpair/KQPairTool.h"

#include <gtest/gtest.h>

#include "platform/testing/KQTestEnvironment.h"

namespace {

using kq::kqpair::parseArguments;

class KQPairToolTest : public KQTestEnvironment {};

// The table settles only whether a line is taken and, if not, the exact reason. The fields of the
// parsed Options are checked after it, on two accepted lines.
TEST_F(KQPairToolTest, CommandLinesAreTakenOrRefusedWithAReason) {
    struct Case {
        std::vector<std::string> arguments;
        const char* error;  // nullptr: taken
    };
    // The rows also pin how options combine. A name without a key is refused for a plain pair but
    // taken with --from-watch, where it names the phone. "5s" is refused as a whole rather than
    // read as 5, and a passcode such as "0042" keeps its leading zeros because it is text.
    const std::vector<Case> cases = {
        {{"pair", "--watchsim"}, nullptr},
        {{"pair", "--name", "WatchCAA", "--key", "-", "--passcode", "123456", "--no-sync"}, nullptr},
        {{"pair"}, "pair needs --watchsim, or --name and --key"},
        {{"pair", "--watchsim", "--name", "WatchCAA"}, "pair needs --watchsim, or --name and --key"},
        {{"pair", "--name", "WatchCAA"}, "pair needs both --name and --key"},
        {{"pair", "--watchsim", "--passcode", "12ab"}, "a passcode is digits only"},
        {{"pair", "--watchsim", "--timeout", "0"}, "--timeout needs a positive number of seconds"},
        {{"pair", "--watchsim", "--timeout", "5s"}, "--timeout needs a positive number of seconds"},
        {{"pair", "--key"}, "--key needs a value"},
        {{"pair", "--from-watch"}, nullptr},
        {{"pair", "--from-watch", "--peer", "W", "--name", "Phone"}, nullptr},
        {{"pair", "--from-watch", "--watchsim"}, "pair --from-watch takes neither --watchsim nor --key"},
        {{"pair", "--from-watch", "--key", "00"}, "pair --from-watch takes neither --watchsim nor --key"},
        {{"pair", "--manual", "AlphaDFC", "--passcode", "123456"}, nullptr},
        {{"pair", "--manual", "AlphaDFC"}, "pair --manual needs --passcode"},
        {{"pair", "--manual", "AlphaDFC", "--passcode", "12a456"}, "a passcode is digits only"},
        {{"pair", "--manual", "AlphaDFC", "--watchsim", "--passcode", "1"}, "pair --manual takes neither --watchsim, --from-watch, --name nor --key"},
        {{"pair", "--manual", "AlphaDFC", "--key", "00", "--passcode", "1"}, "pair --manual takes neither --watchsim, --from-watch, --name nor --key"},
        {{"passcode", "11111111-2222-4333-8444-555555555555", "0042"}, nullptr},
        {{"passcode", "not-a-uuid", "0042"}, "passcode needs a pairing ID and digits"},
        {{"unpair"}, nullptr},
        {{"unpair", "watch"}, "unpair takes at most a pairing ID"},
        {{"abort", "user", "extra"}, "abort takes at most a reason"},
        {{"list", "x"}, "list takes no arguments"},
        {{"--frobnicate"}, "unknown option --frobnicate"},
        {{"pear"}, "unknown command pear"},
        {{}, "no command"},
    };
    for (const auto& c : cases) {
        // The joined arguments label any failure inside this pass of the loop, since the rows
        // share the same expectations.
        std::string joined;
        for (const auto& a : c.arguments) joined += a + " ";
        SCOPED_TRACE(joined);
        // Declared anew for each row, so a message left by one refused line can't satisfy the
        // next.
        std::string error;
        auto options = parseArguments(c.arguments, error);
        if (c.error) {
            // These expectations don't stop the test, so one wrong row still lets the remaining
            // rows be checked.
            EXPECT_FALSE(options);
            EXPECT_EQ(error, c.error);
        } else {
            EXPECT_TRUE(options) << error;
        }
    }
    std::string error;
    // 2.5 shows that fractions of a second are accepted. It has an exact binary form, so comparing
    // with == below is sound.
    auto options = parseArguments({"pair", "--name", "WatchCAA", "--key", "-", "--no-sync", "--timeout", "2.5"}, error);
    // This one must stop the test on failure, because the lines below dereference the optional.
    ASSERT_TRUE(options);
    EXPECT_FALSE(options->waitForSync);
    EXPECT_EQ(options->timeoutSeconds, 2.5);
    // The dash comes through as plain text, so reading the key from standard input is left to
    // whoever uses keyText.
    EXPECT_EQ(options->keyText, "-");
    EXPECT_FALSE(options->leaveConfigure) << "kqpair plays setup's part unless told to leave it to the app";
    options = parseArguments({"pair", "--manual", "AlphaDFC", "--passcode", "123456", "--leave-configure"}, error);
    ASSERT_TRUE(options) << error;
    EXPECT_TRUE(options->leaveConfigure);
}

TEST_F(KQPairToolTest, KeysAreHexAndSecretsShowOnlyTheirLength) {
    // Covers blanks at both ends, a prefix after a blank, a blank between bytes and both letter
    // cases: "0a" and "FF" become the bytes 10 and 255.
    EXPECT_EQ(kq::kqpair::decodeHex(" 0x0a FF\n"), (KQData{0x0a, 0xff}));
    // Empty text decodes to zero bytes, not to nullopt, so a successful decode alone doesn't prove
    // that a key was given.
    EXPECT_EQ(kq::kqpair::decodeHex(""), KQData{});
    // "abc" and "12 3" each hold three digits once blanks are dropped, which leaves half a byte
    // over. "0g" and "--" have an even length but contain characters that aren't hex.
    for (const char* bad : {"abc", "0g", "12 3", "--"}) EXPECT_FALSE(kq::kqpair::decodeHex(bad)) << bad;
    EXPECT_EQ(kq::kqpair::describeSecret(16), "present (16 bytes)");
    EXPECT_EQ(kq::kqpair::describeSecret(1), "present (1 byte)");
    EXPECT_EQ(kq::kqpair::describeSecret(0), "absent");
}

}  // namespace
