// FreeSpaceBudget: the free bytes of each destination a run writes to, asked once and then
// counted down by what the run writes, so the free-space rule costs no query per file. Each
// run keeps its own; its items may ask from several threads at once.
#pragma once

#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <unordered_map>

#include "framework/win32.h"

class FreeSpaceBudget {
public:
    // How the free bytes available to the caller on a folder are asked.
    using Query = BOOL (*)(const char* folder, ULARGE_INTEGER& available);
    // Others write to the disk too: a figure older than this is asked again.
    static constexpr ULONGLONG kFreshForMs = 2000;

    explicit FreeSpaceBudget(Query query = nullptr, ULONGLONG freshForMs = kFreshForMs);

    // The free-space rule for a file of `length` bytes bound for `destination`: passes from the
    // count while the count leaves room, otherwise from a fresh figure, where `reused` (asked only
    // then) gives the bytes of an existing target the copy replaces. A query that fails lets
    // the file pass, as the copy then reports its own failure. A file that passes is counted
    // as written.
    bool Admit(const std::string& destination, ULONGLONG length,
               const std::function<ULONGLONG()>& reused);
    // The figure of `destination` is asked again at its next file (its folder vanished, and
    // the volume may have gone with it).
    void Forget(const std::string& destination);
    // A new run: every figure is asked again.
    void Clear();

private:
    struct Figure {
        ULONGLONG freeBytes = 0;   // as asked
        ULONGLONG writtenThen = 0; // m_written when asked
        ULONGLONG askedAt = 0;     // tick count when asked
    };

    Query m_query;
    ULONGLONG m_freshForMs;
    std::mutex m_lock; // guards the figures and the count
    std::unordered_map<std::string, Figure> m_figures;
    // Every byte the run has let through, whatever the volume: a file written to one
    // destination counts against every other as well, which can only ask again sooner.
    ULONGLONG m_written = 0;
};
