#pragma once

#include <memory>
#include <optional>
#include <vector>

// Last-in-first-out container shared by reference. Nodes never change once
// made; popAll and writing items go through the overridable operations.
template <typename T>
class Stack {
public:
    static std::shared_ptr<Stack> init() { return std::shared_ptr<Stack>(new Stack()); }

    virtual ~Stack()
    {
        // Unlink iteratively so a tall stack cannot recurse in node destructors.
        while (top_ && top_.use_count() == 1)
            top_ = top_->next;
    }

    virtual void push(T item) { top_ = std::make_shared<const StackNode>(std::move(item), top_); }

    virtual std::optional<T> pop()
    {
        if (!top_)
            return std::nullopt;
        T item = top_->item;
        top_ = top_->next;
        return item;
    }

    virtual void popAll()
    {
        while (!isEmpty())
            pop();
    }

    virtual std::optional<T> peek() const
    {
        if (!top_)
            return std::nullopt;
        return top_->item;
    }

    // Element 0 is the top.
    virtual std::vector<T> items() const
    {
        std::vector<T> result;
        for (auto node = top_; node; node = node->next)
            result.push_back(node->item);
        return result;
    }

    virtual void setItems(const std::vector<T>& items)
    {
        std::vector<T> copy = items;  // items may alias this stack's own content
        popAll();
        for (auto it = copy.rbegin(); it != copy.rend(); ++it)
            push(*it);
    }

    virtual bool isEmpty() const { return !top_; }

protected:
    Stack() = default;
    Stack(const Stack&) = delete;
    Stack& operator=(const Stack&) = delete;

private:
    struct StackNode {
        StackNode(T i, std::shared_ptr<const StackNode> n) : item(std::move(i)), next(std::move(n)) {}
        T item;
        std::shared_ptr<const StackNode> next;
    };

    std::shared_ptr<const StackNode> top_;
};
