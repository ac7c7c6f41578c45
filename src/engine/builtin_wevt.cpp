// The builtin engine behind the newer event-log service's table: queries of
// .evtx files, their events one by one, and each event's XML.
#include <cstring>
#include <memory>
#include <mutex>

#if defined(__GLIBC__)
#include <sys/single_threaded.h>
#endif

#include "engine/evtx/evtx_file.h"
#include "engine/evtx/evtx_render.h"
#include "engine/handle_table.h"
#include "engine/wevt_functions.h"
#include "platform/files.h"

namespace uledger {
namespace {

// What a query reads: the file, the position in it, and the renderer with
// the chunk's compiled templates. Its events share it, so an event stays
// usable after its query has been closed.
struct QueryState {
    explicit QueryState(std::shared_ptr<const evtx::EvtxFile> source)
        : file(std::move(source)), cursor(*file) {}

    std::shared_ptr<const evtx::EvtxFile> file;
    evtx::RecordCursor cursor;
    evtx::Renderer renderer;
    std::uint64_t lastSerial = 0;
    // The event whose XML the renderer holds (0: none), and whether it rendered.
    std::uint64_t renderedSerial = 0;
    bool renderedOk = false;
};

struct EngineObject {
    enum class Kind { Query, Event, Log };
    Kind kind = Kind::Query;
    std::shared_ptr<QueryState> state;
    // An opened log's file (Kind::Log).
    std::shared_ptr<const evtx::EvtxFile> log;
    evtx::RecordRef record;
    std::uint64_t serial = 0;
};

struct Engine {
    std::mutex lock;
    HandleTable<EngineObject> handles;
};

// Holds the engine's lock, but only once the process has more than one
// thread: until then no other caller can come in while this one is inside
// (the C++ library skips the atomic counts of shared pointers the same way).
// Taking an uncontended lock three times for every event costs a few percent
// of a whole read.
class EngineGuard {
  public:
    explicit EngineGuard(std::mutex& lock) : lock_(MayHaveOtherThreads() ? &lock : nullptr) {
        if (lock_ != nullptr) {
            lock_->lock();
        }
    }
    ~EngineGuard() {
        if (lock_ != nullptr) {
            lock_->unlock();
        }
    }
    EngineGuard(const EngineGuard&) = delete;
    EngineGuard& operator=(const EngineGuard&) = delete;

  private:
    static bool MayHaveOtherThreads() {
#if defined(__GLIBC__)
        return !__libc_single_threaded;
#else
        return true;
#endif
    }

