#include "study/package.hpp"

#include "study/records.hpp"
#include "study/strongs.hpp"
#include "support/json.hpp"

#include <array>
#include <charconv>
#include <optional>
#include <string>

namespace eluvora::study {

namespace {

bool is_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// A stretch of the document: [begin, end) in bytes.
struct Span {
    std::size_t begin = 0;
    std::size_t end = 0;
};

// Walks the document's outer structure without building it: the top-level object (or its
// array form) and the elements of the three record arrays. Values are skipped by a scan that
// counts brackets outside strings, so no input drives recursion; each element is then read
// on its own by the JSON reader, which checks what the scan did not.
class Scanner {
public:
    explicit Scanner(std::string_view text) : m_text(text) {}

    std::size_t skip_space(std::size_t at) const {
        while (at < m_text.size() && is_space(m_text[at])) ++at;
        return at;
    }
    // The end of the value that begins at `at`, or nothing when the scan finds no end.
    std::optional<std::size_t> value_end(std::size_t at) const {
        if (at >= m_text.size()) return std::nullopt;
        const char first = m_text[at];
        if (first == '"') return string_end(at);
        if (first == '{' || first == '[') {
            std::size_t depth = 0;
            for (std::size_t i = at; i < m_text.size(); ++i) {
                const char c = m_text[i];
                if (c == '"') {
                    auto end = string_end(i);
                    if (!end) return std::nullopt;
                    i = *end - 1;
                } else if (c == '{' || c == '[') {
                    ++depth;
                } else if (c == '}' || c == ']') {
                    if (depth == 0) return std::nullopt;
                    if (--depth == 0) return i + 1;
                }
            }
            return std::nullopt;
        }
        std::size_t i = at;
        while (i < m_text.size() && !is_space(m_text[i]) && m_text[i] != ',' && m_text[i] != ']' && m_text[i] != '}')
            ++i;
        if (i == at) return std::nullopt;
        return i;
    }
    // Calls visit(span) for each element of the array at `at`; false when the structure
    // around the elements breaks.
    template <typename F>
    bool each_element(Span array, F&& visit) const {
        std::size_t at = skip_space(array.begin + 1);
        if (at < array.end && m_text[at] == ']') return true;
        while (true) {
            auto end = value_end(at);
            if (!end || *end > array.end) return false;
            if (!visit(Span{at, *end})) return true;  // the visitor stopped the walk
            at = skip_space(*end);
            if (at >= array.end) return false;
            if (m_text[at] == ']') return at + 1 == array.end;
            if (m_text[at] != ',') return false;
            at = skip_space(at + 1);
        }
    }
    std::string_view text(Span span) const { return m_text.substr(span.begin, span.end - span.begin); }
    std::size_t size() const { return m_text.size(); }
    char at(std::size_t i) const { return m_text[i]; }

    // Line and column (1-based, in bytes) of an offset; offsets asked for only grow during
    // a walk, so the count continues from the last one asked.
    std::pair<std::uint32_t, std::uint32_t> position(std::size_t offset) {
        if (offset < m_counted) m_counted = 0, m_line = 1, m_line_start = 0;
        for (; m_counted < offset; ++m_counted)
            if (m_text[m_counted] == '\n') ++m_line, m_line_start = m_counted + 1;
        return {m_line, static_cast<std::uint32_t>(offset - m_line_start)};
    }

private:
    std::optional<std::size_t> string_end(std::size_t at) const {
        for (std::size_t i = at + 1; i < m_text.size(); ++i) {
            if (m_text[i] == '\\') ++i;
            else if (m_text[i] == '"') return i + 1;
        }
        return std::nullopt;
    }

