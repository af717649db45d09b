#include "platform/stores/photos/PXFetch.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>

#include "platform/core/KQFormat.h"
#include "platform/log/KQLog.h"

KQ_REGISTER_CLASS(PXFetchOptions)
KQ_REGISTER_CLASS(PXFetchResult)

struct KQPredicate::Node {
    enum class Kind { And, Or, Compare } kind = Kind::Compare;
    std::shared_ptr<const Node> left, right;
    std::string key, op;
    KQValue value;

    bool evaluate(const PXObject& object) const {
        if (kind == Kind::And) return left->evaluate(object) && right->evaluate(object);
        if (kind == Kind::Or) return left->evaluate(object) || right->evaluate(object);
        KQValue actual = object.valueForKey(key);
        if (actual.isNil()) return op == "!=";
        int order = actual.compare(value);
        if (op == "=" || op == "==") return order == 0;
        if (op == "!=") return order != 0;
        if (op == "<") return order < 0;
        if (op == "<=") return order <= 0;
        if (op == ">") return order > 0;
        return order >= 0;
    }
};

namespace {

KQ_LOG_HANDLE(photosLog, "com.kq.photos", "library")

struct ParseError {};

// Past the %-conversion starting at `at` (flags, width, length, one letter or @); npos when unfinished.
size_t conversionEnd(const std::string& s, size_t at) {
    size_t i = at + 1;
    while (i < s.size() && std::strchr("-+ #0123456789.", s[i])) ++i;
    while (i < s.size() && std::strchr("lhzqj", s[i])) ++i;
    if (i >= s.size() || !std::strchr("diufgeEsx@", s[i])) return std::string::npos;
    return i + 1;
}

class Parser {
public:
    Parser(const std::string& text, const std::vector<KQValue>& arguments) : s_(text), args_(arguments) {}

    std::shared_ptr<const KQPredicate::Node> parse() {
        auto node = parseOr();
        skipSpace();
        if (pos_ != s_.size()) throw ParseError{};
        return node;
    }
    std::string filled;

private:
    void skipSpace() {
        while (pos_ < s_.size() && std::isspace(static_cast<unsigned char>(s_[pos_]))) ++pos_;
    }
    bool take(const std::string& token) {
        skipSpace();
        if (s_.compare(pos_, token.size(), token) != 0) return false;
        pos_ += token.size();
        return true;
    }
    std::shared_ptr<const KQPredicate::Node> join(KQPredicate::Node::Kind kind, std::shared_ptr<const KQPredicate::Node> l,
                                                  std::shared_ptr<const KQPredicate::Node> r) {
        auto node = std::make_shared<KQPredicate::Node>();
        node->kind = kind;
        node->left = std::move(l);
        node->right = std::move(r);
        return node;
    }
    std::shared_ptr<const KQPredicate::Node> parseOr() {
        auto node = parseAnd();
        while (take("||") || take("OR ")) node = join(KQPredicate::Node::Kind::Or, node, parseAnd());
        return node;
    }
    std::shared_ptr<const KQPredicate::Node> parseAnd() {
        auto node = parseUnary();
        while (take("&&") || take("AND ")) node = join(KQPredicate::Node::Kind::And, node, parseUnary());
        return node;
    }
    std::shared_ptr<const KQPredicate::Node> parseUnary() {
        if (take("(")) {
            auto node = parseOr();
            if (!take(")")) throw ParseError{};
            return node;
        }
        auto node = std::make_shared<KQPredicate::Node>();
        skipSpace();
        size_t start = pos_;
        while (pos_ < s_.size() && (std::isalnum(static_cast<unsigned char>(s_[pos_])) || s_[pos_] == '_' || s_[pos_] == '.')) ++pos_;
        node->key = s_.substr(start, pos_ - start);
        if (node->key.empty()) throw ParseError{};
        for (const char* op : {"==", "!=", "<=", ">=", "=", "<", ">"})
            if (take(op)) {
                node->op = op;
                break;
            }
        if (node->op.empty()) throw ParseError{};
        node->value = parseValue();
        return node;
    }
    KQValue parseValue() {
        skipSpace();
        if (pos_ >= s_.size()) throw ParseError{};
        if (s_[pos_] == '%') {
            pos_ = conversionEnd(s_, pos_);
            if (pos_ == std::string::npos) throw ParseError{};
            if (next_ >= args_.size()) throw ParseError{};
            return args_[next_++];
        }
        if (s_[pos_] == '"' || s_[pos_] == '\'') {
            char quote = s_[pos_++];
            size_t end = s_.find(quote, pos_);
            if (end == std::string::npos) throw ParseError{};
            std::string text = s_.substr(pos_, end - pos_);
            pos_ = end + 1;
            return text;
        }
        if (take("YES") || take("TRUE")) return true;
        if (take("NO") || take("FALSE")) return false;
        const char* begin = s_.c_str() + pos_;
        char* end = nullptr;
        double number = std::strtod(begin, &end);
        if (end == begin) throw ParseError{};
        std::string token(begin, static_cast<size_t>(end - begin));
        pos_ += token.size();
        if (token.find_first_of(".eE") == std::string::npos) return static_cast<int64_t>(std::strtoll(token.c_str(), nullptr, 10));
        return number;
    }

