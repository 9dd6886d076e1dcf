// The one check of a study document, rule by rule, and the streamed strict base64 count.
#include "documents/validation.hpp"
#include "support/base64.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace eluvora;
using namespace eluvora::documents;

namespace {

// Table-driven checks of three functions: the study document validation, the strict base64 counter
// and the import size measure. The helpers build inputs that meet every rule, so each row breaks
// one rule at a time and its sentence names the rule that answered. A call passes through answer,
// which turns the returned Status into "ok" or the error text. The base64 tests then call the
// counter directly, covering what the document check relies on for PDF data: the count, the kept
// head and the refusal of malformed input.
std::string repeat(std::string_view piece, std::size_t times) {
    std::string out;
    out.reserve(piece.size() * times);
    for (std::size_t k = 0; k < times; ++k) out += piece;
    return out;
}

// A document of n sections with empty texts, and the text that matches it.
ResourceDocument pages(std::string format, std::size_t n, std::optional<std::string> data = std::nullopt) {
    // A missing data value and an empty string are different inputs: the first means no page data
    // at all, the second means data that holds nothing, and the rules answer them with different
    // sentences.
    ResourceDocument document{std::move(format), {}, std::move(data)};
    for (std::size_t k = 1; k <= n; ++k) document.sections.push_back({"Page " + std::to_string(k), ""});
    return document;
}
// Joins n empty texts, so three pages give two separators, or four line feeds. n must be at least
// 1: the subtraction is unsigned and 0 would wrap to a huge count, which is why the row without
// sections passes "" itself.
std::string separators(std::size_t n) { return repeat("\n\n", n - 1); }

// PDF bytes with the signature at `offset`, padded to `size` bytes.
std::string pdf_bytes(std::size_t offset, std::size_t size = 2048) {
    // The size is a minimum: a signature that ends beyond it is kept whole and nothing is cut.
    // pdf_bytes(1019) is 1,019 filler bytes, 9 signature bytes and 1,020 spaces.
    std::string bytes(offset, 'x');
    bytes += "%PDF-1.4\n";
    if (bytes.size() < size) bytes.append(size - bytes.size(), ' ');
    return bytes;
}

std::string answer(std::string_view name, std::string_view text, const std::optional<ResourceDocument>& document) {
    Status status = validate_resource_document(name, text, document);
    return status.ok() ? "ok" : status.error();
}

const std::string TOO_LARGE = "This resource name or text is too large.";
const std::string NOT_TEXT = "Choose text, Markdown, PDF or EPUB resources.";
const std::string BAD_FORMAT = "This document has an invalid format or chapter list.";
const std::string MISMATCH = "The resource search text does not match its document.";
// Expected when the base64 itself is malformed. Well-formed data that is empty, too large once
// decoded or without a signature near its start gets the longer sentence below.
const std::string INVALID = "This PDF data is invalid.";
const std::string INVALID_OR_LARGE = "This PDF data is invalid or exceeds 100 MB.";

// One row of the table. An absent document stands for a plain text resource, and the label is
// printed when the row fails.
struct Case {
    std::string label;
    std::string name;
    std::string text;
    std::optional<ResourceDocument> document;
    std::string expected;
};

}  // namespace

