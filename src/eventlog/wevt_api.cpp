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
    filled_ = true;
    if (!RunningUnderWine() && library_.Load(u"wevtapi.dll")) {
        library_.Keep();
        WevtFunctions system{};
        // The handles of one table mean nothing to another: the system's
        // functions are used only when all of them are there.
        if (library_.Bind("EvtOpenSession", system.OpenSession) &&
            library_.Bind("EvtQuery", system.Query) && library_.Bind("EvtNext", system.Next) &&
            library_.Bind("EvtRender", system.Render) && library_.Bind("EvtClose", system.Close)) {
            functions_ = system;
            return functions_;
        }
    }
    functions_ = BuiltinWevtFunctions();
    return functions_;
}

EvtHandle WevtApi::OpenSession(const char16_t* computer) {
    const auto entry = Functions().OpenSession;
    if (!entry) {
        return nullptr;
    }
    EvtRpcLoginRecord login{computer, nullptr, nullptr, nullptr, 0};
    return entry(kEvtRpcLogin, &login, 0, 0);
}

EvtHandle WevtApi::Query(EvtHandle connection, const char16_t* path, std::uint32_t flags) {
    const auto entry = Functions().Query;
    return entry ? entry(connection, path, nullptr, flags) : nullptr;
}

bool WevtApi::Next(EvtHandle query, EvtHandle& event, std::uint32_t& returned) {
    const auto entry = Functions().Next;
    return entry && entry(query, 1, &event, kNextTimeoutMilliseconds, 0, &returned) != 0;
}

bool WevtApi::Render(EvtHandle event, std::uint32_t bufferSize, void* buffer, std::uint32_t& used,
                     std::uint32_t& propertyCount) {
    const auto entry = Functions().Render;
    return entry && entry(nullptr, event, kEvtRenderEventXml, bufferSize, buffer, &used,
                          &propertyCount) != 0;
}

void WevtApi::Close(EvtHandle handle) {
    if (const auto entry = Functions().Close) {
        entry(handle);
    }
}

}  // namespace uledger
