// AfxBeginThread: starts a worker thread running a plain function. The returned object
// deletes itself when the thread ends; callers that keep it must not use it after that.
#pragma once

#include "framework/win32.h"

using AFX_THREADPROC = UINT(__cdecl*)(LPVOID);

class CWinThread {
public:
    HANDLE m_hThread = nullptr;
    DWORD m_nThreadID = 0;
    AFX_THREADPROC m_pfnThreadProc = nullptr;
    LPVOID m_pThreadParams = nullptr;
};

CWinThread* AfxBeginThread(AFX_THREADPROC procedure, LPVOID parameter,
                           int priority = THREAD_PRIORITY_NORMAL, UINT stackSize = 0,
                           DWORD createFlags = 0, LPSECURITY_ATTRIBUTES security = nullptr);