TEST(ValidateResourceDocument, AnswersEachRuleWithItsSentence) {
    // 2,048 bytes encode to 2,732 characters ending in one "=". Some rows below alter this string
    // beyond its first 1,024 decoded bytes: character 2,000 belongs to decoded byte 1,500.
    const std::string pdf_data = encode_base64(pdf_bytes(0));
    // Each "é" takes two bytes in UTF-8, so this is 400 bytes. Cutting 8 bytes leaves 196
    // characters, and ".txt" makes 200; cutting 6 leaves 197 and makes 201. The limit is thus
    // shown to count characters, since both names are far over 200 bytes.
    const std::string accented = repeat("é", 200);
    // Most limits appear as a pair, the last accepted value and the first refused one. The
    // signature must end within the first 1,024 bytes: offset 1,019 plus the five characters of
    // "%PDF-" gives 1,024, and 1,020 gives 1,025. In the last row the final group is "Ri1=", whose
    // "1" has the value 53, binary 110101; its two lowest bits belong to no byte and must be zero,
    // as they are in "Ri0=".
    const std::vector<Case> cases = {
        {"upper-case text extension", "notes.TXT", "hello", std::nullopt, "ok"},
        {"a name without a full stop is its own extension", "md", "# Title", std::nullopt, "ok"},
        {"markdown extension", "study.markdown", "x", std::nullopt, "ok"},
        {"no accepted extension", "README", "x", std::nullopt, NOT_TEXT},
        {"a document type without a document", "book.pdf", "", std::nullopt, NOT_TEXT},
        {"blank name", "   ", "x", std::nullopt, TOO_LARGE},
        {"empty name", "", "x", std::nullopt, TOO_LARGE},
        {"200 accented characters", accented.substr(0, accented.size() - 8) + ".txt", "x", std::nullopt, "ok"},
        {"201 characters", accented.substr(0, accented.size() - 6) + ".txt", "x", std::nullopt, TOO_LARGE},
        {"text of 5,000,000 bytes", "a.txt", std::string(5'000'000, 'a'), std::nullopt, "ok"},
        {"text of 5,000,001 bytes", "a.txt", std::string(5'000'001, 'a'), std::nullopt, TOO_LARGE},
        {"EPUB text of 5,000,001 bytes", "a.epub", std::string(5'000'001, 'a'),
         ResourceDocument{"epub", {{"One", std::string(5'000'001, 'a')}}, std::nullopt}, TOO_LARGE},
        {"PDF text may reach 12,000,000 bytes", "a.pdf", std::string(12'000'000, 'a'),
         ResourceDocument{"pdf", {{"Page 1", std::string(12'000'000, 'a')}}, pdf_data}, "ok"},
        {"PDF text of 12,000,001 bytes", "a.pdf", std::string(12'000'001, 'a'),
         ResourceDocument{"pdf", {{"Page 1", std::string(12'000'001, 'a')}}, pdf_data}, TOO_LARGE},
        {"double extension", "book.tar.pdf", separators(1), pages("pdf", 1, pdf_data), "ok"},
        {"upper-case PDF extension", "Book.PDF", separators(3), pages("pdf", 3, pdf_data), "ok"},
        {"format in capitals", "Book.PDF", separators(1), pages("PDF", 1, pdf_data), BAD_FORMAT},
        {"format other than the extension", "book.epub", separators(1), pages("pdf", 1, pdf_data), BAD_FORMAT},
        {"unknown format", "book.doc", separators(1), pages("doc", 1), BAD_FORMAT},
        {"no sections", "book.epub", "", pages("epub", 0), BAD_FORMAT},
        {"10,000 PDF pages", "b.pdf", separators(10'000), pages("pdf", 10'000, pdf_data), "ok"},
        {"10,001 PDF pages", "b.pdf", separators(10'001), pages("pdf", 10'001, pdf_data), BAD_FORMAT},
        {"2,000 EPUB chapters", "b.epub", separators(2'000), pages("epub", 2'000), "ok"},
        {"2,001 EPUB chapters", "b.epub", separators(2'001), pages("epub", 2'001), BAD_FORMAT},
        {"title of 300 characters", "b.epub", "", ResourceDocument{"epub", {{std::string(300, 't'), ""}}, std::nullopt}, "ok"},
        {"title of 301 characters", "b.epub", "", ResourceDocument{"epub", {{std::string(301, 't'), ""}}, std::nullopt},
         BAD_FORMAT},
        {"joined chapter texts", "b.epub", "In the beginning\n\nAnd the earth",
         ResourceDocument{"epub", {{"1", "In the beginning"}, {"2", "And the earth"}}, std::nullopt}, "ok"},
        {"trailing line feed after the last chapter", "b.epub", "In the beginning\n\nAnd the earth\n",
         ResourceDocument{"epub", {{"1", "In the beginning"}, {"2", "And the earth"}}, std::nullopt}, MISMATCH},
        {"one line feed between chapters", "b.epub", "a\nb",
         ResourceDocument{"epub", {{"1", "a"}, {"2", "b"}}, std::nullopt}, MISMATCH},
        {"three empty pages need four line feeds", "b.pdf", "\n\n\n", pages("pdf", 3, pdf_data), MISMATCH},
        {"EPUB with empty data", "b.epub", "", ResourceDocument{"epub", {{"1", ""}}, std::string()},
         "This EPUB has unsupported page data."},
        {"PDF without data", "b.pdf", "", pages("pdf", 1), "This PDF has no page data."},
        {"signature at offset 1,019", "b.pdf", "", pages("pdf", 1, encode_base64(pdf_bytes(1019))), "ok"},
        {"signature at offset 1,020", "b.pdf", "", pages("pdf", 1, encode_base64(pdf_bytes(1020))), INVALID_OR_LARGE},
        {"short file with a signature", "b.pdf", "", pages("pdf", 1, encode_base64("%PDF-")), "ok"},
        {"empty data", "b.pdf", "", pages("pdf", 1, std::string()), INVALID_OR_LARGE},
        {"line break in the data", "b.pdf", "", pages("pdf", 1, pdf_data.substr(0, 76) + "\n" + pdf_data.substr(76)),
         INVALID},
        {"missing padding", "b.pdf", "", pages("pdf", 1, encode_base64("%PDF-1").substr(0, 7)), INVALID},
        {"padding inside the data", "b.pdf", "", pages("pdf", 1, "JVBERg==" + pdf_data), INVALID},
        {"bad character after the head", "b.pdf", "",
         pages("pdf", 1, pdf_data.substr(0, 2000) + "*" + pdf_data.substr(2001)), INVALID},
        {"nonzero unused bits", "b.pdf", "", pages("pdf", 1, std::string("JVBERi0xJVBERi1=")), INVALID},
    };
    // A failed row does not stop the loop, so one run reports each broken rule by its label.
    for (const Case& c : cases) EXPECT_EQ(answer(c.name, c.text, c.document), c.expected) << c.label;
}

