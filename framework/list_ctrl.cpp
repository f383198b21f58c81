/*
 * Wraps the list view messages that carry text. Program text is made wide on the way in and
 * converted back on the way out; the structure sent only points to a local string or buffer, which
 * lives until the synchronous SendMessage returns.
 */
#include "framework/list_ctrl.h"

#include <iterator>
#include <string>

int CListCtrl::InsertColumn(int column, const char* heading, int format, int width) {
    std::wstring text = ShownText(heading);
    LVCOLUMNW info{};
    // A negative width, such as the default -1, leaves LVCF_WIDTH out of the mask, so the control
    // ignores info.cx.
    info.mask = LVCF_TEXT | LVCF_FMT | LVCF_SUBITEM | (width >= 0 ? LVCF_WIDTH : 0);
    info.fmt = format;
    info.cx = width;
    info.pszText = text.data();
    info.iSubItem = column;
    return static_cast<int>(
        SendMessage(LVM_INSERTCOLUMNW, column, reinterpret_cast<LPARAM>(&info)));
}

int CListCtrl::InsertItem(int row, const char* text) {
    std::wstring shown = ShownText(text);
    LVITEMW item{};
    item.mask = LVIF_TEXT;
    item.iItem = row;
    item.pszText = shown.data();
    return static_cast<int>(SendMessage(LVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&item)));
}

BOOL CListCtrl::SetItemText(int row, int column, const char* text) {
    std::wstring shown = ShownText(text);
    LVITEMW item{};
    item.iSubItem = column;
    item.pszText = shown.data();
    return static_cast<BOOL>(SendMessage(LVM_SETITEMTEXTW, row, reinterpret_cast<LPARAM>(&item)));
}

CString CListCtrl::GetItemText(int row, int column) const {
    wchar_t buffer[1100] = L"";
    LVITEMW item{};
    item.iSubItem = column;
    item.pszText = buffer;
    // The capacity includes the terminator, so at most 1099 characters come back.
    item.cchTextMax = static_cast<int>(std::size(buffer));
    SendMessage(LVM_GETITEMTEXTW, row, reinterpret_cast<LPARAM>(&item));
    return ProgramText(buffer);
}
