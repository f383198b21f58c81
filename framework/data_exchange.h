// Dialog data exchange: copies control values into a dialog's fields (save) or back (load).
#pragma once

#include "framework/cstring.h"
#include "framework/wnd.h"

class CDataExchange {
public:
    CDataExchange(CWnd* dialog, BOOL saveAndValidate)
        : m_bSaveAndValidate(saveAndValidate), m_pDlgWnd(dialog) {}
    BOOL m_bSaveAndValidate;
    CWnd* m_pDlgWnd;
};

void DDX_Text(CDataExchange* exchange, int id, CString& value);
void DDX_Check(CDataExchange* exchange, int id, int& value);
// Attaches the wrapper to the control on the first exchange.
void DDX_Control(CDataExchange* exchange, int id, CWnd& control);
