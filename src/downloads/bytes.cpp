// The download buffer on mmap: address space reserved up front, pages touched as bytes arrive.
#include "downloads/bytes.hpp"

#include <cstring>
#include <utility>

#include <sys/mman.h>
#include <unistd.h>

namespace eluvora::downloads {

namespace {

// Keeps one download body in a single private mapping: reserve fixes the limit, append copies
// bytes in behind those already held, and shrink_to_fit unmaps the pages past the end. The
// capacity is what the caller asked for, while the mapped length is that figure rounded up to
// whole pages, and munmap must be given the latter. Until reserve succeeds the capacity is zero,
// so append accepts only empty input.
std::size_t round_to_pages(std::size_t bytes) {
    const auto page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
    // With 4,096-byte pages, 5,000 bytes give 9,095 / 4,096 = 2 pages, or 8,192 bytes; zero stays
    // zero.
    return (bytes + page - 1) / page * page;
}

}  // namespace

DownloadedBytes::~DownloadedBytes() { release(); }

DownloadedBytes::DownloadedBytes(DownloadedBytes&& other) noexcept
    : m_data(std::exchange(other.m_data, nullptr)),
      m_size(std::exchange(other.m_size, 0)),
      m_capacity(std::exchange(other.m_capacity, 0)),
      m_mapped(std::exchange(other.m_mapped, 0)) {}

DownloadedBytes& DownloadedBytes::operator=(DownloadedBytes&& other) noexcept {
    if (this != &other) {
        release();
        m_data = std::exchange(other.m_data, nullptr);
        m_size = std::exchange(other.m_size, 0);
        m_capacity = std::exchange(other.m_capacity, 0);
        m_mapped = std::exchange(other.m_mapped, 0);
    }
    return *this;
}

void DownloadedBytes::release() {
    if (m_data) munmap(m_data, m_mapped);
    m_data = nullptr;
    m_size = m_capacity = m_mapped = 0;
}

bool DownloadedBytes::reserve(std::size_t capacity) {
    release();
    if (capacity == 0) return true;
    const std::size_t length = round_to_pages(capacity);
    void* mapped = mmap(nullptr, length, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (mapped == MAP_FAILED) return false;
#ifdef MADV_HUGEPAGE
    // Only a hint: without transparent huge pages the buffer works the same, just slower.
    madvise(mapped, length, MADV_HUGEPAGE);
#endif
    m_data = static_cast<char*>(mapped);
    m_capacity = capacity;
    m_mapped = length;
    return true;
}

bool DownloadedBytes::append(const char* data, std::size_t length) {
    // Subtracting cannot wrap, since the size never exceeds the capacity, whereas adding length to
    // the size could.
    if (length > m_capacity - m_size) return false;
    if (length) std::memcpy(m_data + m_size, data, length);
    m_size += length;
    return true;
}

void DownloadedBytes::shrink_to_fit() {
    if (!m_data) return;
    const std::size_t keep = round_to_pages(m_size);
    if (keep == 0) {
        release();
        return;
    }
    if (keep < m_mapped) {
        munmap(m_data + keep, m_mapped - keep);
        m_mapped = keep;
    }
    // The rest of the last page stays mapped but no longer counts as room, so a later append of
    // any byte fails.
    m_capacity = m_size;
}

}  // namespace eluvora::downloads
