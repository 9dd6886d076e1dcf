// The import and the library commands on a real library file, through the routed bodies.
#include "documents/records.hpp"
#include "documents/store.hpp"
#include "documents/validation.hpp"
#include "host/uploads.hpp"
#include "storage/database.hpp"
#include "support/base64.hpp"
#include "support/clock.hpp"
#include "support/json.hpp"
#include "support/route_call.hpp"
#include "support/sha256.hpp"
#include "support/temp_folder.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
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

    // What the page does: ask the host for an upload and send the bytes to its address (in
    // pieces of `piece` bytes); answers the token the import names it by.
    std::string send(host::Uploads& uploads, const std::string& bytes, std::size_t piece = 0) {
        std::string token = uploads.issue("import_study_resources", "main", 100'000'000).value().token;
        if (piece == 0 || piece >= bytes.size()) {
            auto begun = uploads.begin_receive("PUT", "/upload/" + token, bytes.size());
            auto& receiver = std::get<std::unique_ptr<host::UploadReceiver>>(begun);
            EXPECT_TRUE(receiver->write(bytes).ok());
            EXPECT_TRUE(receiver->finish().ok());
            return token;
        }
        for (std::size_t at = 0; at < bytes.size(); at += piece) {
            const std::size_t end = std::min(bytes.size(), at + piece);
            const std::string range = "bytes " + std::to_string(at) + "-" + std::to_string(end - 1) + "/" + std::to_string(bytes.size());
            auto begun = uploads.begin_receive("PUT", "/upload/" + token, end - at, range);
            auto& receiver = std::get<std::unique_ptr<host::UploadReceiver>>(begun);
            EXPECT_TRUE(receiver->write(std::string_view(bytes).substr(at, end - at)).ok());
            EXPECT_TRUE(receiver->finish().ok());
        }
        return token;
    }
    // The rows as stored: every column, the document's storage class and its exact bytes.
    std::vector<std::vector<std::string>> rows() {
        auto db = library::open_library_for_command(app.library_path).value();
        auto statement = db.prepare("SELECT id, name, text, created_at, typeof(document), CAST(document AS BLOB) "
                                    "FROM study_resources ORDER BY id").value();
        std::vector<std::vector<std::string>> stored;
        while (statement.step().value()) {
            std::vector<std::string> row;
            for (int k = 0; k < 6; ++k) row.push_back(statement.column_text(k));
            stored.push_back(row);
        }
        return stored;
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

// A PDF sent as an upload is written into its row a block at a time: the row must be byte for
// byte the one the same document sent in base64 gives, and the stored form written out by hand,
// whatever the file's length (each remainder of three, one block exactly, across blocks).
TEST_F(StudyDocuments, StoresAnUploadedPdfExactlyAsTheSameDocumentInBase64) {
    host::Uploads uploads((folder.path() / "uploads").string());
    app.uploads = &uploads;
    constexpr std::size_t BLOCK = std::size_t{3} << 20;  // the blocks the import reads a file in
    const std::vector<std::size_t> sizes = {20, 1'024, 1'025, BLOCK, BLOCK + 1, 2 * BLOCK + 2};
    std::uint32_t x = 7;
    for (std::size_t k = 0; k < sizes.size(); ++k) {
        std::string pdf = "%PDF-1.7\n";
        while (pdf.size() < sizes[k]) pdf.push_back(static_cast<char>((x = x * 1103515245 + 12345) >> 24));
        const int pages = static_cast<int>(k % 3) + 1;
        std::string sections, text;
        for (int page = 1; page <= pages; ++page) {
            sections += std::string(page > 1 ? "," : "") + R"({"title":"Page \")" + std::to_string(page) + R"(\"","text":""})";
            if (page > 1) text += "\n\n";
        }
        const std::string files = R"({"text":)" + json_text(text) + R"(,"document":{"format":"pdf","sections":[)" + sections + "]";
        const std::string token = send(uploads, pdf, k % 2 ? 1'000'000 : 0);
        ASSERT_EQ(import({R"({"name":"Up.pdf",)" + files.substr(1) + R"(,"data":null},"upload":")" + token + R"("})",
                          R"({"name":"Sent.pdf",)" + files.substr(1) + R"(,"data":)" + json_text(encode_base64(pdf)) + "}}"})
                      .substr(0, 2),
                  "[{")
            << sizes[k];
        const std::string stored_form = R"({"format":"pdf","sections":[)" + sections + R"(],"data":")" + encode_base64(pdf) + R"("})";
        auto stored = rows();
        ASSERT_EQ(stored.size(), 2 * (k + 1));
        const auto& uploaded = stored[2 * k];
        const auto& sent = stored[2 * k + 1];
        EXPECT_EQ(uploaded[1], "Up.pdf");
        EXPECT_EQ(std::vector(uploaded.begin() + 2, uploaded.end()), std::vector(sent.begin() + 2, sent.end())) << sizes[k];
        EXPECT_EQ(uploaded[4], "text");
        EXPECT_TRUE(uploaded[5] == stored_form) << sizes[k] << ": " << uploaded[5].substr(0, 120);
        // The digest the cited-passage lookup computes from the stored data.
        auto db = library::open_library_for_command(app.library_path).value();
        auto data = db.prepare("SELECT json_extract(document, '$.data') FROM study_resources WHERE id=?1").value();
        data.bind(1, static_cast<std::int64_t>(2 * k + 1));
        ASSERT_TRUE(data.step().value());
        EXPECT_EQ(sha256_hex(decode_base64_strict(data.column_text_view(0)).value()), sha256_hex(pdf));
        // Searched like any other row.
        EXPECT_EQ(search("Up").size(), k + 1);
        ++now;
    }
    EXPECT_EQ(uploads.pending(), 0u);
}

