/*
 * Links the test dialog's controls and messages to the intake and queue code. A drop goes to
 * TakeDrop with the dialog's fields and queue, and the list gets its texts from the queue through
 * OnListGetDispInfo. Atomic counters tell the test's thread how far the handlers have come, while
 * m_probe lets a test run code on the dialog's own thread.
 */
#include "tests/intake/intake_dialog.h"

#include "res/resource.h"

IntakeDialog::IntakeDialog() : CDialog(IDD_TRANSFER_DIALOG) {}

IntakeDialog::~IntakeDialog() {
    if (m_finalCount != nullptr) {
        *m_finalCount = m_items.Count();
    }
}

void IntakeDialog::DoDataExchange(CDataExchange* exchange) {
    DDX_ExactText(exchange, IDC_DESTINATION, m_destination, m_destinationExact);
    DDX_Control(exchange, IDC_QUEUE_LIST, m_list);
    DDX_Check(exchange, IDC_COPY, m_copyFlag);
    DDX_Control(exchange, IDC_PROGRESS, m_progress);
}

BOOL IntakeDialog::OnInitDialog() {
    CDialog::OnInitDialog();
    m_progress.SetRange32(0, 1);
    m_progress.SetPos(0);
    static const char* const kHeaders[] = {"ファイル名", "サイズ", "転送サイズ",
                                           "％",         "転送先", "タイプ"};
    static const int kWidths[] = {100, 50, 50, 30, 100, 60};
    for (int column = 0; column < 6; ++column) {
        m_list.InsertColumn(column, kHeaders[column], column == 3 ? LVCFMT_RIGHT : LVCFMT_LEFT,
                            kWidths[column]);
    }
    UpdateData(FALSE);
    return TRUE;
}

BEGIN_MESSAGE_MAP(IntakeDialog, CDialog)
ON_WM_DROPFILES()
ON_NOTIFY(LVN_KEYDOWN, IDC_QUEUE_LIST, OnListKeyDown)
ON_NOTIFY(LVN_GETDISPINFOW, IDC_QUEUE_LIST, OnListGetDispInfo)
if (message == kProbeMessage) {
    OnProbe();
    return true;
}
END_MESSAGE_MAP()

void IntakeDialog::OnDropFiles(HDROP drop) {
    // Counting in a destructor covers a throwing TakeDrop too, and it comes after Default(), so a
    // test that waits for the count finds the message fully handled.
    struct Done {
        std::atomic<int>& count;
        ~Done() { ++count; }
    } done{m_dropsDone};
    ++m_dropsStarted;
    IntakeWindow window{*this, m_destination, m_destinationExact, m_copyFlag, Queue()};
    if (TakeDrop(window, drop)) {
        Default();
    }
}

void IntakeDialog::OnListKeyDown(NMHDR* header, LRESULT* result) {
    if (reinterpret_cast<NMLVKEYDOWN*>(header)->wVKey == VK_DELETE) {
        // Counted before the row goes: another thread that sees the new count may still find the
        // old row.
        ++m_deleteKeys;
        const int mark = m_list.GetSelectionMark();
        // Without a selection mark the key is counted but removes nothing.
        if (mark != -1) {
            QueueView view = Queue();
            RemoveQueueRow(view, mark);
        }
    }
    *result = 0;
}

void IntakeDialog::OnCancel() {
    ++m_closes;
    CDialog::OnCancel();
}

void IntakeDialog::OnProbe() {
    if (m_probe) {
        m_probe(*this);
    }
}

void IntakeDialog::OnListGetDispInfo(NMHDR* header, LRESULT* result) {
    QueueView view = Queue();
    AnswerQueueRowText(view, reinterpret_cast<NMLVDISPINFOW*>(header));
    *result = 0;
}
