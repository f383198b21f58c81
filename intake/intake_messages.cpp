#include "intake/intake_messages.h"

#include <cstdio>
#include <string>

void ShowEmptyDestination(HWND owner) {
    ::MessageBoxA(owner, kEmptyDestinationText, kEmptyDestinationCaption, MB_OK | MB_ICONERROR);
}

void ShowDestinationTooLong(HWND owner) {
    ::MessageBoxA(owner, kDestinationTooLongText, kDestinationTooLongCaption, MB_OK | MB_ICONERROR);
}

void ShowLeftOut(HWND owner, const LeftOutCounts& counts) {
    struct Cause {
        int count;
        const char* caption;
        const char* line;
    };
    const Cause causes[] = {{counts.tooLong, kLeftOutCaption, kLeftOutLine},
                            {counts.notAnsi, kNotAnsiCaption, kNotAnsiLine},
                            {counts.loops, kLoopCaption, kLoopLine}};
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
        caption = caption == nullptr ? cause.caption : kLeftOutCaptionMixed;
    }
    if (caption != nullptr) {
        ::MessageBoxA(owner, text.c_str(), caption, MB_OK | MB_ICONEXCLAMATION);
    }
}
