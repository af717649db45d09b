#include "calculator/engine/CalculatorEvaluation.h"
#include "calculator/engine/CalculatorEvaluationTesting.h"

#include "platform/dispatch/KQGroup.h"
#include "platform/dispatch/KQQueue.h"
#include "platform/dispatch/KQSemaphore.h"
#include "platform/testing/KQTestEnvironment.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace {

// The recording fake library: answers from a script keyed by expression and
// refuses everything else.
struct FakeLibrary {
    // One entry per call, in order; nullopt stands for a null expression pointer, which keeps it
    // distinct from an empty string.
    std::vector<std::optional<std::string>> received;
    std::map<std::string, std::string> answers;
    // The -1 start values differ from the 100 and 1 that the tests expect, so a call that never
    // arrived cannot pass for a correct one.
    int lastCapacity = -1;
    int lastFlag = -1;
    // When set, written raw into the result buffer (may lack a terminator).
    std::optional<std::vector<char>> rawWrite;
};

// The bound entry is a plain function pointer and cannot carry state, so it reaches the current
// fixture's fake through this global. It is null outside a running fixture.
FakeLibrary* gFake = nullptr;
int gResolverCalls = 0;

// Has the shape of the library's entry: returning true means a text was written to result, and
// returning false is what the evaluation turns into "NaN".
bool fakePerform(const char* expression, int capacity, int flag, char* result)
{
    gFake->received.push_back(expression ? std::optional<std::string>(expression) : std::nullopt);
    gFake->lastCapacity = capacity;
    gFake->lastFlag = flag;
    // Tested before the null check and the lookup, so a raw write answers whatever expression was
    // sent. The recording above has already happened by then.
    if (gFake->rawWrite) {
        // Copies the bytes as they are and adds no terminator. The result buffer has room for
        // capacity + 1 bytes, so with a capacity of 100 a test may supply at most 101.
        std::memcpy(result, gFake->rawWrite->data(), gFake->rawWrite->size());
        return true;
    }
    if (!expression)
        return false;
    auto it = gFake->answers.find(expression);
    if (it == gFake->answers.end())
        return false;
    // The copy takes no notice of capacity, so scripted answers must stay within 100 characters
    // plus the terminator.
    std::strcpy(result, it->second.c_str());
    return true;
}

class CalculatorEvaluationTest : public KQTestEnvironment {
protected:
    void SetUp() override
    {
        KQTestEnvironment::SetUp();
        gFake = &fake_;
        gResolverCalls = 0;
        // The resolver runs when the first evaluation needs the library, not here. Counting its
        // runs lets a test prove how often the binding was made.
        CalculatorEvaluationTesting::resetBinding([] {
            ++gResolverCalls;
            return &fakePerform;
        });
    }
    void TearDown() override
    {
        // Drops the binding to fakePerform before gFake becomes null, since a call through the old
        // binding would dereference it.
        CalculatorEvaluationTesting::resetBinding();
        gFake = nullptr;
        KQTestEnvironment::TearDown();
    }

    FakeLibrary fake_;
};

AnyOperator binary(BinaryOperator::Case c) { return BinaryOperator(c); }

