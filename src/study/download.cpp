/*
 * Chooses between two routes by whether a resource id is given, each ending in an installer that
 * writes to the library database opened at the start. The package route verifies and unpacks its
 * archive here and passes on the text; the edition route passes on the raw archive, which its
 * installer verifies and unpacks. A failed step returns at once through TRY, and both routes check
 * the cancel flag between download and install.
 */
#include "study/download.hpp"

#include "catalogs/content.hpp"
#include "catalogs/hosted.hpp"
#include "downloads/content_hosting.hpp"
#include "storage/database.hpp"
#include "study/package.hpp"

namespace eluvora::study {

StudySources StudySources::program() {
    StudySources sources;
    sources.engine = &downloads::program_download_engine();
    sources.package = scripture::hosted_catalog().study;
    sources.resource_base_text = downloads::app_resource_base_text();
    sources.editions = &study_edition_catalog();
    return sources;
}

namespace {

void send_installing(host::Channel* progress, std::uint64_t received, std::optional<std::uint64_t> total) {
    if (progress) downloads::send_download_progress(*progress, {downloads::DownloadPhase::Installing, received, total});
}

}  // namespace

Status download_study_resources(const std::string& library_path, const std::optional<std::string>& resource_id,
                                const scripture::downloads::DownloadOperation& operation, host::Channel* progress,
                                const StudySources& sources) {
    // Opened before anything is fetched, so a library that cannot be opened fails without a
    // download.
    auto db = TRY(library::open_library_for_command(library_path));
    const std::atomic<bool>& cancel = *operation.cancel_flag();

    if (!resource_id) {
        if (!sources.package) return fail("Study resources have not been prepared.");
        const scripture::HostedObject& entry = *sources.package;
        const std::string url = TRY(scripture::hosted_resource_url(entry.object_key, sources.resource_base_text));
        auto bytes = TRY(sources.engine->download_bytes(url, MAX_STUDY_PACKAGE_DOWNLOAD_BYTES, cancel, progress));
        TRY(scripture::verify_catalog_resource(entry, bytes.view()));
        const std::string text = TRY(scripture::read_resource_zip_entry(bytes.view(), "study.json", MAX_STUDY_PACKAGE_BYTES));
        bytes = downloads::DownloadedBytes();  // the archive is no longer needed while the package installs
        // The last point where a cancel takes effect on this route: install_study_package is not
        // given the flag.
        TRY(scripture::downloads::check_download_cancelled(cancel));
        send_installing(progress, 0, std::nullopt);
        return install_study_package(db, text, entry.sha256);
    }

    const Edition* edition = nullptr;
    for (const Edition& candidate : *sources.editions)
        if (candidate.id == *resource_id) edition = &candidate;
    if (!edition) return fail("Unknown study edition.");
    // Installed means the id together with the catalog's digest, so an edition stored under an
    // older digest is downloaded again and replaced, while a matching one returns without a
    // download.
    const auto installed = TRY(installed_study_editions(db, *sources.editions));
    for (const std::string& id : installed)
        if (id == edition->id) return ok();
    // An edition the build has no archive for carries no digest; nothing could match it.
    if (edition->object.sha256.empty()) return fail("Study resources have not been prepared.");
    const std::string url = TRY(scripture::hosted_resource_url(edition->object.object_key, sources.resource_base_text));
    // The catalog's size for this archive is the limit here, in place of the fixed one used for
    // the package.
    auto bytes = TRY(sources.engine->download_bytes(url, edition->object.download_bytes, cancel, progress));
    TRY(scripture::downloads::check_download_cancelled(cancel));
    send_installing(progress, bytes.size(), bytes.size());
    return install_study_edition(db, *edition, bytes.view(), cancel);
}

}  // namespace eluvora::study