TEST(ValidateResourceDocument, BoundsTheBase64LengthBeforeDecoding) {
    // Over the length limit by one character: refused by length alone, whatever it holds.
    std::string data(MAX_PDF_BASE64_CHARACTERS + 1, '*');
    // The asterisks are not base64, so a check that read the characters first would answer with
    // the sentence for invalid data.
    EXPECT_EQ(answer("b.pdf", "", pages("pdf", 1, data)), "This PDF exceeds 100 MB.");
    // At the limit with a valid head, the decoded size (100,000,002 bytes) is what refuses it.
    std::string head = encode_base64(pdf_bytes(0, 1026));
    // 1,026 is a multiple of three, so the head encodes without padding and further groups may
    // follow it. Each "AAAA" adds three zero bytes.
    data = head + repeat("AAAA", (MAX_PDF_BASE64_CHARACTERS - head.size()) / 4);
    // The limit is 133,333,336 characters, which is 33,333,334 groups of four. Those can hold two
    // bytes more than 100,000,000, so the length check alone cannot enforce the size.
    ASSERT_EQ(data.size(), MAX_PDF_BASE64_CHARACTERS);
    EXPECT_EQ(answer("b.pdf", "", pages("pdf", 1, data)), INVALID_OR_LARGE);
    // 100,000,000 bytes exactly pass.
    data = head + repeat("AAAA", (100'000'000 - 1026 - 1) / 3) + "AA==";
    // 1,026 head bytes, 33,332,991 groups of three and the single byte of "AA==" add up to
    // 100,000,000.
    ASSERT_EQ(*strict_base64_decoded_size(data), 100'000'000u);
    EXPECT_EQ(answer("b.pdf", "", pages("pdf", 1, data)), "ok");
}