TEST_F(CalculatorEvaluationTest, OperatorsSendTheirExactExpressions)
{
    using O = BinaryOperator;
    struct Case {
        AnyOperator op;
        const char* left;
        const char* right;
        const char* sent;
    };
    // The sign moves outside only when the left text is negative and the right text is an odd
    // integer. For -8 and 3 the base becomes 8 and a minus goes in front, because pow of a
    // negative base with a fractional exponent has no real result. The texts "3.0" and "x" do not
    // count as odd integers, so -8 stays inside pow.
    const Case cases[] = {
        {binary(O::Add), "2", "3", "(2)+(3)"},
        {binary(O::Subtract), "2", "-3", "(2)-(-3)"},
        {binary(O::Multiply), "1.5", "4", "(1.5)*(4)"},
        {binary(O::Divide), "1", "0", "(1)/(0)"},
        {binary(O::Power), "2", "10", "pow(2, 10)"},
        {binary(O::ReversePower), "2", "10", "pow(10,2)"},
        {binary(O::Exponent), "1.5", "3", "pow(10,3)*(1.5)"},
        {binary(O::Logarithm), "8", "2", "log(8)/log(2)"},
        {binary(O::Root), "27", "3", "pow(27,(1.0/3))"},
        // Odd roots of negative numbers take the sign outside.
        {binary(O::Root), "-8", "3", "-pow(8,(1.0/3))"},
        {binary(O::Root), "-8", "-3", "-pow(8,(1.0/-3))"},
        {binary(O::Root), "-8", "2", "pow(-8,(1.0/2))"},
        {binary(O::Root), "-8", "3.0", "pow(-8,(1.0/3.0))"},
        {binary(O::Root), "-8", "x", "pow(-8,(1.0/x))"},
        // Operand texts go in unchanged, whatever they hold.
        {binary(O::Add), "NaN", "pi", "(NaN)+(pi)"},
        // Only binary operators carry a template.
        {FunctionOperator(FunctionOperator::Sin), "1", "2", ""},
        {UnaryOperator(UnaryOperator::Negative), "1", "2", ""},
    };
    for (const Case& c : cases) {
        fake_.received.clear();
        // The script has no answers, so each call is refused and yields "NaN". A refused root gets
        // no follow-up check either, which is why exactly one expression is recorded per case,
        // even for the empty template.
        EXPECT_EQ(calculatorEvaluateOperator(c.op, c.left, c.right), "NaN");
        ASSERT_EQ(fake_.received.size(), 1u) << c.sent;
        EXPECT_EQ(fake_.received[0], c.sent);
    }
    EXPECT_EQ(fake_.lastCapacity, 100);
    EXPECT_EQ(fake_.lastFlag, 1);
}

