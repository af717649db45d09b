/*
 * Parses a predicate format into a tree of immutable nodes, evaluates that tree against values
 * fetched by key, and prints it back as text. Parser builds the tree by recursive descent, while
 * the comparison and compound factories build nodes directly. Each factory then stores both the
 * root and the text that nodeText makes from it. Trees are shared between predicates through
 * pointers to const, so a node must not change once it is in one. A predicate without a root is
 * empty and matches nothing.
 */
#include "platform/core/KQPredicate.h"

#include <cctype>
#include <cstdlib>
#include <cstring>

#include "platform/core/KQAssert.h"
#include "platform/core/KQFormat.h"

// And, Or and Not use only `children`, with exactly one child for Not; Compare uses only the other
// fields.
struct KQPredicate::Node {
    enum class Kind { And, Or, Not, Compare } kind = Kind::Compare;
    std::vector<std::shared_ptr<const Node>> children;
    std::string key;
    Operator op = Operator::Equal;
    uint32_t options = 0;
    bool any = false;
    KQValue value;
};

namespace {

using Node = KQPredicate::Node;
using NodeRef = std::shared_ptr<const Node>;

const char* operatorText(KQPredicate::Operator op) {
    switch (op) {
        case KQPredicate::Operator::Equal: return "==";
        case KQPredicate::Operator::NotEqual: return "!=";
        case KQPredicate::Operator::Less: return "<";
        case KQPredicate::Operator::LessOrEqual: return "<=";
        case KQPredicate::Operator::Greater: return ">";
        case KQPredicate::Operator::GreaterOrEqual: return ">=";
        case KQPredicate::Operator::In: return "IN";
        case KQPredicate::Operator::BeginsWith: return "BEGINSWITH";
    }
    return "?";
}

std::string valueText(const KQValue& value) {
    if (value.isNil() || value.isNull()) return "nil";
    if (value.isString()) return '"' + value.stringValue() + '"';
    return value.description();
}

// `nested` puts brackets round an And or Or that sits inside another node, so the text keeps the
// tree's grouping: an Or under an And prints as `a == "x" AND (b == "y" OR c == "z")`. Comparisons
// never need brackets.
std::string nodeText(const Node& node, bool nested) {
    if (node.kind == Node::Kind::Compare) {
        std::string op = operatorText(node.op);
        if (node.options) op += std::string("[") + (node.options & KQPredicate::CaseInsensitive ? "c" : "") +
                                (node.options & KQPredicate::DiacriticInsensitive ? "d" : "") + "]";
        return (node.any ? "ANY " : "") + node.key + " " + op + " " + valueText(node.value);
    }
    if (node.kind == Node::Kind::Not) return "NOT " + nodeText(*node.children[0], true);
    std::string out;
    for (const auto& child : node.children) {
        if (!out.empty()) out += node.kind == Node::Kind::And ? " AND " : " OR ";
        out += nodeText(*child, true);
    }
    return nested ? "(" + out + ")" : out;
}

// Folds one UTF-8 text for a comparison: ASCII and Latin-1 letters lose their
// case and, when asked, their accents.
std::string fold(const std::string& text, uint32_t options) {
    static const char* const latin1Base =
        "AAAAAAACEEEEIIII"  // U+00C0..U+00CF
        "DNOOOOO*OUUUUYTs"  // U+00D0..U+00DF
        "aaaaaaaceeeeiiii"  // U+00E0..U+00EF
        "dnooooo/ouuuuyty";  // U+00F0..U+00FF
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        unsigned char c = static_cast<unsigned char>(text[i]);
        if ((c == 0xC3) && i + 1 < text.size()) {
            // The second byte's low six bits give the offset from U+00C0. É is C3 89: 0x89 & 0x3F
            // is 9, so cp is 0xC9 and the table gives E, or e when case is ignored too.
            unsigned cp = 0xC0 + (static_cast<unsigned char>(text[i + 1]) & 0x3F);
            char base = latin1Base[cp - 0xC0];
            // The signs × and ÷ and the letters ß, Þ and þ have no plain base letter, so they skip
            // accent folding.
            if ((options & KQPredicate::DiacriticInsensitive) && base != '*' && base != '/' && cp != 0xDF && cp != 0xDE &&
                cp != 0xFE) {
                out += (options & KQPredicate::CaseInsensitive) ? static_cast<char>(std::tolower(base)) : base;
                ++i;
                continue;
            }
            // Capitals lie 0x20 below their small letters, so É (C3 89) becomes é (C3 A9). The
            // multiplication sign U+00D7 sits among the capitals and is left alone.
            if ((options & KQPredicate::CaseInsensitive) && cp >= 0xC0 && cp <= 0xDE && cp != 0xD7) {
                out += static_cast<char>(0xC3);
                out += static_cast<char>(static_cast<unsigned char>(text[i + 1]) + 0x20);
                ++i;
                continue;
            }
            // Only the lead byte is copied here; the byte after it goes through the loop by
            // itself.
            out += text[i];
            continue;
        }
        out += (options & KQPredicate::CaseInsensitive) ? static_cast<char>(std::tolower(c)) : text[i];
    }
    return out;
}

