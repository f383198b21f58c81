#include "ui/transfer_dlg.h"

#include <cstring>
#include <iterator>
#include <new>
#include <optional>
#include <string>

#include <shlobj.h>

#include "framework/ansi_name.h"
#include "framework/dpi_scale.h"
#include "framework/drop_filter.h"
#include "framework/file.h"
#include "framework/file_exception.h"
#include "framework/memory_reserve.h"
#include "framework/message_pump.h"
#include "framework/scoped_handles.h"
#include "framework/shown_text.h"
#include "framework/win_app.h"
#include "intake/drop_intake.h"
#include "intake/intake_messages.h"
#include "res/resource.h"
#include "state/field_text.h"
#include "ui/about_dlg.h"
#include "ui/child_dlg.h"
#include "ui/close_question.h"
#include "ui/journal_failed_box.h"
#include "ui/state_held_box.h"

namespace {

constexpr UINT_PTR kRefreshTimer = 1;
constexpr UINT kRefreshPeriodMs = 1000;
// Keeps the destination within the browse buffer and the state file's field.
constexpr int kDestinationLimit = sizeof(TransferItem::destination) - 1;
static_assert(sizeof(StateHeader::destination) == sizeof(TransferItem::destination));

constexpr char kEndText[] = "　　　　　　　 ∧　∧\n終わったぞ＞(゜Д゜)y-~~";
constexpr char kEndCaption[] = "糸冬　了";
constexpr char kBrowseTitle[] = "フォルダをえらべ　(゜Д゜)ｺﾞﾙｧ";
// The system gives each of the session's two messages about 5 s before it offers to end us.
constexpr DWORD kSessionWorkerWaitMs = 2000;

struct ColumnSpec {
    const char* header;
    int format;
    int width; // pixels at 96 DPI
};

constexpr ColumnSpec kColumns[] = {
    {"ファイル名", LVCFMT_LEFT, 100}, {"サイズ", LVCFMT_LEFT, 50},  {"転送サイズ", LVCFMT_LEFT, 50},
    {"％", LVCFMT_RIGHT, 30},         {"転送先", LVCFMT_LEFT, 100}, {"タイプ", LVCFMT_LEFT, 60},
};

// Counts a drop in progress for as long as its handler runs, however it ends.
class DropInProgress {
public:
    explicit DropInProgress(int& depth) : m_depth(depth) { ++m_depth; }
    ~DropInProgress() { --m_depth; }
    DropInProgress(const DropInProgress&) = delete;
    DropInProgress& operator=(const DropInProgress&) = delete;

private:
    int& m_depth;
};

// Raises a flag for as long as a handler runs, however it ends.
class RaisedFlag {
public:
    explicit RaisedFlag(bool& flag) : m_flag(flag) { m_flag = true; }
    ~RaisedFlag() { m_flag = false; }
    RaisedFlag(const RaisedFlag&) = delete;
    RaisedFlag& operator=(const RaisedFlag&) = delete;

private:
    bool& m_flag;
};

// Closes the message boxes a thread shows (its error boxes have OK only).
BOOL CALLBACK CloseBox(HWND window, LPARAM) {
    char className[16] = "";
    if (::GetClassNameA(window, className, sizeof className) > 0 &&
        strcmp(className, "#32770") == 0) {
        ::PostMessageA(window, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
    }
    return TRUE;
}

// Opens the folder browser on the folder in the buffer it was given.
int CALLBACK BrowseCallbackProc(HWND window, UINT message, LPARAM, LPARAM data) {
    if (message == BFFM_INITIALIZED && data != 0) {
        ::SendMessageW(window, BFFM_SETSELECTIONW, TRUE, data);
    }
    return 0;
}

} // namespace

CTransferDlg::CTransferDlg(CWnd* parent, TransferReporter* reporter)
    : CDialog(IDD_TRANSFER_DIALOG, parent),
      m_hIcon(::LoadIconW(AfxGetInstanceHandle(), MAKEINTRESOURCEW(IDR_MAINFRAME))),
      m_executeButton(*this, IDC_EXECUTE),
      m_run(m_items, reporter != nullptr ? *reporter : m_errorBoxes, m_executeButton) {}

CTransferDlg::~CTransferDlg() = default;

void CTransferDlg::DoDataExchange(CDataExchange* exchange) {
    DDX_ExactText(exchange, IDC_DESTINATION, m_destination, m_destinationExact);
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
ON_NOTIFY(LVN_GETDISPINFOW, IDC_QUEUE_LIST, OnListGetDispInfo)
ON_WM_QUERYENDSESSION()
ON_WM_ENDSESSION()
END_MESSAGE_MAP()

BOOL CTransferDlg::OnInitDialog() {
    CDialog::OnInitDialog();

    const HMENU systemMenu = GetSystemMenu(FALSE);
    if (systemMenu != nullptr) {
        wchar_t aboutText[256] = L"";
        ::LoadStringW(AfxGetInstanceHandle(), IDS_ABOUTBOX, aboutText,
                      static_cast<int>(std::size(aboutText)));
        if (aboutText[0] != L'\0') {
            ::AppendMenuW(systemMenu, MF_SEPARATOR, 0, nullptr);
            ::AppendMenuW(systemMenu, MF_STRING, IDM_ABOUTBOX, aboutText);
        }
    }

    SetIcon(m_hIcon, TRUE);
    SetIcon(m_hIcon, FALSE);
    LetDropsThrough(m_hWnd);

    m_run.SetIdle();

    SetTimer(kRefreshTimer, kRefreshPeriodMs);

    m_progress.SetRange32(0, 1);
    m_progress.SetPos(0);

    ::SendMessageW(GetDlgItem(IDC_DESTINATION), EM_LIMITTEXT, kDestinationLimit, 0);

    for (int column = 0; column < static_cast<int>(std::size(kColumns)); ++column) {
        m_list.InsertColumn(column, kColumns[column].header, kColumns[column].format,
                            ScaleForDpi(kColumns[column].width));
    }

    // The first program of this folder keeps its init.dat; another one works on without it.
    if (!m_folderClaim.Claim()) {
        m_unkept = true;
        ShowStateHeld(m_hWnd);
        UpdateData(FALSE);
        return TRUE;
    }
    // Held open from here to the close, so init.dat follows the queue and nothing else writes
    // it meanwhile. A file error abandons the rest of the set-up.
    QueueView queue = Queue();
    LoadedFile found;
    try {
        LoadState(m_journal.File(), m_header, m_destination, m_items, m_unloaded, &found);
    } catch (const CFileException& error) {
        ShowQueueRows(queue); // what came in before a read failed is shown, as it is kept
        if (m_journal.File().IsOpen() || error.m_lOsError != ERROR_SHARING_VIOLATION) {
            StartJournal(found); // a read that failed part-way: the rest stays in the file
            throw;
        }
        // A program that writes it holds it (one that claims no folder): this one works on
        // without it.
        m_unkept = true;
        ShowStateHeld(m_hWnd);
    }
    ShowQueueRows(queue);
    if (!m_unkept) {
        StartJournal(found);
    }
    if (m_unloaded.count > 0) {
        ShowLoadShortage(m_hWnd, m_items.Count());
    }

    UpdateData(FALSE);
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

void CTransferDlg::OnCancel() {
    if (m_run.IsRunning() || m_closing) {
        return;
    }
    if (m_dropDepth > 0) {
        // The drop goes on adding rows after this handler: the close waits until the
        // outermost drop has ended, so the save holds all of them.
        m_closePending = true;
        return;
    }
    bool end = false;
    {
        const RaisedFlag closing(m_closing);
        m_sessionBlock.Block(kSaveBlockReason);
        end = WaitForWorkerAndSave();
        UpdateSessionBlock();
    }
    if (end) {
        CDialog::OnCancel();
    }
}

void CTransferDlg::SaveWithRoom() {
    try {
        SaveState(m_header, m_destination, m_items, m_unloaded);
    } catch (const std::bad_alloc&) {
        // The save's buffers did not fit: once more with the emergency reserve given back.
        ReleaseMemoryReserve();
        SaveState(m_header, m_destination, m_items, m_unloaded);
    }
}

bool CTransferDlg::SaveOverJournal(std::optional<CFileException>& error) {
    if (m_unkept) {
        return true; // another program keeps this folder's queue
    }
    // The file as whole as the journal can make it first: a kill in the middle of the save
    // leaves it. The save leaves finished items out, so every finished copy's bytes go to the
    // disk before, and its mark into the file, which a save that fails leaves to the journal.
    m_journal.PrepareSave();
    PumpMessagesUntil([&] { return m_journal.ReadyForSave(); });
    m_journal.Close(); // the save replaces the file the journal holds
    try {
        SaveWithRoom();
        return true;
    } catch (const CFileException& failed) {
        error = failed;
    } catch (const std::bad_alloc&) {
        // Still no room after the reserve: the file keeps what the journal writes.
    }
    m_journal.Reopen();
    m_journal.AppendNow(); // whatever the user chooses now, the file holds the queue
    return false;
}

bool CTransferDlg::WaitForWorkerAndSave() {
    if (m_run.WorkerActive()) {
        // A stopped worker still uses the list and the button: it must end before we do.
        m_run.WaitForWorker();
        if (m_run.IsRunning() || m_run.WorkerActive()) {
            return false; // a new run was started while we waited
        }
    }
    std::optional<CFileException> error;
    if (SaveOverJournal(error)) {
        return true;
    }
    // The standard box as for any file error, then the user may still end the program:
    // a save that keeps failing must not keep the window forever.
    if (error) {
        ReportFileException(*error, m_hWnd);
    }
    return AskEndWithoutSaving(m_hWnd);
}

void CTransferDlg::StartJournal(const LoadedFile& found) {
    m_journal.Start(found, m_header, m_items);
    if (m_journal.Active()) {
        m_run.SetJournal(&m_journal);
    }
}

void CTransferDlg::JournalQueue() {
    m_journal.Follow(m_header, m_destination);
}

bool CTransferDlg::EndWorkerForSession() {
    const DWORD thread = m_run.WorkerThreadId();
    const DWORD start = ::GetTickCount();
    PumpMessagesUntil([&] {
        if (!m_run.WorkerActive()) {
            return true;
        }
        if (thread != 0) {
            ::EnumThreadWindows(thread, CloseBox, 0); // the row stays unfinished, as after Stop
        }
        return ::GetTickCount() - start >= kSessionWorkerWaitMs;
    });
    if (m_run.WorkerActive()) {
        return false;
    }
    m_run.WaitForWorker(); // ended: this only forgets it
    return true;
}

BOOL CTransferDlg::OnQueryEndSession() {
    // Nothing is carried out after the announcement: the run stops as Stop does (a copy
    // within one chunk), and every item is in init.dat before the session may end. The file
    // is not written anew here: the journal holds the queue, and the next close compacts it.
    m_sessionEnding = true;
    if (m_run.IsRunning()) {
        m_run.Stop();
    }
    EndWorkerForSession();
    JournalQueue();
    m_journal.AppendNow();
    return TRUE;
}

void CTransferDlg::OnEndSession(BOOL ending) {
    if (!ending) {
        m_sessionEnding = false; // the session goes on, and so do we
        UpdateSessionBlock();
        return;
    }
    EndWorkerForSession();
    if (m_journal.Active()) {
        m_journal.AppendNow(); // the queue is in init.dat already; compacted at the next close
    } else {
        // Without the journal only the whole save keeps the queue.
        std::optional<CFileException> error;
        m_sessionBlock.Block(kSaveBlockReason);
        SaveOverJournal(error);
    }
    m_sessionBlock.Unblock();
    CDialog::OnCancel();
}

void CTransferDlg::UpdateSessionBlock() {
    if (m_run.WorkerActive()) {
        m_sessionBlock.Block(kRunBlockReason);
    } else {
        m_sessionBlock.Unblock();
    }
}

void CTransferDlg::OnSysCommand(UINT id, LPARAM) {
    if ((id & 0xFFF0) == IDM_ABOUTBOX) {
        CAboutDlg about(this);
        about.DoModal();
    } else {
        Default();
    }
}

void CTransferDlg::OnPaint() {
    if (!IsIconic()) {
        Default();
        return;
    }
    PaintContext paint(m_hWnd);
    SendMessage(WM_ICONERASEBKGND, reinterpret_cast<WPARAM>(paint.Handle()), 0);
    const int iconWidth = ::GetSystemMetrics(SM_CXICON);
    const int iconHeight = ::GetSystemMetrics(SM_CYICON);
    RECT client;
    GetClientRect(&client);
    const int x = (client.right - client.left - iconWidth + 1) / 2;
    const int y = (client.bottom - client.top - iconHeight + 1) / 2;
    ::DrawIcon(paint.Handle(), x, y, m_hIcon);
}

HCURSOR CTransferDlg::OnQueryDragIcon() {
    return static_cast<HCURSOR>(m_hIcon);
}

void CTransferDlg::OnDropFiles(HDROP drop) {
    IntakeWindow window{*this, m_destination, m_destinationExact, m_copyFlag, Queue()};
    bool passOn = false;
    std::optional<CFileException> fileError;
    {
        const DropInProgress inDrop(m_dropDepth);
        try {
            passOn = TakeDrop(window, drop);
            JournalQueue();
        } catch (const CFileException& error) {
            if (m_dropDepth > 1 || !m_closePending) {
                throw;
            }
            fileError = error; // reported here, as the framework would, before the close
        }
    }
    if (fileError) {
        ReportFileException(*fileError, m_hWnd);
    } else if (passOn) {
        Default();
    }
    if (m_dropDepth == 0 && m_closePending) {
        m_closePending = false;
        OnCancel(); // refused like any close when a run was started meanwhile
    }
}

void CTransferDlg::OnBrowse() {
    // Read in the wide form: the ANSI one is a best fit ("café" gives "cafe", "a¥b" "a\b"),
    // another folder.
    const std::wstring current = ShownText(m_destination);
    const std::wstring title = ShownText(kBrowseTitle);
    wchar_t folder[MAX_PATH] = L"";

    BROWSEINFOW browse{};
    browse.hwndOwner = m_hWnd;
    browse.pidlRoot = nullptr;
    browse.pszDisplayName = folder;
    browse.lpszTitle = title.c_str();
    browse.ulFlags = BIF_RETURNONLYFSDIRS | BIF_NEWDIALOGSTYLE;
    browse.lpfn = BrowseCallbackProc;
    browse.lParam = current.empty() ? 0 : reinterpret_cast<LPARAM>(current.c_str());
    const LPITEMIDLIST picked = ::SHBrowseForFolderW(&browse);
    if (picked != nullptr) {
        if (::SHGetPathFromIDListW(picked, folder)) {
            std::string exact;
            if (ToExactAnsi(folder, exact)) {
                m_destination = exact.c_str();
                m_destinationExact = true;
            } else {
                ShowDestinationNotAnsi(m_hWnd);
            }
        }
        ::CoTaskMemFree(picked);
    }
    UpdateData(FALSE);
}

void CTransferDlg::OnExecute() {
    if (m_sessionEnding && !m_run.IsRunning()) {
        return; // the session is ending: no new run
    }
    UpdateData(TRUE);
    m_run.ExecutePressed();
    UpdateSessionBlock();
    UpdateData(FALSE);
}

void CTransferDlg::OnTimer(UINT_PTR) {
    UpdateData(TRUE);
    JournalQueue(); // also during a long drop, whose scan lets the tick in
    QueueView queue = Queue();
    UpdateSessionBlock();
    // No box holds up the session's end: the end is announced if the session goes on.
    if (!m_sessionEnding && m_journal.TakeFailure()) {
        ShowJournalFailed(m_hWnd);
    }
    if (!m_sessionEnding && m_run.TakeEnded()) {
        m_refresh.RefreshAllRows(queue);
        ShowMessageBox(m_hWnd, kEndText, kEndCaption, MB_OK);
    } else if (m_run.IsRunning()) {
        m_refresh.RefreshRunRows(queue, m_run.CurrentIndex());
    }
    m_refresh.ShowTotals(queue);
    UpdateData(FALSE);
    Default();
}

void CTransferDlg::OnShrink() {
    RECT shown;
    GetWindowRect(&shown);

    // Owned by this window; it is centred in the work area because we are hidden by then.
    CchildDlg mini(this);
    mini.m_pMainDlg = this;

    ModifyStyle(WS_VISIBLE, 0);
    ::RedrawWindow(::GetDesktopWindow(), &shown, nullptr, RDW_INVALIDATE | RDW_ALLCHILDREN);

    mini.DoModal();

    ModifyStyle(0, WS_VISIBLE);
    ::RedrawWindow(::GetDesktopWindow(), nullptr, nullptr,
                   RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN);
    Invalidate(TRUE);
}

void CTransferDlg::OnListKeyDown(NMHDR* header, LRESULT* result) {
    const auto* key = reinterpret_cast<const NMLVKEYDOWN*>(header);
    // While a close waits for a drop, the queue stays as the user left it when closing.
    if (key->wVKey == VK_DELETE && !m_closePending) {
        const int mark = m_list.GetSelectionMark();
        if (mark != -1) {
            QueueView queue = Queue();
            m_journal.Remove(mark, [&] { RemoveQueueRow(queue, mark); });
            m_refresh.RowRemoved(mark);
        }
    }
    *result = 0;
}

void CTransferDlg::OnListGetDispInfo(NMHDR* header, LRESULT* result) {
    QueueView view = Queue();
    // The row a worker is on changes until the next tick takes it.
    const int32_t busyRow = m_run.WorkerActive() ? m_run.CurrentIndex() : -1;
    m_refresh.AnswerRowText(view, reinterpret_cast<NMLVDISPINFOW*>(header), busyRow);
    *result = 0;
}