// The duplicate rule holds between uploaded PDFs and PDFs sent in base64, in either order and
// within one call: the same name and data is stored once, whatever its sections.
TEST_F(StudyDocuments, SkipsAnUploadedPdfOfAStoredNameAndData) {
    host::Uploads uploads((folder.path() / "uploads").string());
    app.uploads = &uploads;
    const std::string pdf = "%PDF-1.4\n" + std::string(5'000, 'q') + "%%EOF\n";
    std::string other = pdf;
    other.back() = '\r';  // the same length, one byte apart
    auto uploaded = [&](const std::string& name, const std::string& bytes, int pages = 1) {
        const std::string text = pages == 2 ? "\\n\\n" : "";
        const std::string sections = pages == 2 ? R"(["Page 1",""],["Page 2",""])" : R"(["Page 1",""])";
        return R"({"name":")" + name + R"(","text":")" + text + R"(","document":{"format":"pdf","sections":[)" + sections +
               R"(]},"upload":")" + send(uploads, bytes) + R"("})";
    };
    auto names = [&] {
        std::vector<std::string> listed;
        for (const auto& row : rows()) listed.push_back(row[1]);
        return listed;
    };
    ASSERT_EQ(import({uploaded("Dup.pdf", pdf)}).substr(0, 2), "[{");
    import({pdf_file("Dup.pdf", pdf, 2)});              // base64 after the upload: skipped
    import({uploaded("Dup.pdf", pdf, 2)});               // other sections: skipped
    import({uploaded("Dup.pdf", other)});                // other data: stored
    import({uploaded("Other.pdf", pdf)});                // other name: stored
    import({pdf_file("Twin.pdf", pdf), uploaded("Twin.pdf", pdf, 2), uploaded("Twin.pdf", pdf)});  // once
    EXPECT_EQ(names(), (std::vector<std::string>{"Dup.pdf", "Dup.pdf", "Other.pdf", "Twin.pdf"}));
    // Two uploads stored by one call each get their own bytes.
    import({uploaded("A.pdf", other), uploaded("B.pdf", pdf)});
    auto db = library::open_library_for_command(app.library_path).value();
    auto data = db.prepare("SELECT name, json_extract(document, '$.data') FROM study_resources WHERE id > 4 ORDER BY id").value();
    std::vector<std::string> stored;
    while (data.step().value()) stored.push_back(data.column_text(0) + " " + data.column_text(1));
    EXPECT_EQ(stored, (std::vector<std::string>{"A.pdf " + encode_base64(other), "B.pdf " + encode_base64(pdf)}));
    EXPECT_EQ(uploads.pending(), 0u);
}

// An upload that broke off, or a received file that turns out shorter than it was, stores no
// row of the import, not even of its other files, and says why.
TEST_F(StudyDocuments, StoresNothingOfAnImportWhoseUploadBrokeOff) {
    host::Uploads uploads((folder.path() / "uploads").string());
    app.uploads = &uploads;
    const std::string pdf = "%PDF-1.4\n" + std::string(3'000'000, 'z');
    // Only the first of its pieces arrived.
    std::string token = uploads.issue("import_study_resources", "main", 100'000'000).value().token;
    {
        auto begun = uploads.begin_receive("PUT", "/upload/" + token, 1'000'000, "bytes 0-999999/" + std::to_string(pdf.size()));
        auto& receiver = std::get<std::unique_ptr<host::UploadReceiver>>(begun);
        ASSERT_TRUE(receiver->write(std::string_view(pdf).substr(0, 1'000'000)).ok());
        ASSERT_TRUE(receiver->finish().ok());
    }
    EXPECT_EQ(import({text_file("a.txt", "first"),
                      R"({"name":"Cut.pdf","text":"","document":{"format":"pdf","sections":[["Page 1",""]]},"upload":")" + token + R"("})"}),
              "error: This upload is no longer available. Choose the file again.");
    EXPECT_TRUE(rows().empty());

    // The file is cut short after it was received: the import has written part of the row when
    // it finds out, and takes all of it back.
    const auto path = folder.path() / "short.pdf";
    std::ofstream(path, std::ios::binary) << pdf;
    const std::vector<std::optional<documents::PdfFile>> short_file = {std::nullopt, documents::PdfFile{path.string(), pdf.size() + 3}};
    documents::TextResourceInput text{"a.txt", "first", std::nullopt};
    documents::TextResourceInput cut{"Cut.pdf", "", documents::ResourceDocument{"pdf", {{"Page 1", ""}}, std::nullopt}};
    auto answer = documents::import_study_resources(app.library_path, {text, cut}, short_file);
    ASSERT_FALSE(answer.ok());
    EXPECT_EQ(answer.error(), "The uploaded file is shorter than it was.");
    EXPECT_TRUE(rows().empty());
    EXPECT_TRUE(search("first").empty());
    // The same file read to its end is stored.
    EXPECT_TRUE(documents::import_study_resources(app.library_path, {text, cut}, {std::nullopt, documents::PdfFile{path.string(), pdf.size()}}).ok());
    EXPECT_EQ(rows().size(), 2u);
}

// The limits give their sentences for a PDF in a file as for its base64: the file's length is
// the base64's, counted before anything is read past its first bytes (the files here are sparse).
TEST_F(StudyDocuments, RefusesAnUploadedPdfOverTheLimitsWithTheirSentences) {
    auto sparse = [&](const std::string& name, std::uint64_t size, std::size_t signature_at = 0) {
        const auto path = folder.path() / name;
        {
            std::ofstream out(path, std::ios::binary);
            out << std::string(signature_at, ' ') << "%PDF-1.4\n";
        }
        std::filesystem::resize_file(path, size);
        return documents::PdfFile{path.string(), size};
    };
    documents::TextResourceInput pdf{"Big.pdf", "", documents::ResourceDocument{"pdf", {{"Page 1", ""}}, std::nullopt}};
    struct Case {
        std::vector<std::uint64_t> sizes;
        std::size_t signature_at;
        std::string answer;
    };
    const std::vector<Case> cases = {
        {{100'000'001}, 0, "This PDF data is invalid or exceeds 100 MB."},  // its base64 is 133,333,336 characters
        {{100'000'003}, 0, "This PDF exceeds 100 MB."},                      // 133,333,340
        {{75'000'000, 75'000'000}, 0, std::string(documents::IMPORT_TOO_LARGE)},
        {{4'000}, 1'020, "This PDF data is invalid or exceeds 100 MB."},
        {{4'000}, 1'019, ""},
    };
    for (std::size_t k = 0; k < cases.size(); ++k) {
        std::vector<documents::TextResourceInput> files;
        std::vector<std::optional<documents::PdfFile>> in_files;
        for (std::size_t n = 0; n < cases[k].sizes.size(); ++n) {
            files.push_back(pdf);
            files.back().name = std::to_string(k) + "-" + std::to_string(n) + ".pdf";
            in_files.push_back(sparse(files.back().name, cases[k].sizes[n], cases[k].signature_at));
        }
        auto answer = documents::import_study_resources(app.library_path, files, in_files);
        EXPECT_EQ(answer.ok() ? std::string() : answer.error(), cases[k].answer) << k;
        // The same bytes in base64 answer alike (where that text is small enough to build here).
        if (cases[k].sizes[0] < 10'000) {
            std::ifstream in(in_files[0]->path, std::ios::binary);
            const std::string bytes((std::istreambuf_iterator<char>(in)), {});
            EXPECT_EQ(import({pdf_file("b" + std::to_string(k) + ".pdf", bytes)}).starts_with("error: "), !cases[k].answer.empty()) << k;
        }
    }
    EXPECT_EQ(rows().size(), 2u);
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
