#include "app/transfer_app.h"

#include "framework/scoped_handles.h"
#include "ui/transfer_dlg.h"

CTransferApp theApp;

BOOL CTransferApp::InitInstance() {
    // For the folder browser, on the window's thread, until the program ends.
    const ComApartment com;
    InitCommonControls();
    CWinApp::InitInstance();
    AfxEnableControlContainer();
    SetRegistryKey("アプリケーション ウィザードで生成されたローカル アプリケーション");

    CTransferDlg dialog;
    m_pMainWnd = &dialog;
    dialog.DoModal();
    m_pMainWnd = nullptr;
    return FALSE;
}
