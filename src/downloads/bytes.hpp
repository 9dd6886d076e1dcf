// The body buffer of one download. The whole body stays in memory by design, so the buffer
// is one anonymous mapping as large as the caller's limit, reserved as address space only:
// memory is taken page by page as bytes arrive, nothing is ever copied to grow it, and on
// Linux it is advised into huge pages so that a 200 MB body costs a few hundred page faults
// rather than fifty thousand. A declared length is never used to size it.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace eluvora::downloads {

class DownloadedBytes {
public:
    DownloadedBytes() = default;
    ~DownloadedBytes();
    DownloadedBytes(DownloadedBytes&& other) noexcept;
    DownloadedBytes& operator=(DownloadedBytes&& other) noexcept;
    DownloadedBytes(const DownloadedBytes&) = delete;
    DownloadedBytes& operator=(const DownloadedBytes&) = delete;

    // Room for at most `capacity` bytes; false when the address space could not be had.
    bool reserve(std::size_t capacity);
    // Appends when the bytes fit within the capacity; false (and nothing appended) otherwise.
    bool append(const char* data, std::size_t length);
    // Gives back the unused tail of the reservation.
    void shrink_to_fit();

    const char* data() const { return m_data; }
    std::size_t size() const { return m_size; }
    bool empty() const { return m_size == 0; }
    std::string_view view() const { return {m_data ? m_data : "", m_size}; }
    operator std::string_view() const { return view(); }
    std::string to_string() const { return std::string(view()); }

private:
    void release();
    char* m_data = nullptr;
    std::size_t m_size = 0;
    std::size_t m_capacity = 0;  // usable bytes
    std::size_t m_mapped = 0;    // bytes of the mapping
};

}  // namespace eluvora::downloads
