// AfxBeginThread: starts a worker thread running a plain function. By default the returned
// object deletes itself when the thread ends, and callers must not use it after that. An
// owner that wants to wait for the thread starts it suspended, clears m_bAutoDelete, resumes
// it, waits on m_hThread and deletes the object itself.
#pragma once

#include "framework/win32.h"

using AFX_THREADPROC = UINT(__cdecl*)(LPVOID);

class CWinThread {
public:
    CWinThread() = default;
    ~CWinThread(); // closes the thread's handle
    CWinThread(const CWinThread&) = delete;
    CWinThread& operator=(const CWinThread&) = delete;

    DWORD ResumeThread() { return ::ResumeThread(m_hThread); }

    HANDLE m_hThread = nullptr;
    DWORD m_nThreadID = 0;
    BOOL m_bAutoDelete = TRUE; // read when the thread ends
    AFX_THREADPROC m_pfnThreadProc = nullptr;
    LPVOID m_pThreadParams = nullptr;
};

CWinThread* AfxBeginThread(AFX_THREADPROC procedure, LPVOID parameter,
                           int priority = THREAD_PRIORITY_NORMAL, UINT stackSize = 0,
                           DWORD createFlags = 0, LPSECURITY_ATTRIBUTES security = nullptr);