    std::mutex* lock_;
};

Engine& TheEngine() {
    static Engine engine;
    return engine;
}

int Fail(std::uint32_t code) {
    SetLastErrorCode(code);
    return 0;
}

EvtHandle OpenSession(std::int32_t, void*, std::uint32_t, std::uint32_t) {
    // No remote computer is reachable through this engine.
    SetLastErrorCode(kErrorBadNetPath);
    return nullptr;
}

// The file a query or an opened log names: channels (channelFlag) are not
// there; a file (fileFlag) must be.
std::shared_ptr<const evtx::EvtxFile> OpenNamedFile(EvtHandle session, const char16_t* path,
                                                    std::uint32_t flags, std::uint32_t channelFlag,
                                                    std::uint32_t fileFlag) {
    if (session != nullptr) {
        SetLastErrorCode(kErrorInvalidHandle);
        return nullptr;
    }
    if (flags & channelFlag) {
        SetLastErrorCode(kErrorEvtChannelNotFound);
        return nullptr;
    }
    if (!(flags & fileFlag) || path == nullptr) {
        SetLastErrorCode(kErrorInvalidParameter);
        return nullptr;
    }
    std::uint32_t error = 0;
    std::shared_ptr<const evtx::EvtxFile> file = evtx::EvtxFile::Open(path, error);
    if (!file) {
        SetLastErrorCode(error);
    }
    return file;
}

EvtHandle AddObject(EngineObject object) {
    Engine& engine = TheEngine();
    const EngineGuard guard(engine.lock);
    EvtHandle handle = engine.handles.Add(std::move(object));
    if (handle == nullptr) {
        SetLastErrorCode(kErrorNotEnoughMemory);
    }
    return handle;
}

EvtHandle Query(EvtHandle session, const char16_t* path, const char16_t*, std::uint32_t flags) {
    std::shared_ptr<const evtx::EvtxFile> file =
        OpenNamedFile(session, path, flags, kEvtQueryChannelPath, kEvtQueryFilePath);
    if (!file) {
        return nullptr;
    }
    EngineObject object;
    object.state = std::make_shared<QueryState>(std::move(file));
    return AddObject(std::move(object));
}

EvtHandle OpenLog(EvtHandle session, const char16_t* path, std::uint32_t flags) {
    std::shared_ptr<const evtx::EvtxFile> file =
        OpenNamedFile(session, path, flags, kEvtOpenChannelPath, kEvtOpenFilePath);
    if (!file) {
        return nullptr;
    }
    EngineObject object;
    object.kind = EngineObject::Kind::Log;
    object.log = std::move(file);
    return AddObject(std::move(object));
}

// Only the number of records is known.
int GetLogInfo(EvtHandle log, std::int32_t propertyId, std::uint32_t bufferSize, EvtVariant* buffer,
               std::uint32_t* bufferUsed) {
    if (propertyId != kEvtLogNumberOfLogRecords || bufferUsed == nullptr) {
        return Fail(kErrorInvalidParameter);
    }
    std::shared_ptr<const evtx::EvtxFile> file;
    {
        Engine& engine = TheEngine();
        const EngineGuard guard(engine.lock);
        const EngineObject* object = engine.handles.Find(log);
        if (object == nullptr || object->kind != EngineObject::Kind::Log) {
            return Fail(kErrorInvalidHandle);
        }
        file = object->log;
    }
    *bufferUsed = sizeof(EvtVariant);
    if (buffer == nullptr || bufferSize < sizeof(EvtVariant)) {
        return Fail(kErrorInsufficientBuffer);
    }
    *buffer = EvtVariant{evtx::CountRecords(*file), 1, kEvtVarTypeUInt64};
    return 1;
}

int Next(EvtHandle resultSet, std::uint32_t eventsSize, EvtHandle* events, std::uint32_t,
         std::uint32_t, std::uint32_t* returned) {
    Engine& engine = TheEngine();
    const EngineGuard guard(engine.lock);
    EngineObject* query = engine.handles.Find(resultSet);
    if (query == nullptr || query->kind != EngineObject::Kind::Query) {
        return Fail(kErrorInvalidHandle);
    }
    if (events == nullptr || returned == nullptr || eventsSize == 0) {
        return Fail(kErrorInvalidParameter);
    }
    QueryState& state = *query->state;
    std::uint32_t count = 0;
    evtx::RecordRef record;
    // A record is taken only when it can get a handle.
    while (count < eventsSize && engine.handles.CanAdd() && state.cursor.Next(record)) {
        EngineObject event;
        event.kind = EngineObject::Kind::Event;
        event.state = query->state;
        event.record = record;
        event.serial = ++state.lastSerial;
        events[count++] = engine.handles.Add(std::move(event));
    }
    *returned = count;
    if (count == 0) {
        return Fail(engine.handles.CanAdd() ? kErrorNoMoreItems : kErrorNotEnoughMemory);
    }
    return 1;
}

int Render(EvtHandle context, EvtHandle fragment, std::uint32_t flags, std::uint32_t bufferSize,
           void* buffer, std::uint32_t* bufferUsed, std::uint32_t* propertyCount) {
    if (context != nullptr || flags != kEvtRenderEventXml || bufferUsed == nullptr) {
        return Fail(kErrorInvalidParameter);
    }
    Engine& engine = TheEngine();
    const EngineGuard guard(engine.lock);
    EngineObject* event = engine.handles.Find(fragment);
    if (event == nullptr || event->kind != EngineObject::Kind::Event) {
        return Fail(kErrorInvalidHandle);
    }
    if (propertyCount != nullptr) {
        *propertyCount = 0;
    }
    QueryState& state = *event->state;
    if (state.renderedSerial != event->serial) {
        state.renderedOk = state.renderer.RenderRecord(*state.file, event->record);
        state.renderedSerial = event->serial;
    }
    if (!state.renderedOk) {
        *bufferUsed = 0;
        return Fail(kErrorEvtInvalidEventData);
    }
    const std::u16string_view xml = state.renderer.Xml();
    const std::uint64_t needed = (static_cast<std::uint64_t>(xml.size()) + 1) * sizeof(char16_t);
    if (needed > UINT32_MAX) {
        *bufferUsed = 0;
        return Fail(kErrorEvtInvalidEventData);
    }
    *bufferUsed = static_cast<std::uint32_t>(needed);
    if (buffer == nullptr || bufferSize < needed) {
        return Fail(kErrorInsufficientBuffer);
    }
    auto* text = static_cast<char16_t*>(buffer);
    std::memcpy(text, xml.data(), xml.size() * sizeof(char16_t));
    text[xml.size()] = 0;
    return 1;
}

int Close(EvtHandle object) {
    Engine& engine = TheEngine();
    const EngineGuard guard(engine.lock);
    if (!engine.handles.Remove(object)) {
        return Fail(kErrorInvalidHandle);
    }
    return 1;
}

}  // namespace

const WevtFunctions& BuiltinWevtFunctions() {
    static const WevtFunctions functions{OpenSession, Query,   Next,      Render,
                                         Close,       OpenLog, GetLogInfo};
    return functions;
}

}  // namespace uledger
