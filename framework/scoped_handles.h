// Owners of Win32 handles, one kind each: none can be copied, each knows its own invalid value
// and its own way of closing, so nothing leaks on an early return or an exception.
#pragma once

#include <objbase.h>

#include "framework/win32.h"

template <typename Traits> class ScopedHandle {
public:
    using Handle = typename Traits::Handle;

    ScopedHandle() = default;
    explicit ScopedHandle(Handle handle) : m_handle(handle) {}
    ~ScopedHandle() { Reset(); }
    ScopedHandle(const ScopedHandle&) = delete;
    ScopedHandle& operator=(const ScopedHandle&) = delete;
    ScopedHandle(ScopedHandle&& other) noexcept : m_handle(other.Release()) {}
    ScopedHandle& operator=(ScopedHandle&& other) noexcept {
        if (this != &other) {
            Reset(other.Release());
        }
        return *this;
    }

    bool Valid() const { return m_handle != Traits::Invalid(); }
    Handle Get() const { return m_handle; }
    // Gives the handle up without closing it.
    Handle Release() {
        const Handle handle = m_handle;
        m_handle = Traits::Invalid();
        return handle;
    }
    // Closes now; false when the system reported an error (a file's last write may fail here).
    bool Close() { return !Valid() || Traits::Close(Release()); }
    void Reset(Handle handle = Traits::Invalid()) {
        if (Valid()) {
            Traits::Close(m_handle);
        }
        m_handle = handle;
    }

private:
    Handle m_handle = Traits::Invalid();
};

// Files: CreateFile answers INVALID_HANDLE_VALUE on failure.
struct FileHandleTraits {
    using Handle = HANDLE;
    static Handle Invalid() { return INVALID_HANDLE_VALUE; }
    static bool Close(Handle handle) { return ::CloseHandle(handle) != FALSE; }
};

// Events, threads and other kernel objects: their creators answer NULL on failure.
struct KernelHandleTraits {
    using Handle = HANDLE;
    static Handle Invalid() { return nullptr; }
    static bool Close(Handle handle) { return ::CloseHandle(handle) != FALSE; }
};

struct FindHandleTraits {
    using Handle = HANDLE;
    static Handle Invalid() { return INVALID_HANDLE_VALUE; }
    static bool Close(Handle handle) { return ::FindClose(handle) != FALSE; }
};

struct DropHandleTraits {
    using Handle = HDROP;
    static Handle Invalid() { return nullptr; }
    static bool Close(Handle handle) {
        ::DragFinish(handle);
        return true;
    }
};

using FileHandle = ScopedHandle<FileHandleTraits>;
using EventHandle = ScopedHandle<KernelHandleTraits>;
using ThreadHandle = ScopedHandle<KernelHandleTraits>;
using FindHandle = ScopedHandle<FindHandleTraits>;
using DropHandle = ScopedHandle<DropHandleTraits>;

// The paint context of one WM_PAINT: BeginPaint now, EndPaint on leaving the handler.
class PaintContext {
public:
    explicit PaintContext(HWND window) : m_window(window), m_dc(::BeginPaint(window, &m_paint)) {}
    ~PaintContext() { ::EndPaint(m_window, &m_paint); }
    PaintContext(const PaintContext&) = delete;
    PaintContext& operator=(const PaintContext&) = delete;
    HDC Handle() const { return m_dc; }

private:
    HWND m_window;
    PAINTSTRUCT m_paint{};
    HDC m_dc;
};

// COM for the calling thread, apartment-threaded (the shell's folder browser in its new style
// needs it on the thread that opens it), for the owner's life. Uninitialised at the end only
// when this initialised it.
class ComApartment {
public:
    ComApartment() : m_result(::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)) {}
    ~ComApartment() {
        if (SUCCEEDED(m_result)) {
            ::CoUninitialize();
        }
    }
    ComApartment(const ComApartment&) = delete;
    ComApartment& operator=(const ComApartment&) = delete;
    // S_OK, S_FALSE when the thread was initialised the same way already, or the error.
    HRESULT Result() const { return m_result; }

private:
    HRESULT m_result;
};
