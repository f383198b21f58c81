// CTransferDlg: the main window. It owns the queue, the run state and the state-file
// header, and routes every user action to the code that handles it.
#pragma once

#include <optional>

#include "framework/dialog.h"
#include "framework/list_ctrl.h"
#include "framework/progress_ctrl.h"
#include "state/state_file.h"
#include "state/state_folder_claim.h"
#include "state/state_journal.h"
#include "view/queue_refresh.h"
#include "view/queue_view.h"
#include "transfer/queue/transfer_list.h"
#include "transfer/run/transfer_run.h"
#include "ui/execute_button.h"
#include "ui/message_box_reporter.h"
#include "ui/session_block.h"

class CTransferDlg : public CDialog {
public:
    // What the run's items come to goes to `reporter`, or to message boxes when none is given.
    explicit CTransferDlg(CWnd* parent = nullptr, TransferReporter* reporter = nullptr);
    ~CTransferDlg() override;

    // WM_DROPFILES of this window and of the mini window.
    void OnDropFiles(HDROP drop);

    HICON m_hIcon;
    CString m_destination;
    bool m_destinationExact = true; // false: the box holds a folder 932 cannot write
    CListCtrl m_list;
    TransferList m_items; // holds the count
    int m_copyFlag = 0;   // 1 = copy, 0 = move
    MessageBoxReporter m_errorBoxes;
    ExecuteButton m_executeButton;  // the run's start and end on the Execute button
    StateFolderClaim m_folderClaim; // this folder's init.dat is ours, unless another has it
    StateJournal m_journal;         // init.dat kept in step with the queue; outlives the worker
    TransferRun m_run;              // running, current index, cancel
    CProgressCtrl m_progress;
    StateHeader m_header{};
    UnloadedRecords m_unloaded; // records of init.dat the load had no room for

    QueueView Queue() {
        return QueueView{m_items, m_list, m_progress,
                         m_run.IsWaiting() ? m_run.CurrentIndex() : -1};
    }

protected:
    void DoDataExchange(CDataExchange* exchange) override;
    BOOL PreTranslateMessage(MSG* message) override;
    BOOL OnInitDialog() override;
    void OnCancel() override;

    DECLARE_MESSAGE_MAP()
    void OnSysCommand(UINT id, LPARAM lParam);
    void OnPaint();
    HCURSOR OnQueryDragIcon();
    void OnBrowse();
    void OnExecute();
    void OnTimer(UINT_PTR id);
    void OnShrink();
    void OnListKeyDown(NMHDR* header, LRESULT* result);
    // The owner-data list view asks for every text it shows.
    void OnListGetDispInfo(NMHDR* header, LRESULT* result);
    BOOL OnQueryEndSession();
    void OnEndSession(BOOL ending);

private:
    // Waits for a stopped worker, then saves; true when the window may end (saved, or the
    // user chose to end without saving).
    bool WaitForWorkerAndSave();
    // SaveState, tried once more with the emergency reserve given back when memory is short.
    void SaveWithRoom();
    // The whole save in place of the journal's file; false (the journal going on with the file
    // as it was) when it failed, with `error` set for a file error.
    bool SaveOverJournal(std::optional<CFileException>& error);
    // The journal on the file the load left, and the run's items recorded in it.
    void StartJournal(const LoadedFile& found);
    // The items taken in since the last time (soon), and the destination, into init.dat.
    void JournalQueue();
    // At the session's end: waits a bounded time for a stopped worker, closing the boxes it
    // shows meanwhile, so the system's few seconds are never spent in an error box. False
    // when the worker still runs at the bound: it is left to end with the process.
    bool EndWorkerForSession();
    // The reason the system names while a run or a save is in progress, or none.
    void UpdateSessionBlock();

    bool m_closing = false;       // a close is waiting for a stopped worker or the user
    bool m_unkept = false;        // another program holds init.dat: this queue is not kept
    bool m_sessionEnding = false; // the session's end is announced: nothing more is started
    int m_dropDepth = 0;          // drops in progress, nested ones included
    bool m_closePending = false;  // a close waits for the outermost drop to end
    QueueRefresh m_refresh;       // the one-second refresh's memory between ticks
    SessionBlock m_sessionBlock{m_hWnd};
};
