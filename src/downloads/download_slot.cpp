// The download slot and its progress messages.
#include "downloads/download_slot.hpp"


namespace eluvora::scripture::downloads {

// Lets one download run at a time. begin_download_operation claims the manager's slot and returns
// a handle, whose destruction frees it again. cancel_download only sets a flag, which the running
// download has to poll through check_download_cancelled. The slot's lock guards the active entry,
// while the flag is atomic and is read without it.
DownloadOperation::~DownloadOperation() {
    if (!m_slot) return;  // moved from
    std::lock_guard lock(m_slot->lock);
    if (m_slot->active && m_slot->active->operation_id == m_id) m_slot->active.reset();
}

bool is_valid_operation_id(const std::string& id) {
    if (id.empty() || id.size() > 100) return false;
    for (unsigned char c : id) {
        bool fits = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-';
        if (!fits) return false;
    }
    return true;
}

Result<DownloadOperation> begin_download_operation(DownloadManager& manager, std::string operation_id) {
    if (!is_valid_operation_id(operation_id)) return fail("Invalid download identifier.");
    const auto& slot = manager.slot();
    std::lock_guard lock(slot->lock);
    // Testing and claiming happen under one lock, so two callers cannot both find the slot free.
    if (slot->active) return fail("Another download is in progress. Wait for it to finish or cancel it first.");
    auto cancel = std::make_shared<std::atomic<bool>>(false);
    slot->active = ActiveOperation{operation_id, cancel};
    return DownloadOperation(std::move(operation_id), slot, cancel);
}

Status check_download_cancelled(const std::atomic<bool>& cancel) {
    if (cancel.load()) return fail("Download cancelled.");
    return ok();
}

Status cancel_download(DownloadManager& manager, const std::string& operation_id) {
    const auto& slot = manager.slot();
    std::lock_guard lock(slot->lock);
    // An unknown or finished identifier changes nothing and still succeeds. The slot stays taken
    // after a cancel until the handle is destroyed.
    if (slot->active && slot->active->operation_id == operation_id) slot->active->cancel->store(true);
    return ok();
}

}  // namespace eluvora::scripture::downloads
