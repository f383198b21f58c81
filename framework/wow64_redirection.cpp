#include "framework/wow64_redirection.h"

namespace {

using Disable = BOOL(WINAPI*)(PVOID*);
using Revert = BOOL(WINAPI*)(PVOID);

struct Switches {
    Disable disable = nullptr;
    Revert revert = nullptr;
};

const Switches& Found() {
    static const Switches switches = [] {
        Switches found;
        if (const HMODULE kernel = ::GetModuleHandleA("kernel32.dll")) {
            found.disable = reinterpret_cast<Disable>(
                ::GetProcAddress(kernel, "Wow64DisableWow64FsRedirection"));
            found.revert =
                reinterpret_cast<Revert>(::GetProcAddress(kernel, "Wow64RevertWow64FsRedirection"));
        }
        // Used only as a pair: without the revert, a disabled redirection could not be restored.
        if (found.disable == nullptr || found.revert == nullptr) {
            found = Switches{};
        }
        return found;
    }();
    return switches;
}

// The Wow64RedirectionOff of this thread that holds the redirection off, if any.
thread_local Wow64RedirectionOff* t_holder = nullptr;

using IsWow64 = BOOL(WINAPI*)(HANDLE, PBOOL);

// The two names of the real System32 in the system's form, for a WOW64 process; both empty
// for any other.
struct SystemFolderNames {
    std::wstring system32;  // "\\?\C:\Windows\System32"
    std::wstring sysnative; // "\\?\C:\Windows\Sysnative"
};

const SystemFolderNames& RealSystemFolder() {
    static const SystemFolderNames names = [] {
        SystemFolderNames found;
        const HMODULE kernel = ::GetModuleHandleA("kernel32.dll");
        const auto isWow64 =
            kernel == nullptr
                ? nullptr
                : reinterpret_cast<IsWow64>(::GetProcAddress(kernel, "IsWow64Process"));
        BOOL wow64 = FALSE;
        wchar_t windows[MAX_PATH + 1];
        const UINT length = ::GetSystemWindowsDirectoryW(windows, MAX_PATH + 1);
        if (isWow64 == nullptr || !isWow64(::GetCurrentProcess(), &wow64) || !wow64 ||
            length == 0 || length > MAX_PATH) {
            return found;
        }
        std::wstring folder(windows, length);
        if (!folder.empty() && folder.back() == L'\\') {
            folder.pop_back();
        }
        found.system32 = L"\\\\?\\" + folder + L"\\System32";
        found.sysnative = L"\\\\?\\" + folder + L"\\Sysnative";
        return found;
    }();
    return names;
}

// Whether `path` is `folder` or lies in it, its names compared as the file system compares them.
bool Under(const std::wstring& path, const std::wstring& folder) {
    return !folder.empty() && path.size() >= folder.size() &&
           (path.size() == folder.size() || path[folder.size()] == L'\\') &&
           ::CompareStringOrdinal(path.c_str(), static_cast<int>(folder.size()), folder.c_str(),
                                  static_cast<int>(folder.size()), TRUE) == CSTR_EQUAL;
}

} // namespace

Wow64RedirectionOff::Wow64RedirectionOff() {
    const Switches& switches = Found();
    // Fails where the process is no WOW64 one, which is as good.
    m_off = switches.disable != nullptr && switches.disable(&m_previous);
    if (m_off) {
        t_holder = this;
    }
}

Wow64RedirectionOff::~Wow64RedirectionOff() {
    if (m_off) {
        Found().revert(m_previous);
        t_holder = nullptr;
    }
}

Wow64RedirectionOn::Wow64RedirectionOn() {
    if (t_holder != nullptr && Found().revert(t_holder->m_previous)) {
        m_off = t_holder;
        t_holder = nullptr;
    }
}

Wow64RedirectionOn::~Wow64RedirectionOn() {
    if (m_off != nullptr) {
        // Disabling again refills m_previous for the outer object's revert; if it fails, m_off
        // becomes false and the outer destructor reverts nothing.
        m_off->m_off = Found().disable(&m_off->m_previous) != FALSE;
        t_holder = m_off->m_off ? m_off : nullptr;
    }
}

void NameRealSystemFolder(std::wstring& path) {
    const SystemFolderNames& names = RealSystemFolder();
    const bool off = t_holder != nullptr;
    const std::wstring& from = off ? names.sysnative : names.system32;
    if (Under(path, from)) {
        path.replace(0, from.size(), off ? names.system32 : names.sysnative);
    }
}
