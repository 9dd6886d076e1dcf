// download_passage_commentary and the check and install of a downloaded package.
#include "commentaries/download.hpp"

#include "catalogs/hosted.hpp"
#include "commentaries/emphasis.hpp"
#include "commentaries/import.hpp"
#include "commentaries/records.hpp"
#include "commentaries/sources.hpp"
#include "downloads/content_hosting.hpp"
#include "downloads/progress.hpp"
#include "downloads/url.hpp"
#include "downloads/verification.hpp"
#include "storage/database.hpp"
#include "support/sha256.hpp"

namespace eluvora::commentaries {

// Checks from the outside in: package bytes, then the JSON text, then the parsed passages. The
// database is first written after all of them agree with the entry.
Result<std::int64_t> install_commentary_package(sqlite::Database& db, const CommentaryCatalogEntry& entry,
                                                std::string_view bytes, const std::atomic<bool>& cancel,
                                                host::Channel* progress) {
    TRY(scripture::downloads::check_download_cancelled(cancel));
    // Comes before the ZIP is opened, so only bytes with the catalog's size and digest are
    // unpacked.
    TRY(downloads::verify_published_checksum(bytes, entry.download_bytes, entry.sha256));
    const std::string text = TRY(scripture::read_resource_zip_entry(bytes, "commentary.json", MAX_COMMENTARY_FILE_BYTES));
    // Hashes the extracted text exactly as stored, before parsing. The same digest is later passed
    // to install_commentary_source as the source's checksum.
    if (sha256_hex(text) != entry.source_sha256) return fail("The commentary payload does not match its source checksum.");
    const auto passages = TRY(parse_commentary_file(text));
    std::uint64_t entry_count = 0;
    // Two passages with 2 and 3 quotations give an entry count of 5 and a passage count of 2; both
    // must match the catalog.
    for (const CommentaryPassage& passage : passages) entry_count += passage.entries.size();
    if (commentary_content_sha256(passages) != entry.content_sha256 || passages.size() != entry.passage_count ||
        entry_count != entry.entry_count)
        return fail("The commentary passages do not match the download catalog.");
    // The quotations' emphasis, when the package has it (older packages do not).
    std::vector<PassageEmphasis> emphasis;
    if (auto file = TRY(scripture::read_optional_resource_zip_entry(bytes, "emphasis.json", MAX_COMMENTARY_FILE_BYTES)))
        emphasis = TRY(read_commentary_emphasis(*file, passages));
    // The last look at the flag in this function: a cancel arriving later does not stop the
    // install here.
    TRY(scripture::downloads::check_download_cancelled(cancel));
    // Both amounts are the full package size, since nothing is left to fetch in this phase.
    if (progress)
        downloads::send_download_progress(*progress, {downloads::DownloadPhase::Installing, bytes.size(), bytes.size()});
    // Source and emphasis share one transaction, so a failure while storing the emphasis also
    // takes back the source added just before it.
    auto installed = TRY(sqlite::in_transaction(db, [&]() -> Result<InstalledCommentarySource> {
        auto source = TRY(install_commentary_source(db, entry.name, entry.source_sha256, passages));
        // A source already there keeps what it was installed with.
        if (source.added) TRY(store_commentary_emphasis(db, source.id, emphasis));
        return source;
    }));
    return installed.id;
}

Result<std::int64_t> download_passage_commentary(const std::string& library_path,
                                                 scripture::downloads::DownloadOperation operation,
                                                 std::string_view catalog_id, host::Channel* progress,
                                                 const downloads::DownloadEngine& engine) {
    auto db = TRY(library::open_library_for_command(library_path));
    const CommentaryCatalogEntry* entry = find_commentary_catalog_entry(catalog_id);
    if (!entry) return fail("This commentary is not in the download catalog.");
    const auto url = downloads::parse_url(entry->download_url);
    if (!url) return fail("Invalid commentary download URL.");
    // The address must yield a path under the engine's hosting settings, and that path must lie in
    // the commentaries folder; otherwise no request is made.
    const auto path = downloads::content_path(*url, engine.settings().hosting);
    if (!path || !path->starts_with("/study/commentaries/"))
        return fail("Untrusted commentary download URL.");
    const std::atomic<bool>& cancel = *operation.cancel_flag();
    TRY(scripture::downloads::check_download_cancelled(cancel));

    // Looks for the checksum of "commentary.json", not the catalog id or name, so a source with
    // the same text under another name also counts as installed.
    auto existing = TRY(db.prepare("SELECT id FROM commentary_sources WHERE sha256=?1"));
    existing.bind(1, entry->source_sha256);
    if (TRY(existing.step())) return existing.column_int64(0);

    // The limit only bounds the transfer; the exact size is compared in
    // install_commentary_package.
    const auto bytes = TRY(engine.download_bytes(entry->download_url, MAX_COMMENTARY_PACKAGE_BYTES, cancel, progress));
    return install_commentary_package(db, *entry, bytes.view(), cancel, progress);
}

}  // namespace eluvora::commentaries
