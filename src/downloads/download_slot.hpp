// The one download operation the application runs at a time: the slot that holds it, the
// guard a command keeps while it works, cooperative cancellation, and the progress messages
// sent on the page's channel ("onProgress").
#pragma once

#include "downloads/progress.hpp"
#include "host/windows.hpp"
#include "support/result.hpp"

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

namespace eluvora::scripture::downloads {

struct ActiveOperation {
    std::string operation_id;
    std::shared_ptr<std::atomic<bool>> cancel;
};

struct DownloadSlot {
    std::mutex lock;
    std::optional<ActiveOperation> active;
};

class DownloadManager;

// Held by a command while its operation runs; ending it frees the slot (when it still holds
// this operation).
class DownloadOperation {
public:
    DownloadOperation(std::string id, std::shared_ptr<DownloadSlot> slot, std::shared_ptr<std::atomic<bool>> cancel)
        : m_id(std::move(id)), m_slot(std::move(slot)), m_cancel(std::move(cancel)) {}
    ~DownloadOperation();
    DownloadOperation(DownloadOperation&&) noexcept = default;
    DownloadOperation& operator=(DownloadOperation&&) = delete;
    DownloadOperation(const DownloadOperation&) = delete;

    const std::string& id() const { return m_id; }
    const std::shared_ptr<std::atomic<bool>>& cancel_flag() const { return m_cancel; }

private:
    std::string m_id;
    std::shared_ptr<DownloadSlot> m_slot;
    std::shared_ptr<std::atomic<bool>> m_cancel;
};

class DownloadManager {
public:
    DownloadManager() : m_slot(std::make_shared<DownloadSlot>()) {}
    const std::shared_ptr<DownloadSlot>& slot() const { return m_slot; }

private:
    std::shared_ptr<DownloadSlot> m_slot;
};

// 1 to 100 ASCII letters, digits or "-".
bool is_valid_operation_id(const std::string& id);

// Claims the slot: "Invalid download identifier." or "Another download is in progress. Wait
// for it to finish or cancel it first."; on failure nothing changes.
Result<DownloadOperation> begin_download_operation(DownloadManager& manager, std::string operation_id);

// "Download cancelled." once the flag is set.
Status check_download_cancelled(const std::atomic<bool>& cancel);

// Sets the running operation's cancel flag when its id equals operation_id; otherwise nothing.
Status cancel_download(DownloadManager& manager, const std::string& operation_id);

// The progress message belongs to the download engine, which sends most of them.
using eluvora::downloads::DownloadPhase;
using eluvora::downloads::DownloadProgress;
using eluvora::downloads::send_download_progress;
using eluvora::downloads::serialize;

}  // namespace eluvora::scripture::downloads
