/*
 * Switches the button's label with the run; RunStarted must come before RunEnded, which uses the
 * handle stored there.
 */
#include "ui/execute_button.h"

#include <string>

#include "framework/shown_text.h"

namespace {

constexpr char kExecuteText[] = "実行";
constexpr char kStopText[] = "中止";

} // namespace

void ExecuteButton::RunStarted() {
    m_button = m_window.GetDlgItem(m_buttonId);
    SetShownWindowText(m_button, kStopText);
}

void ExecuteButton::RunStopped() {
    m_window.SetDlgItemText(m_buttonId, kExecuteText);
}

void ExecuteButton::RunEnded() {
    // Named so the buffer lives until SendMessageW returns.
    const std::wstring text = ShownText(kExecuteText);
    ::SendMessageW(m_button, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str()));
}
