#include "ui/transfer_dlg.h"

#include "intake/drop_intake.h"
#include "res/resource.h"
#include "ui/about_dlg.h"
#include "ui/child_dlg.h"
#include "framework/win_app.h"

CTransferDlg::CTransferDlg(CWnd* parent)
    : CDialog(IDD_TRANSFER_DIALOG, parent),
      m_hIcon(::LoadIconA(AfxGetInstanceHandle(), MAKEINTRESOURCEA(IDR_MAINFRAME))),
      m_run(m_items, *this, IDC_EXECUTE) {}

CTransferDlg::~CTransferDlg() = default;

void CTransferDlg::DoDataExchange(CDataExchange* exchange) {
    DDX_Text(exchange, IDC_DESTINATION, m_destination);
    DDX_Control(exchange, IDC_QUEUE_LIST, m_list);
    DDX_Check(exchange, IDC_COPY, m_copyFlag);
    DDX_Control(exchange, IDC_PROGRESS, m_progress);
}

BEGIN_MESSAGE_MAP(CTransferDlg, CDialog)
    ON_WM_SYSCOMMAND()
    ON_WM_PAINT()
    ON_WM_QUERYDRAGICON()
    ON_WM_DROPFILES()
    ON_BN_CLICKED(IDC_BROWSE, OnBrowse)
    ON_BN_CLICKED(IDC_EXECUTE, OnExecute)
    ON_WM_TIMER()
    ON_BN_CLICKED(IDC_SHRINK, OnShrink)
    ON_NOTIFY(LVN_KEYDOWN, IDC_QUEUE_LIST, OnListKeyDown)
END_MESSAGE_MAP()

BOOL CTransferDlg::OnInitDialog() {
    CDialog::OnInitDialog();
    return TRUE;
}

BOOL CTransferDlg::PreTranslateMessage(MSG* message) {
    if (message->message == WM_KEYDOWN &&
        (message->wParam == VK_RETURN || message->wParam == VK_ESCAPE) &&
        (message->hwnd == m_hWnd || ::IsChild(m_hWnd, message->hwnd))) {
        return TRUE;
    }
    return CDialog::PreTranslateMessage(message);
}

void CTransferDlg::OnCancel() { CDialog::OnCancel(); }

void CTransferDlg::OnSysCommand(UINT, LPARAM) { Default(); }

void CTransferDlg::OnPaint() { Default(); }

HCURSOR CTransferDlg::OnQueryDragIcon() { return static_cast<HCURSOR>(m_hIcon); }

void CTransferDlg::OnDropFiles(HDROP drop) {
    IntakeWindow window{*this, m_destination, m_copyFlag, Queue()};
    if (TakeDrop(window, drop)) {
        Default();
    }
}

void CTransferDlg::OnBrowse() {}

void CTransferDlg::OnExecute() {}

void CTransferDlg::OnTimer(UINT_PTR) { Default(); }

void CTransferDlg::OnShrink() {}

void CTransferDlg::OnListKeyDown(NMHDR*, LRESULT* result) { *result = 0; }
