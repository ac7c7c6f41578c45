// Owners of the system's window, menu and drawing handles: each frees its
// handle the way the system asks for that kind.
#pragma once

#include <windows.h>
// after windows.h, which it needs
#include <commctrl.h>

#include <memory>
#include <type_traits>

namespace uledger {

template <typename Handle, auto Release>
struct HandleReleaser {
    void operator()(Handle handle) const { Release(handle); }
};

template <typename Handle, auto Release>
using OwnedHandle = std::unique_ptr<std::remove_pointer_t<Handle>, HandleReleaser<Handle, Release>>;

inline void DeleteGdiObject(HGDIOBJ object) {
    ::DeleteObject(object);
}

using WindowHandle = OwnedHandle<HWND, ::DestroyWindow>;
using MenuHandle = OwnedHandle<HMENU, ::DestroyMenu>;
using IconHandle = OwnedHandle<HICON, ::DestroyIcon>;
using FontHandle = OwnedHandle<HFONT, DeleteGdiObject>;
using BitmapHandle = OwnedHandle<HBITMAP, DeleteGdiObject>;
using ImageListHandle = OwnedHandle<HIMAGELIST, ::ImageList_Destroy>;

// A window's device context (the screen's for no window), released with the
// window it came from; a font selected into it is taken out first.
class WindowDeviceContext {
  public:
    explicit WindowDeviceContext(HWND window) : window_(window), context_(::GetDC(window)) {}
    ~WindowDeviceContext() {
        if (context_ == nullptr) {
            return;
        }
        if (oldFont_ != nullptr) {
            ::SelectObject(context_, oldFont_);
        }
        ::ReleaseDC(window_, context_);
    }
    WindowDeviceContext(const WindowDeviceContext&) = delete;
    WindowDeviceContext& operator=(const WindowDeviceContext&) = delete;

    // Selects the window's font, or fallback when it has none (nothing when
    // fallback is null too), so that texts measure as the window shows them.
    void SelectWindowFont(HGDIOBJ fallback = nullptr) {
        const auto font = reinterpret_cast<HGDIOBJ>(::SendMessageW(window_, WM_GETFONT, 0, 0));
        const HGDIOBJ chosen = font != nullptr ? font : fallback;
        if (context_ != nullptr && chosen != nullptr) {
            oldFont_ = ::SelectObject(context_, chosen);
        }
    }

    HDC Get() const { return context_; }

  private:
    HWND window_;
    HDC context_;
    HGDIOBJ oldFont_ = nullptr;
};

}  // namespace uledger
