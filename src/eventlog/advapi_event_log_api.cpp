/*
 * Chooses one table of classic event-log functions on first use and forwards calls through it.
 * Every wrapper, and the engine check, goes through Functions(), so whichever runs first makes the
 * choice. It then holds for the object's life, so a log handle is read and closed by the table
 * that opened it.
 */
#include "eventlog/advapi_event_log_api.h"

namespace uledger {

const AdvapiFunctions& AdvapiEventLogApi::Functions() {
    if (filled_) {
        return functions_;
    }
    // Set before the attempt, so a failed load is not tried again.
    filled_ = true;
    if (!RunningUnderWine() && library_.Load(u"advapi32.dll")) {
        // Filled apart from functions_: if only three of the four required binds succeed, those
        // three are dropped and the builtin table is used whole.
        AdvapiFunctions system{};
        // The handles of one table mean nothing to another: the system's
        // functions are used only when all of them are there.
        if (library_.Bind("OpenEventLogW", system.OpenEventLog) &&
            library_.Bind("OpenBackupEventLogW", system.OpenBackupEventLog) &&
            library_.Bind("ReadEventLogW", system.ReadEventLog) &&
            library_.Bind("CloseEventLog", system.CloseEventLog)) {
            // Wanted only for a progress; missing, the counts are unknown.
            library_.Bind("GetNumberOfEventLogRecords", system.GetNumberOfEventLogRecords);
            functions_ = system;
            return functions_;
        }
    }
    functions_ = BuiltinAdvapiFunctions();
    return functions_;
}

bool AdvapiEventLogApi::UsesBuiltinEngine() {
    // One pointer is enough to compare, since Functions() takes the required four from a single
    // source.
    return Functions().OpenBackupEventLog == BuiltinAdvapiFunctions().OpenBackupEventLog;
}

EventLogHandle AdvapiEventLogApi::OpenEventLog(const char16_t* server, const char16_t* source) {
    const auto entry = Functions().OpenEventLog;
    return entry ? entry(server, source) : nullptr;
}

EventLogHandle AdvapiEventLogApi::OpenBackupEventLog(const char16_t* server,
                                                     const char16_t* fileName) {
    const auto entry = Functions().OpenBackupEventLog;
    return entry ? entry(server, fileName) : nullptr;
}

int AdvapiEventLogApi::ReadEventLog(EventLogHandle log, std::uint32_t readFlags,
                                    std::uint32_t recordOffset, void* buffer,
                                    std::uint32_t bytesToRead, std::uint32_t* bytesRead,
                                    std::uint32_t* minBytesNeeded) {
    const auto entry = Functions().ReadEventLog;
    // Zero also ends the loop in ClassicEventLogReader::Gather.
    return entry
               ? entry(log, readFlags, recordOffset, buffer, bytesToRead, bytesRead, minBytesNeeded)
               : 0;
}

int AdvapiEventLogApi::CloseEventLog(EventLogHandle log) {
    const auto entry = Functions().CloseEventLog;
    return entry ? entry(log) : 0;
}

int AdvapiEventLogApi::GetNumberOfEventLogRecords(EventLogHandle log, std::uint32_t* count) {
    const auto entry = Functions().GetNumberOfEventLogRecords;
    // Without the entry, count is left unwritten; ClassicEventLogReader::RecordCount turns the
    // zero result into 0 records.
    return entry ? entry(log, count) : 0;
}

}  // namespace uledger
