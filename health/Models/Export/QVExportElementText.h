#pragma once

// The two ends an export element is described to: the document's libxml2
// text writer, and the same bytes laid out by hand for the plentiful
// per-sample elements, which the text writer then takes in one raw write.
// Every value handed over is a NUL-terminated text.

#include <libxml/xmlwriter.h>

#include <string>
#include <string_view>
#include <vector>

// Writes through the document's text writer; a failed call fails the run.
template <class Manager>
class QVExportWriterSink {
public:
    QVExportWriterSink(Manager& manager, xmlTextWriterPtr writer) : manager_(manager), writer_(writer) {}
    void start(const char* name) { manager_._checked(xmlTextWriterStartElement(writer_, BAD_CAST name)); }
    void attribute(const char* name, std::string_view value) {
        manager_._checked(xmlTextWriterWriteAttribute(writer_, BAD_CAST name, BAD_CAST value.data()));
    }
    void element(const char* name, std::string_view text) {
        manager_._checked(xmlTextWriterWriteElement(writer_, BAD_CAST name, BAD_CAST text.data()));
    }
    void end() { manager_._checked(xmlTextWriterEndElement(writer_)); }

private:
    Manager& manager_;
    xmlTextWriterPtr writer_;
};

// The text writer's own layout (indented, one space a level) of elements at
// `depth`, for texts that need no escaping; one that does makes the element
// fail, and the caller gives it to the text writer. The caller hands the
// text over only between two elements the text writer wrote itself, so its
// state (the open tag closed, the indent before a closing tag) stays right.
class QVExportElementText {
public:
    explicit QVExportElementText(size_t depth) : depth_(depth) {}

    // Printable ASCII without the characters the text writer escapes.
    static bool plain(std::string_view text) {
        for (unsigned char c : text)
            if (c < 0x20 || c > 0x7e || c == '<' || c == '>' || c == '&' || c == '"') return false;
        return true;
    }

    void start(const char* name) {
        if (!open_.empty() && open_.back().tagOpen) {
            text_ += ">\n";
            open_.back().tagOpen = false;
        }
        text_.append(depth_ + open_.size(), ' ');
        text_ += '<';
        text_ += name;
        open_.push_back({name, true});
    }
    void attribute(const char* name, std::string_view value) {
        if (!plain(value)) failed_ = true;
        text_ += ' ';
        text_ += name;
        text_ += "=\"";
        text_ += value;
        text_ += '"';
    }
    void element(const char* name, std::string_view content) {
        if (!plain(content)) failed_ = true;
        start(name);
        text_ += '>';
        open_.back().tagOpen = false;
        text_ += content;
        indentBeforeClose_ = false;
        end();
    }
    void end() {
        const Open top = open_.back();
        open_.pop_back();
        if (top.tagOpen) {
            text_ += "/>";
        } else {
            if (indentBeforeClose_) text_.append(depth_ + open_.size(), ' ');
            text_ += "</";
            text_ += top.name;
            text_ += '>';
        }
        indentBeforeClose_ = true;
        text_ += '\n';
    }

    // One element, described by `describe` to this; false (and nothing
    // kept) when a text needs escaping.
    template <class Describe>
    bool append(Describe&& describe) {
        const size_t before = text_.size();
        failed_ = false;
        describe(*this);
        if (!failed_) return true;
        text_.resize(before);
        open_.clear();
        return false;
    }
    const std::string& text() const { return text_; }
    void clear() { text_.clear(); }

private:
    struct Open {
        const char* name;
        bool tagOpen;
    };
    size_t depth_;
    std::string text_;
    std::vector<Open> open_;
    bool indentBeforeClose_ = true, failed_ = false;
};
