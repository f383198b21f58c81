// What the benchmarks share: a millisecond clock and a scratch current folder for the state file.
#pragma once

#include <string>

#include "framework/win32.h"

namespace bench {

inline double Milliseconds(LARGE_INTEGER from, LARGE_INTEGER to) {
    LARGE_INTEGER frequency;
    QueryPerformanceFrequency(&frequency);
    return static_cast<double>(to.QuadPart - from.QuadPart) * 1000.0 /
           static_cast<double>(frequency.QuadPart);
}

template <typename F> double TimeMs(F&& work) {
    LARGE_INTEGER start;
    LARGE_INTEGER end;
    QueryPerformanceCounter(&start);
    work();
    QueryPerformanceCounter(&end);
    return Milliseconds(start, end);
}

// A fresh current folder under the temp folder, so the benchmark's "init.dat" is its own;
// the previous folder comes back and the scratch one goes at the end.
class ScratchFolder {
public:
    explicit ScratchFolder(const char* tag) {
        char base[MAX_PATH] = "";
        GetTempPathA(sizeof base, base);
        GetCurrentDirectoryA(sizeof m_previous, m_previous);
        m_path = std::string(base) + tag + "-" + std::to_string(GetCurrentProcessId());
        CreateDirectoryA(m_path.c_str(), nullptr);
        SetCurrentDirectoryA(m_path.c_str());
    }
    ~ScratchFolder() {
        SetCurrentDirectoryA(m_previous);
        DeleteFileA((m_path + "\\init.dat").c_str());
        RemoveDirectoryA(m_path.c_str());
    }
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

private:
    char m_previous[MAX_PATH] = "";
    std::string m_path;
};

}  // namespace bench
