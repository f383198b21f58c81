#include "framework/shown_text.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <vector>

#include "framework/ansi_name.h"

std::wstring WideWindowText(HWND window) {
    std::wstring text;
    const int length = ::GetWindowTextLengthW(window);
    if (length > 0) {
        text.resize(static_cast<size_t>(length) + 1);
        const int copied = ::GetWindowTextW(window, text.data(), length + 1);
        text.resize(copied > 0 ? static_cast<size_t>(copied) : 0);
    }
    return text;
}

std::wstring ShownText(const char* text) {
    const int bytes = static_cast<int>(strlen(text));
    std::wstring wide;
    if (bytes == 0) {
        return wide;
    }
    const int chars = ::MultiByteToWideChar(kNameCodePage, 0, text, bytes, nullptr, 0);
    if (chars > 0) {
        wide.resize(static_cast<size_t>(chars));
        ::MultiByteToWideChar(kNameCodePage, 0, text, bytes, wide.data(), chars);
    }
    return wide;
}

void ShownTextInto(const char* text, size_t bytes, wchar_t* out, size_t room) {
    if (bytes == 0 || room == 1) { // a room of 0 units would ask for the size instead
        out[0] = L'\0';
        return;
    }
    // Straight into the buffer when it fits, which is the rule: no memory is asked for.
    const int direct = ::MultiByteToWideChar(kNameCodePage, 0, text, static_cast<int>(bytes), out,
                                             static_cast<int>(room - 1));
    if (direct > 0) {
        out[direct] = L'\0';
        return;
    }
    // Every character of the code page is one UTF-16 unit, so a cut of the wide text falls
    // between characters; no character takes less than one byte.
    wchar_t local[1100];
    std::vector<wchar_t> spill;
    wchar_t* wide = local;
    if (bytes > std::size(local)) {
        spill.resize(bytes);
        wide = spill.data();
    }
    const int chars = ::MultiByteToWideChar(kNameCodePage, 0, text, static_cast<int>(bytes), wide,
                                            static_cast<int>(bytes));
    const size_t kept = chars > 0 ? std::min(static_cast<size_t>(chars), room - 1) : 0;
    memcpy(out, wide, kept * sizeof(wchar_t));
    out[kept] = L'\0';
}

CString ProgramText(const wchar_t* wide) {
    CString text;
    const int chars = static_cast<int>(wcslen(wide));
    if (chars == 0) {
        return text;
    }
    const int bytes = ::WideCharToMultiByte(kNameCodePage, WC_NO_BEST_FIT_CHARS, wide, chars,
                                            nullptr, 0, nullptr, nullptr);
    if (bytes > 0) {
        char* buffer = text.GetBuffer(bytes + 1);
        ::WideCharToMultiByte(kNameCodePage, WC_NO_BEST_FIT_CHARS, wide, chars, buffer, bytes,
                              nullptr, nullptr);
        text.ReleaseBuffer(bytes);
    }
    return text;
}

bool ExactWindowText(HWND window, std::string& exact) {
    return ToExactAnsi(WideWindowText(window).c_str(), exact);
}

BOOL SetShownWindowText(HWND window, const char* text) {
    return ::SetWindowTextW(window, ShownText(text).c_str());
}

int ShowMessageBox(HWND owner, const char* text, const char* caption, UINT type) {
    // On the stack: a box may be the one that says memory ran out.
    wchar_t wideText[2048];
    wchar_t wideCaption[256];
    ShownTextInto(text, strlen(text), wideText, std::size(wideText));
    ShownTextInto(caption, strlen(caption), wideCaption, std::size(wideCaption));
    return ::MessageBoxW(owner, wideText, wideCaption, type);
}
