// The installer that the last successful update download verified and stored. In memory only:
// empty at every start, while the file itself stays in the updates folder.
#pragma once

#include <cstdint>
#include <mutex>
#include <optional>
#include <string>

namespace eluvora::updates {

struct PreparedInstaller {
    std::string name;    // the asset name as offered
    std::string path;    // the updates folder joined with name
    std::uint64_t bytes = 0;
    std::string sha256;  // 64 lower-case hexadecimal digits
};

class PreparedUpdate {
public:
    std::optional<PreparedInstaller> get() const {
        std::lock_guard lock(m_lock);
        return m_installer;
    }
    void set(PreparedInstaller installer) {
        std::lock_guard lock(m_lock);
        m_installer = std::move(installer);
    }

private:
    mutable std::mutex m_lock;
    std::optional<PreparedInstaller> m_installer;
};

}  // namespace eluvora::updates