bool isNilValue(const KQValue& value) { return value.isNil() || value.isNull(); }

// Gives an empty list for anything but an array or a set, so IN and ANY simply fail to match on
// such values.
std::vector<KQValue> elements(const KQValue& value) {
    std::vector<KQValue> out;
    if (value.isArray())
        for (const auto& v : value.arrayValue()) out.push_back(v);
    if (value.isSet())
        for (const auto& v : value.setValue()) out.push_back(v);
    return out;
}

// Tests one value against one Compare node. Nil is settled before compare() is reached, so the
// ordering operators never match when either side is nil. The fold options affect BEGINSWITH
// alone.
bool compareOne(const Node& node, const KQValue& actual) {
    using Op = KQPredicate::Operator;
    // Must come before the nil checks: a nil actual value is in no list, even one that contains
    // nil.
    if (node.op == Op::In) {
        for (const auto& candidate : elements(node.value))
            if (!isNilValue(actual) && actual.compare(candidate) == 0) return true;
        return false;
    }
    // With nil on the right only == and != have a meaning; `a < nil` is false whatever a holds.
    if (isNilValue(node.value)) {
        if (node.op == Op::Equal) return isNilValue(actual);
        if (node.op == Op::NotEqual) return !isNilValue(actual);
        return false;
    }
    // A missing value differs from every real one, so `a != 5` holds for an object without `a`,
    // while `a == 5` and `a < 5` don't.
    if (isNilValue(actual)) return node.op == Op::NotEqual;
    if (node.op == Op::BeginsWith) {
        if (!actual.isString() || !node.value.isString()) return false;
        std::string text = fold(actual.stringValue(), node.options), prefix = fold(node.value.stringValue(), node.options);
        // A text shorter than the prefix can't compare equal, and an empty prefix matches every
        // string.
        return text.compare(0, prefix.size(), prefix) == 0;
    }
    int order = actual.compare(node.value);
    switch (node.op) {
        case Op::Equal: return order == 0;
        case Op::NotEqual: return order != 0;
        case Op::Less: return order < 0;
        case Op::LessOrEqual: return order <= 0;
        case Op::Greater: return order > 0;
        case Op::GreaterOrEqual: return order >= 0;
        default: return false;
    }
}

// And and Or stop at the first child that decides them, so the accessor may not be asked for every
// key in the tree.
bool evaluate(const Node& node, const KQPredicate::Accessor& accessor) {
    switch (node.kind) {
        case Node::Kind::And:
            for (const auto& child : node.children)
                if (!evaluate(*child, accessor)) return false;
            return true;
        case Node::Kind::Or:
            for (const auto& child : node.children)
                if (evaluate(*child, accessor)) return true;
            return false;
        case Node::Kind::Not: return !evaluate(*node.children[0], accessor);
        case Node::Kind::Compare: break;
    }
    KQValue actual = accessor(node.key);
    // Without ANY the whole value is compared, even when it is an array. With ANY one matching
    // element is enough: for tags holding "a" and "b", `ANY tags != "a"` is true because of "b".
    // An empty collection never matches.
    if (!node.any) return compareOne(node, actual);
    for (const auto& element : elements(actual))
        if (compareOne(node, element)) return true;
    return false;
}

// Compares structure, not meaning: children must match in order, so `a AND b` differs from `b AND
// a`.
bool sameNode(const Node& a, const Node& b) {
    if (a.kind != b.kind || a.children.size() != b.children.size()) return false;
    // The kind is checked as well, so an integer and a double differ even where compare() finds
    // them equal.
    if (a.kind == Node::Kind::Compare)
        return a.key == b.key && a.op == b.op && a.options == b.options && a.any == b.any && a.value.compare(b.value) == 0 &&
               a.value.kind() == b.value.kind();
    for (size_t i = 0; i < a.children.size(); ++i)
        if (!sameNode(*a.children[i], *b.children[i])) return false;
    return true;
}

