// The import and the library commands on a real library file, through the routed bodies.
#include "documents/records.hpp"
#include "host/uploads.hpp"
#include "storage/database.hpp"
#include "support/base64.hpp"
#include "support/clock.hpp"
#include "support/json.hpp"
#include "support/route_call.hpp"
#include "support/temp_folder.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

using namespace eluvora;
using eluvora::testing::call_route;

namespace {

std::string json_text(std::string_view text) {
    std::string out;
    json::write_string(out, text);
    return out;
}

std::string text_file(const std::string& name, const std::string& text) {
    return "{\"name\":" + json_text(name) + ",\"text\":" + json_text(text) + "}";
}

std::string pdf_file(const std::string& name, const std::string& bytes, int pages = 1) {
    std::string sections, text;
    for (int k = 1; k <= pages; ++k) {
        sections += std::string(k > 1 ? "," : "") + "[\"Page " + std::to_string(k) + "\",\"\"]";
        if (k > 1) text += "\n\n";
    }
    return "[" + json_text(name) + "," + json_text(text) + ",[\"pdf\",[" + sections + "]," + json_text(encode_base64(bytes)) + "]]";
}

std::string epub_file(const std::string& name) {
    return R"({"name":")" + name +
           R"(","text":"In the beginning God created the heaven and the earth.\n\nAnd the earth was without form","document":)"
           R"({"format":"epub","sections":[{"title":"Genesis 1","text":"In the beginning God created the heaven and the earth."},)"
           R"({"title":"Genesis 1b","text":"And the earth was without form"}]}})";
}

class StudyDocuments : public ::testing::Test {
protected:
    void SetUp() override {
        app.library_path = (folder.path() / "data" / "library.sqlite").string();
        app.data_dir = (folder.path() / "data").string();
        set_clock_for_testing([this] { return now; });
    }
    void TearDown() override { set_clock_for_testing({}); }

    std::string call(const std::string& name, const std::string& args = "{}") {
        auto reply = call_route(app, name, args);
        return reply.ok() ? *reply : "error: " + reply.error();
    }
    std::string import(const std::vector<std::string>& files) {
        std::string list;
        for (const auto& file : files) list += (list.empty() ? "" : ",") + file;
        return call("import_study_resources", R"({"files":[)" + list + "]}");
    }
    std::vector<std::string> search(const std::string& query) {
        auto db = library::open_library_for_command(app.library_path).value();
        auto statement = db.prepare("SELECT s.name FROM resource_search JOIN study_resources s ON s.id = resource_search.rowid "
                                    "WHERE resource_search MATCH ?1 ORDER BY s.id").value();
        statement.bind(1, query);
        std::vector<std::string> names;
        while (statement.step().value()) names.push_back(statement.column_text(0));
        return names;
    }

    eluvora::test_support::TempFolder folder;
    commands::AppHandle app;
    Milliseconds now = 1'700'000'000'000;
};

}  // namespace

