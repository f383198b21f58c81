/*
 * Moves one control's value per call, in the direction m_bSaveAndValidate gives: nonzero reads the
 * control into the field, zero writes the field to the control. One DoDataExchange can therefore
 * serve both loading and saving.
 */
#include "framework/data_exchange.h"

#include <string>

void DDX_Text(CDataExchange* exchange, int id, CString& value) {
    const HWND control = exchange->m_pDlgWnd->GetDlgItem(id);
    if (exchange->m_bSaveAndValidate) {
        value = exchange->m_pDlgWnd->GetDlgItemText(id);
        return;
    }
    // Only a changed text is set, so the caret and selection of an edit survive a refresh.
    const std::wstring shown = ShownText(value);
    if (WideWindowText(control) != shown) {
        ::SetWindowTextW(control, shown.c_str());
    }
}

void DDX_ExactText(CDataExchange* exchange, int id, CString& value, bool& exact) {
    const HWND control = exchange->m_pDlgWnd->GetDlgItem(id);
    if (exchange->m_bSaveAndValidate) {
        std::string text;
        exact = ExactWindowText(control, text);
        if (exact) {
            value = text.c_str();
        }
        return;
    }
    // After a refused save `exact` is still false, so a refresh keeps what was typed instead of
    // covering it with the older value.
    if (exact) {
        DDX_Text(exchange, id, value);
    }
}

void DDX_Check(CDataExchange* exchange, int id, int& value) {
    const HWND control = exchange->m_pDlgWnd->GetDlgItem(id);
    if (exchange->m_bSaveAndValidate) {
        value = static_cast<int>(::SendMessageW(control, BM_GETCHECK, 0, 0));
    } else {
        ::SendMessageW(control, BM_SETCHECK, static_cast<WPARAM>(value), 0);
    }
}

void DDX_Control(CDataExchange* exchange, int id, CWnd& control) {
    // Later exchanges find the handle set and skip the lookup.
    if (control.m_hWnd == nullptr) {
        control.m_hWnd = exchange->m_pDlgWnd->GetDlgItem(id);
    }
}
