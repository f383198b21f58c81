/*
 * Starts a thread through the C runtime, with its procedure and parameter carried in a CWinThread.
 * AfxBeginThread fills in the object and sets the priority before the thread may run; ThreadEntry
 * then calls the procedure, turns an escaping exception into an exit code of -1, and deletes the
 * object if m_bAutoDelete is still set.
 */
#include "framework/win_thread.h"

#include <process.h>

namespace {

unsigned __stdcall ThreadEntry(void* parameter) {
    CWinThread* thread = static_cast<CWinThread*>(parameter);
    UINT code = 0;
    try {
        code = thread->m_pfnThreadProc(thread->m_pThreadParams);
    } catch (...) {
        code = static_cast<UINT>(-1); // no exception leaves a thread
    }
    // An owner that waits on the handle may delete the object as soon as we return.
    if (thread->m_bAutoDelete) {
        delete thread;
    }
    return code;
}

} // namespace

CWinThread::~CWinThread() {
    if (m_hThread != nullptr) {
        ::CloseHandle(m_hThread);
    }
}

CWinThread* AfxBeginThread(AFX_THREADPROC procedure, LPVOID parameter, int priority, UINT stackSize,
                           DWORD createFlags, LPSECURITY_ATTRIBUTES security) {
    auto* thread = new CWinThread;
    thread->m_pfnThreadProc = procedure;
    thread->m_pThreadParams = parameter;
    unsigned id = 0;
    // Created suspended whatever the caller asked: a running thread could delete the object before
    // its handle and id are stored.
    const uintptr_t handle =
        _beginthreadex(security, stackSize, ThreadEntry, thread, CREATE_SUSPENDED, &id);
    if (handle == 0) {
        delete thread;
        return nullptr;
    }
    thread->m_hThread = reinterpret_cast<HANDLE>(handle);
    thread->m_nThreadID = id;
    ::SetThreadPriority(thread->m_hThread, priority);
    if ((createFlags & CREATE_SUSPENDED) == 0) {
        thread->ResumeThread();
    }
    return thread;
}
