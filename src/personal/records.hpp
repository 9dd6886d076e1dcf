// The personal library's records and their one JSON form: reading plans (with their days),
// passage bookmarks, sermon projects (with their quotations), the `PersonalItem` envelope
// {"kind", "item"} stored in `personal_items`, the `PersonalLibrary` listing, and the
// `DailyProgress` record of `daily_progress`.
//
// Writing is compact, members in the order of the structs below. Reading takes members in any
// order, skips unknown members, refuses a member given twice in JSON text (a command argument
// arrives already parsed by the host, where the later value stood), and accepts each record as
// an array of its values in member order. Readers check form only; limits are validation's.
#pragma once

#include "storage/saved_passage.hpp"
#include "support/json.hpp"
#include "support/result.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace eluvora::personal {

struct PlanDay {
    std::vector<SavedPassage> passages;
    std::vector<std::optional<std::int64_t>> completed;  // per passage: when it was marked read

    bool operator==(const PlanDay&) const = default;
    static Result<PlanDay> deserialize(const json::Value& value);
    void serialize(json::Writer& out) const;
};

struct ReadingPlan {
    std::string id;
    std::string title;
    std::string start_date;
    std::vector<PlanDay> days;
    bool archived = false;

    bool operator==(const ReadingPlan&) const = default;
    static Result<ReadingPlan> deserialize(const json::Value& value);
    void serialize(json::Writer& out) const;
};

struct PassageBookmark {
    std::string id;
    std::string title;
    SavedPassage passage;
    std::int64_t created_at = 0;

    bool operator==(const PassageBookmark&) const = default;
    static Result<PassageBookmark> deserialize(const json::Value& value);
    void serialize(json::Writer& out) const;
};

struct SermonQuotation {
    std::string id;
    std::string text;
    std::string source;
    std::optional<SavedPassage> passage;  // absent or null: none; always written

    bool operator==(const SermonQuotation&) const = default;
    static Result<SermonQuotation> deserialize(const json::Value& value);
    void serialize(json::Writer& out) const;
};

struct SermonProject {
    std::string id;
    std::string title;
    std::string outline;
    std::string notes;
    // A generic JSON value: one member per name (the last one read), written with members in
    // ascending byte order at every depth. Absent or null: none, and the member is left out.
    std::optional<json::Value> manuscript;
    std::vector<SermonQuotation> quotations;
    std::vector<std::string> note_keys;
    std::vector<std::int64_t> resource_ids;
    std::int64_t updated_at = 0;

    bool operator==(const SermonProject&) const = default;
    static Result<SermonProject> deserialize(const json::Value& value);
    void serialize(json::Writer& out) const;
};

enum class PersonalItemKind { Plan, Bookmark, Sermon };

// "plan", "bookmark", "sermon".
std::string_view kind_text(PersonalItemKind kind);
// The exact kind text, or nullopt.
std::optional<PersonalItemKind> parse_kind(std::string_view text);

struct PersonalItem {
    std::variant<ReadingPlan, PassageBookmark, SermonProject> item;

    PersonalItemKind kind() const { return static_cast<PersonalItemKind>(item.index()); }
    const std::string& id() const;

    bool operator==(const PersonalItem&) const = default;
    // From a parsed value (a command argument, or a stored row once parsed).
    static Result<PersonalItem> deserialize(const json::Value& value);
    // From stored JSON text: one value, nothing but white space after it.
    static Result<PersonalItem> deserialize(std::string_view text);
    // {"kind":…,"item":…}, compact.
    std::string serialize() const;
};

struct PersonalLibrary {
    std::vector<ReadingPlan> plans;
    std::vector<PassageBookmark> bookmarks;
    std::vector<SermonProject> sermons;

    bool operator==(const PersonalLibrary&) const = default;
    static Result<PersonalLibrary> deserialize(const json::Value& value);
    void serialize(json::Writer& out) const;
};

struct DailyProgress {
    std::string date;
    bool devotional_completed = false;
    std::uint8_t prayer_step = 0;
    std::uint64_t updated_at = 0;

    bool operator==(const DailyProgress&) const = default;
    static Result<DailyProgress> deserialize(const json::Value& value);
    static Result<DailyProgress> deserialize(std::string_view text);
    void serialize(json::Writer& out) const;
};

}  // namespace eluvora::personal
