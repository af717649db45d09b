#pragma once

// The two ends an export element is described to: the document's libxml2
// text writer, and the same bytes laid out by hand for the plentiful
// per-sample elements, which the text writer then takes in one raw write.
// Every value handed over is a NUL-terminated text.

#include <libxml/xmlwriter.h>

#include <array>
#include <functional>
#include <initializer_list>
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

// The bytes of one element with holes where the texts that change from
// sample to sample go (a value, the dates), made by describing the element
// once with hole markers in their place. It stands for every element
// described from the same fixed texts (its key), so a run of them costs a
// few appends each instead of a description each.
class QVExportElementTemplate {
public:
    static constexpr size_t kHoles = 3;
    using Texts = std::array<std::string_view, kHoles>;
    // Markers handed to a description in place of its texts; never written.
    static Texts holes() { return {std::string_view(marks(), 0), std::string_view(marks() + 1, 0), std::string_view(marks() + 2, 0)}; }
    static bool isHole(std::string_view text, size_t& index) {
        const std::less<const char*> before;
        if (before(text.data(), marks()) || !before(text.data(), marks() + kHoles)) return false;
        index = size_t(text.data() - marks());
        return true;
    }

    bool matches(std::initializer_list<std::string_view> key) const {
        if (!made_ || key.size() != key_.size()) return false;
        size_t i = 0;
        for (std::string_view text : key)
            if (key_[i++] != text) return false;
        return true;
    }

private:
    friend class QVExportElementText;
    static const char* marks() {
        static const char storage[kHoles] = {};
        return storage;
    }
    struct Piece {
        std::string text;
        size_t hole;  // kHoles after the last piece
    };
    std::vector<std::string> key_;
    std::vector<Piece> pieces_;
    bool made_ = false, usable_ = false;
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
        static constexpr auto table = [] {
            std::array<bool, 256> plain{};
            for (int c = 0x20; c <= 0x7e; ++c) plain[size_t(c)] = c != '<' && c != '>' && c != '&' && c != '"';
            return plain;
        }();
        for (unsigned char c : text)
            if (!table[c]) return false;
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
        text_ += ' ';
        text_ += name;
        text_ += "=\"";
        put(value);
        text_ += '"';
    }
    void element(const char* name, std::string_view content) {
        start(name);
        text_ += '>';
        open_.back().tagOpen = false;
        put(content);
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
    // One element described by `describe` with `texts` (what changes from
    // sample to sample). When `shared`, it comes from `made`, made again
    // first (by describing it with the hole markers) when `key`, the texts it
    // is described from otherwise, changed; false (and nothing kept) when a
    // text needs escaping.
    template <class Describe>
    bool append(QVExportElementTemplate& made, bool shared, std::initializer_list<std::string_view> key,
                const QVExportElementTemplate::Texts& texts, Describe&& describe) {
        if (!shared) return append([&](QVExportElementText& layout) { describe(layout, texts); });
        if (!made.matches(key)) remake(made, key, describe);
        if (!made.usable_) return false;
        for (std::string_view text : texts)
            if (!plain(text)) return false;
        for (const auto& piece : made.pieces_) {
            text_ += piece.text;
            if (piece.hole < texts.size()) text_ += texts[piece.hole];
        }
        indentBeforeClose_ = true;
        return true;
    }
    const std::string& text() const { return text_; }
    void clear() { text_.clear(); }

private:
    void put(std::string_view value) {
        size_t index;
        if (making_ && QVExportElementTemplate::isHole(value, index)) {
            making_->pieces_.push_back({text_.substr(pieceFrom_), index});
            pieceFrom_ = text_.size();
            return;
        }
        if (!plain(value)) failed_ = true;
        text_ += value;
    }
    template <class Describe>
    void remake(QVExportElementTemplate& made, std::initializer_list<std::string_view> key, Describe& describe) {
        made.key_.assign(key.begin(), key.end());
        made.pieces_.clear();
        made.made_ = true;
        const size_t before = text_.size();
        making_ = &made;
        pieceFrom_ = before;
        failed_ = false;
        describe(*this, QVExportElementTemplate::holes());
        making_ = nullptr;
        made.pieces_.push_back({text_.substr(pieceFrom_), QVExportElementTemplate::kHoles});
        made.usable_ = !failed_;
        text_.resize(before);
        open_.clear();
    }

    struct Open {
        const char* name;
        bool tagOpen;
    };
    size_t depth_;
    std::string text_;
    std::vector<Open> open_;
    bool indentBeforeClose_ = true, failed_ = false;
    QVExportElementTemplate* making_ = nullptr;
    size_t pieceFrom_ = 0;
};