TEST_F(StudyDocuments, ImportsListsOpensAndDeletes) {
    const std::string pdf = "%PDF-1.4\n% a small page\n";
    EXPECT_EQ(call("get_study_resources"), "[]");
    EXPECT_EQ(import({text_file("Psalm 23.md", "The LORD is my shepherd"), epub_file("Genesis.epub"),
                      pdf_file("Romans.pdf", pdf, 3)}),
              R"([{"id":3,"name":"Romans.pdf","createdAt":1700000000000,"format":"pdf"},)"
              R"({"id":2,"name":"Genesis.epub","createdAt":1700000000000,"format":"epub"},)"
              R"({"id":1,"name":"Psalm 23.md","createdAt":1700000000000,"format":"text"}])");
    now += 5;
    EXPECT_EQ(import({text_file("later.txt", "shepherd again")}).substr(0, 59),
              R"([{"id":4,"name":"later.txt","createdAt":1700000000005,"form)");

    EXPECT_EQ(call("get_study_resource", R"({"id":1})"),
              R"({"id":1,"name":"Psalm 23.md","createdAt":1700000000000,"text":"The LORD is my shepherd","format":"text"})");
    EXPECT_EQ(call("get_study_resource", R"({"id":3})"),
              R"({"id":3,"name":"Romans.pdf","createdAt":1700000000000,"text":"\n\n\n\n","format":"pdf","document":)"
              R"({"format":"pdf","sections":[{"title":"Page 1","text":""},{"title":"Page 2","text":""},)"
              R"({"title":"Page 3","text":""}],"data":")" + encode_base64(pdf) + R"("}})");
    auto epub = call("get_study_resource", R"({"id":2})");
    EXPECT_NE(epub.find(R"("document":{"format":"epub","sections":[{"title":"Genesis 1",)"), std::string::npos) << epub;
    EXPECT_NE(epub.find(R"("data":null}})"), std::string::npos) << epub;

    EXPECT_EQ(search("shepherd"), (std::vector<std::string>{"Psalm 23.md", "later.txt"}));
    EXPECT_EQ(search("heaven"), (std::vector<std::string>{"Genesis.epub"}));
    EXPECT_EQ(search("Romans"), (std::vector<std::string>{"Romans.pdf"}));

    EXPECT_EQ(call("delete_study_resource", R"({"id":1})"), "null");
    EXPECT_EQ(call("delete_study_resource", R"({"id":1})"), "null");
    EXPECT_EQ(call("get_study_resource", R"({"id":1})"), "error: This resource is no longer in your library.");
    EXPECT_EQ(search("shepherd"), (std::vector<std::string>{"later.txt"}));
}

TEST_F(StudyDocuments, SkipsDuplicatesIncludingOnesInTheSameCall) {
    const std::string pdf = "%PDF-1.7 same bytes";
    import({text_file("a.txt", "x"), text_file("a.txt", "x"), pdf_file("b.pdf", pdf, 1)});
    now += 1;
    // Same text file again, and the same PDF with other sections: both skipped; another text is new.
    auto list = import({text_file("a.txt", "x"), pdf_file("b.pdf", pdf, 2), text_file("a.txt", "y")});
    EXPECT_EQ(list, R"([{"id":3,"name":"a.txt","createdAt":1700000000001,"format":"text"},)"
                    R"({"id":2,"name":"b.pdf","createdAt":1700000000000,"format":"pdf"},)"
                    R"({"id":1,"name":"a.txt","createdAt":1700000000000,"format":"text"}])");
    // The same PDF bytes under another name is a new document.
    EXPECT_NE(import({pdf_file("c.pdf", pdf)}).find(R"("name":"c.pdf")"), std::string::npos);
}

TEST_F(StudyDocuments, RefusesTheWholeCallWhenAnyFileFails) {
    const std::string too_many_or_large =
        "error: Choose up to 20 resources, totaling at most 150 MB after document conversion.";
    std::vector<std::string> twenty(20, text_file("a.txt", "x"));
    std::vector<std::string> twenty_one(21, text_file("a.txt", "x"));
    struct Case {
        std::string label;
        std::vector<std::string> files;
        std::string expected;
    };
    // Five texts of 5,000,000 control characters: each passes alone, but every character is
    // six bytes in compact JSON, so the list measures 150,000,000 bytes and more.
    std::vector<std::string> heavy(5, text_file("big.txt", std::string(5'000'000, '\x01')));
    const std::vector<Case> cases = {
        {"no files", {}, too_many_or_large},
        {"21 files", twenty_one, too_many_or_large},
        {"over 150 MB together", heavy, too_many_or_large},
        {"second file invalid", {text_file("good.txt", "x"), text_file("README", "x")},
         "error: Choose text, Markdown, PDF or EPUB resources."},
        {"PDF data not base64", {R"(["p.pdf","",["pdf",[["Page 1",""]],"JVBER i0="]])"}, "error: This PDF data is invalid."},
    };
    for (const Case& c : cases) EXPECT_EQ(import(c.files), c.expected) << c.label;
    EXPECT_EQ(call("get_study_resources"), "[]");
    // Twenty identical files are accepted and stored once.
    auto list = import(twenty);
    EXPECT_EQ(std::count(list.begin(), list.end(), '{'), 1) << list;
}

TEST_F(StudyDocuments, RollsBackWhenTheClockReadsBefore1970) {
    now = -1;
    EXPECT_EQ(import({text_file("a.txt", "x")}), "error: second time provided was later than self");
    now = 1;
    EXPECT_EQ(call("get_study_resources"), "[]");
}

