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
// A text that must keep its exact form in the program's code page (a path): when the control's
// text has none, the save leaves `value` as it was and sets `exact` false, and the load leaves
// the control's text alone until a new value is set with `exact` true.
void DDX_ExactText(CDataExchange* exchange, int id, CString& value, bool& exact);
void DDX_Check(CDataExchange* exchange, int id, int& value);
// Attaches the wrapper to the control on the first exchange.
void DDX_Control(CDataExchange* exchange, int id, CWnd& control);
