// CWinApp: the one application object. The entry point calls InitInstance; when it returns
// FALSE the application ends at once.
#pragma once

#include "framework/cstring.h"
#include "framework/wnd.h"

#ifndef ID_HELP
#define ID_HELP 0xE146
#endif

class CWinApp {
public:
    explicit CWinApp(const char* appName = nullptr);
    virtual ~CWinApp();
    CWinApp(const CWinApp&) = delete;
    CWinApp& operator=(const CWinApp&) = delete;

    virtual BOOL InitInstance() { return TRUE; }
    virtual int ExitInstance() { return 0; }
    virtual int Run(); // the message loop, for an application that keeps running

    // Commands that no window handled come here; true when handled.
    virtual bool OnCmdMsg(UINT id);
    void OnHelp();

    void SetRegistryKey(const char* key); // the program stores nothing in the registry

    CWnd* m_pMainWnd = nullptr;
    HINSTANCE m_hInstance = nullptr;
    CString m_strAppName; // the executable's name without extension unless given
};

CWinApp* AfxGetApp();
CWnd* AfxGetMainWnd();
HINSTANCE AfxGetInstanceHandle();
const char* AfxGetAppName();
void AfxEnableControlContainer();