TEST_F(StudyDocuments, HostRefusesMalformedArguments) {
    EXPECT_NE(call("get_study_resource", R"({"id":"1"})").find("invalid args `id` for command `get_study_resource`"),
              std::string::npos);
    EXPECT_NE(call("import_study_resources", R"({"files":[{"name":"a.txt"}]})").find("invalid args `files`"),
              std::string::npos);
}

TEST_F(StudyDocuments, TakesAPdfsBytesFromItsUpload) {
    host::Uploads uploads((folder.path() / "uploads").string());
    app.uploads = &uploads;
    // What the page does: ask the host for an upload, send the bytes to its address, import with its token.
    auto send = [&](const std::string& bytes) {
        std::string token = uploads.issue("import_study_resources", "main", 100'000'000).value().token;
        auto begun = uploads.begin_receive("PUT", "/upload/" + token, bytes.size());
        auto& receiver = std::get<std::unique_ptr<host::UploadReceiver>>(begun);
        EXPECT_TRUE(receiver->write(bytes).ok());
        EXPECT_TRUE(receiver->finish().ok());
        return token;
    };
    auto uploaded = [](const std::string& name, const std::string& token, const std::string& format = "pdf") {
        return R"({"name":")" + name + R"(","text":"","document":{"format":")" + format +
               R"(","sections":[["Page 1",""]]},"upload":")" + token + R"("})";
    };
    const std::string pdf = std::string("%PDF-1.4\n") + std::string(70'000, '\xe2') + "%%EOF\n";
    std::string token = send(pdf);
    EXPECT_EQ(import({uploaded("Romans.pdf", token)}), R"([{"id":1,"name":"Romans.pdf","createdAt":1700000000000,"format":"pdf"}])");
    auto stored = json::parse(call("get_study_resource", R"({"id":1})")).value();
    EXPECT_EQ(stored.find("document")->find("data")->text, encode_base64(pdf));
    EXPECT_FALSE(std::filesystem::exists(folder.path() / "uploads") && !std::filesystem::is_empty(folder.path() / "uploads"));

    // A token works once; a refused import spends its uploads too, and stores nothing.
    EXPECT_EQ(import({uploaded("Again.pdf", token)}), "error: This upload is no longer available. Choose the file again.");
    std::string not_pdf = send("plain words, no header");
    EXPECT_EQ(import({uploaded("Bad.pdf", not_pdf)}), "error: This PDF data is invalid or exceeds 100 MB.");
    EXPECT_EQ(uploads.pending(), 0u);
    // The upload fills a PDF's missing data only.
    std::string spare = send(pdf);
    EXPECT_NE(import({uploaded("Book.epub", spare, "epub")}).find("error: invalid args `files`"), std::string::npos);
    EXPECT_EQ(call("get_study_resources"), R"([{"id":1,"name":"Romans.pdf","createdAt":1700000000000,"format":"pdf"}])");
}

