#include "ui/child_dlg.h"

#include "framework/drop_filter.h"
#include "res/resource.h"
#include "ui/transfer_dlg.h"

CchildDlg::CchildDlg(CWnd* parent) : CDialog(IDD_CHILD_DIALOG, parent) {}

BOOL CchildDlg::OnInitDialog() {
    LetDropsThrough(m_hWnd); // it stands in for the main window as a drop target
    return CDialog::OnInitDialog();
}

BEGIN_MESSAGE_MAP(CchildDlg, CDialog)
ON_WM_DROPFILES()
END_MESSAGE_MAP()

void CchildDlg::OnDropFiles(HDROP drop) {
    if (m_pMainDlg != nullptr) {
        m_pMainDlg->OnDropFiles(drop);
    }
    Default();
}
