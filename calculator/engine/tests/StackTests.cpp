/*
 * Exercises the stack template with strings, operands and integers, from the empty stack to a very
 * tall one. The item list runs from the top down both when read and when written, so it can be
 * handed from one stack to another unchanged. A counting subclass shows that bulk changes pass
 * through the virtual push and pop.
 */
#include "calculator/engine/Operand.h"
#include "calculator/engine/Stack.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

TEST(Stack, IsLastInFirstOut)
{
    auto s = Stack<std::string>::init();
    EXPECT_TRUE(s->isEmpty());
    EXPECT_EQ(s->pop(), std::nullopt);
    EXPECT_EQ(s->peek(), std::nullopt);
    s->popAll();
    EXPECT_TRUE(s->items().empty());

    s->push("a");
    s->push("b");
    EXPECT_EQ(s->peek(), "b");
    EXPECT_EQ(s->items(), (std::vector<std::string>{"b", "a"}));
    EXPECT_EQ(s->pop(), "b");
    EXPECT_EQ(s->pop(), "a");
    EXPECT_EQ(s->pop(), std::nullopt);
    EXPECT_TRUE(s->isEmpty());
}

TEST(Stack, WritingItemsCopies)
{
    auto s = Stack<Operand>::init();
    Operand pushed("1", true);
    s->push(pushed);
    s->push(Operand("2"));
    pushed.setUserEntered(false);
    EXPECT_TRUE(s->items().back().userEntered());  // the stack keeps its own copy

    // Because the list is top first, writing it has to push from the back; pushing in list order
    // would turn the stack upside down.
    s->setItems(s->items());
    EXPECT_EQ(s->items(), (std::vector<Operand>{Operand("2"), Operand("1")}));
    EXPECT_EQ(s->peek()->value(), "2");

    auto t = Stack<Operand>::init();
    t->push(Operand("old"));
    t->setItems(s->items());
    EXPECT_EQ(t->items(), s->items());
    t->popAll();
    EXPECT_TRUE(t->isEmpty());
    EXPECT_EQ(s->items().size(), 2u);

    s->setItems({});
    EXPECT_TRUE(s->isEmpty());
}

// popAll and writing items must go through the overridable operations.
class CountingStack : public Stack<int> {
public:
    static std::shared_ptr<CountingStack> make() { return std::shared_ptr<CountingStack>(new CountingStack()); }
    void push(int item) override
    {
        ++pushes;
        Stack<int>::push(item);
    }
    std::optional<int> pop() override
    {
        ++pops;
        return Stack<int>::pop();
    }
    int pushes = 0;
    int pops = 0;
};

TEST(Stack, BulkOperationsUseTheOverridableOnes)
{
    auto s = CountingStack::make();
    s->setItems({3, 2, 1});
    EXPECT_EQ(s->pushes, 3);
    EXPECT_EQ(s->peek(), 3);
    s->popAll();
    // Exactly three pops for three items: emptying must not make an extra call on the empty stack.
    EXPECT_EQ(s->pops, 3);
}

TEST(Stack, TallStackReleasesWithoutRecursion)
{
    auto s = Stack<int>::init();
    // A release that recursed once per item would go 300,000 calls deep and could exhaust the call
    // stack, so merely getting past the reset is the result.
    for (int i = 0; i < 300'000; ++i)
        s->push(i);
    s.reset();
    SUCCEED();
}

}  // namespace