// Thrown by Parser at the first syntax error and caught in predicateWithFormat, so it never leaves
// this code.
struct ParseError {};

// Past the %-conversion starting at `at` (flags, width, length, one letter or @); npos when unfinished.
size_t conversionEnd(const std::string& s, size_t at) {
    size_t i = at + 1;
    while (i < s.size() && std::strchr("-+ #0123456789.", s[i])) ++i;
    while (i < s.size() && std::strchr("lhzqj", s[i])) ++i;
    // For "%ld" at 0 the l is skipped as a length, d is the letter and the result is 3. The letter
    // is thus at result - 1, where parseValue looks for K.
    if (i >= s.size() || !std::strchr("diufgeEsx@K", s[i])) return std::string::npos;
    return i + 1;
}

// Recursive descent with one method per precedence level: parseOr calls parseAnd, which calls
// parseUnary. `pos_` moves through the text and `next_` through the arguments, and both only go
// forward. The text and arguments are held by reference and must outlive the parser.
class Parser {
public:
    Parser(const std::string& text, const std::vector<KQValue>& arguments) : s_(text), args_(arguments) {}

    NodeRef parse() {
        auto node = parseOr();
        skipSpace();
        // Leftover text is an error, and so is a leftover argument, so the number of placeholders
        // must equal the number of arguments.
        if (pos_ != s_.size() || next_ != args_.size()) throw ParseError{};
        return node;
    }

private:
    void skipSpace() {
        while (pos_ < s_.size() && std::isspace(static_cast<unsigned char>(s_[pos_]))) ++pos_;
    }
    // Leaves `pos_` at the token when it doesn't match, past any spaces, so callers can try one
    // token after another.
    bool take(const std::string& token) {
        skipSpace();
        if (s_.compare(pos_, token.size(), token) != 0) return false;
        pos_ += token.size();
        return true;
    }
    // A keyword: the word and then no further word character.
    bool takeWord(const std::string& word) {
        skipSpace();
        if (s_.compare(pos_, word.size(), word) != 0) return false;
        size_t after = pos_ + word.size();
        // Keeps a longer name whole: in `INDEX` the word IN is followed by a letter and isn't
        // taken.
        if (after < s_.size() && (std::isalnum(static_cast<unsigned char>(s_[after])) || s_[after] == '_')) return false;
        pos_ = after;
        return true;
    }
    NodeRef join(Node::Kind kind, std::vector<NodeRef> children) {
        auto node = std::make_shared<Node>();
        node->kind = kind;
        node->children = std::move(children);
        return node;
    }
    // OR binds loosest, so `a == 1 OR b == 2 AND c == 3` becomes an Or of a and an And of b and c.
    // A single part is returned as it is, without a wrapping node.
    NodeRef parseOr() {
        std::vector<NodeRef> parts{parseAnd()};
        while (take("||") || takeWord("OR")) parts.push_back(parseAnd());
        return parts.size() == 1 ? parts[0] : join(Node::Kind::Or, std::move(parts));
    }
    NodeRef parseAnd() {
        std::vector<NodeRef> parts{parseUnary()};
        while (take("&&") || takeWord("AND")) parts.push_back(parseUnary());
        return parts.size() == 1 ? parts[0] : join(Node::Kind::And, std::move(parts));
    }
    NodeRef parseUnary() {
        // Binds to the next unary only: `NOT a == 1 AND b == 2` negates just the first comparison.
        // The look ahead for '=' keeps `!=` from being read as a negation.
        if (takeWord("NOT") || (peek('!') && !peekAt(1, '=') && take("!"))) return join(Node::Kind::Not, {parseUnary()});
        if (take("(")) {
            auto node = parseOr();
            if (!take(")")) throw ParseError{};
            return node;
        }
        auto node = std::make_shared<Node>();
        node->any = takeWord("ANY");
        node->key = parseKey();
        node->op = parseOperator(node->options);
        node->value = parseValue();
        // Checked here so that a format with a non-collection after IN fails to parse. A predicate
        // from comparison() skips this check and just never matches.
        if (node->op == KQPredicate::Operator::In && !node->value.isArray() && !node->value.isSet()) throw ParseError{};
        return node;
    }
    bool peek(char c) {
        skipSpace();
        return pos_ < s_.size() && s_[pos_] == c;
    }
    bool peekAt(size_t offset, char c) const { return pos_ + offset < s_.size() && s_[pos_ + offset] == c; }
    std::string parseKey() {
        skipSpace();
        // Keys and values draw on one argument list in reading order: `%K == %@` with "age" and 5
        // takes "age" here and 5 in parseValue.
        if (s_.compare(pos_, 2, "%K") == 0) {
            pos_ += 2;
            if (next_ >= args_.size() || !args_[next_].isString()) throw ParseError{};
            std::string key = args_[next_++].stringValue();
            if (key.empty()) throw ParseError{};
            return key;
        }
        size_t start = pos_;
        while (pos_ < s_.size() && (std::isalnum(static_cast<unsigned char>(s_[pos_])) || s_[pos_] == '_' || s_[pos_] == '.')) ++pos_;
        std::string key = s_.substr(start, pos_ - start);
        // A key can't start with a digit; dots are allowed, so a key path such as `owner.name` is
        // one key, passed whole to the accessor.
        if (key.empty() || std::isdigit(static_cast<unsigned char>(key[0]))) throw ParseError{};
        return key;
    }
    KQPredicate::Operator parseOperator(uint32_t& options) {
        using Op = KQPredicate::Operator;
        if (takeWord("IN")) return Op::In;
        // Only BEGINSWITH reads an option suffix; after other operators a `[c]` is left for
        // parseValue, which rejects it.
        if (takeWord("BEGINSWITH")) {
            if (take("[cd]") || take("[dc]")) options = KQPredicate::CaseInsensitive | KQPredicate::DiacriticInsensitive;
            else if (take("[c]")) options = KQPredicate::CaseInsensitive;
            else if (take("[d]")) options = KQPredicate::DiacriticInsensitive;
            return Op::BeginsWith;
        }
        // Longer operators come before their own prefixes. Were "<" tried first, `a <= 5` would
        // match it and leave "= 5" to be parsed as a value.
        static const std::pair<const char*, Op> table[] = {{"==", Op::Equal},        {"!=", Op::NotEqual}, {"<>", Op::NotEqual},
                                                           {"<=", Op::LessOrEqual},  {">=", Op::GreaterOrEqual},
                                                           {"=", Op::Equal},         {"<", Op::Less},      {">", Op::Greater}};
        for (const auto& [text, op] : table)
            if (take(text)) return op;
        throw ParseError{};
    }
    KQValue parseValue() {
        skipSpace();
        if (pos_ >= s_.size()) throw ParseError{};
        if (s_[pos_] == '%') {
            size_t end = conversionEnd(s_, pos_);
            // %K stands for a key and is refused as a value. The other conversions are
            // interchangeable, since the argument brings its own type.
            if (end == std::string::npos || s_[end - 1] == 'K') throw ParseError{};
            pos_ = end;
            if (next_ >= args_.size()) throw ParseError{};
            return args_[next_++];
        }
        if (s_[pos_] == '"' || s_[pos_] == '\'') {
            char quote = s_[pos_++];
            // The text runs to the next quote of the same sort and has no escapes, so a string
            // containing one sort must be quoted with the other.
            size_t end = s_.find(quote, pos_);
            if (end == std::string::npos) throw ParseError{};
            std::string text = s_.substr(pos_, end - pos_);
            pos_ = end + 1;
            return text;
        }
        if (takeWord("YES") || takeWord("TRUE")) return true;
        if (takeWord("NO") || takeWord("FALSE")) return false;
        if (takeWord("nil") || takeWord("NULL")) return KQValue();
        const char* begin = s_.c_str() + pos_;
        char* end = nullptr;
        double number = std::strtod(begin, &end);
        if (end == begin) throw ParseError{};
        std::string token(begin, static_cast<size_t>(end - begin));
        pos_ += token.size();
        // A number without a point or exponent is parsed again as an integer, so it keeps digits a
        // double would round: 12 becomes an int64, while 1.5 and 1e3 become doubles.
        if (token.find_first_of(".eE") == std::string::npos) return static_cast<int64_t>(std::strtoll(token.c_str(), nullptr, 10));
        return number;
    }

