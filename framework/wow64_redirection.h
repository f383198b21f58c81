// On 64-bit Windows the file calls of a 32-bit process under %windir%\System32 are sent to
// SysWOW64, so a file dropped from there would be copied from another file. The redirection is
// turned off on one thread while it copies (the system's switch affects that thread alone) and
// back on while that thread shows a box, since loading a system library needs it. The
// functions are looked up at run time: 32-bit Windows has none, and nothing to turn off.
//
// The file calls of the window's thread keep the redirection on, since that thread loads
// libraries at any time (the shell's dialogs, common controls); a path of ours under System32
// names the real one there through Sysnative instead (NameRealSystemFolder). So a file dropped
// from System32 is the one the user pointed at, for the scan as for the copy.
#pragma once

#include <string>

#include "framework/win32.h"

// Rewrites a fully qualified path in the system's form ("\\?\C:\...") under the Windows
// folder's System32 or Sysnative so that this thread reaches the real System32 with it: as
// Sysnative while the thread's redirection is on, as System32 while a Wow64RedirectionOff of
// this thread holds it off (Sysnative is known only to redirected calls). Nothing changes in
// a process that is no WOW64 one, nor for any other path.
void NameRealSystemFolder(std::wstring& path);

// Off for this thread while it lives.
class Wow64RedirectionOff {
public:
    Wow64RedirectionOff();
    ~Wow64RedirectionOff();
    Wow64RedirectionOff(const Wow64RedirectionOff&) = delete;
    Wow64RedirectionOff& operator=(const Wow64RedirectionOff&) = delete;

private:
    friend class Wow64RedirectionOn;
    PVOID m_previous = nullptr; // what the system hands back to restore the switch
    bool m_off = false;
};

// Back on for this thread while it lives, inside a Wow64RedirectionOff of the same thread;
// nothing elsewhere.
class Wow64RedirectionOn {
public:
    Wow64RedirectionOn();
    ~Wow64RedirectionOn();
    Wow64RedirectionOn(const Wow64RedirectionOn&) = delete;
    Wow64RedirectionOn& operator=(const Wow64RedirectionOn&) = delete;

private:
    Wow64RedirectionOff* m_off = nullptr; // the one turned back on for a while
};
