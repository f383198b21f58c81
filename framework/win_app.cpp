/*
 * Keeps a pointer to the application object, set by its constructor, and answers the global Afx
 * functions from it. Run dispatches messages until the loop ends and returns ExitInstance's value.
 * The application's name is the one given to the constructor, or else the executable's base name,
 * worked out once.
 */
#include "framework/win_app.h"

#include <cstring>

#include "framework/mbcs_path.h"
#include "framework/shown_text.h"

namespace {

CWinApp* g_app = nullptr;

// The module's file name without folder and extension.
CString ModuleBaseName() {
    wchar_t wide[MAX_PATH] = L"";
    ::GetModuleFileNameW(nullptr, wide, MAX_PATH);
    const CString shown = ProgramText(wide);
    const char* path = shown.GetString();
    const size_t slash = mbcs::LastBackslash(path);
    CString name(slash == mbcs::npos ? path : path + slash + 1);
    char* text = name.GetBuffer(name.GetLength());
    // A byte search is enough for the dot: 0x2E is never a trail byte in code page 932, whereas
    // the backslash's 0x5C can be.
    char* dot = strrchr(text, '.');
    if (dot != nullptr) {
        *dot = '\0';
    }
    name.ReleaseBuffer();
    return name;
}

} // namespace

CWinApp::CWinApp(const char* appName) : m_strAppName(appName) {
    g_app = this;
}

CWinApp::~CWinApp() {
    if (g_app == this) {
        g_app = nullptr;
    }
}

int CWinApp::Run() {
    MSG message;
    // WM_QUIT (0) and an error (-1) both end the loop; the code posted with WM_QUIT is not used.
    while (::GetMessageW(&message, nullptr, 0, 0) > 0) {
        ::TranslateMessage(&message);
        ::DispatchMessageW(&message);
    }
    return ExitInstance();
}

bool CWinApp::OnCmdMsg(UINT id) {
    if (id == ID_HELP) {
        OnHelp();
        return true;
    }
    return false;
}

void CWinApp::OnHelp() {
    // No help file ships with the program; the command is accepted and does nothing.
}

void CWinApp::SetRegistryKey(const char*) {}

CWinApp* AfxGetApp() {
    return g_app;
}

CWnd* AfxGetMainWnd() {
    return g_app != nullptr ? g_app->m_pMainWnd : nullptr;
}

HINSTANCE AfxGetInstanceHandle() {
    return ::GetModuleHandleW(nullptr);
}

const char* AfxGetAppName() {
    static const CString moduleName = ModuleBaseName();
    if (g_app != nullptr && !g_app->m_strAppName.IsEmpty()) {
        return g_app->m_strAppName;
    }
    return moduleName;
}

void AfxEnableControlContainer() {}
