#include "transfer/copy/named_streams.h"

#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "framework/mbcs_path.h"
#include "framework/system_path.h"

namespace {

constexpr wchar_t kMainStream[] = L"::$DATA";
constexpr wchar_t kDataType[] = L":$DATA";
constexpr wchar_t kMarkOfTheWeb[] = L":Zone.Identifier";
constexpr DWORD kStreamChunk = 64 * 1024;

BOOL SystemVolumeFlags(HANDLE file, DWORD* flags) {
    return ::GetVolumeInformationByHandleW(file, nullptr, 0, nullptr, nullptr, flags, nullptr, 0);
}

HANDLE SystemOpen(LPCWSTR path, DWORD access, DWORD share, DWORD disposition, DWORD flags) {
    return ::CreateFileW(path, access, share, nullptr, disposition, flags, nullptr);
}

// A volume that cannot tell its flags is taken for one without streams, as FAT is.
bool VolumeKeepsStreams(const StreamCalls& calls, HANDLE file) {
    DWORD flags = 0;
    return calls.volumeFlags(file, &flags) && (flags & FILE_NAMED_STREAMS) != 0;
}

// Whether the volume of an open file keeps streams, asked once for the files of one folder in
// a row on each thread, one answer for sources and one for targets: under some hosts the
// question costs as much as copying a small file, and a run copies folder after folder. All
// files of a folder are on its volume. Kept in plain storage, so a thread's end runs no code of
// ours; a folder too long for it is asked about every time.
class FolderVolume {
public:
    bool KeepsStreams(const StreamCalls& calls, HANDLE file, const char* name) {
        const size_t slash = mbcs::LastBackslash(name);
        const std::string_view folder(name, slash == mbcs::npos ? 0 : slash);
        if (m_asked == calls.volumeFlags && m_length > 0 &&
            std::string_view(m_folder, m_length) == folder) {
            return m_keeps;
        }
        m_keeps = VolumeKeepsStreams(calls, file);
        m_asked = calls.volumeFlags;
        m_length = folder.size() < sizeof m_folder ? folder.size() : 0;
        memcpy(m_folder, folder.data(), m_length);
        return m_keeps;
    }

private:
    char m_folder[2048];
    size_t m_length;
    BOOL (*m_asked)(HANDLE, DWORD*);
    bool m_keeps;
};
static_assert(std::is_trivially_destructible_v<FolderVolume>);

thread_local FolderVolume t_sourceVolume{};
thread_local FolderVolume t_targetVolume{};

bool SameName(const std::wstring& a, const std::wstring& b) {
    // Stream names compare as the file system compares file names.
    return ::CompareStringOrdinal(a.c_str(), static_cast<int>(a.size()), b.c_str(),
                                  static_cast<int>(b.size()), TRUE) == CSTR_EQUAL;
}

// The named data streams of the file at `path`, as ":name" (the type dropped), the mark of the
// web first, so that it is there even when a later stream fails. ERROR_SUCCESS or why not.
DWORD ListStreams(const StreamCalls& calls, const std::wstring& path,
                  std::vector<std::wstring>& names) {
    WIN32_FIND_STREAM_DATA found;
    const HANDLE search = calls.findFirst(path.c_str(), FindStreamInfoStandard, &found, 0);
    if (search == INVALID_HANDLE_VALUE) {
        const DWORD error = ::GetLastError();
        return error == ERROR_HANDLE_EOF ? ERROR_SUCCESS : error; // not even a main stream
    }
    DWORD error = ERROR_SUCCESS;
    do {
        // Terminated within its array whatever the search wrote.
        found.cStreamName[sizeof found.cStreamName / sizeof(WCHAR) - 1] = L'\0';
        std::wstring name(found.cStreamName);
        if (SameName(name, kMainStream)) {
            continue;
        }
        const size_t typeLength = sizeof kDataType / sizeof(WCHAR) - 1;
        if (name.size() > typeLength &&
            SameName(name.substr(name.size() - typeLength), kDataType)) {
            name.resize(name.size() - typeLength);
        }
        if (SameName(name, kMarkOfTheWeb)) {
            names.insert(names.begin(), name);
        } else {
            names.push_back(name);
        }
    } while (calls.findNext(search, &found));
    if (::GetLastError() != ERROR_HANDLE_EOF) {
        error = ::GetLastError();
    }
    calls.findClose(search);
    return error;
}

struct Closer {
    void operator()(HANDLE file) const { ::CloseHandle(file); }
};
using Stream = std::unique_ptr<void, Closer>;

Stream Opened(HANDLE file) {
    return Stream(file == INVALID_HANDLE_VALUE ? nullptr : file);
}

// One stream, read to its end and written whole; the target's stream replaces one of that name.
DWORD CarryStream(const StreamCalls& calls, const std::wstring& from, const std::wstring& to,
                  char* buffer) {
    const Stream source =
        Opened(calls.open(from.c_str(), GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING, 0));
    if (!source) {
        return ::GetLastError();
    }
    // Opened, not created anew: the system refuses to create a stream of a hidden or system
    // file over an earlier one. Cut at the end of what was written.
    Stream target = Opened(calls.open(to.c_str(), GENERIC_WRITE, 0, OPEN_ALWAYS, 0));
    if (!target) {
        return ::GetLastError();
    }
    for (;;) {
        DWORD got = 0;
        if (!::ReadFile(source.get(), buffer, kStreamChunk, &got, nullptr)) {
            return ::GetLastError();
        }
        if (got == 0) {
            break;
        }
        DWORD written = 0;
        if (!::WriteFile(target.get(), buffer, got, &written, nullptr)) {
            return ::GetLastError();
        }
        if (written != got) {
            return ERROR_DISK_FULL;
        }
    }
    if (!::SetEndOfFile(target.get()) || !::CloseHandle(target.release())) {
        return ::GetLastError();
    }
    return ERROR_SUCCESS;
}

// The paths are converted only where a volume keeps streams: most copies ask one flag alone.
DWORD Carry(const StreamCalls& calls, HANDLE source, const char* sourceName, HANDLE target,
            const char* targetName, bool replaced) {
    std::wstring sourcePath, targetPath;
    std::vector<std::wstring> names;
    if (t_sourceVolume.KeepsStreams(calls, source, sourceName)) {
        if (!ToSystemPath(sourceName, sourcePath)) {
            return ERROR_INVALID_NAME;
        }
        if (const DWORD error = ListStreams(calls, sourcePath, names); error != ERROR_SUCCESS) {
            return error;
        }
    }
    if (names.empty() && !replaced) {
        return ERROR_SUCCESS;
    }
    if (!t_targetVolume.KeepsStreams(calls, target, targetName)) {
        return ERROR_SUCCESS; // the streams are dropped, as the system's copy drops them there
    }
    if (!ToSystemPath(targetName, targetPath)) {
        return ERROR_INVALID_NAME;
    }
    if (!names.empty()) {
        const std::unique_ptr<char[]> buffer(new (std::nothrow) char[kStreamChunk]);
        if (!buffer) {
            return ERROR_NOT_ENOUGH_MEMORY;
        }
        for (const std::wstring& name : names) {
            const DWORD error =
                CarryStream(calls, sourcePath + name, targetPath + name, buffer.get());
            if (error != ERROR_SUCCESS) {
                return error;
            }
        }
    }
    if (!replaced) {
        return ERROR_SUCCESS;
    }
    // A stream the replaced target kept from before would pass for the source's (an old mark
    // of the web on a file that has none now, or none where it has one).
    std::vector<std::wstring> held;
    if (const DWORD error = ListStreams(calls, targetPath, held); error != ERROR_SUCCESS) {
        return error;
    }
    for (const std::wstring& name : held) {
        bool carried = false;
        for (const std::wstring& kept : names) {
            carried = carried || SameName(name, kept);
        }
        if (!carried && !calls.remove((targetPath + name).c_str())) {
            return ::GetLastError();
        }
    }
    return ERROR_SUCCESS;
}

} // namespace

