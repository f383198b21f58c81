// The program's texts (code page 932 bytes: its literals, names, rows) on their way to and
// from the system's wide window functions, so that they show the same on every system code
// page. What is shown needs no exact form: an undefined byte shows as "・".
#pragma once

#include <cstddef>
#include <string>

#include "framework/cstring.h"
#include "framework/win32.h"

// The wide form of a text of the program's code page.
std::wstring ShownText(const char* text);

// The first `bytes` bytes of `text` into out[0 .. room) as a wide text, cut between characters
// when it is longer, always terminated (room > 0).
void ShownTextInto(const char* text, size_t bytes, wchar_t* out, size_t room);

// A wide text shown by the system in the program's code page: characters it cannot write
// become "?" (for texts read back to be looked at, never for names).
CString ProgramText(const wchar_t* wide);

// A window's text as the system holds it.
std::wstring WideWindowText(HWND window);

// A window's text read through its wide form; false, with `exact` empty, when the text has no
// exact form in the program's code page.
bool ExactWindowText(HWND window, std::string& exact);

// SetWindowTextW with the text converted.
BOOL SetShownWindowText(HWND window, const char* text);

// MessageBoxW with the text and caption converted (cut at 2047 and 255 characters).
int ShowMessageBox(HWND owner, const char* text, const char* caption, UINT type);