    const std::string& s_;
    const std::vector<KQValue>& args_;
    size_t pos_ = 0;
    size_t next_ = 0;
};

// Shared by the And and Or factories. The two callbacks read the root from a KQPredicate and build
// the result, so this free function touches no members itself. The subpredicates must not be
// empty, as nodeText and evaluate follow each child pointer unchecked.
KQPredicate compound(Node::Kind kind, const std::vector<KQPredicate>& subpredicates,
                     const std::function<NodeRef(const KQPredicate&)>& rootOf,
                     const std::function<KQPredicate(NodeRef)>& make) {
    std::vector<NodeRef> children;
    for (const auto& p : subpredicates) children.push_back(rootOf(p));
    auto node = std::make_shared<Node>();
    node->kind = kind;
    node->children = std::move(children);
    return make(node);
}

}  // namespace

// A parse failure is reported and gives nullopt, which differs from an empty predicate.
std::optional<KQPredicate> KQPredicate::predicateWithFormat(const std::string& format, const std::vector<KQValue>& arguments) {
    KQPredicate predicate;
    try {
        predicate.root_ = Parser(format, arguments).parse();
    } catch (const ParseError&) {
        kq::detail::report(KQReportLevel::Error, KQFormat("Unable to parse the predicate format \"%@\"", format));
        return std::nullopt;
    }
    // The text comes from the tree, not from the format, so `a="x"&&b="y"` reads back as `a == "x"
    // AND b == "y"`.
    predicate.text_ = nodeText(*predicate.root_, false);
    return predicate;
}

