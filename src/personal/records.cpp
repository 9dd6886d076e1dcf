// JSON mapping of the personal library's records.
#include "personal/records.hpp"

#include "support/json_record.hpp"

namespace eluvora::personal {
namespace {

using json::Output;
using json::Value;
using json::Writer;

// Each record's fields, once: the order here is the order they are written and read in.
const auto PLAN_DAY = json::record("PlanDay", json::field("passages", &PlanDay::passages),
                                   json::field("completed", &PlanDay::completed));
const auto READING_PLAN = json::record("ReadingPlan", json::field("id", &ReadingPlan::id),
                                       json::field("title", &ReadingPlan::title),
                                       json::field("startDate", &ReadingPlan::start_date),
                                       json::field("days", &ReadingPlan::days),
                                       json::field("archived", &ReadingPlan::archived));
const auto BOOKMARK = json::record("PassageBookmark", json::field("id", &PassageBookmark::id),
                                   json::field("title", &PassageBookmark::title),
                                   json::field("passage", &PassageBookmark::passage),
                                   json::field("createdAt", &PassageBookmark::created_at));
const auto QUOTATION = json::record("SermonQuotation", json::field("id", &SermonQuotation::id),
                                    json::field("text", &SermonQuotation::text),
                                    json::field("source", &SermonQuotation::source),
                                    json::field("passage", &SermonQuotation::passage));
// The array form goes by position, so moving a field here changes both the written text and the
// meaning of array values. The manuscript alone has its own presence and output settings: a
// project without one is still read, and is written without the member.
const auto SERMON = json::record(
    "SermonProject", json::field("id", &SermonProject::id), json::field("title", &SermonProject::title),
    json::field("outline", &SermonProject::outline), json::field("notes", &SermonProject::notes),
    json::field("manuscript", &SermonProject::manuscript, json::Presence::MayBeAbsent, Output::WhenSet),
    json::field("quotations", &SermonProject::quotations), json::field("noteKeys", &SermonProject::note_keys),
    json::field("resourceIds", &SermonProject::resource_ids), json::field("updatedAt", &SermonProject::updated_at));
const auto LIBRARY = json::record("PersonalLibrary", json::field("plans", &PersonalLibrary::plans),
                                  json::field("bookmarks", &PersonalLibrary::bookmarks),
                                  json::field("sermons", &PersonalLibrary::sermons));
// Form only: a prayerStep of 7 is read here without complaint and refused later by
// store_daily_progress.
const auto DAILY_PROGRESS = json::record("DailyProgress", json::field("date", &DailyProgress::date),
                                         json::field("devotionalCompleted", &DailyProgress::devotional_completed),
                                         json::field("prayerStep", &DailyProgress::prayer_step),
                                         json::field("updatedAt", &DailyProgress::updated_at));

// Indexed by the enum value in kind_text, so the order must match PersonalItemKind, and that in
// turn must match the alternatives of PersonalItem's variant: a sermon has index 2, which gives
// KINDS[2], "sermon". A new kind also needs its case in parse_kind, read_item_of_kind and the
// store's kind_limit.
constexpr std::string_view KINDS[] = {"plan", "bookmark", "sermon"};

// The list of kinds in this message is written out by hand, so it has to be kept in step with
// KINDS.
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
    // {"plan": null} reads as Plan. {"plan": 1}, an empty object or one with two members falls
    // through to the type error below, while a single unknown name with null is reported as an
    // unknown variant.
    if (allow_unit_object && value.is_object() && value.members.size() == 1 && value.members[0].second.is_null()) {
        auto kind = parse_kind(value.members[0].first);
        if (!kind) return unknown_kind(value, value.members[0].first);
        return *kind;
    }
    return json::invalid_type(value, "enum PersonalItemKind");
}

// The kind alone picks the reader; the value's own members are not used to guess its type. A
// failed read leaves through TRY with the record reader's error.
Result<PersonalItem> read_item_of_kind(PersonalItemKind kind, const Value& value) {
    switch (kind) {
        case PersonalItemKind::Plan: return PersonalItem{TRY(ReadingPlan::deserialize(value))};
        case PersonalItemKind::Bookmark: return PersonalItem{TRY(PassageBookmark::deserialize(value))};
        case PersonalItemKind::Sermon: return PersonalItem{TRY(SermonProject::deserialize(value))};
    }
    // Reached only with a value outside the enumerators; the result then holds an empty
    // ReadingPlan, the variant's first alternative.
    return PersonalItem{};
}

Error duplicate(const Value& at, std::string_view name) {
    return json::error_at(at, "duplicate field `" + std::string(name) + "`");
}

}  // namespace

// ---- Plans and bookmarks --------------------------------------------------------------

Result<PlanDay> PlanDay::deserialize(const Value& value) { return PLAN_DAY.read(value); }

// Reading and writing go through the same table here and in the records below, so a field added to
// a table takes part in both directions at once.
void PlanDay::serialize(Writer& out) const { PLAN_DAY.write(out, *this); }

Result<ReadingPlan> ReadingPlan::deserialize(const Value& value) { return READING_PLAN.read(value); }

void ReadingPlan::serialize(Writer& out) const { READING_PLAN.write(out, *this); }

Result<PassageBookmark> PassageBookmark::deserialize(const Value& value) { return BOOKMARK.read(value); }

