// The study backup restore into a scratch library: the file read and checked
// (read_archive, check_archive), then restore_study_backup as a preview and as a restore.
// A preview answers as the restore does.
#include "backup/study_restore.hpp"
#include "fuzz_input.hpp"

using namespace eluvora;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static fuzz::ScratchLibrary library;
    const std::string text = fuzz::json_input(data, size, fuzz::keywords(ELUVORA_FUZZ_DICTIONARY));
    auto archive = backup::read_archive(text);
    if (archive.ok()) (void)backup::check_archive(*archive);
    Result<backup::StudyRestoreSummary> preview = fail("not run");
    {
        auto db = library.open_fresh();
        preview = backup::restore_study_backup(db, text, backup::RestoreEnd::Preview);
    }
    auto db = library.open_fresh();
    auto restored = backup::restore_study_backup(db, text, backup::RestoreEnd::Commit);
    if (preview.ok() != restored.ok() || (!preview.ok() && preview.error() != restored.error()))
        fuzz::property_failed("a preview answers as the restore", (preview.ok() ? "" : preview.error()) + " / " +
                                                                       (restored.ok() ? "" : restored.error()));
    return 0;
}