// The rows an import writes, column for column, against their stored form written out by hand:
// escapes in names, titles and texts, a PDF sent in base64 and the same bytes sent as an upload.
TEST_F(StudyDocuments, StoresEachRowInItsExactStoredForm) {
    host::Uploads uploads((folder.path() / "uploads").string());
    app.uploads = &uploads;
    // Longer than the blocks an upload is read in, and not a whole number of base64 quanta.
    std::string pdf = "%PDF-1.4\n";
    for (std::uint32_t x = 1; pdf.size() < (std::size_t{3} << 20) + 1'000;) pdf.push_back(static_cast<char>((x = x * 1103515245 + 12345) >> 24));
    pdf += "%%EOF\n";
    std::string token = uploads.issue("import_study_resources", "main", 100'000'000).value().token;
    auto begun = uploads.begin_receive("PUT", "/upload/" + token, pdf.size());
    auto& receiver = std::get<std::unique_ptr<host::UploadReceiver>>(begun);
    ASSERT_TRUE(receiver->write(pdf.substr(0, 1'000)).ok());
    ASSERT_TRUE(receiver->write(pdf.substr(1'000)).ok());
    ASSERT_TRUE(receiver->finish().ok());
    const std::string epub =
        R"({"name":"Ps \"23\".epub","text":"a\tb\u0001\n\né\\","document":)"
        R"({"data":null,"sections":[["Psalm \"23\"","a\tb\u0001"],{"text":"é\\","title":"Two"}],"format":"epub"}})";
    ASSERT_EQ(import({text_file("notes.md", "line\none"), epub, pdf_file("Sent.pdf", pdf, 2),
                      R"({"name":"Uploaded.pdf","text":"","document":{"format":"pdf","sections":[["Page 1",""]],"data":null},"upload":")" +
                          token + R"("})"})
                  .substr(0, 2),
              "[{");

    const std::string data = encode_base64(pdf);
    const std::vector<std::vector<std::string>> expected = {
        {"1", "notes.md", "line\none", "1700000000000", "null", ""},
        {"2", "Ps \"23\".epub", "a\tb\x01\n\n\xc3\xa9\\", "1700000000000", "text",
         R"({"format":"epub","sections":[{"title":"Psalm \"23\"","text":"a\tb\u0001"},{"title":"Two","text":"é\\"}],"data":null})"},
        {"3", "Sent.pdf", "\n\n", "1700000000000", "text",
         R"({"format":"pdf","sections":[{"title":"Page 1","text":""},{"title":"Page 2","text":""}],"data":")" + data + R"("})"},
        {"4", "Uploaded.pdf", "", "1700000000000", "text",
         R"({"format":"pdf","sections":[{"title":"Page 1","text":""}],"data":")" + data + R"("})"},
    };
    auto db = library::open_library_for_command(app.library_path).value();
    auto rows = db.prepare("SELECT id, name, text, created_at, typeof(document), document FROM study_resources ORDER BY id").value();
    std::vector<std::vector<std::string>> stored;
    while (rows.step().value()) {
        std::vector<std::string> row;
        for (int k = 0; k < 6; ++k) row.push_back(rows.column_text(k));
        stored.push_back(row);
    }
    EXPECT_EQ(stored, expected);
}

// The list reads a stored form's format from the document's first bytes; every other form a
// row may hold (written by hand here) must list as SQLite's JSON functions read it.
TEST_F(StudyDocuments, ListsTheFormatAsTheJsonFunctionsReadIt) {
    import({text_file("a.txt", "x"), pdf_file("b.pdf", "%PDF-1.4 small")});
    const std::vector<std::string> documents = {
        R"({"sections":[],"format":"epub","data":null})",         // format not first
        R"(["pdf",[],null])",                                       // array form: no '$.format'
        R"({"format":"p\u0064f","sections":[],"data":null})",      // an escape in the format
        R"({"format":")" + std::string(80, 'e') + R"(","data":null})",  // longer than the head read
        R"({"format" : "epub"})",                                   // white space
        R"({"format":""})",
        R"({"format":7})",
        R"({"sections":[]})",                                       // no format at all
    };
    auto db = library::open_library_for_command(app.library_path).value();
    auto insert = db.prepare("INSERT INTO study_resources(name, text, created_at, document) VALUES ('c', '', ?1, ?2)").value();
    for (std::size_t k = 0; k < documents.size(); ++k) {
        ASSERT_TRUE(insert.reset().ok());
        insert.bind(1, static_cast<std::int64_t>(k)).bind(2, documents[k]);
        ASSERT_TRUE(insert.run().ok());
    }
    auto reference = db.prepare(
        "SELECT id, name, created_at, COALESCE(json_extract(document,'$.format'),'text') FROM study_resources "
        "ORDER BY created_at DESC, id DESC").value();
    std::string expected = "[";
    while (reference.step().value()) {
        documents::StudyResource entry{reference.column_int64(0), reference.column_text(1), reference.column_int64(2),
                                       std::nullopt, reference.column_text(3), std::nullopt};
        json::Writer out;
        entry.serialize(out);
        expected += (expected.size() > 1 ? "," : "") + out.take();
    }
    expected += "]";
    EXPECT_EQ(expected.substr(0, 67), R"([{"id":2,"name":"b.pdf","createdAt":1700000000000,"format":"pdf"},{)") << expected;
    EXPECT_EQ(call("get_study_resources"), expected);
}
