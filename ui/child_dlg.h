// CchildDlg: the mini window, a drop target that stands in for the hidden main window.
#pragma once

#include "framework/dialog.h"

class CTransferDlg;

class CchildDlg : public CDialog {
public:
    explicit CchildDlg(CWnd* parent = nullptr);

    CTransferDlg* m_pMainDlg = nullptr;

protected:
    void DoDataExchange(CDataExchange*) override {}
    BOOL OnInitDialog() override;
    DECLARE_MESSAGE_MAP()
    void OnDropFiles(HDROP drop);
};
