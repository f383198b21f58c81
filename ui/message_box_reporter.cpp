#include "ui/message_box_reporter.h"

#include <string>

#include "framework/memory_reserve.h"
#include "framework/shown_text.h"
#include "framework/win32.h"
#include "intake/intake_messages.h"

// The boxes have no owner, so the main window stays usable (Stop, the refresh) while one is
// open; the worker waits in the box until it is closed.

void MessageBoxReporter::CopyFailed(const QueuedItem&) {
    ShowMessageBox(nullptr, " ∧　∧\n(゜Д゜＃)＜コピー失敗したＹＯ！", "コピーエラー",
                   MB_ICONERROR | MB_OK);
}

void MessageBoxReporter::DiskSpaceShort(const QueuedItem&) {
    ShowMessageBox(nullptr, " ∧　∧\n(゜Д゜＃)＜しっかり管理汁！", "HDD容量が足りないYO！",
                   MB_ICONERROR | MB_OK);
}

void MessageBoxReporter::MemoryShort(const QueuedItem&) {
    const ShortageRoom room; // so that the box can open at all
    ShowMessageBox(nullptr, kRunShortageText, kShortageCaption, MB_OK | MB_ICONEXCLAMATION);
}

void MessageBoxReporter::TargetTaken(const QueuedItem& item) {
    // The row's name, so the user can find it (and Delete it, or the other one).
    const std::string text = kTargetTakenText + std::string(item.Name(), item.NameLength());
    ShowMessageBox(nullptr, text.c_str(), kTwinCaption, MB_ICONERROR | MB_OK);
}

void MessageBoxReporter::SourceKept(const QueuedItem& item) {
    // Where the file stayed, so the user can find it.
    const std::string text = kSourceKeptText + std::string(item.Source(), item.SourceLength());
    ShowMessageBox(nullptr, text.c_str(), kSourceKeptCaption, MB_ICONERROR | MB_OK);
}

void MessageBoxReporter::TooBigForVolume(const QueuedItem& item) {
    const std::string text = kTooBigText + std::string(item.Name(), item.NameLength());
    ShowMessageBox(nullptr, text.c_str(), kTooBigCaption, MB_ICONERROR | MB_OK);
}
