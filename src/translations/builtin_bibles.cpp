// get_library and the built-in Bibles. The first-use install is serialised by one process-wide
// lock, held across the installs, so that two first listings install each Bible once; the
// listing itself reads committed data outside any transaction, after the lock is released.
#include "translations/builtin_bibles.hpp"

#include "catalogs/hosted.hpp"
#include "storage/database.hpp"
#include "support/sha256.hpp"
#include "support/zip.hpp"
#include "translations/catalog_install.hpp"
#include "translations/json_bible.hpp"
#include "translations/wordproject.hpp"

#include <algorithm>
#include <atomic>
#include <exception>
#include <mutex>

extern "C" const char eluvora_builtin_bibles_zip[];
extern "C" const char eluvora_builtin_bibles_zip_end[];

namespace eluvora::library {

namespace {


constexpr std::uint64_t MAX_BUNDLED_JSON_BYTES = 30'000'000;
constexpr std::uint64_t MAX_BUNDLED_PUBLISHER_ARCHIVE_BYTES = 20'000'000;

// BUILT_IN_BIBLE_INIT: guards no data, only orders first-use installs. A holder that leaves
// by an exception marks it unusable, as a poisoned lock would be.
struct BuiltinInitLock {
    std::mutex mutex;
    bool poisoned = false;
};
BuiltinInitLock& builtin_init_lock() {
    static BuiltinInitLock lock;
    return lock;
}

class BuiltinInitGuard {
public:
    explicit BuiltinInitGuard(BuiltinInitLock& lock) : m_lock(lock), m_hold(lock.mutex), m_exceptions(std::uncaught_exceptions()) {}
    ~BuiltinInitGuard() {
        if (std::uncaught_exceptions() > m_exceptions) m_lock.poisoned = true;
    }
    bool usable() const { return !m_lock.poisoned; }

private:
    BuiltinInitLock& m_lock;
    std::lock_guard<std::mutex> m_hold;
    int m_exceptions;
};

Result<bool> exists(sqlite::Database& db, std::string_view sql, std::string_view first,
                    std::optional<std::string_view> second = std::nullopt) {
    auto statement = TRY(db.prepare(sql));
    statement.bind(1, first);
    if (second) statement.bind(2, *second);
    const bool row = TRY(statement.step());
    return row && statement.column_int64(0) != 0;
}

}  // namespace

std::string_view builtin_bibles_archive() {
    return {eluvora_builtin_bibles_zip, static_cast<std::size_t>(eluvora_builtin_bibles_zip_end - eluvora_builtin_bibles_zip)};
}

BuiltinBibleSource builtin_bible_source() {
    const auto& bundled = scripture::hosted_catalog().bundled;
    BuiltinBibleSource source;
    source.archive = builtin_bibles_archive();
    for (scripture::CatalogBible& entry : scripture::hosted_catalog_bibles())
        if (std::find(bundled.begin(), bundled.end(), entry.id) != bundled.end()) source.entries.push_back(std::move(entry));
    return source;
}

Result<std::vector<scripture::UsxFile>> read_bundled_bible(const scripture::CatalogBible& edition, std::string_view archive_bytes) {
    if (edition.format != "wordproject") {
        auto text = TRY(scripture::read_resource_zip_entry(archive_bytes, edition.id + ".json", MAX_BUNDLED_JSON_BYTES));
        return scripture::convert_json_bible(text);
    }
    auto archive = zip::Archive::open_memory(archive_bytes);
    if (!archive.ok()) return fail("Invalid bundled Bible ZIP.");
    auto index = archive->find(edition.id + ".zip");
    if (!index) return fail("Missing bundled publisher archive.");
    auto entry = archive->entry(*index);
    auto reader = archive->open(*index);
    if (!entry.ok() || !reader.ok()) return fail("Missing bundled publisher archive.");
    if (entry->size > MAX_BUNDLED_PUBLISHER_ARCHIVE_BYTES) return fail("Bundled publisher archive is too large.");
    auto nested = reader->read_at_most(MAX_BUNDLED_PUBLISHER_ARCHIVE_BYTES);
    if (!nested.ok()) return fail("Bundled publisher archive failed its integrity check.");
    if (nested->size() > MAX_BUNDLED_PUBLISHER_ARCHIVE_BYTES) return fail("Bundled publisher archive is too large.");
    auto object = scripture::hosted_object_of(edition);
    if (!object) return fail("Invalid bundled publisher metadata.");
    TRY(scripture::verify_catalog_resource(*object, *nested));
    static const std::atomic<bool> never_cancelled{false};
    return scripture::import_publisher_archive(edition.extra, *nested, never_cancelled);
}

Result<std::vector<scripture::UsxFile>> read_bundled_bible(const scripture::CatalogBible& edition) {
    return read_bundled_bible(edition, builtin_bibles_archive());
}

namespace {

Status mark_handled(sqlite::Database& db, const std::string& id) {
    auto mark = TRY(db.prepare("INSERT OR IGNORE INTO bundled_resources(id) VALUES(?1)"));
    mark.bind(1, id);
    return mark.run();
}

}  // namespace

Status install_builtin_bibles(sqlite::Database& db, const BuiltinBibleSource& source) {
    BuiltinInitGuard guard(builtin_init_lock());
    if (!guard.usable()) return fail("Bundled Bible initialization is unavailable.");
    std::optional<std::string> archive_digest;  // computed once, and only when something installs
    for (const scripture::CatalogBible& entry : source.entries) {
        if (TRY(exists(db, "SELECT EXISTS(SELECT 1 FROM bundled_resources WHERE id=?1)", entry.id))) continue;
        const bool present = TRY(exists(db, "SELECT EXISTS(SELECT 1 FROM translations WHERE abbreviation=?1 AND language=?2)",
                                        entry.abbreviation, entry.language));
        if (!present) {
            auto files = TRY(read_bundled_bible(entry, source.archive));
            if (!archive_digest) archive_digest = sha256_hex(source.archive);
            scripture::CatalogInstall install{entry.id, "bundled://" + entry.id, *archive_digest, std::nullopt};
            // The mark goes in the install's own transaction: a Bible is never installed
            // without it. Each Bible keeps a transaction of its own, so a failure of a later one
            // leaves the earlier ones installed and marked and the next listing retries only it.
            TRY(scripture::install_catalog_bible(db, entry, std::move(files), install,
                                                 [&](sqlite::Database& same) { return mark_handled(same, entry.id); }));
            continue;
        }
        TRY(mark_handled(db, entry.id));
    }
    return ok();
}

Status install_builtin_bibles(sqlite::Database& db) { return install_builtin_bibles(db, builtin_bible_source()); }

Result<Library> get_library(const std::string& path) {
    auto db = TRY(open_library_for_command(path));
    TRY(install_builtin_bibles(db));
    return load_library(db);
}

}  // namespace eluvora::library
