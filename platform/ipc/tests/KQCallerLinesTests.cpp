#include "platform/ipc/KQCallerLines.h"

#include <gtest/gtest.h>

#include "platform/testing/KQTestEnvironment.h"

namespace {

class KQCallerLinesTest : public KQTestEnvironment {
protected:
    // The lines at `level` whose full text holds `text`.
    std::vector<KQLogLine> linesAt(KQLogLevel level, std::string_view text) {
        std::vector<KQLogLine> out;
        for (const auto& line : log().linesAtLevel(level))
            if (line.fullText.find(text) != std::string::npos) out.push_back(line);
        return out;
    }
    const KQLogHandle handle = KQLogCreate("com.test.callers", "service");
};

// A caller refused 500 times in a few bursts: its first refusal is a line at once, every refusal a debug
// line, and the rest one line when the window since that first one is over (not one a burst), with the
// newest refusal's text, its private arguments still private. Another kind is counted apart, a window
// with nothing owed writes nothing, and after a quiet window the next one is told at once again.
TEST_F(KQCallerLinesTest, EachKindIsOneLineAtOnceThenOneCountAWindow) {
    for (int burst = 0; burst < 5; ++burst) {
        for (int i = 0; i < 100; ++i)
            KQCallerLogError(handle, "refused pid %d: %@", int64_t(burst * 100 + i), std::string("secret"));
        KQCallerLogError(handle, "dropped a frame from %{public}@", std::string("pid 9"));
        runUntilIdle();
        advance(1);
    }
    ASSERT_EQ(linesAt(KQLogLevel::Error, "refused pid").size(), 1u);
    EXPECT_EQ(linesAt(KQLogLevel::Error, "refused pid")[0].publicText, "refused pid 0: <private>");
    EXPECT_EQ(linesAt(KQLogLevel::Debug, "refused pid").size(), 499u);
    EXPECT_EQ(linesAt(KQLogLevel::Error, "dropped a frame").size(), 1u);

    advance(KQCallerLineWindowSeconds - 5);
    auto refused = linesAt(KQLogLevel::Error, "refused pid");
    ASSERT_EQ(refused.size(), 2u);
    EXPECT_EQ(refused[1].publicText, "refused pid 499: <private> (499 times since the last such line)");
    EXPECT_EQ(refused[1].fullText, "refused pid 499: secret (499 times since the last such line)");
    auto dropped = linesAt(KQLogLevel::Error, "dropped a frame");
    ASSERT_EQ(dropped.size(), 2u);
    EXPECT_EQ(dropped[1].fullText, "dropped a frame from pid 9 (4 times since the last such line)");

    advance(3 * KQCallerLineWindowSeconds);
    EXPECT_EQ(linesAt(KQLogLevel::Error, "refused pid").size(), 2u);
    KQCallerLogError(handle, "refused pid %d: %@", int64_t(7), std::string("again"));
    EXPECT_EQ(linesAt(KQLogLevel::Error, "refused pid").back().fullText, "refused pid 7: again");
}

}  // namespace