    std::string_view m_text;
    std::size_t m_counted = 0;
    std::uint32_t m_line = 1;
    std::size_t m_line_start = 0;
};

// The reader's message for a value read on its own, its position moved to where the value
// stands in the whole document.
std::string placed_error(std::string message, Scanner& scanner, std::size_t begin) {
    static constexpr std::string_view marker = " at line ";
    const std::size_t at = message.rfind(marker);
    if (at == std::string::npos) return message;
    std::uint32_t line = 0, column = 0;
    const char* p = message.data() + at + marker.size();
    const char* end = message.data() + message.size();
    auto r = std::from_chars(p, end, line);
    static constexpr std::string_view column_marker = " column ";
    if (r.ec != std::errc() || std::string_view(r.ptr, end - r.ptr).substr(0, column_marker.size()) != column_marker)
        return message;
    if (std::from_chars(r.ptr + column_marker.size(), end, column).ec != std::errc()) return message;
    auto [base_line, base_column] = scanner.position(begin);
    if (line == 1) column += base_column;
    line += base_line - 1;
    return message.substr(0, at) + std::string(marker) + std::to_string(line) + std::string(column_marker) +
           std::to_string(column);
}

Error invalid_resource(std::string message) { return fail("Invalid study resource: " + message); }

// One value of the document, read on its own.
Result<json::Value> read_value(Scanner& scanner, Span span) {
    auto value = json::parse(scanner.text(span));
    if (!value.ok()) return invalid_resource(placed_error(value.error(), scanner, span.begin));
    return value;
}

template <typename T>
Result<T> read_record(Scanner& scanner, Span span) {
    auto value = TRY(read_value(scanner, span));
    auto record = T::deserialize(value);
    if (!record.ok()) return invalid_resource(placed_error(record.error(), scanner, span.begin));
    return record;
}

constexpr std::array<std::string_view, 6> DOCUMENT_FIELDS = {"format",     "version", "entries",
                                                             "verses",     "references", "attribution"};
enum Field { FORMAT, VERSION, ENTRIES, VERSES, REFERENCES, ATTRIBUTION };

// The six top-level values of the document, found without reading the record arrays.
struct Outline {
    std::array<std::optional<Span>, 6> fields;
};

// The reader's own account of a document whose outline does not scan: the whole text read
// by the JSON reader, which names the fault. Only a broken document reaches this.
Error structure_error(std::string_view text) {
    auto whole = json::parse(text);
    if (!whole.ok()) return invalid_resource(whole.error());
    static const json::RecordShape shape{"StudyDocument", {DOCUMENT_FIELDS.begin(), DOCUMENT_FIELDS.end()}};
    auto fields = json::Fields::read(*whole, shape);
    if (!fields.ok()) return invalid_resource(fields.error());
    return invalid_resource("the document's structure could not be read");
}

Result<Outline> read_outline(Scanner& scanner, std::string_view text) {
    Outline outline;
    std::size_t at = scanner.skip_space(0);
    if (at >= scanner.size() || (scanner.at(at) != '{' && scanner.at(at) != '[')) return structure_error(text);
    auto end = scanner.value_end(at);
    if (!end || scanner.skip_space(*end) != scanner.size()) return structure_error(text);
    const bool array_form = scanner.at(at) == '[';
    const Span whole{at, *end};
    if (array_form) {
        std::size_t index = 0;
        bool too_many = false;
        if (!scanner.each_element(whole, [&](Span element) {
                if (index == outline.fields.size()) return too_many = true, false;
                outline.fields[index++] = element;
                return true;
            }))
            return structure_error(text);
        if (too_many) {
            auto [line, column] = scanner.position(outline.fields.back()->end);
            return invalid_resource("trailing characters at line " + std::to_string(line) + " column " +
                                    std::to_string(column + 1));
        }
        if (index < outline.fields.size()) {
            auto [line, column] = scanner.position(whole.end);
            return invalid_resource("invalid length " + std::to_string(index) +
                                    ", expected struct StudyDocument with 6 elements at line " + std::to_string(line) +
                                    " column " + std::to_string(column));
        }
        return outline;
    }
    // The object form: "key": value pairs; unknown keys are skipped, a repeated one refused.
    std::size_t i = scanner.skip_space(at + 1);
    if (i < whole.end && scanner.at(i) == '}') i = whole.end;
    while (i < whole.end) {
        if (scanner.at(i) != '"') return structure_error(text);
        auto key_end = scanner.value_end(i);
        if (!key_end) return structure_error(text);
        auto key = TRY(read_value(scanner, Span{i, *key_end}));
        std::size_t colon = scanner.skip_space(*key_end);
        if (colon >= whole.end || scanner.at(colon) != ':') return structure_error(text);
        std::size_t value_at = scanner.skip_space(colon + 1);
        auto value_end = scanner.value_end(value_at);
        if (!value_end || *value_end > whole.end) return structure_error(text);
        for (std::size_t f = 0; f < DOCUMENT_FIELDS.size(); ++f) {
            if (key.text != DOCUMENT_FIELDS[f]) continue;
            if (outline.fields[f]) {
                auto [line, column] = scanner.position(*key_end);
                return invalid_resource("duplicate field `" + key.text + "` at line " + std::to_string(line) +
                                        " column " + std::to_string(column));
            }
            outline.fields[f] = Span{value_at, *value_end};
        }
        std::size_t next = scanner.skip_space(*value_end);
        if (next >= whole.end) return structure_error(text);
        if (scanner.at(next) == '}') break;
        if (scanner.at(next) != ',') return structure_error(text);
        i = scanner.skip_space(next + 1);
    }
    for (std::size_t f = 0; f < DOCUMENT_FIELDS.size(); ++f) {
        if (outline.fields[f]) continue;
        auto [line, column] = scanner.position(whole.end);
        return invalid_resource("missing field `" + std::string(DOCUMENT_FIELDS[f]) + "` at line " +
                                std::to_string(line) + " column " + std::to_string(column));
    }
    return outline;
}

// The element count of a record array, or the reader's text when the value is no array.
Result<std::size_t> count_elements(Scanner& scanner, std::string_view text, Span span) {
    if (scanner.at(span.begin) != '[') {
        auto value = TRY(read_value(scanner, span));
        return invalid_resource(placed_error(json::invalid_type(value, "a sequence").message, scanner, span.begin));
    }
    std::size_t count = 0;
    if (!scanner.each_element(span, [&](Span) { return ++count, true; })) return structure_error(text);
    return count;
}

Error invalid_verse() { return fail("Invalid tagged KJV verse."); }

bool known(const Reference& r) { return is_known_study_passage(r.book_code, r.chapter, r.verse); }

PassageOrderKey order_key(const Reference& r) { return passage_order_key(r.book_code, r.chapter, r.verse); }

// The inserts of one install, with the first failure that stops them. Records are still
// read after a failure, so that a document that does not read is always named as such.
struct Writes {
    std::optional<sqlite::Statement> entry, emphasis, verse, reference;
    std::optional<Error> failure;  // the first check or database failure
    bool active = false;           // the gate passed and no failure has happened yet

