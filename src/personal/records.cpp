// JSON mapping of the personal library's records.
#include "personal/records.hpp"

#include "support/json_list.hpp"

#include <unordered_map>

namespace eluvora::personal {
namespace {

using json::Fields;
using json::RecordShape;
using json::Value;
using json::Writer;

const RecordShape PLAN_DAY_SHAPE{"PlanDay", {"passages", "completed"}};
const RecordShape READING_PLAN_SHAPE{"ReadingPlan", {"id", "title", "startDate", "days", "archived"}};
const RecordShape BOOKMARK_SHAPE{"PassageBookmark", {"id", "title", "passage", "createdAt"}};
const RecordShape QUOTATION_SHAPE{"SermonQuotation", {"id", "text", "source", "passage"}};
const RecordShape SERMON_SHAPE{
    "SermonProject",
    {"id", "title", "outline", "notes", "manuscript", "quotations", "noteKeys", "resourceIds", "updatedAt"}};
const RecordShape LIBRARY_SHAPE{"PersonalLibrary", {"plans", "bookmarks", "sermons"}};
const RecordShape DAILY_PROGRESS_SHAPE{"DailyProgress", {"date", "devotionalCompleted", "prayerStep", "updatedAt"}};

template <typename F>
auto field(const Fields& fields, std::string_view name, F&& reader) {
    return json::required_field(fields, name, std::forward<F>(reader));
}

Result<std::optional<std::int64_t>> read_completion(const Value& value) {
    if (value.is_null()) return std::optional<std::int64_t>{};
    return std::optional<std::int64_t>(TRY(json::read_i64(value)));
}

void write_strings(Writer& out, const std::vector<std::string>& texts) {
    out.begin_array();
    for (const auto& text : texts) out.string(text);
    out.end_array();
}

constexpr std::string_view KINDS[] = {"plan", "bookmark", "sermon"};

Error unknown_kind(const Value& at, std::string_view text) {
    return json::error_at(at, "unknown variant `" + json::shown_text(text) +
                                  "`, expected one of `plan`, `bookmark`, `sermon`");
}

// The kind as plain text, or (object form only) as {"<kind>": null}.
Result<PersonalItemKind> read_kind(const Value& value, bool allow_unit_object) {
    if (value.is_string()) {
        auto kind = parse_kind(value.text);
        if (!kind) return unknown_kind(value, value.text);
        return *kind;
    }
    if (allow_unit_object && value.is_object() && value.members.size() == 1 && value.members[0].second.is_null()) {
        auto kind = parse_kind(value.members[0].first);
        if (!kind) return unknown_kind(value, value.members[0].first);
        return *kind;
    }
    return json::invalid_type(value, "enum PersonalItemKind");
}

Result<PersonalItem> read_item_of_kind(PersonalItemKind kind, const Value& value) {
    switch (kind) {
        case PersonalItemKind::Plan: return PersonalItem{TRY(ReadingPlan::deserialize(value))};
        case PersonalItemKind::Bookmark: return PersonalItem{TRY(PassageBookmark::deserialize(value))};
        case PersonalItemKind::Sermon: return PersonalItem{TRY(SermonProject::deserialize(value))};
    }
    return PersonalItem{};
}

Error duplicate(const Value& at, std::string_view name) {
    return json::error_at(at, "duplicate field `" + std::string(name) + "`");
}

}  // namespace

// ---- Plans and bookmarks --------------------------------------------------------------

Result<PlanDay> PlanDay::deserialize(const Value& value) {
    auto fields = TRY(Fields::read(value, PLAN_DAY_SHAPE));
    PlanDay day;
    day.passages = TRY(field(fields, "passages", [](const Value& v) {
        return json::read_list<SavedPassage>(v, [](const Value& p) { return SavedPassage::deserialize(p); });
    }));
    day.completed = TRY(field(fields, "completed", [](const Value& v) {
        return json::read_list<std::optional<std::int64_t>>(v, read_completion);
    }));
    return day;
}

void PlanDay::serialize(Writer& out) const {
    out.begin_object();
    out.key("passages");
    json::write_list(out, passages);
    out.key("completed").begin_array();
    for (const auto& time : completed) {
        if (time)
            out.number(*time);
        else
            out.null();
    }
    out.end_array();
    out.end_object();
}

Result<ReadingPlan> ReadingPlan::deserialize(const Value& value) {
    auto fields = TRY(Fields::read(value, READING_PLAN_SHAPE));
    ReadingPlan plan;
    plan.id = TRY(field(fields, "id", json::read_string));
    plan.title = TRY(field(fields, "title", json::read_string));
    plan.start_date = TRY(field(fields, "startDate", json::read_string));
    plan.days = TRY(field(fields, "days", [](const Value& v) {
        return json::read_list<PlanDay>(v, [](const Value& d) { return PlanDay::deserialize(d); });
    }));
    plan.archived = TRY(field(fields, "archived", json::read_bool));
    return plan;
}

void ReadingPlan::serialize(Writer& out) const {
    out.begin_object();
    out.key("id").string(id);
    out.key("title").string(title);
    out.key("startDate").string(start_date);
    out.key("days");
    json::write_list(out, days);
    out.key("archived").boolean(archived);
    out.end_object();
}

Result<PassageBookmark> PassageBookmark::deserialize(const Value& value) {
    auto fields = TRY(Fields::read(value, BOOKMARK_SHAPE));
    PassageBookmark bookmark;
    bookmark.id = TRY(field(fields, "id", json::read_string));
    bookmark.title = TRY(field(fields, "title", json::read_string));
    bookmark.passage = TRY(field(fields, "passage", [](const Value& v) { return SavedPassage::deserialize(v); }));
    bookmark.created_at = TRY(field(fields, "createdAt", json::read_i64));
    return bookmark;
}

void PassageBookmark::serialize(Writer& out) const {
    out.begin_object();
    out.key("id").string(id);
    out.key("title").string(title);
    out.key("passage");
    passage.serialize(out);
    out.key("createdAt").number(created_at);
    out.end_object();
}

// ---- Sermons --------------------------------------------------------------------------

Result<SermonQuotation> SermonQuotation::deserialize(const Value& value) {
    auto fields = TRY(Fields::read(value, QUOTATION_SHAPE));
    SermonQuotation quotation;
    quotation.id = TRY(field(fields, "id", json::read_string));
    quotation.text = TRY(field(fields, "text", json::read_string));
    quotation.source = TRY(field(fields, "source", json::read_string));
    if (const Value* passage = fields.get("passage")) quotation.passage = TRY(read_optional_passage(*passage));
    return quotation;
}

void SermonQuotation::serialize(Writer& out) const {
    out.begin_object();
    out.key("id").string(id);
    out.key("text").string(text);
    out.key("source").string(source);
    serialize_passage_field(out, passage);
    out.end_object();
}

Result<SermonProject> SermonProject::deserialize(const Value& value) {
    auto fields = TRY(Fields::read(value, SERMON_SHAPE));
    SermonProject sermon;
    sermon.id = TRY(field(fields, "id", json::read_string));
    sermon.title = TRY(field(fields, "title", json::read_string));
    sermon.outline = TRY(field(fields, "outline", json::read_string));
    sermon.notes = TRY(field(fields, "notes", json::read_string));
    if (const Value* manuscript = fields.get("manuscript"); manuscript && !manuscript->is_null())
        sermon.manuscript = last_member_wins(*manuscript);
    sermon.quotations = TRY(field(fields, "quotations", [](const Value& v) {
        return json::read_list<SermonQuotation>(v, [](const Value& q) { return SermonQuotation::deserialize(q); });
    }));
    sermon.note_keys = TRY(field(fields, "noteKeys", [](const Value& v) {
        return json::read_list<std::string>(v, json::read_string);
    }));
    sermon.resource_ids = TRY(field(fields, "resourceIds", [](const Value& v) {
        return json::read_list<std::int64_t>(v, json::read_i64);
    }));
    sermon.updated_at = TRY(field(fields, "updatedAt", json::read_i64));
    return sermon;
}

void SermonProject::serialize(Writer& out) const {
    out.begin_object();
    out.key("id").string(id);
    out.key("title").string(title);
    out.key("outline").string(outline);
    out.key("notes").string(notes);
    if (manuscript) out.key("manuscript").value(*manuscript, json::KeyOrder::Sorted);
    out.key("quotations");
    json::write_list(out, quotations);
    out.key("noteKeys");
    write_strings(out, note_keys);
    out.key("resourceIds").begin_array();
    for (std::int64_t id_value : resource_ids) out.number(id_value);
    out.end_array();
    out.key("updatedAt").number(updated_at);
    out.end_object();
}

// ---- The envelope ---------------------------------------------------------------------

std::string_view kind_text(PersonalItemKind kind) { return KINDS[static_cast<std::size_t>(kind)]; }

std::optional<PersonalItemKind> parse_kind(std::string_view text) {
    if (text == "plan") return PersonalItemKind::Plan;
    if (text == "bookmark") return PersonalItemKind::Bookmark;
    if (text == "sermon") return PersonalItemKind::Sermon;
    return std::nullopt;
}

const std::string& PersonalItem::id() const {
    return std::visit([](const auto& record) -> const std::string& { return record.id; }, item);
}

Result<PersonalItem> PersonalItem::deserialize(const Value& value) {
    if (value.is_array()) {
        if (value.items.size() != 2)
            return json::invalid_length(value, value.items.size(), "tuple variant PersonalItem with 2 elements");
        const PersonalItemKind kind = TRY(read_kind(value.items[0], false));
        return read_item_of_kind(kind, value.items[1]);
    }
    if (!value.is_object()) return json::invalid_type(value, "adjacently tagged enum PersonalItem");

    // Walk the members in order: "kind" and "item" may come either way round; any other
    // member is skipped; either one given twice is refused where the second one stands.
    const auto& members = value.members;
    std::size_t i = 0;
    auto seek = [&]() -> const std::pair<std::string, Value>* {
        for (; i < members.size(); ++i) {
            if (members[i].first == "kind" || members[i].first == "item") return &members[i++];
        }
        return nullptr;
    };
    const auto* first = seek();
    if (!first) return json::error_at(value, "missing field `kind`");

    std::optional<PersonalItem> item;
    if (first->first == "kind") {
        const PersonalItemKind kind = TRY(read_kind(first->second, true));
        const auto* next = seek();
        if (!next) return json::error_at(value, "missing field `item`");
        if (next->first == "kind") return duplicate(next->second, "kind");
        item = TRY(read_item_of_kind(kind, next->second));
    } else {
        const Value& held = first->second;
        const auto* next = seek();
        if (!next) return json::error_at(value, "missing field `kind`");
        if (next->first == "item") return duplicate(next->second, "item");
        const PersonalItemKind kind = TRY(read_kind(next->second, true));
        item = TRY(read_item_of_kind(kind, held));
    }
    if (const auto* again = seek()) return duplicate(again->second, again->first);
    return std::move(*item);
}

Result<PersonalItem> PersonalItem::deserialize(std::string_view text) {
    const Value value = TRY(json::parse(text, json::Repeats::Keep));
    return deserialize(value);
}

std::string PersonalItem::serialize() const {
    Writer out;
    out.begin_object();
    out.key("kind").string(kind_text(kind()));
    out.key("item");
    std::visit([&](const auto& record) { record.serialize(out); }, item);
    out.end_object();
    return out.take();
}

// ---- The listing ----------------------------------------------------------------------

Result<PersonalLibrary> PersonalLibrary::deserialize(const Value& value) {
    auto fields = TRY(Fields::read(value, LIBRARY_SHAPE));
    PersonalLibrary library;
    library.plans = TRY(field(fields, "plans", [](const Value& v) {
        return json::read_list<ReadingPlan>(v, [](const Value& p) { return ReadingPlan::deserialize(p); });
    }));
    library.bookmarks = TRY(field(fields, "bookmarks", [](const Value& v) {
        return json::read_list<PassageBookmark>(v, [](const Value& b) { return PassageBookmark::deserialize(b); });
    }));
    library.sermons = TRY(field(fields, "sermons", [](const Value& v) {
        return json::read_list<SermonProject>(v, [](const Value& s) { return SermonProject::deserialize(s); });
    }));
    return library;
}

void PersonalLibrary::serialize(Writer& out) const {
    out.begin_object();
    out.key("plans");
    json::write_list(out, plans);
    out.key("bookmarks");
    json::write_list(out, bookmarks);
    out.key("sermons");
    json::write_list(out, sermons);
    out.end_object();
}

// ---- Daily progress -------------------------------------------------------------------

Result<DailyProgress> DailyProgress::deserialize(const Value& value) {
    auto fields = TRY(Fields::read(value, DAILY_PROGRESS_SHAPE));
    DailyProgress progress;
    progress.date = TRY(field(fields, "date", json::read_string));
    progress.devotional_completed = TRY(field(fields, "devotionalCompleted", json::read_bool));
    progress.prayer_step = TRY(field(fields, "prayerStep", json::read_u8));
    progress.updated_at = TRY(field(fields, "updatedAt", json::read_u64));
    return progress;
}

Result<DailyProgress> DailyProgress::deserialize(std::string_view text) {
    const Value value = TRY(json::parse(text, json::Repeats::Keep));
    return deserialize(value);
}

void DailyProgress::serialize(Writer& out) const {
    out.begin_object();
    out.key("date").string(date);
    out.key("devotionalCompleted").boolean(devotional_completed);
    out.key("prayerStep").number(static_cast<std::uint64_t>(prayer_step));
    out.key("updatedAt").number(updated_at);
    out.end_object();
}

// ---- Generic values -------------------------------------------------------------------

json::Value last_member_wins(const json::Value& value) {
    // Copy first, then fix every object in place with an explicit stack (no recursion that
    // the input could drive).
    json::Value copy = value;
    std::vector<json::Value*> pending{&copy};
    while (!pending.empty()) {
        json::Value* node = pending.back();
        pending.pop_back();
        if (node->is_object()) {
            std::unordered_map<std::string_view, std::size_t> last;
            for (std::size_t k = 0; k < node->members.size(); ++k) last[node->members[k].first] = k;
            if (last.size() != node->members.size()) {
                std::vector<std::pair<std::string, json::Value>> kept;
                kept.reserve(last.size());
                std::unordered_map<std::string_view, bool> placed;
                for (std::size_t k = 0; k < node->members.size(); ++k) {
                    const std::string_view name = node->members[k].first;
                    if (placed[name]) continue;
                    placed[name] = true;
                    kept.emplace_back(node->members[k].first, std::move(node->members[last[name]].second));
                }
                node->members = std::move(kept);
            }
            for (auto& member : node->members) pending.push_back(&member.second);
        } else if (node->is_array()) {
            for (auto& item : node->items) pending.push_back(&item);
        }
    }
    return copy;
}

}  // namespace eluvora::personal
