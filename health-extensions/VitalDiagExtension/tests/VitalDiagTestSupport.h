#pragma once

// Shared pieces of the extension's tests: a delegate that keeps the log
// lines, an operation whose run is a block, and file helpers.

#include <sys/stat.h>

#include <fstream>
#include <functional>
#include <mutex>
#include <sstream>
#include <string>
#include <vector>

#include <filesystem>

#include "health-extensions/VitalDiagExtension/ZeroruZiagnosticOperation.h"
#include "platform/testing/KQTestEnvironment.h"

class RecordingDelegate : public ZeroruZiagnosticOperationDelegate {
public:
    void diagnosticOperationLogMessage(ZeroruZiagnosticOperation&, const std::string& message) override {
        std::lock_guard lock(mutex_);
        lines_.push_back(message);
    }
    std::vector<std::string> lines() const {
        std::lock_guard lock(mutex_);
        return lines_;
    }
    bool has(const std::string& line) const {
        for (const auto& l : lines())
            if (l == line) return true;
        return false;
    }
    bool hasPrefix(const std::string& prefix) const {
        for (const auto& l : lines())
            if (l.rfind(prefix, 0) == 0) return true;
        return false;
    }

private:
    mutable std::mutex mutex_;
    std::vector<std::string> lines_;
};

class BlockOperation : public ZeroruZiagnosticOperation {
    KQ_CLASS(BlockOperation, ZeroruZiagnosticOperation)

public:
    std::function<void(BlockOperation&)> block;
    std::string filename = "BlockOperation.txt";
    std::string reportFilename() const override { return filename; }
    void run() override {
        if (block) block(*this);
    }

protected:
    friend class ZeroruZiagnosticOperation;
    using ZeroruZiagnosticOperation::ZeroruZiagnosticOperation;
};

inline std::string readText(const std::string& path) {
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

inline mode_t modeOf(const std::string& path) {
    struct stat st {};
    ::stat(path.c_str(), &st);
    return st.st_mode & 07777;
}

inline std::vector<std::string> names(const std::vector<KQDiagnosticAttachmentRef>& attachments) {
    std::vector<std::string> out;
    for (const auto& a : attachments) {
        if (auto item = kq::as<KQDiagnosticAttachmentItem>(a)) out.push_back(item->displayName());
        else if (auto group = kq::as<KQDiagnosticAttachmentGroup>(a)) out.push_back("group:" + group->name());
    }
    return out;
}

// A test root with an attachment folder and a delegate that keeps the lines.
class OperationFolderTest : public KQTestEnvironment {
protected:
    void SetUp() override {
        KQTestEnvironment::SetUp();
        folder = root() + "/capture";
        std::filesystem::create_directories(folder);
        delegate = std::make_shared<RecordingDelegate>();
    }
    // A new operation of class T on the folder, with the delegate.
    template <class T>
    std::shared_ptr<T> make() {
        auto op = ZeroruZiagnosticOperation::operationWithAttachmentDirectoryURL<T>(folder);
        op->setDelegate(delegate);
        return op;
    }
    static bool hasLine(const std::string& text, const std::string& line) {
        return ("\n" + text).find("\n" + line + "\n") != std::string::npos;
    }
    static size_t count(const std::string& text, const std::string& part) {
        size_t n = 0;
        for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
        return n;
    }

    std::string folder;
    std::shared_ptr<RecordingDelegate> delegate;
};
