// Message maps as plain if-chains. A class declares DECLARE_MESSAGE_MAP() and defines its map
// between BEGIN_MESSAGE_MAP and END_MESSAGE_MAP; each entry tests one message and calls one
// handler. A handler that calls Default() leaves the message to default processing.
#pragma once

#include "framework/win32.h"

// Turns a class's message map into one override of OnWndMsg, where a message runs down the entries
// in the order they are written. The first entry that matches calls its handler and returns
// IsMsgHandled(); when none matches, the base class's OnWndMsg gets the same message. A handler's
// answer travels back through result, which only some entries fill, separately from the returned
// bool. This macro goes in the class, and the entries stand between the other two in a source
// file. Members declared after it in the class are protected until another access specifier
// follows.
#define DECLARE_MESSAGE_MAP()                                                                      \
protected:                                                                                         \
    bool OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) override;

// Opens the function body that END_MESSAGE_MAP closes, and names the base class ThisBase for that
// closing line, which takes no arguments. The casts to void keep a map that uses none of the
// parameters free of warnings. Order matters where entries overlap, because ON_COMMAND does not
// look at the notification code. With ON_COMMAND(5, A) above ON_BN_CLICKED(5, B), a click arrives
// with LOWORD 5 and HIWORD 0, which is BN_CLICKED, so A runs and B is not reached. With the two
// swapped, B takes the clicks and A the other WM_COMMAND messages of that id.
#define BEGIN_MESSAGE_MAP(theClass, baseClass)                                                     \
    bool theClass::OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) {         \
        using ThisBase = baseClass;                                                                \
        (void)wParam;                                                                              \
        (void)lParam;                                                                              \
        (void)result;

// Reached only when no entry matched: a matching entry returns even if IsMsgHandled() answers
// false, so that message goes on neither to later entries nor to the base map from here. Naming
// ThisBase in the call makes it non-virtual; a plain OnWndMsg call would enter this override again
// without end. Maps are thus searched from the derived class towards its bases, and a derived
// entry hides a base entry for the same message and id.
#define END_MESSAGE_MAP()                                                                          \
    return ThisBase::OnWndMsg(message, wParam, lParam, result);                                    \
    }

// void OnSysCommand(UINT id, LPARAM lParam)
#define ON_WM_SYSCOMMAND()                                                                         \
    if (message == WM_SYSCOMMAND) {                                                                \
        OnSysCommand(static_cast<UINT>(wParam), lParam);                                           \
        return IsMsgHandled();                                                                     \
    }
// void OnPaint()
#define ON_WM_PAINT()                                                                              \
    if (message == WM_PAINT) {                                                                     \
        OnPaint();                                                                                 \
        return IsMsgHandled();                                                                     \
    }
// HCURSOR OnQueryDragIcon()
#define ON_WM_QUERYDRAGICON()                                                                      \
    if (message == WM_QUERYDRAGICON) {                                                             \
        result = reinterpret_cast<LRESULT>(OnQueryDragIcon());                                     \
        return IsMsgHandled();                                                                     \
    }
// void OnDropFiles(HDROP drop)
#define ON_WM_DROPFILES()                                                                          \
    if (message == WM_DROPFILES) {                                                                 \
        OnDropFiles(reinterpret_cast<HDROP>(wParam));                                              \
        return IsMsgHandled();                                                                     \
    }
// void OnTimer(UINT_PTR id)
#define ON_WM_TIMER()                                                                              \
    if (message == WM_TIMER) {                                                                     \
        OnTimer(static_cast<UINT_PTR>(wParam));                                                    \
        return IsMsgHandled();                                                                     \
    }
// BOOL OnQueryEndSession()
#define ON_WM_QUERYENDSESSION()                                                                    \
    if (message == WM_QUERYENDSESSION) {                                                           \
        result = OnQueryEndSession();                                                              \
        return IsMsgHandled();                                                                     \
    }
// void OnEndSession(BOOL ending)
#define ON_WM_ENDSESSION()                                                                         \
    if (message == WM_ENDSESSION) {                                                                \
        OnEndSession(static_cast<BOOL>(wParam));                                                   \
        return IsMsgHandled();                                                                     \
    }
// void handler()
#define ON_BN_CLICKED(id, handler)                                                                 \
    if (message == WM_COMMAND && LOWORD(wParam) == (id) && HIWORD(wParam) == BN_CLICKED) {         \
        handler();                                                                                 \
        return IsMsgHandled();                                                                     \
    }
// void handler()
#define ON_COMMAND(id, handler)                                                                    \
    if (message == WM_COMMAND && LOWORD(wParam) == (id)) {                                         \
        handler();                                                                                 \
        return IsMsgHandled();                                                                     \
    }
// void handler(NMHDR* header, LRESULT* result)
#define ON_NOTIFY(notifyCode, id, handler)                                                         \
    if (message == WM_NOTIFY && reinterpret_cast<NMHDR*>(lParam)->idFrom == (id) &&                \
        reinterpret_cast<NMHDR*>(lParam)->code == static_cast<UINT>(notifyCode)) {                 \
        handler(reinterpret_cast<NMHDR*>(lParam), &result);                                        \
        return IsMsgHandled();                                                                     \
    }
