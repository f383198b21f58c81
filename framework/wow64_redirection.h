// On 64-bit Windows the file calls of a 32-bit process under %windir%\System32 are sent to
// SysWOW64, so a file dropped from there would be copied from another file. The redirection is
// turned off on one thread while it copies (the system's switch affects that thread alone) and
// back on while that thread shows a box, since loading a system library needs it. The
// functions are looked up at run time: 32-bit Windows has none, and nothing to turn off.
#pragma once

#include "framework/win32.h"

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
