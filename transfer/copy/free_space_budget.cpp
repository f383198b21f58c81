#include "transfer/copy/free_space_budget.h"

#include "framework/wide_file.h"
#include "transfer/copy/transfer_one.h"

namespace {

// What a file takes of the disk, taken high: whole blocks of 4 KiB, and one more for its
// entry, so the count never says there is more room than a fresh figure would.
ULONGLONG Footprint(ULONGLONG length) {
    constexpr ULONGLONG kBlock = 4096;
    return (length + kBlock - 1) / kBlock * kBlock + kBlock;
}

} // namespace

FreeSpaceBudget::FreeSpaceBudget(Query query, ULONGLONG freshForMs)
    : m_query(query != nullptr ? query : wide_file::GetFreeBytes), m_freshForMs(freshForMs) {}

bool FreeSpaceBudget::Admit(const std::string& destination, ULONGLONG length,
                            const std::function<ULONGLONG()>& reused) {
    // Kept across the query too: two files never both take the last room.
    std::lock_guard<std::mutex> guard(m_lock);
    const ULONGLONG now = ::GetTickCount64();
    const auto known = m_figures.find(destination);
    if (known != m_figures.end() && now - known->second.askedAt < m_freshForMs) {
        const Figure& figure = known->second;
        const ULONGLONG spent = m_written - figure.writtenThen;
        const ULONGLONG left = figure.freeBytes > spent ? figure.freeBytes - spent : 0;
        if (FreeSpaceSuffices(left, 0, length)) {
            m_written += Footprint(length);
            return true;
        }
    }
    ULARGE_INTEGER available;
    if (!m_query(destination.c_str(), available)) {
        m_figures.erase(destination); // asked again at the next file
        return true;
    }
    m_figures[destination] = Figure{available.QuadPart, m_written, now};
    if (!FreeSpaceSuffices(available.QuadPart, 0, length) &&
        !FreeSpaceSuffices(available.QuadPart, reused(), length)) {
        return false;
    }
    m_written += Footprint(length);
    return true;
}

void FreeSpaceBudget::Forget(const std::string& destination) {
    std::lock_guard<std::mutex> guard(m_lock);
    m_figures.erase(destination);
}

void FreeSpaceBudget::Clear() {
    std::lock_guard<std::mutex> guard(m_lock);
    m_figures.clear();
    m_written = 0;
}