TEST_F(CalculatorEvaluationTest, RootResultsNearAnIntegerAreCorrectedWhenTheyCheckOut)
{
    using O = BinaryOperator;
    struct Case {
        const char* name;
        AnyOperator op;
        const char* left;
        const char* right;
        std::map<std::string, std::string> answers;
        const char* result;
        size_t calls;
    };
    // A root is corrected in steps. For 27 and 3, the result 3.0000000000000004 lies within 1e-10
    // of 3, so pow(3,3) is sent, and only the answer "27", equal to the left operand as text, lets
    // "3" replace the result. The answer "27.0" fails that comparison. Results without a decimal
    // point, or too large for a 64-bit integer such as 1.0e19, are returned without a check.
    const Case cases[] = {
        {"corrected", binary(O::Root), "27", "3",
         {{"pow(27,(1.0/3))", "3.0000000000000004"}, {"pow(3,3)", "27"}}, "3", 2},
        {"negative corrected", binary(O::Root), "-8", "3",
         {{"-pow(8,(1.0/3))", "-2.0000000000000004"}, {"pow(-2,3)", "-8"}}, "-2", 2},
        {"below the threshold", binary(O::Root), "27", "3",
         {{"pow(27,(1.0/3))", "2.99999999999"}, {"pow(3,3)", "27"}}, "3", 2},
        {"check gives another text", binary(O::Root), "27", "3",
         {{"pow(27,(1.0/3))", "3.0000000000000004"}, {"pow(3,3)", "27.0"}}, "3.0000000000000004", 2},
        {"check refused", binary(O::Root), "27", "3",
         {{"pow(27,(1.0/3))", "3.0000000000000004"}}, "3.0000000000000004", 2},
        {"not within 1e-10", binary(O::Root), "27", "3",
         {{"pow(27,(1.0/3))", "3.0000000002"}, {"pow(3,3)", "27"}}, "3.0000000002", 1},
        {"no decimal point", binary(O::Root), "27", "3",
         {{"pow(27,(1.0/3))", "3"}, {"pow(3,3)", "27"}}, "3", 1},
        {"exponent without point", binary(O::Root), "1", "3",
         {{"pow(1,(1.0/3))", "1e0"}, {"pow(1,3)", "1"}}, "1e0", 1},
        {"beyond 64 bits", binary(O::Root), "1", "1",
         {{"pow(1,(1.0/1))", "1.0e19"}}, "1.0e19", 1},
        {"not a number text", binary(O::Root), "1", "1",
         {{"pow(1,(1.0/1))", "nan."}}, "nan.", 1},
        {"power is never corrected", binary(O::Power), "8", "3",
         {{"pow(8, 3)", "512.00000000000001"}, {"pow(512,3)", "8"}}, "512.00000000000001", 1},
        {"library failure", binary(O::Root), "27", "3", {}, "NaN", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fake_.received.clear();
        fake_.answers = c.answers;
        EXPECT_EQ(calculatorEvaluateOperator(c.op, c.left, c.right), c.result);
        // The call count tells apart two ways of keeping the raw result: 1 means no check was
        // sent, 2 means the check was sent and did not confirm the integer.
        EXPECT_EQ(fake_.received.size(), c.calls);
    }
}

TEST_F(CalculatorEvaluationTest, FailuresAndAbsentInput)
{
    fake_.answers = {{"pi", "3.141592653589793"}};
    EXPECT_EQ(calculatorEvaluateExpression(std::string("pi")), "3.141592653589793");
    EXPECT_EQ(calculatorEvaluateExpression(std::string("hello")), "NaN");

    // A character above code 127 has no 7-bit form: the library gets no text.
    fake_.received.clear();
    EXPECT_EQ(calculatorEvaluateExpression(std::string("sin(\u03C0)")), "NaN");
    ASSERT_EQ(fake_.received.size(), 1u);
    EXPECT_EQ(fake_.received[0], std::nullopt);

    fake_.received.clear();
    // An absent expression gives "Error" rather than "NaN" and never reaches the library, unlike
    // the text above, which still causes a call with a null pointer.
    EXPECT_EQ(calculatorEvaluateExpression(std::nullopt), "Error");
    EXPECT_TRUE(fake_.received.empty());
}

TEST_F(CalculatorEvaluationTest, NeverReadsPastTheResultBuffer)
{
    // Exactly 100 characters fit and come back whole.
    std::vector<char> fits(100, '7');
    // The terminator is the 101st byte, so this write fills the buffer exactly.
    fits.push_back('\0');
    fake_.rawWrite = fits;
    EXPECT_EQ(calculatorEvaluateExpression(std::string("1")), std::string(100, '7'));

    // All 101 bytes written without a terminator: nothing beyond is read
    // (the sanitizer build catches an over-read of the heap buffer).
    fake_.rawWrite = std::vector<char>(101, '9');
    EXPECT_EQ(calculatorEvaluateExpression(std::string("1")), std::string(100, '9'));

    // A result that is not 7-bit text is no number.
    fake_.rawWrite = std::vector<char>{'1', '\xC2', '\xB2', '\0'};
    // The bytes C2 B2 are the UTF-8 form of a superscript two. The leading '1' does not rescue the
    // text: one byte above 127 rejects the whole result.
    EXPECT_EQ(calculatorEvaluateExpression(std::string("1")), "NaN");
}

TEST_F(CalculatorEvaluationTest, BindsTheLibraryOnce)
{
    // Shows that resetting alone does not run the resolver; binding waits for the first
    // evaluation.
    EXPECT_EQ(gResolverCalls, 0);
    calculatorEvaluateExpression(std::string("1"));
    calculatorEvaluateExpression(std::string("2"));
    // Operators and plain expressions share one binding, so this third call must not resolve
    // again.
    calculatorEvaluateOperator(binary(BinaryOperator::Add), "1", "2");
    EXPECT_EQ(gResolverCalls, 1);
    EXPECT_EQ(fake_.received.size(), 3u);
}

TEST_F(CalculatorEvaluationTest, TwoFirstEvaluationsAtOnceBindOnce)
{
    // The first binder holds up inside the resolver; the second evaluation
    // arrives meanwhile and must wait for that binding, not make its own.
    auto gate = KQSemaphore::create(0);
    // Nothing signals the gate, so the wait ends by its one-second timeout. That keeps the first
    // binding open long enough for the second task to arrive.
    CalculatorEvaluationTesting::resetBinding([gate] {
        ++gResolverCalls;
        gate->wait(1.0);
        return &fakePerform;
    });
    fake_.answers = {{"1", "1"}};
    auto group = KQGroup::create();
    // Sized before the tasks start, so each task writes only its own element and the vector never
    // reallocates under them.
    std::vector<std::string> results(2);
    for (size_t i = 0; i < 2; ++i)
        group->async(KQQueue::global(), [&results, i] { results[i] = calculatorEvaluateExpression(std::string("1")); });
    runUntilQuiet(10.0);
    // A zero timeout only asks whether both tasks have already finished, which must hold before
    // results is read.
    EXPECT_TRUE(group->wait(0));
    EXPECT_EQ(gResolverCalls, 1);
    EXPECT_EQ(results, (std::vector<std::string>{"1", "1"}));
}

// With the real library installed where the loader looks under the root.
class CalculatorEvaluationLibraryTest : public KQTestEnvironment {
protected:
    void SetUp() override
    {
        KQTestEnvironment::SetUp();
        // Without a resolver argument the binding goes back to the real loader, so nothing from
        // the fake fixture carries over.
        CalculatorEvaluationTesting::resetBinding();
    }
    void TearDown() override
    {
        CalculatorEvaluationTesting::resetBinding();
        KQTestEnvironment::TearDown();
    }
};

TEST_F(CalculatorEvaluationLibraryTest, EvaluatesKnownValues)
{
    CalculatorEvaluationTesting::installLibrary(KQ_TEST_SUMBRIX_LIBRARY);
    // A match at position 0 means the path begins with the test root, so a library installed
    // elsewhere on the machine cannot be the one under test.
    ASSERT_EQ(CalculatorEvaluationTesting::libraryPath().rfind(root(), 0), 0u);

    struct Case {
        const char* expression;
        const char* result;
    };
    const Case cases[] = {
        {"pow(2, 10)", "1024"}, {"pow(10,2)", "100"}, {"sind(30)", "0.5"},    {"cosd(60)", "0.5"},
        {"5!", "120"},          {"10!", "3628800"},   {"log(8)/log(2)", "3"}, {"ln(1)", "0"},
        {"exp(1)", "2.718281828459045"}, {"pi", "3.141592653589793"}, {"(50 / 100) * 8", "4"},
        {"hello", "NaN"},       {"(1)/(0)", "NaN"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(calculatorEvaluateExpression(std::string(c.expression)), c.result) << c.expression;

    const BinaryOperator root = BinaryOperator::Root;
    EXPECT_EQ(calculatorEvaluateOperator(root, "27", "3"), "3");
    EXPECT_EQ(calculatorEvaluateOperator(root, "-8", "3"), "-2");
    EXPECT_EQ(calculatorEvaluateOperator(root, "-8", "2"), "NaN");
    // The square root of 2 is not near an integer, so it must come back with all its digits.
    EXPECT_EQ(calculatorEvaluateOperator(root, "2", "2"), "1.4142135623730951");
}

using CalculatorEvaluationDeathTest = CalculatorEvaluationLibraryTest;

TEST_F(CalculatorEvaluationDeathTest, MissingLibraryEndsTheProcessWithTheLoaderMessage)
{
    // In this style the child process runs the test binary again up to the death statement instead
    // of continuing from a bare fork, which matters when other threads may exist.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // No library is installed here, and the binding is made inside the death statement, so the
    // loader's failure ends the child and not the test process.
    EXPECT_DEATH(calculatorEvaluateExpression(std::string("1")), "Sumbrix: cannot open shared object file");
}

TEST_F(CalculatorEvaluationDeathTest, LibraryWithoutTheEntryEndsTheProcess)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // This file opens without trouble, so the failure must come from the later step, the symbol
    // lookup.
    CalculatorEvaluationTesting::installLibrary(KQ_TEST_LIBRARY_WITHOUT_ENTRY);
    EXPECT_DEATH(calculatorEvaluateExpression(std::string("1")), "undefined symbol: SumbrixPerformExpression");
}

}  // namespace
