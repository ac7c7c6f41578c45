// The exception dialog: what the fault guard of the window framework shows
// when a window or dialog handler faults. The crash state is process-wide.
#pragma once

#include <windows.h>

#include <string>

namespace uledger {

// The guard's filter: records the fault, shows dialog 107 owned by owner
// (unless one is already open) and always answers EXCEPTION_EXECUTE_HANDLER.
LONG ReportFault(EXCEPTION_POINTERS* exception, HWND owner);

// The last dialog's answer: 0 before any, 1 Continue, 2 Terminate Application.
int LastFaultDialogResult();

// Whether the exception dialog is shown right now.
bool FaultDialogOpen();

// The report of a fault: the exception code and address, the module holding
// the address, the registers (the low 32 bits of the x86-64 registers under
// their 32-bit names) and the bytes at the stack and instruction pointers.
std::u16string FaultReportText(const EXCEPTION_RECORD& record, const CONTEXT& context);

}  // namespace uledger
