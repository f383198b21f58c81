// CDialog: a dialog from a resource template, run modally by our own loop so that
// PreTranslateMessage sees every message of the dialog and its controls.
#pragma once

#include "framework/data_exchange.h"
#include "framework/message_map.h"
#include "framework/wnd.h"

class CDialog : public CWnd {
public:
    explicit CDialog(UINT templateId, CWnd* parent = nullptr)
        : m_templateId(templateId), m_pParentWnd(parent) {}
    ~CDialog() override;

    // Disables the owner, runs until EndDialog, re-enables the owner; returns the result.
    virtual INT_PTR DoModal();
    virtual BOOL OnInitDialog(); // centres the dialog; TRUE lets the system set the focus
    virtual void OnOK();
    virtual void OnCancel();
    void EndDialog(int result);

    BOOL UpdateData(BOOL saveAndValidate = TRUE);
    BOOL PreTranslateMessage(MSG* message) override; // the dialog's keyboard handling

protected:
    virtual void DoDataExchange(CDataExchange*) {}
    // The message map; true when handled. Derived maps chain to this one.
    virtual bool OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result);

    // Called from a handler: the message goes on to default processing once the handler returns.
    void Default() { m_msgHandled = false; }
    bool IsMsgHandled() const { return m_msgHandled; }

    void CenterWindow(HWND owner);

private:
    static INT_PTR CALLBACK DialogProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    INT_PTR Dispatch(UINT message, WPARAM wParam, LPARAM lParam);

    UINT m_templateId;
    CWnd* m_pParentWnd;
    bool m_msgHandled = true;
    bool m_endRequested = false;
    INT_PTR m_modalResult = -1;
};