void PassageBookmark::serialize(Writer& out) const { BOOKMARK.write(out, *this); }

// ---- Sermons --------------------------------------------------------------------------

Result<SermonQuotation> SermonQuotation::deserialize(const Value& value) { return QUOTATION.read(value); }

void SermonQuotation::serialize(Writer& out) const { QUOTATION.write(out, *this); }

Result<SermonProject> SermonProject::deserialize(const Value& value) { return SERMON.read(value); }

void SermonProject::serialize(Writer& out) const { SERMON.write(out, *this); }

// ---- The envelope ---------------------------------------------------------------------

std::string_view kind_text(PersonalItemKind kind) { return KINDS[static_cast<std::size_t>(kind)]; }

// Exact match: "Plan" or "plan " gives nullopt. Besides the envelope reader, delete_personal_item
// uses this to check the kind it is given.
std::optional<PersonalItemKind> parse_kind(std::string_view text) {
    if (text == "plan") return PersonalItemKind::Plan;
    if (text == "bookmark") return PersonalItemKind::Bookmark;
    if (text == "sermon") return PersonalItemKind::Sermon;
    return std::nullopt;
}

const std::string& PersonalItem::id() const {
    // The spelled-out return type matters: without it the lambda would return a copy and id() a
    // reference to a dead temporary. The reference points into the held record, so it lasts only
    // until the item is changed or destroyed.
    return std::visit([](const auto& record) -> const std::string& { return record.id; }, item);
}

// Takes two forms: an array of exactly kind and item, in that order, or an object with the two
// members in either order. The kind has to be known before the item can be read, and this shapes
// both branches of the object form.
Result<PersonalItem> PersonalItem::deserialize(const Value& value) {
    if (value.is_array()) {
        if (value.items.size() != 2)
            return json::invalid_length(value, value.items.size(), "tuple variant PersonalItem with 2 elements");
        // The false refuses the {"plan": null} spelling here; in the array form the kind must be
        // plain text.
        const PersonalItemKind kind = TRY(read_kind(value.items[0], false));
        return read_item_of_kind(kind, value.items[1]);
    }
    if (!value.is_object()) return json::invalid_type(value, "adjacently tagged enum PersonalItem");

    // Walk the members in order: "kind" and "item" may come either way round; any other
    // member is skipped; either one given twice is refused where the second one stands.
    const auto& members = value.members;
    // The position is shared by all calls to seek, so each call resumes just after the member last
    // returned. The pointers it gives stay good because the members are not changed during the
    // walk.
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
        // The kind is checked before the item is looked for, so an object with an unknown kind and
        // no item reports the kind.
        const PersonalItemKind kind = TRY(read_kind(first->second, true));
        const auto* next = seek();
        if (!next) return json::error_at(value, "missing field `item`");
        if (next->first == "kind") return duplicate(next->second, "kind");
        item = TRY(read_item_of_kind(kind, next->second));
    } else {
        // The item came first and its type is not yet known, so it is only referred to here and
        // read once the kind has been found.
        const Value& held = first->second;
        const auto* next = seek();
        if (!next) return json::error_at(value, "missing field `kind`");
        // {"item": …, "item": …} stops here before either one is read as a record, even if a kind
        // follows later.
        if (next->first == "item") return duplicate(next->second, "item");
        const PersonalItemKind kind = TRY(read_kind(next->second, true));
        item = TRY(read_item_of_kind(kind, held));
    }
    // Both members are in hand by now, so a further hit must be a repeat: {"kind": …, "item": …,
    // "kind": …} is refused for its second "kind". This runs after the item is read, so a bad item
    // is reported ahead of a later repeat.
    if (const auto* again = seek()) return duplicate(again->second, again->first);
    // Both branches have either set item or returned, so it is never empty here.
    return std::move(*item);
}

Result<PersonalItem> PersonalItem::deserialize(std::string_view text) {
    // Repeats are kept so that the walk over the members can see and refuse them; if the parser
    // merged them, a doubled "kind" or "item" would pass unnoticed.
    const Value value = TRY(json::parse(text, json::Repeats::Keep));
    return deserialize(value);
}

std::string PersonalItem::serialize() const {
    Writer out;
    out.begin_object();
    // The kind comes from the variant's active alternative, so the tag cannot disagree with the
    // record written after it. Writing it first also lets deserialize read stored rows without
    // holding the item back.
    out.key("kind").string(kind_text(kind()));
    out.key("item");
    std::visit([&](const auto& record) { record.serialize(out); }, item);
    out.end_object();
    return out.take();
}

// ---- The listing ----------------------------------------------------------------------

Result<PersonalLibrary> PersonalLibrary::deserialize(const Value& value) { return LIBRARY.read(value); }

void PersonalLibrary::serialize(Writer& out) const { LIBRARY.write(out, *this); }

// ---- Daily progress -------------------------------------------------------------------

Result<DailyProgress> DailyProgress::deserialize(const Value& value) { return DAILY_PROGRESS.read(value); }

Result<DailyProgress> DailyProgress::deserialize(std::string_view text) {
    // Keeps repeated members for the record reader, as for PersonalItem above.
    const Value value = TRY(json::parse(text, json::Repeats::Keep));
    return deserialize(value);
}

void DailyProgress::serialize(Writer& out) const { DAILY_PROGRESS.write(out, *this); }

}  // namespace eluvora::personal
