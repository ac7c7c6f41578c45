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

}  // namespace uledger
