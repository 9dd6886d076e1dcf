#include "study/records.hpp"

namespace eluvora::study {

namespace {

Result<std::string> text_field(const json::Fields& fields, std::string_view name) {
    return json::required_field(fields, name, json::read_string);
}

}  // namespace

Result<StrongEntry> StrongEntry::deserialize(const json::Value& value) {
    static const json::RecordShape shape{
        "StrongEntry", {"number", "lemma", "transliteration", "pronunciation", "definition", "usage"}};
    auto fields = TRY(json::Fields::read(value, shape));
    StrongEntry entry;
    entry.number = TRY(text_field(fields, "number"));
    entry.lemma = TRY(text_field(fields, "lemma"));
    entry.transliteration = TRY(text_field(fields, "transliteration"));
    entry.pronunciation = TRY(text_field(fields, "pronunciation"));
    entry.definition = TRY(text_field(fields, "definition"));
    entry.usage = TRY(text_field(fields, "usage"));
    return entry;
}

void StrongEntry::serialize(json::Writer& out) const {
    out.begin_object();
    out.key("number").string(number);
    out.key("lemma").string(lemma);
    out.key("transliteration").string(transliteration);
    out.key("pronunciation").string(pronunciation);
    out.key("definition").string(definition);
    out.key("usage").string(usage);
    out.end_object();
}

Result<TaggedVerse> TaggedVerse::deserialize(const json::Value& value) {
    static const json::RecordShape shape{"TaggedVerse", {"bookCode", "chapter", "verse", "text", "numbers"}};
    auto fields = TRY(json::Fields::read(value, shape));
    TaggedVerse verse;
    verse.book_code = TRY(text_field(fields, "bookCode"));
    verse.chapter = TRY(json::required_field(fields, "chapter", json::read_u32));
    verse.verse = TRY(text_field(fields, "verse"));
    verse.text = TRY(text_field(fields, "text"));
    verse.numbers = TRY(json::required_field(fields, "numbers", [](const json::Value& list) {
        return json::read_list<std::string>(list, json::read_string);
    }));
    return verse;
}

void TaggedVerse::serialize(json::Writer& out) const {
    out.begin_object();
    out.key("bookCode").string(book_code);
    out.key("chapter").number(chapter);
    out.key("verse").string(verse);
    out.key("text").string(text);
    out.key("numbers").begin_array();
    for (const std::string& number : numbers) out.string(number);
    out.end_array();
    out.end_object();
}

Result<Reference> Reference::deserialize(const json::Value& value) {
    static const json::RecordShape shape{"Reference", {"bookCode", "chapter", "verse"}};
    auto fields = TRY(json::Fields::read(value, shape));
    Reference reference;
    reference.book_code = TRY(text_field(fields, "bookCode"));
    reference.chapter = TRY(json::required_field(fields, "chapter", json::read_u32));
    reference.verse = TRY(text_field(fields, "verse"));
    return reference;
}

void Reference::serialize(json::Writer& out) const {
    out.begin_object();
    out.key("bookCode").string(book_code);
    out.key("chapter").number(chapter);
    out.key("verse").string(verse);
    out.end_object();
}

Result<CrossReference> CrossReference::deserialize(const json::Value& value) {
    static const json::RecordShape shape{"CrossReference", {"source", "start", "end", "votes"}};
    auto fields = TRY(json::Fields::read(value, shape));
    CrossReference reference;
    reference.source = TRY(json::required_field(fields, "source", Reference::deserialize));
    reference.start = TRY(json::required_field(fields, "start", Reference::deserialize));
    reference.end = TRY(json::required_field(fields, "end", Reference::deserialize));
    reference.votes = TRY(json::required_field(fields, "votes", json::read_i64));
    return reference;
}

void CrossReference::serialize(json::Writer& out) const {
    out.begin_object();
    out.key("source");
    source.serialize(out);
    out.key("start");
    start.serialize(out);
    out.key("end");
    end.serialize(out);
    out.key("votes").number(votes);
    out.end_object();
}

}  // namespace eluvora::study
