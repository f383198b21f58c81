// A main-window stand-in for intake tests: dialog template 102 with the destination and
// copy bindings, the six-column list view, the progress bar and the queue, handing drops to
// TakeDrop and the Delete key to RemoveQueueRow as the real window does.
#pragma once

#include <atomic>
#include <functional>
#include <string>
#include <vector>

#include "framework/dialog.h"
#include "framework/list_ctrl.h"
#include "framework/progress_ctrl.h"
#include "intake/drop_intake.h"
#include "view/queue_view.h"
#include "transfer/queue/transfer_list.h"

// Posted to the dialog; runs the probe installed in m_probe.
inline constexpr UINT kProbeMessage = WM_APP + 40;

class IntakeDialog : public CDialog {
public:
    IntakeDialog();
    ~IntakeDialog() override;

    CString m_destination;
    bool m_destinationExact = true;
    CListCtrl m_list;
    TransferList m_items;
    int m_copyFlag = 0;
    CProgressCtrl m_progress;

    std::atomic<int> m_dropsStarted{0}; // drops whose handler has begun
    std::atomic<int> m_dropsDone{0};    // drops whose handler has returned (or thrown)
    std::atomic<int> m_deleteKeys{0};   // Delete keys the list passed on
    std::atomic<int> m_closes{0};       // closes asked for (Escape, close box, WM_CLOSE)
    std::function<void(IntakeDialog&)> m_probe;
    std::atomic<int>* m_finalCount = nullptr; // receives the item count when the window goes

    QueueView Queue() { return QueueView{m_items, m_list, m_progress}; }

protected:
    void DoDataExchange(CDataExchange* exchange) override;
    BOOL OnInitDialog() override;
    void OnCancel() override;

    DECLARE_MESSAGE_MAP()
    void OnDropFiles(HDROP drop);
    void OnListKeyDown(NMHDR* header, LRESULT* result);
    // The owner-data list view asks for every text it shows.
    void OnListGetDispInfo(NMHDR* header, LRESULT* result);
    void OnProbe();
};

// What the queue holds, read on the dialog's thread.
struct ItemSnapshot {
    std::string source;
    std::string name;
    std::string destination;
    int32_t size;
    int32_t transferred;
    int32_t mode;
};
