/*
 * Resets an event for reuse; a NUL in the first slot empties a text, whatever characters still
 * follow it.
 */
#include "eventlog/rendered_event.h"

namespace uledger {

void RenderedEvent::Clear() {
    EventId = 0;
    Level = 0;
    Task = 0;
    Opcode = 0;
    TimeCreated = 0;
    RecordId = 0;
    ProcessId = 0;
    ThreadId = 0;
    Keywords = 0;
    Computer[0] = u'\0';
    Channel[0] = u'\0';
    ProviderName[0] = u'\0';
    LogFilePath[0] = u'\0';
    DataNames.Empty();
    DataValues.Empty();
}

}  // namespace uledger