KQPredicate KQPredicate::comparison(const std::string& keyPath, Operator op, KQValue value, uint32_t options, bool any) {
    auto node = std::make_shared<Node>();
    node->key = keyPath;
    node->op = op;
    node->value = std::move(value);
    node->options = options;
    node->any = any;
    KQPredicate predicate;
    predicate.root_ = node;
    predicate.text_ = nodeText(*node, false);
    return predicate;
}

KQPredicate KQPredicate::andPredicateWithSubpredicates(const std::vector<KQPredicate>& subpredicates) {
    // An empty operand matches nothing, so the whole conjunction does.
    for (const auto& p : subpredicates)
        if (p.isEmpty()) return KQPredicate();
    // An And node without children would evaluate to true, so an empty list gives the empty
    // predicate instead.
    if (subpredicates.empty()) return KQPredicate();
    return compound(
        Node::Kind::And, subpredicates, [](const KQPredicate& p) { return p.root_; },
        [](NodeRef node) {
            KQPredicate out;
            // The text has to be made before the node is moved away on the next line.
            out.text_ = nodeText(*node, false);
            out.root_ = std::move(node);
            return out;
        });
}

// Empty operands can't match, so dropping them doesn't change the result. One that remains alone
// is still wrapped in an Or node, so isEqual tells it apart from the bare predicate.
KQPredicate KQPredicate::orPredicateWithSubpredicates(const std::vector<KQPredicate>& subpredicates) {
    std::vector<KQPredicate> kept;
    for (const auto& p : subpredicates)
        if (!p.isEmpty()) kept.push_back(p);
    if (kept.empty()) return KQPredicate();
    return compound(
        Node::Kind::Or, kept, [](const KQPredicate& p) { return p.root_; },
        [](NodeRef node) {
            KQPredicate out;
            out.text_ = nodeText(*node, false);
            out.root_ = std::move(node);
            return out;
        });
}

KQPredicate KQPredicate::notPredicateWithSubpredicate(const KQPredicate& subpredicate) {
    // NOT of "matches nothing" would match everything; an empty predicate stays empty.
    if (subpredicate.isEmpty()) return KQPredicate();
    auto node = std::make_shared<Node>();
    node->kind = Node::Kind::Not;
    node->children = {subpredicate.root_};
    KQPredicate out;
    out.root_ = node;
    out.text_ = nodeText(*node, false);
    return out;
}

// The root test comes first, so an empty predicate answers false without calling the accessor.
bool KQPredicate::evaluateWithAccessor(const Accessor& accessor) const { return root_ && evaluate(*root_, accessor); }

// Two empty predicates are equal, and an empty one never equals one with a root.
bool KQPredicate::isEqual(const KQPredicate& other) const {
    if (!root_ || !other.root_) return !root_ && !other.root_;
    return sameNode(*root_, *other.root_);
}
