// The builtin classic event-log service: backup logs only. An .evt file is
// read by the classic engine, an .evtx file by the EVTX engine in classic
// form; there is no service to reach for live or remote logs.
#include <algorithm>
#include <cstring>
#include <memory>
#include <span>
#include <string_view>
#include <utility>

#include "engine/advapi_functions.h"
#include "engine/classic_source.h"
#include "engine/evt/evt_log.h"
#include "engine/handle_table.h"
#include "engine/windows_errors.h"
#include "platform/files.h"

namespace uledger {
namespace {

// RPC_S_SERVER_UNAVAILABLE: what a client gets when the event-log service
// cannot be reached, which is the state of a computer without one.
constexpr std::uint32_t kErrorRpcServerUnavailable = 1722;
// The largest buffer ReadEventLog takes.
constexpr std::uint32_t kMaxReadSize = 0x7FFFF;
constexpr std::uint8_t kEvtxSignature[8] = {'E', 'l', 'f', 'F', 'i', 'l', 'e', 0};

struct OpenLog {
    std::unique_ptr<ClassicRecordSource> Source;
    // The next record, taken from the source but not yet given out.
    std::span<const std::uint8_t> Pending;
    bool Ended = false;
};

// The service is used by one thread at a time: a reader that opens its next
// log on a thread of its own waits for that thread before its next call.
HandleTable<OpenLog>& Logs() {
    static HandleTable<OpenLog> logs;
    return logs;
}

bool HasServer(const char16_t* server) {
    return server != nullptr && server[0] != 0;
}

EventLogHandle Fail(std::uint32_t code) {
    SetLastErrorCode(code);
    return nullptr;
}

EventLogHandle Register(std::unique_ptr<ClassicRecordSource> source) {
    OpenLog log;
    log.Source = std::move(source);
    const EventLogHandle handle = Logs().Add(std::move(log));
    if (handle == nullptr) {
        SetLastErrorCode(kErrorNotEnoughMemory);
    }
    return handle;
}

bool StartsWithEvtxSignature(const FileHandle& file) {
    std::uint8_t signature[sizeof kEvtxSignature] = {};
    std::size_t read = 0;
    return ReadAt(file, 0, signature, read) && read == sizeof signature &&
           std::memcmp(signature, kEvtxSignature, sizeof signature) == 0;
}

EventLogHandle OpenEventLogBuiltin(const char16_t* server, const char16_t* /*source*/) {
    return Fail(HasServer(server) ? kErrorBadNetPath : kErrorRpcServerUnavailable);
}

EventLogHandle OpenBackupEventLogBuiltin(const char16_t* server, const char16_t* fileName) {
    if (HasServer(server)) {
        return Fail(kErrorBadNetPath);
    }
    if (fileName == nullptr) {
        return Fail(kErrorInvalidParameter);
    }
    const std::u16string_view path(fileName);
    if (path.empty()) {
        return Fail(kErrorFileNotFound);
    }
    MappedView view;
    bool isEvtx = false;
    {
        const FileHandle file = OpenForRead(path);
        std::uint64_t size = 0;
        if (!file || !RegularFileSize(file, size)) {
            return Fail(FailedFileCallCode());
        }
        if (size == 0) {
            return Fail(kErrorEventLogFileCorrupt);
        }
        // An .evtx file is read by its own engine, chunk by chunk: only its
        // signature is read here, not the whole file.
        isEvtx = StartsWithEvtxSignature(file);
        if (!isEvtx) {
            view = MappedView::Map(file, size);
            if (!view) {
                return Fail(FailedFileCallCode());
            }
        }
    }
    if (isEvtx) {
        SetLastErrorCode(0);
        auto source = OpenEvtxAsClassic(path);
        if (!source) {
            const std::uint32_t code = LastErrorCode();
            return Fail(code != 0 ? code : kErrorEventLogFileCorrupt);
        }
        return Register(std::move(source));
    }
    auto source = OpenEvtMapped(std::move(view));
    if (!source) {
        return Fail(kErrorEventLogFileCorrupt);
    }
    return Register(std::move(source));
}

int ReadEventLogBuiltin(EventLogHandle handle, std::uint32_t readFlags,
                        std::uint32_t /*recordOffset*/, void* buffer, std::uint32_t bytesToRead,
                        std::uint32_t* bytesRead, std::uint32_t* minBytesNeeded) {
    OpenLog* const log = Logs().Find(handle);
    if (log == nullptr) {
        SetLastErrorCode(kErrorInvalidHandle);
        return 0;
    }
    // Only the sequential forward read is offered.
    if (readFlags != (kEventLogSequentialRead | kEventLogForwardsRead) || bytesRead == nullptr ||
        minBytesNeeded == nullptr || bytesToRead > kMaxReadSize ||
        (buffer == nullptr && bytesToRead > 0)) {
        SetLastErrorCode(kErrorInvalidParameter);
        return 0;
    }
    *bytesRead = 0;
    *minBytesNeeded = 0;
    auto* const out = static_cast<std::uint8_t*>(buffer);
    std::uint32_t used = 0;
    while (!log->Ended) {
        if (log->Pending.empty()) {
            log->Pending = log->Source->NextRecord();
            if (log->Pending.empty()) {
                log->Ended = true;
                // Nothing more is read from the file: its mapping (as large
                // as the log) goes now rather than when the handle closes.
                log->Source.reset();
                break;
            }
        }
        if (log->Pending.size() > bytesToRead - used) {
            break;
        }
        std::memcpy(out + used, log->Pending.data(), log->Pending.size());
        used += static_cast<std::uint32_t>(log->Pending.size());
        log->Pending = {};
    }
    if (used > 0) {
        *bytesRead = used;
        return 1;
    }
    if (log->Ended) {
        SetLastErrorCode(kErrorHandleEof);
        return 0;
    }
    *minBytesNeeded = static_cast<std::uint32_t>(log->Pending.size());
    SetLastErrorCode(kErrorInsufficientBuffer);
    return 0;
}

int GetNumberOfEventLogRecordsBuiltin(EventLogHandle handle, std::uint32_t* count) {
    const OpenLog* log = Logs().Find(handle);
    if (log == nullptr || count == nullptr) {
        SetLastErrorCode(log == nullptr ? kErrorInvalidHandle : kErrorInvalidParameter);
        return 0;
    }
    *count =
        static_cast<std::uint32_t>(std::min<std::uint64_t>(log->Source->RecordCount(), UINT32_MAX));
    return 1;
}

int CloseEventLogBuiltin(EventLogHandle handle) {
    if (!Logs().Remove(handle)) {
        SetLastErrorCode(kErrorInvalidHandle);
        return 0;
    }
    return 1;
}

}  // namespace

const AdvapiFunctions& BuiltinAdvapiFunctions() {
    static const AdvapiFunctions functions = {
        OpenEventLogBuiltin,  OpenBackupEventLogBuiltin,         ReadEventLogBuiltin,
        CloseEventLogBuiltin, GetNumberOfEventLogRecordsBuiltin,
    };
    return functions;
}

}  // namespace uledger
