/*
 * Builds the texts of intake's message boxes and shows them over the owner window. Fixed texts go
 * straight to ShowMessageBox, and the two shortage boxes share a template that puts a count into
 * their format. The box for skipped entries is assembled from the causes whose count is not zero.
 */
#include "intake/intake_messages.h"

#include <cstdio>
#include <string>

#include "framework/memory_reserve.h"
#include "framework/shown_text.h"

namespace {

// `format` holds one %d for the count. The emergency reserve is given back while the box is
// open, so that it can open at all.
template <size_t N> void ShowShortage(HWND owner, const char (&format)[N], int count) {
    const ShortageRoom room;
    // N already includes the format's terminator, and an int prints as at most 11 characters, so
    // 16 spare bytes are enough.
    char text[N + 16];
    snprintf(text, sizeof text, format, count);
    ShowMessageBox(owner, text, kShortageCaption, MB_OK | MB_ICONEXCLAMATION);
}

} // namespace

void ShowEmptyDestination(HWND owner) {
    ShowMessageBox(owner, kEmptyDestinationText, kEmptyDestinationCaption, MB_OK | MB_ICONERROR);
}

void ShowDestinationTooLong(HWND owner) {
    ShowMessageBox(owner, kDestinationTooLongText, kDestinationTooLongCaption,
                   MB_OK | MB_ICONERROR);
}

void ShowDestinationNotAnsi(HWND owner) {
    ShowMessageBox(owner, kDestinationNotAnsiText, kDestinationNotAnsiCaption,
                   MB_OK | MB_ICONERROR);
}

void ShowLeftOut(HWND owner, const LeftOutCounts& counts) {
    struct Cause {
        int count;
        const char* caption;
        const char* line;
    };
    // The rows stand in the order of the box's lines. A count added to Total() needs a row here
    // too, or a drop with that cause alone shows no box.
    const Cause causes[] = {{counts.tooLong, kLeftOutCaption, kLeftOutLine},
                            {counts.twins, kTwinCaption, kTwinLine},
                            {counts.notAnsi, kNotAnsiCaption, kNotAnsiLine},
                            {counts.loops, kLoopCaption, kLoopLine},
                            {counts.special, kSpecialCaption, kSpecialLine},
                            {counts.unopened, kUnopenedCaption, kUnopenedLine}};
    std::string text = kLeftOutFace;
    const char* caption = nullptr;
    for (const Cause& cause : causes) {
        if (cause.count == 0) {
            continue;
        }
        char line[128];
        snprintf(line, sizeof line, cause.line, cause.count);
        if (caption != nullptr) {
            text += kLeftOutIndent; // later causes stand under the first, without the face
        }
        text += line;
        // With tooLong 2 and loops 1, the first pass sets kLeftOutCaption and the later one
        // replaces it with kLeftOutCaptionMixed.
        caption = caption == nullptr ? cause.caption : kLeftOutCaptionMixed;
    }
    if (caption != nullptr) {
        ShowMessageBox(owner, text.c_str(), caption, MB_OK | MB_ICONEXCLAMATION);
    }
}

void ShowDropShortage(HWND owner, int count) {
    ShowShortage(owner, kDropShortageText, count);
}

void ShowLoadShortage(HWND owner, int count) {
    ShowShortage(owner, kLoadShortageText, count);
}
