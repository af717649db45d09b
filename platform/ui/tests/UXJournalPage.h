#pragma once

// A page of the ui tests that writes down what it is told of its appearance, one line each:
// "<name> will appear", "<name> did appear", "<name> will disappear", "<name> did disappear".

#include <memory>
#include <string>
#include <vector>

#include "platform/ui/UXViewController.h"

class UXJournalPage : public UXViewController {
    KQ_CLASS(UXJournalPage, UXViewController)

public:
    static std::shared_ptr<UXJournalPage> make(std::string name, std::vector<std::string>* journal) {
        auto page = std::shared_ptr<UXJournalPage>(new UXJournalPage());
        page->_initWithLayoutNameBundle(std::nullopt, nullptr);
        page->name_ = std::move(name);
        page->journal_ = journal;
        return page;
    }
    void viewWillAppear(bool) override { journal_->push_back(name_ + " will appear"); }
    void viewDidAppear(bool) override { journal_->push_back(name_ + " did appear"); }
    void viewWillDisappear(bool) override { journal_->push_back(name_ + " will disappear"); }
    void viewDidDisappear(bool) override { journal_->push_back(name_ + " did disappear"); }

protected:
    UXJournalPage() = default;

private:
    std::string name_;
    std::vector<std::string>* journal_ = nullptr;
};
