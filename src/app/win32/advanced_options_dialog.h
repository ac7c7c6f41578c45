// The Advanced Options dialog: where the events come from (the data source,
// the remote computer, the event-log folder, the list of computers) and the
// two reading options. It edits a copy of the settings' source block.
#pragma once

#include <windows.h>

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "analysis/source_settings.h"
#include "app/settings.h"
#include "resource_ids.h"
#include "window/win32/window_framework.h"

namespace uledger {

// Shows the folder browser: title, and the folder to start at and the
// folder chosen. False when nothing was chosen (folder unchanged).
using FolderChooser =
    std::function<bool(HWND owner, std::u16string_view title, std::u16string& folder)>;

class AdvancedOptionsDialog final : public FormDialog {
  public:
    // The smallest size the user can give the dialog, in pixels.
    static constexpr int kMinimumWidth = 200;
    static constexpr int kMinimumHeight = 270;

    // The folder button opens chooseFolder (the shell's folder browser).
    explicit AdvancedOptionsDialog(const SourceSettings& sources,
                                   FolderChooser chooseFolder = FolderChooser());

    // The copy the dialog edits; its result after OK.
    const SourceSettings& Sources() const { return sources_; }

    INT_PTR DialogProc(UINT message, WPARAM wparam, LPARAM lparam) override;
    void ExchangeData(bool toControls) override;
    INT_PTR OnCommand(int code, int id, HWND control) override;
    INT_PTR OnInitDialog() override;
    // Every notification is answered 1.
    INT_PTR OnNotify(int id, NMHDR* header) override;

  private:
    void FillSourceList();
    // Each edit and the folder button serve one data source.
    void UpdateEnabledControls();
    void ChooseExternalFolder();
    void MoveAnchoredControls();

    SourceSettings sources_;
    FolderChooser chooseFolder_;
    ResizeLayout layout_;
};

// Opens the dialog on a copy of the settings' source block; OK puts the copy
// back and answers true (the caller reloads), Cancel changes nothing.
bool ShowAdvancedOptions(HWND owner, AppSettings& settings);

}  // namespace uledger