    void note(Status status) {
        if (!status.ok() && !failure) failure = std::move(status).take_error(), active = false;
    }
};

Status write_entry(Writes& writes, const StrongEntry& entry) {
    std::string data = record_text(entry);
    if (!is_strongs_number(entry.number) || data.size() > MAX_STUDY_RECORD_BYTES || entry.unfit_emphasis)
        return fail("Invalid Strong\u2019s dictionary entry.");
    TRY(writes.entry->reset());
    TRY(writes.entry->bind(1, entry.number).bind(2, data).run());
    if (!entry.emphasis) return ok();
    TRY(writes.emphasis->reset());
    return writes.emphasis->bind(1, entry.number).bind(2, *entry.emphasis).run();
}

Status write_verse(Writes& writes, const TaggedVerse& verse) {
    if (!is_known_study_passage(verse.book_code, verse.chapter, verse.verse)) return invalid_verse();
    if (verse.text.size() > MAX_STUDY_RECORD_BYTES || verse.numbers.size() > MAX_TAGGED_NUMBERS) return invalid_verse();
    if (find_invalid_strongs_number(verse.numbers)) return invalid_verse();
    TRY(writes.verse->reset());
    return writes.verse->bind(1, verse.book_code)
        .bind(2, verse.chapter)
        .bind(3, verse.verse)
        .bind(4, record_text(verse))
        .run();
}

Status write_reference(Writes& writes, const CrossReference& reference) {
    if (!known(reference.source) || !known(reference.start) || !known(reference.end) ||
        order_key(reference.start) > order_key(reference.end))
        return fail("Invalid cross-reference range.");
    TRY(writes.reference->reset());
    return writes.reference->bind(1, reference.source.book_code)
        .bind(2, reference.source.chapter)
        .bind(3, reference.source.verse)
        .bind(4, reference.votes)
        .bind(5, record_text(reference))
        .run();
}

// Reads every element of one record array, writing each while the writes are active.
template <typename T, typename W>
Status walk_records(Scanner& scanner, std::string_view text, Span array, Writes& writes, W&& write) {
    std::optional<Error> unreadable;
    const bool scanned = scanner.each_element(array, [&](Span element) {
        auto record = read_record<T>(scanner, element);
        if (!record.ok()) return unreadable = std::move(record).take_error(), false;
        if (writes.active) writes.note(write(writes, *record));
        return true;
    });
    if (unreadable) return std::move(*unreadable);
    if (!scanned) return structure_error(text);
    return ok();
}

}  // namespace

Status install_study_package(sqlite::Database& db, std::string_view text, std::string_view sha256) {
    if (text.size() > MAX_STUDY_PACKAGE_BYTES) return fail("Study resource is too large.");
    Scanner scanner(text);
    const Outline outline = TRY(read_outline(scanner, text));
    const auto span = [&](Field f) { return *outline.fields[f]; };

    auto format = TRY(read_value(scanner, span(FORMAT)));
    auto version = TRY(read_value(scanner, span(VERSION)));
    auto attribution = TRY(read_value(scanner, span(ATTRIBUTION)));
    const auto scalar = [&](Field f, auto reader, const json::Value& value) -> decltype(reader(value)) {
        auto read = reader(value);
        if (!read.ok()) return invalid_resource(placed_error(read.error(), scanner, span(f).begin));
        return read;
    };
    const std::string format_text = TRY(scalar(FORMAT, json::read_string, format));
    const std::uint32_t version_number = TRY(scalar(VERSION, json::read_u32, version));
    const std::string attribution_text = TRY(scalar(ATTRIBUTION, json::read_string, attribution));
    const std::size_t entries = TRY(count_elements(scanner, text, span(ENTRIES)));
    const std::size_t verses = TRY(count_elements(scanner, text, span(VERSES)));
    const std::size_t references = TRY(count_elements(scanner, text, span(REFERENCES)));

    const bool admitted = format_text == "eluvora-study" && version_number == 1 && entries <= MAX_STUDY_ENTRIES &&
                          verses <= MAX_STUDY_VERSES && references <= MAX_STUDY_REFERENCES &&
                          attribution_text.size() <= MAX_STUDY_ATTRIBUTION_BYTES;

    Writes writes;
    bool begun = false;
    if (admitted) {
        TRY(db.begin());
        begun = true;
        writes.active = true;
        writes.note(db.exec("DELETE FROM strongs_entries; DELETE FROM strongs_verses; DELETE FROM cross_reference_data;"));
        // The emphasis of the entries replaced goes with them; a package without any leaves none.
        if (writes.active) writes.note(db.exec("DELETE FROM strongs_emphasis;"));
        const auto prepare = [&](std::optional<sqlite::Statement>& into, std::string_view sql) {
            if (!writes.active) return;
            auto statement = db.prepare(sql);
            if (!statement.ok()) return writes.note(std::move(statement).take_error());
            into.emplace(std::move(statement).value());
        };
        prepare(writes.entry, "INSERT INTO strongs_entries(number,data) VALUES(?1,?2)");
        prepare(writes.emphasis, "INSERT INTO strongs_emphasis(number,data) VALUES(?1,?2)");
        prepare(writes.verse, "INSERT INTO strongs_verses(book_code,chapter,verse,data) VALUES(?1,?2,?3,?4)");
        prepare(writes.reference,
                "INSERT INTO cross_reference_data(book_code,chapter,verse,votes,data) VALUES(?1,?2,?3,?4,?5)");
    }
    const auto finish = [&](Status status) -> Status {
        if (begun) db.rollback();
        return status;
    };

    // Entries, then verses, then references, whatever their order in the document: a record
    // that does not read always wins, then the first failed check in this order.
    for (Field f : {ENTRIES, VERSES, REFERENCES}) {
        Status walked = f == ENTRIES ? walk_records<StrongEntry>(scanner, text, span(f), writes, write_entry)
                        : f == VERSES ? walk_records<TaggedVerse>(scanner, text, span(f), writes, write_verse)
                                      : walk_records<CrossReference>(scanner, text, span(f), writes, write_reference);
        if (!walked.ok()) return finish(std::move(walked));
    }
    if (!admitted) return fail("Unsupported study package or size.");
    if (writes.failure) return finish(std::move(*writes.failure));

    writes.entry.reset();
    writes.emphasis.reset();
    writes.verse.reset();
    writes.reference.reset();
    auto install = db.prepare(
        "INSERT INTO study_resource_install(id,sha256,attribution) VALUES('kjv-study',?1,?2) ON CONFLICT(id) DO "
        "UPDATE SET sha256=excluded.sha256,attribution=excluded.attribution");
    if (!install.ok()) return finish(std::move(install).take_error());
    Status recorded = install->bind(1, sha256).bind(2, attribution_text).run();
    if (!recorded.ok()) return finish(std::move(recorded));
    Status committed = db.commit();
    if (!committed.ok()) return finish(std::move(committed));
    return ok();
}

}  // namespace eluvora::study
