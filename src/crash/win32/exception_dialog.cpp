/*
 * Shows the report of a fault in a modal dialog and keeps the user's answer. ReportFault copies
 * the exception's records into the process-wide crash state, marks the dialog as open and runs it;
 * on WM_INITDIALOG the dialog procedure turns that state into text with FaultReportText. The text
 * also needs the name of the faulting module, found through psapi.dll, and the bytes at two
 * registers. Each of these lookups falls back to a placeholder or an empty string, so the rest of
 * the report still appears. The state must be filled before the dialog is created, because the
 * procedure receives no parameter.
 */
#include "crash/win32/exception_dialog.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <vector>

#include "platform/files.h"
#include "platform/library.h"
#include "platform/win32/wide_text.h"
#include "platform/win32/window_utilities.h"
#include "resource_ids.h"
#include "util/format.h"
#include "util/text.h"

namespace uledger {
namespace {

// Both values serve as button ids in WM_COMMAND and as results of EndDialog. They equal IDOK and
// IDCANCEL, so the Esc key ends the dialog as Terminate.
constexpr int kContinueResult = 1;
constexpr int kTerminateResult = 2;

constexpr std::size_t kMaxReportLength = 2047;
constexpr std::size_t kMaxModules = 8192;
constexpr std::size_t kDumpSize = 128;
constexpr int kStackDumpGroup = 4;

// The program is built for x86-64: its registers and addresses in full.
constexpr std::u16string_view kReportFormat =
    u"Exception %8.8X at address %16.16llX in module %s\r\n"
    u"Registers: \r\n"
    u"RAX=%16.16llX RBX=%16.16llX RCX=%16.16llX RDX=%16.16llX\r\n"
    u"RSI=%16.16llX RDI=%16.16llX RBP=%16.16llX RSP=%16.16llX\r\n"
    u"R8=%16.16llX R9=%16.16llX R10=%16.16llX R11=%16.16llX\r\n"
    u"R12=%16.16llX R13=%16.16llX R14=%16.16llX R15=%16.16llX\r\n"
    u"RIP=%16.16llX\r\n"
    u"Stack Data: %s\r\n"
    u"Code Data: %s\r\n";

// Holds copies of the system's records rather than pointers, so the dialog procedure can read them
// without reaching into the exception being handled.
struct CrashState {
    EXCEPTION_RECORD Record{};
    CONTEXT Context{};
    // Set for as long as the modal dialog runs; ReportFault uses it to turn away a nested fault.
    bool DialogOpen = false;
    int LastResult = 0;
};

CrashState& Crash() {
    static CrashState state;
    return state;
}

// 128 bytes at address as HexDump128 writes them; empty when they cannot be
// read (read through the system so that a bad address cannot fault again).
std::u16string DumpAt(std::uint64_t address, int group) {
    std::array<std::uint8_t, kDumpSize> bytes{};
    SIZE_T read = 0;
    if (!::ReadProcessMemory(::GetCurrentProcess(), reinterpret_cast<const void*>(address),
                             bytes.data(), bytes.size(), &read) ||
        read != bytes.size()) {
        // A partial read is dropped as well, since HexDump128 takes exactly 128 bytes. An address
        // less than 128 bytes before unreadable memory thus gives no dump.
        return {};
    }
    return HexDump128(std::span<const std::uint8_t, kDumpSize>(bytes), group);
}

// Has the field order of the system's MODULEINFO, which GetModuleInformation fills in. Fields must
// not be moved or added.
struct ModuleRange {
    LPVOID Base;
    DWORD Size;
    LPVOID EntryPoint;
};

// The process-status functions, bound at run time; psapi.dll stays loaded.
struct ProcessStatus {
    using EnumProcessesFunction = BOOL(WINAPI*)(DWORD*, DWORD, DWORD*);
    using EnumProcessModulesFunction = BOOL(WINAPI*)(HANDLE, HMODULE*, DWORD, DWORD*);
    using ModuleNameFunction = DWORD(WINAPI*)(HANDLE, HMODULE, LPWSTR, DWORD);
    using ModuleInformationFunction = BOOL(WINAPI*)(HANDLE, HMODULE, ModuleRange*, DWORD);

    ModuleNameFunction GetModuleBaseName = nullptr;
    EnumProcessModulesFunction EnumProcessModules = nullptr;
    ModuleNameFunction GetModuleFileNameEx = nullptr;
    EnumProcessesFunction EnumProcesses = nullptr;
    ModuleInformationFunction GetModuleInformation = nullptr;