    const std::string& s_;
    const std::vector<KQValue>& args_;
    size_t pos_ = 0;
    size_t next_ = 0;
};

// The format with each %-conversion replaced by its argument's text.
std::string fillFormat(const std::string& format, const std::vector<KQValue>& arguments) {
    std::string out;
    size_t next = 0;
    for (size_t i = 0; i < format.size(); ++i) {
        if (format[i] != '%') {
            out += format[i];
            continue;
        }
        size_t end = conversionEnd(format, i);
        if (end == std::string::npos) {
            out += format.substr(i);
            break;
        }
        out += next < arguments.size() ? arguments[next].description() : std::string("?");
        ++next;
        i = end - 1;
    }
    return out;
}

}  // namespace

std::optional<KQPredicate> KQPredicate::predicateWithFormat(const std::string& format, const std::vector<KQValue>& arguments) {
    KQPredicate predicate;
    try {
        predicate.root_ = Parser(format, arguments).parse();
    } catch (const ParseError&) {
        KQLogError(photosLog(), "Unable to parse the predicate format \"%@\"", format);
        return std::nullopt;
    }
    predicate.text_ = fillFormat(format, arguments);
    return predicate;
}

bool KQPredicate::evaluateWithObject(const PXObject& object) const { return root_ && root_->evaluate(object); }

std::shared_ptr<PXFetchResult> PXFetchResult::initWithObjectsQuery(std::vector<PXObjectRef> objects, Query query,
                                                                   PXFetchOptionsRef options) {
    auto result = std::shared_ptr<PXFetchResult>(new PXFetchResult());
    result->objects_ = std::move(objects);
    result->query_ = std::move(query);
    result->options_ = std::move(options);
    return result;
}

int64_t PXFetchResult::indexOfObject(const PXObject& object) const {
    for (size_t i = 0; i < objects_.size(); ++i)
        if (objects_[i]->localIdentifier() == object.localIdentifier()) return static_cast<int64_t>(i);
    return -1;
}

std::shared_ptr<PXFetchResult> PXFetchResult::fetchResultInState(const PXLibraryState& state) const {
    return initWithObjectsQuery(query_ ? query_(state) : objects_, query_, options_);
}

std::shared_ptr<const void> PXFetchResult::attachmentForKey(const std::string& key,
                                                            const std::function<std::shared_ptr<const void>()>& make) const {
    std::lock_guard lock(attachmentsMutex_);
    auto& slot = attachments_[key];
    if (!slot && make) slot = make();
    return slot;
}

std::string PXFetchResult::description() const { return KQFormat("<PXFetchResult count=%lu>", static_cast<unsigned long>(objects_.size())); }

std::vector<PXObjectRef> PXApplyFetchOptions(std::vector<PXObjectRef> candidates, const PXFetchOptionsRef& options) {
    std::vector<PXObjectRef> out;
    for (auto& object : candidates) {
        auto asset = std::dynamic_pointer_cast<const PXAsset>(object);
        if (asset && asset->isHidden() && !(options && options->includeHiddenAssets)) continue;
        if (auto memory = std::dynamic_pointer_cast<const PXAssetCollection>(object);
            memory && options && memory->assetCollectionType() == PXAssetCollectionType::Memory &&
            ((options->excludePendingMemories && memory->memoryProperties().pending) ||
             (options->excludeRejectedMemories && memory->memoryProperties().rejected)))
            continue;
        if (options && options->predicate && !options->predicate->evaluateWithObject(*object)) continue;
        out.push_back(std::move(object));
    }
    if (options && !options->sortDescriptors.empty())
        std::stable_sort(out.begin(), out.end(), [&](const PXObjectRef& a, const PXObjectRef& b) {
            for (const auto& sort : options->sortDescriptors) {
                int order = a->valueForKey(sort.key).compare(b->valueForKey(sort.key));
                if (order != 0) return sort.ascending ? order < 0 : order > 0;
            }
            return false;
        });
    if (options && options->fetchLimit > 0 && out.size() > options->fetchLimit) out.resize(options->fetchLimit);
    return out;
}
