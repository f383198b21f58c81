// CListCtrl: the list view control in report view, with the messages the program uses.
#pragma once

#include "framework/wnd.h"

class CListCtrl : public CWnd {
public:
    int InsertColumn(int column, const char* heading, int format = LVCFMT_LEFT, int width = -1);
    int InsertItem(int row, const char* text);
    BOOL SetItemText(int row, int column, const char* text);
    CString GetItemText(int row, int column) const;
    BOOL DeleteItem(int row) { return static_cast<BOOL>(SendMessage(LVM_DELETEITEM, row)); }
    int GetItemCount() const { return static_cast<int>(SendMessage(LVM_GETITEMCOUNT)); }
    int GetSelectionMark() const { return static_cast<int>(SendMessage(LVM_GETSELECTIONMARK)); }
    int SetSelectionMark(int row) {
        return static_cast<int>(SendMessage(LVM_SETSELECTIONMARK, 0, row));
    }
    // The number of rows of an owner-data list view, whose texts its parent supplies.
    BOOL SetItemCountEx(int count, DWORD flags) {
        return static_cast<BOOL>(SendMessage(LVM_SETITEMCOUNT, count, flags));
    }
    // The first row in view, and how many whole rows the view holds.
    int GetTopIndex() const { return static_cast<int>(SendMessage(LVM_GETTOPINDEX)); }
    int GetCountPerPage() const { return static_cast<int>(SendMessage(LVM_GETCOUNTPERPAGE)); }
    BOOL RedrawItems(int first, int last) {
        return static_cast<BOOL>(SendMessage(LVM_REDRAWITEMS, first, last));
    }
};