TEST(StrictBase64, CountsAndKeepsTheHeadOnly) {
    std::string head;
    // The second argument bounds how many decoded bytes are kept, while the result still counts
    // them all.
    EXPECT_EQ(strict_base64_decoded_size(encode_base64("hello world"), 5, &head), 11u);
    EXPECT_EQ(head, "hello");
    // In order: no padding, a trailing line feed, a space, too much padding, padding before the
    // end, and unused bits that are not zero ("l" is 37, binary 100101, where "k" is 36).
    for (std::string_view bad : {"aGk", "aGk=\n", "aG k", "a===", "aGk=aGk=", "aGl="}) {
        EXPECT_FALSE(strict_base64_decoded_size(bad).has_value()) << bad;
    }
    // An empty string is valid base64 for zero bytes; refusing an empty PDF is left to the
    // document check.
    EXPECT_EQ(strict_base64_decoded_size(""), 0u);
}

TEST(StrictBase64, ChecksEveryQuantumPastTheKeptHead) {
    // Long enough that most quanta are only checked, not decoded.
    const std::string good = encode_base64(std::string(3'000, 'x') + "yz");
    // 3,002 bytes are 1,000 full groups and two bytes over, hence 1,001 groups with one "=" at the
    // end.
    ASSERT_EQ(good.size(), 4'004u);
    struct Case {
        std::size_t at;
        char put;
    };
    // The positions cover the first group, the middle and the last group. The final case turns
    // "eXo=" into "eX==": the padding is well placed, but "X" is 23, binary 010111, and its four
    // lowest bits must then be zero.
    for (const Case& c : {Case{0, '-'}, Case{1'500, '='}, Case{2'001, '\n'}, Case{4'000, '*'}, Case{4'002, '='}}) {
        std::string bad = good;
        bad[c.at] = c.put;
        std::string head;
        EXPECT_FALSE(strict_base64_decoded_size(bad, 1'024, &head).has_value()) << c.at;
        // The same input without a head to keep, so the refusal cannot depend on the kept bytes.
        EXPECT_FALSE(strict_base64_decoded_size(bad).has_value()) << c.at;
    }
    std::string head;
    EXPECT_EQ(strict_base64_decoded_size(good, 1'024, &head), 3'002u);
    // 1,024 is not a multiple of three, so the head has to end inside a decoded group.
    EXPECT_EQ(head, std::string(1'024, 'x'));
    // Without its last group the text is still whole groups, which need no padding.
    EXPECT_EQ(strict_base64_decoded_size(good.substr(0, 4'000)), 3'000u);
}

TEST(ImportSizeMeasure, EqualsTheCompactJsonLengthAndStopsPastTheLimit) {
    std::vector<TextResourceInput> files = {
        {"a \"quoted\" name.txt", "tab\there\nline\x01\x1f\\ é", std::nullopt},
        {"b.epub", "one\n\ntwo", ResourceDocument{"epub", {{"One", "one"}, {"Two", "two"}}, std::nullopt}},
        {"c.pdf", "", ResourceDocument{"pdf", {{"Page 1", ""}}, std::string("JVBERi0=")}},
    };
    // Written by hand to fix the form being measured: no spaces, a control character without a
    // short escape takes six bytes, "é" stays as its two bytes, and an absent document or data is
    // null.
    std::string expected =
        R"([{"name":"a \"quoted\" name.txt","text":"tab\there\nline\u0001\u001f\\ é","document":null},)"
        R"({"name":"b.epub","text":"one\n\ntwo","document":{"format":"epub","sections":[{"title":"One","text":"one"},)"
        R"({"title":"Two","text":"two"}],"data":null}},)"
        R"({"name":"c.pdf","text":"","document":{"format":"pdf","sections":[{"title":"Page 1","text":""}],"data":"JVBERi0="}}])";
    EXPECT_EQ(import_size_measure(files), expected.size());
    // The two brackets of an empty array.
    EXPECT_EQ(import_size_measure({}), 2u);
    EXPECT_EQ(import_size_measure(files, expected.size()), expected.size());
    // One byte short, the measure returns a value above the limit, which is how a caller can tell
    // that the files do not fit.
    EXPECT_EQ(import_size_measure(files, expected.size() - 1), expected.size());
}