    // True when all five are there.
    bool Bind() {
        SystemLibrary library;
        if (!library.Load(u"psapi.dll")) {
            return false;
        }
        // The library object is a local, while the bound pointers are used long after it is gone,
        // so the DLL has to stay loaded beyond this call.
        library.Keep();
        return library.Bind("GetModuleBaseNameW", GetModuleBaseName) &&
               library.Bind("EnumProcessModules", EnumProcessModules) &&
               library.Bind("GetModuleFileNameExW", GetModuleFileNameEx) &&
               library.Bind("EnumProcesses", EnumProcesses) &&
               library.Bind("GetModuleInformation", GetModuleInformation);
    }
};

// Bound at the first fault and kept; nullptr when a function is missing.
const ProcessStatus* BoundProcessStatus() {
    static ProcessStatus status;
    // The outcome is kept as well as the pointers: after a failed binding later faults get nullptr
    // without another attempt.
    static const bool bound = status.Bind();
    return bound ? &status : nullptr;
}

struct ProcessHandle {
    HANDLE Handle;
    ~ProcessHandle() {
        // OpenProcess reports failure as null, and then there is nothing to close.
        if (Handle != nullptr) {
            ::CloseHandle(Handle);
        }
    }
};

bool ModuleContains(const ProcessStatus& status, HANDLE process, HMODULE module,
                    std::uint64_t address) {
    ModuleRange range{};
    if (!status.GetModuleInformation(process, module, &range, sizeof range)) {
        // A module that gives no information counts as not matching, and the search goes on with
        // the next one.
        return false;
    }
    const auto base = reinterpret_cast<std::uintptr_t>(range.Base);
    // The first test keeps the unsigned subtraction from wrapping, and comparing the offset avoids
    // an overflow in base + size. The end is exclusive: with base 0x140000000 and size 0x5000,
    // address 0x140004FFF lies inside and 0x140005000 outside.
    return base <= address && address - base < range.Size;
}

std::u16string ModulePath(const ProcessStatus& status, HANDLE process, HMODULE module) {
    wchar_t path[MAX_PATH] = {};
    const DWORD length = status.GetModuleFileNameEx(process, module, path, MAX_PATH);
    // A returned length of MAX_PATH means the path was cut; 259 characters are then taken, which
    // leaves out the last slot of the array. A failed call returns 0 and gives an empty path.
    return FromWide(path, length < MAX_PATH ? length : MAX_PATH - 1);
}

// The file name of the module holding address; "{Unknown}" when none does
// or the modules cannot be listed.
std::u16string ModuleNameAt(std::uint64_t address) {
    const std::u16string unknown = u"{Unknown}";
    const ProcessStatus* bound = IsWindowsNT() ? BoundProcessStatus() : nullptr;
    if (bound == nullptr) {
        return unknown;
    }
    const ProcessStatus& status = *bound;
    ProcessHandle process{
        ::OpenProcess(PROCESS_QUERY_INFORMATION | PROCESS_VM_READ, FALSE, ::GetCurrentProcessId())};
    if (process.Handle == nullptr) {
        return unknown;
    }
    // Room for 8192 handles of 8 bytes is 65536 bytes, so the list is kept on the heap and not on
    // the stack of the faulting thread.
    std::vector<HMODULE> modules(kMaxModules);
    DWORD needed = 0;
    if (!status.EnumProcessModules(process.Handle, modules.data(),
                                   static_cast<DWORD>(modules.size() * sizeof(HMODULE)), &needed)) {
        return unknown;
    }
    // The call reports the bytes needed for all modules, even when they exceed the buffer. 240
    // bytes mean 30 modules; 72000 would mean 9000, and the limit keeps the loop within the 8192
    // that were filled.
    const std::size_t count = std::min<std::size_t>(needed / sizeof(HMODULE), modules.size());
    for (std::size_t index = 0; index < count; ++index) {
        if (ModuleContains(status, process.Handle, modules[index], address)) {
            return std::u16string(FileNamePart(ModulePath(status, process.Handle, modules[index])));
        }
    }
    return unknown;
}

void CopyReport(HWND dialog) {
    // WM_COPY takes only the selected text, so the whole report is selected first and the
    // selection is removed afterwards.
    HWND edit = ::GetDlgItem(dialog, kExceptionReportEditId);
    ::SendMessageW(edit, EM_SETSEL, 0, -1);
    ::SendMessageW(edit, WM_COPY, 0, 0);
    ::SendMessageW(edit, EM_SETSEL, static_cast<WPARAM>(-1), 0);
}

void ShowReport(HWND dialog) {
    CenterWindow(dialog, true);
    // Made while the dialog is being created, from the state ReportFault has just filled.
    const std::u16string report = FaultReportText(Crash().Record, Crash().Context);
    ::SetDlgItemTextW(dialog, kExceptionReportEditId, Wide(report));
    ::SetFocus(::GetDlgItem(dialog, kExceptionReportEditId));
}

INT_PTR CALLBACK ExceptionDialogProc(HWND dialog, UINT message, WPARAM wparam, LPARAM) {
    switch (message) {
        case WM_INITDIALOG:
            ShowReport(dialog);
            // The focus is on the report.
            return FALSE;
        case WM_COMMAND:
            switch (LOWORD(wparam)) {
                case kExceptionCopyButtonId:
                    CopyReport(dialog);
                    return TRUE;
                case kContinueResult:
                    ::EndDialog(dialog, kContinueResult);
                    return TRUE;
                case kTerminateResult:
                    ::EndDialog(dialog, kTerminateResult);
                    return TRUE;
                default:
                    return FALSE;
            }
        // Closing the window without pressing a button counts as Terminate.
        case WM_CLOSE:
            ::EndDialog(dialog, kTerminateResult);
            return TRUE;
        default:
            return FALSE;
    }
}

}  // namespace

std::u16string FaultReportText(const EXCEPTION_RECORD& record, const CONTEXT& context) {
    const auto address = reinterpret_cast<std::uintptr_t>(record.ExceptionAddress);
    using Full = unsigned long long;
    // The arguments match the placeholders of kReportFormat one by one, so a field added there
    // needs its value at the same position here. Addresses and registers are widened to unsigned
    // long long for %llX; the exception code stays at 32 bits for %8.8X, so an access violation
    // prints as C0000005.
    std::u16string report = Format(
        kReportFormat, static_cast<std::uint32_t>(record.ExceptionCode), Full{address},
        ModuleNameAt(address), Full{context.Rax}, Full{context.Rbx}, Full{context.Rcx},
        Full{context.Rdx}, Full{context.Rsi}, Full{context.Rdi}, Full{context.Rbp},
        Full{context.Rsp}, Full{context.R8}, Full{context.R9}, Full{context.R10}, Full{context.R11},
        Full{context.R12}, Full{context.R13}, Full{context.R14}, Full{context.R15},
        Full{context.Rip}, DumpAt(context.Rsp, kStackDumpGroup), DumpAt(context.Rip, 0));
    // The cut takes from the end, so the code bytes are lost first and the exception line and
    // registers are kept.
    if (report.size() > kMaxReportLength) {
        report.resize(kMaxReportLength);
    }
    return report;
}

LONG ReportFault(EXCEPTION_POINTERS* exception, HWND owner) {
    CrashState& crash = Crash();
    // A fault raised while the dialog is up, for example by its own procedure, ends here. Going on
    // would overwrite the records on display and open a second dialog.
    if (crash.DialogOpen) {
        return EXCEPTION_EXECUTE_HANDLER;
    }
    // Both records are cleared first, so a missing pointer shows up as zeros and not as values
    // left from an earlier fault.
    crash.Record = EXCEPTION_RECORD{};
    crash.Context = CONTEXT{};
    if (exception != nullptr && exception->ExceptionRecord != nullptr) {
        crash.Record = *exception->ExceptionRecord;
    }
    if (exception != nullptr && exception->ContextRecord != nullptr) {
        crash.Context = *exception->ContextRecord;
    }
    crash.DialogOpen = true;
    // Returns only once the dialog has ended, so DialogOpen covers its whole life. If the dialog
    // cannot be created the result is 0 or -1, and LastResult then holds neither button's value.
    const INT_PTR result =
        ::DialogBoxParamW(::GetModuleHandleW(nullptr), MAKEINTRESOURCEW(kExceptionDialogId), owner,
                          ExceptionDialogProc, 0);
    crash.DialogOpen = false;
    crash.LastResult = static_cast<int>(result);
    // The answer does not depend on the button pressed: the guard's handler runs in either case,
    // and whoever must act on the choice asks LastFaultDialogResult.
    return EXCEPTION_EXECUTE_HANDLER;
}

int LastFaultDialogResult() {
    return Crash().LastResult;
}

bool FaultDialogOpen() {
    return Crash().DialogOpen;
}

}  // namespace uledger
