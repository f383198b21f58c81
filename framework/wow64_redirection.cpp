/*
 * Looks up the system's two redirection switches once and works them for the calling thread.
 * t_holder links the two classes: Wow64RedirectionOff registers itself there, and
 * Wow64RedirectionOn takes that object, reverts its saved state and disables the redirection again
 * on destruction. The inner object must therefore be destroyed before the outer one.
 */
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