StreamCalls SystemStreamCalls() {
    StreamCalls calls{SystemVolumeFlags, nullptr, nullptr, ::FindClose, SystemOpen, ::DeleteFileW};
    if (const HMODULE kernel = ::GetModuleHandleA("kernel32.dll")) {
        calls.findFirst = reinterpret_cast<decltype(calls.findFirst)>(
            ::GetProcAddress(kernel, "FindFirstStreamW"));
        calls.findNext =
            reinterpret_cast<decltype(calls.findNext)>(::GetProcAddress(kernel, "FindNextStreamW"));
    }
    if (calls.findFirst == nullptr || calls.findNext == nullptr) {
        calls.findFirst = nullptr;
        calls.findNext = nullptr;
    }
    return calls;
}

StreamCalls& NamedStreamCalls() {
    static StreamCalls calls = SystemStreamCalls();
    return calls;
}

DWORD CarryNamedStreams(HANDLE source, const char* sourcePath, HANDLE target,
                        const char* targetPath, bool replaced) {
    const StreamCalls& calls = NamedStreamCalls();
    if (calls.findFirst == nullptr || calls.findNext == nullptr) {
        return ERROR_SUCCESS; // a system without a stream search: the main data alone
    }
    try {
        return Carry(calls, source, sourcePath, target, targetPath, replaced);
    } catch (const std::bad_alloc&) {
        return ERROR_NOT_ENOUGH_MEMORY;
    }
}
