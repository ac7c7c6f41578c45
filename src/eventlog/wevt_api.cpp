/*
 * Chooses one table of event-log functions on first use and sends each call through it. The
 * wrappers get the table from Functions(), so whichever runs first makes the choice. The table
 * then stays the same, which keeps handles from one call valid for the next.
 */
#include "eventlog/wevt_api.h"

namespace uledger {
namespace {

constexpr std::uint32_t kNextTimeoutMilliseconds = 5000;

}  // namespace

WevtApi& WevtApi::Instance() {
    static WevtApi api;
    return api;
}

const WevtFunctions& WevtApi::Functions() {
    if (filled_) {
        return functions_;
    }
    // Set before the choice is made, so a failed load is not tried again.
    filled_ = true;
    if (!RunningUnderWine() && library_.Load(u"wevtapi.dll")) {
        library_.Keep();
        // Bound into a local table: if EvtRender is missing after EvtQuery was found, functions_
        // holds nothing of the system's.
        WevtFunctions system{};
        // The handles of one table mean nothing to another: the system's
        // functions are used only when all of them are there.
        if (library_.Bind("EvtOpenSession", system.OpenSession) &&
            library_.Bind("EvtQuery", system.Query) && library_.Bind("EvtNext", system.Next) &&
            library_.Bind("EvtRender", system.Render) && library_.Bind("EvtClose", system.Close)) {
            // Wanted only for a progress; missing, the counts are unknown.
            library_.Bind("EvtOpenLog", system.OpenLog);
            library_.Bind("EvtGetLogInfo", system.GetLogInfo);
            functions_ = system;
            return functions_;
        }
    }
    functions_ = BuiltinWevtFunctions();
    return functions_;
}

bool WevtApi::UsesBuiltinEngine() {
    // One pointer is enough, because Functions() takes either table whole.
    return Functions().Query == BuiltinWevtFunctions().Query;
}

EvtHandle WevtApi::OpenSession(const char16_t* computer) {
    const auto entry = Functions().OpenSession;
    if (!entry) {
        return nullptr;
    }
    // With user, domain and password null, the session uses the caller's own credentials.
    EvtRpcLoginRecord login{computer, nullptr, nullptr, nullptr, 0};
    return entry(kEvtRpcLogin, &login, 0, 0);
}

EvtHandle WevtApi::Query(EvtHandle connection, const char16_t* path, std::uint32_t flags) {
    const auto entry = Functions().Query;
    return entry ? entry(connection, path, nullptr, flags) : nullptr;
}

bool WevtApi::Next(EvtHandle query, EvtHandle& event, std::uint32_t& returned) {
    const auto entry = Functions().Next;
    // False covers the end of the results, a timeout and a failure alike.
    return entry && entry(query, 1, &event, kNextTimeoutMilliseconds, 0, &returned) != 0;
}

bool WevtApi::Render(EvtHandle event, std::uint32_t bufferSize, void* buffer, std::uint32_t& used,
                     std::uint32_t& propertyCount) {
    const auto entry = Functions().Render;
    // By EvtRender's contract sizes are in bytes, and a buffer too small fails with the needed
    // size in used.
    return entry && entry(nullptr, event, kEvtRenderEventXml, bufferSize, buffer, &used,
                          &propertyCount) != 0;
}

void WevtApi::Close(EvtHandle handle) {
    if (const auto entry = Functions().Close) {
        entry(handle);
    }
}

std::uint64_t WevtApi::RecordCount(EvtHandle connection, const char16_t* path,
                                   std::uint32_t queryFlags) {
    const WevtFunctions& functions = Functions();
    if (!functions.OpenLog || !functions.GetLogInfo) {
        return 0;
    }
    // Opening a log has its own flags, so only the query's file-path bit is carried over.
    const std::uint32_t openFlags =
        (queryFlags & kEvtQueryFilePath) != 0 ? kEvtOpenFilePath : kEvtOpenChannelPath;
    const EvtHandle log = functions.OpenLog(connection, path, openFlags);
    if (log == nullptr) {
        return 0;
    }
    EvtVariant value{};
    std::uint32_t used = 0;
    const bool told =
        functions.GetLogInfo(log, kEvtLogNumberOfLogRecords, sizeof value, &value, &used) != 0 &&
        value.Type == kEvtVarTypeUInt64;
    Close(log);
    // An empty log also gives 0.
    return told ? value.UInt64Value : 0;
}

}  // namespace uledger
