// JSON values: construction, lookup, and the deep operations (free, copy, compare, repeats,
// canonical order, positions), all iterative so that a tree of any depth is handled without
// deep recursion; and the number literal helpers the other JSON files share.
#include "support/json.hpp"

#include "support/json_internal.hpp"

#include <algorithm>
#include <charconv>
#include <limits>
#include <unordered_map>

namespace eluvora::json {

namespace {

// The scalar part of a value: everything but its children.
Value shallow_copy(const Value& v) {
    // The child lists of out stay empty here; the copy constructor fills them in later, one level
    // per step, so that copying needs no recursion.
    Value out;
    out.kind = v.kind;
    out.boolean = v.boolean;
    out.text = v.text;
    out.end = v.end;
    return out;
}

// Magnitude of an integer literal's digits, or nullopt beyond u64.
std::optional<std::uint64_t> digits_value(std::string_view digits) {
    std::uint64_t n = 0;
    for (char c : digits) {
        unsigned d = static_cast<unsigned>(c - '0');
        // Tests before multiplying, because unsigned overflow would wrap unnoticed. With n =
        // 1844674407370955161, d = 5 passes and gives exactly the u64 maximum, while d = 6 lowers
        // the bound to 1844674407370955160 and yields nullopt.
        if (n > (std::numeric_limits<std::uint64_t>::max() - d) / 10) return std::nullopt;
        n = n * 10 + d;
    }
    return n;
}

}  // namespace

namespace detail {

// True for an optional minus followed by one or more digits. "", "-", "+1", "1.0" and "1e3" are
// refused, but leading zeros pass, so "007" counts as an integer here.
bool integer_literal(std::string_view t) {
    std::size_t i = (!t.empty() && t[0] == '-') ? 1 : 0;
    if (i >= t.size()) return false;
    for (std::size_t j = i; j < t.size(); ++j)
        if (!is_digit(t[j])) return false;
    return true;
}

// Sign and magnitude are kept apart so that one type covers both the i64 and the u64 range; "-0"
// gives negative with magnitude 0.
std::optional<IntegerValue> integer_value(std::string_view literal) {
    if (!integer_literal(literal)) return std::nullopt;
    bool negative = literal[0] == '-';
    auto magnitude = digits_value(negative ? literal.substr(1) : literal);
    if (!magnitude) return std::nullopt;
    // A negative number may reach 2^63, the magnitude of the smallest i64. "-9223372036854775808"
    // is accepted and "-9223372036854775809" is not, while positive literals go up to 2^64 - 1.
    if (negative && *magnitude > (std::uint64_t{1} << 63)) return std::nullopt;
    return IntegerValue{negative, *magnitude};
}

double literal_to_double(std::string_view literal) {
    // from_chars leaves d untouched when it fails, so text that is no number at all comes back as
    // this 0.
    double d = 0;
    auto [ptr, ec] = std::from_chars(literal.data(), literal.data() + literal.size(), d);
    if (ec == std::errc::result_out_of_range) {
        // from_chars reports both ends of the range alike: tell them apart by the decimal
        // order of the literal's first significant digit.
        bool negative = !literal.empty() && literal[0] == '-';
        std::string_view rest = negative ? literal.substr(1) : literal;
        std::size_t exponent_at = rest.find_first_of("eE");
        std::string_view mantissa = rest.substr(0, exponent_at);
        long long exponent = 0;
        if (exponent_at != std::string_view::npos) {
            std::string_view e = rest.substr(exponent_at + 1);
            bool e_negative = !e.empty() && e[0] == '-';
            if (!e.empty() && (e[0] == '-' || e[0] == '+')) e.remove_prefix(1);
            for (char c : e) {
                // The cap keeps an exponent of any length from overflowing long long, and a capped
                // exponent is still far outside the range of a double.
                exponent = std::min<long long>(exponent * 10 + (c - '0'), 1'000'000'000);
            }
            if (e_negative) exponent = -exponent;
        }
        std::size_t dot = mantissa.find('.');
        std::string_view whole = mantissa.substr(0, dot);
        std::string_view fraction = dot == std::string_view::npos ? std::string_view() : mantissa.substr(dot + 1);
        std::size_t lead = whole.find_first_not_of('0');
        long long order;
        if (lead != std::string_view::npos) {
            // The order counts digits from the first significant one up to the decimal point,
            // shifted by the exponent: "1e400" gives 1 + 400 = 401, which is positive and so means
            // overflow.
            order = static_cast<long long>(whole.size() - lead) + exponent;
        } else {
            std::size_t first = fraction.find_first_not_of('0');
            // Zeros after the point lower the order: "0.001e-400" gives -2 - 400 = -402, an
            // underflow. A mantissa without a nonzero digit starts at minus a billion, so that
            // even the capped exponent cannot lift the order above 0.
            order = (first == std::string_view::npos ? -1'000'000'000LL : -static_cast<long long>(first)) + exponent;
        }
        double big = order > 0 ? std::numeric_limits<double>::infinity() : 0.0;
        // The sign survives at both ends: the result is -infinity for a huge negative literal and
        // -0.0 for a tiny one.
        return negative ? -big : big;
    }
    return d;
}

}  // namespace detail

Value Value::from_bool(bool b) {
    Value v;
    v.kind = Kind::Boolean;
    v.boolean = b;
    return v;
}

Value Value::from_string(std::string s) {
    Value v;
    v.kind = Kind::String;
    v.text = std::move(s);
    return v;
}

// Integers are stored as decimal text, not as a double, so all 64 bits survive.
Value Value::from_int(std::int64_t n) { return number_literal(std::to_string(n)); }
Value Value::from_uint(std::uint64_t n) { return number_literal(std::to_string(n)); }

// Stores the text without checking or normalising it, so the caller must pass a valid JSON number.
// The spelling matters later: operator== holds "1" and "1.0" to be different.
Value Value::number_literal(std::string literal) {
    Value v;
    v.kind = Kind::Number;
    v.text = std::move(literal);
    return v;
}

Value Value::array(std::vector<Value> items) {
    Value v;
    v.kind = Kind::Array;
    v.items = std::move(items);
    return v;
}

Value Value::object(std::vector<std::pair<std::string, Value>> members) {
    Value v;
    v.kind = Kind::Object;
    v.members = std::move(members);
    return v;
}

bool Value::is_integer_literal() const { return kind == Kind::Number && detail::integer_literal(text); }

// Searches from the back so that the last of repeated keys wins, the same choice
// keep_last_of_repeats makes. The result points into members and is invalidated when that vector
// reallocates.
const Value* Value::find(std::string_view key) const {
    for (auto it = members.rbegin(); it != members.rend(); ++it)
        if (it->first == key) return &it->second;
    return nullptr;
}

Value* Value::find(std::string_view key) {
    return const_cast<Value*>(static_cast<const Value&>(*this).find(key));
}

// Replaces or appends a member. A value of another kind first becomes an empty object, which
// discards its former content.
void Value::set(std::string key, Value value) {
    if (kind != Kind::Object) {
        *this = Value::object();
    }
    // With repeated keys this replaces the last one, which is the one find returns; earlier
    // repeats stay in the list.
    if (Value* existing = find(key)) {
        *existing = std::move(value);
        return;
    }
    members.emplace_back(std::move(key), std::move(value));
}

Value::~Value() {
    if (items.empty() && members.empty()) return;
    // Children without children of their own are freed by the vectors below, one level deep.
    auto has_children = [](const Value& v) { return !v.items.empty() || !v.members.empty(); };
    // A plain vector destructor would recurse once per level of nesting. Flat values, whose
    // children are childless, skip the work lists and their allocations.
    bool deep = std::any_of(items.begin(), items.end(), has_children) ||
                std::any_of(members.begin(), members.end(), [&](const auto& m) { return has_children(m.second); });
    if (!deep) return;
    // Otherwise whole child lists are detached and freed one by one, each after its elements
    // gave up their own lists.
    std::vector<std::vector<Value>> item_lists;
    std::vector<std::vector<std::pair<std::string, Value>>> member_lists;
    // Moving a list out leaves its value childless, so that value's own destructor later returns
    // at its first line.
    auto detach = [&](Value& v) {
        if (!v.items.empty()) item_lists.push_back(std::move(v.items));
        if (!v.members.empty()) member_lists.push_back(std::move(v.members));
    };
    detach(*this);
    while (!item_lists.empty() || !member_lists.empty()) {
        if (!item_lists.empty()) {
            // The list is taken out before the loop because detach may push to item_lists and
            // reallocate it. It is freed at the end of this pass, when its elements no longer own
            // any children.
            std::vector<Value> list = std::move(item_lists.back());
            item_lists.pop_back();
            for (Value& item : list) detach(item);
        } else {
            std::vector<std::pair<std::string, Value>> list = std::move(member_lists.back());
            member_lists.pop_back();
            for (auto& member : list) detach(member.second);
        }
    }
}

Value::Value(const Value& other) : kind(other.kind), boolean(other.boolean), text(other.text), end(other.end) {
    std::vector<std::pair<const Value*, Value*>> pending;
    // Each pair is a source node and its copy, whose scalar part is already done and whose
    // children are still to be made.
    pending.emplace_back(&other, this);
    while (!pending.empty()) {
        auto [from, to] = pending.back();
        pending.pop_back();
        if (!from->items.empty()) {
            to->items.reserve(from->items.size());
            for (const Value& item : from->items) to->items.push_back(shallow_copy(item));
            // Addresses are taken only once the whole list is built. It does not grow afterwards,
            // so the pointers in pending stay valid.
            for (std::size_t k = 0; k < from->items.size(); ++k) {
                if (!from->items[k].items.empty() || !from->items[k].members.empty())
                    pending.emplace_back(&from->items[k], &to->items[k]);
            }
        }
        if (!from->members.empty()) {
            to->members.reserve(from->members.size());
            for (const auto& member : from->members) to->members.emplace_back(member.first, shallow_copy(member.second));
            for (std::size_t k = 0; k < from->members.size(); ++k) {
                const Value& child = from->members[k].second;
                if (!child.items.empty() || !child.members.empty())
                    pending.emplace_back(&child, &to->members[k].second);
            }
        }
    }
}

Value& Value::operator=(const Value& other) {
    if (this != &other) {
        // The copy is complete before anything in *this changes: a failed allocation leaves the
        // old value intact, and other may be a descendant of *this.
        Value copy(other);
        *this = std::move(copy);
    }
    return *this;
}

Value& Value::operator=(Value&& other) noexcept {
    if (this != &other) {
        // The old contents go last, so that `v = std::move(v.items[0])` stays valid; their
        // destructor frees them without recursion.
        Value old(std::move(*this));
        kind = other.kind;
        boolean = other.boolean;
        text = std::move(other.text);
        items = std::move(other.items);
        members = std::move(other.members);
        end = other.end;
        // Move assignment of a vector only promises a valid source, not an empty one; clearing
        // makes other childless for certain.
        other.items.clear();
        other.members.clear();
    }
    return *this;
}

// Compares structure and spelling, not numeric meaning, and ignores end, so equal documents read
// from different places in a text still match.
bool operator==(const Value& a, const Value& b) {
    std::vector<std::pair<const Value*, const Value*>> pending;
    pending.emplace_back(&a, &b);
    while (!pending.empty()) {
        auto [x, y] = pending.back();
        pending.pop_back();
        if (x->kind != y->kind) return false;
        switch (x->kind) {
        case Kind::Null: break;
        case Kind::Boolean:
            if (x->boolean != y->boolean) return false;
            break;
        case Kind::Number:
        case Kind::String:
            if (x->text != y->text) return false;
            break;
        case Kind::Array:
            if (x->items.size() != y->items.size()) return false;
            for (std::size_t k = 0; k < x->items.size(); ++k) pending.emplace_back(&x->items[k], &y->items[k]);
            break;
        case Kind::Object:
            // Equal sizes must be established first, since the loop indexes both lists with the
            // same k.
            if (x->members.size() != y->members.size()) return false;
            for (std::size_t k = 0; k < x->members.size(); ++k) {
                // Members are matched by place, so {"a":1,"b":2} and {"b":2,"a":1} are unequal
                // unless both went through make_canonical.
                if (x->members[k].first != y->members[k].first) return false;
                pending.emplace_back(&x->members[k].second, &y->members[k].second);
            }
            break;
        }
    }
    return true;
}

// Each repeated key keeps its first place and its last value: {"a":1,"b":2,"a":3} becomes
// {"a":3,"b":2}. The rule is applied at every level.
void keep_last_of_repeats(Value& value) {
    std::vector<Value*> pending{&value};
    while (!pending.empty()) {
        Value* v = pending.back();
        pending.pop_back();
        if (v->kind == Kind::Object && v->members.size() > 1) {
            auto& members = v->members;
            std::unordered_map<std::string_view, std::size_t> first;  // key → index of its first member
            std::vector<std::pair<std::string, Value>> kept;
            bool repeats = false;
            // This pass only detects a repeat and stops at the first, so objects without one are
            // not rebuilt.
            for (std::size_t k = 0; k < members.size() && !repeats; ++k)
                repeats = !first.emplace(members[k].first, k).second;
            if (repeats) {
                // From here on the map gives a key's index in kept, not in members.
                first.clear();
                std::vector<std::size_t> slot(members.size());
                for (std::size_t k = 0; k < members.size(); ++k) {
                    auto [it, inserted] = first.emplace(members[k].first, kept.size());
                    if (inserted) {
                        // The name is copied, not moved, because the map's keys are views of the
                        // names in members.
                        kept.emplace_back(members[k].first, Value());
                    }
                    slot[k] = it->second;
                }
                // Going in stored order lets a later value overwrite an earlier one in the same
                // slot. For the keys a, b, a the slots are 0, 1, 0.
                for (std::size_t k = 0; k < members.size(); ++k) kept[slot[k]].second = std::move(members[k].second);
                first.clear();
                members = std::move(kept);  // the moved-from values are empty: nothing deep is freed here
            }
        }
        // Children are queued only after the list has been replaced, so the pointers refer to the
        // members that were kept.
        for (Value& item : v->items) pending.push_back(&item);
        for (auto& member : v->members) pending.push_back(&member.second);
    }
}

void make_canonical(Value& value) {
    // Repeats must go before sorting: std::sort is not stable, so afterwards nobody could tell
    // which of two equal keys came last.
    keep_last_of_repeats(value);
    std::vector<Value*> pending{&value};
    while (!pending.empty()) {
        Value* v = pending.back();
        pending.pop_back();
        // Names are ordered byte by byte. Sorting moves the members about, so pointers to them are
        // taken only afterwards; array items keep their order.
        std::sort(v->members.begin(), v->members.end(),
                  [](const auto& a, const auto& b) { return a.first < b.first; });
        for (Value& item : v->items) pending.push_back(&item);
        for (auto& member : v->members) pending.push_back(&member.second);
    }
}

void forget_positions(Value& value) {
    std::vector<Value*> pending{&value};
    while (!pending.empty()) {
        Value* v = pending.back();
        pending.pop_back();
        // Only end is reset; the lists are not touched, so the queued child pointers stay valid.
        v->end = Position{};
        for (Value& item : v->items) pending.push_back(&item);
        for (auto& member : v->members) pending.push_back(&member.second);
    }
}

}  // namespace eluvora::json
