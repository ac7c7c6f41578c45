// .evtx records in the classic service's EVENTLOGRECORD form, as Windows'
// OpenBackupEventLogW gives them for an .evtx file.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/classic_source.h"
#include "engine/evtx/evtx_file.h"
#include "engine/evtx/evtx_render.h"

namespace uledger::evtx {

// What the classic form takes from one event's XML.
struct ClassicFields {
    std::u16string SourceName;  // the provider's EventSourceName, else its Name
    std::u16string ComputerName;
    std::uint32_t EventId = 0;  // qualifiers in the upper 16 bits
    std::uint16_t EventType = 0;
    std::uint16_t Category = 0;  // the task
    std::uint32_t RecordNumber = 0;
    bool HasRecordNumber = false;
    FileTime TimeCreated = 0;
    std::vector<std::u16string> Strings;  // the Data values of EventData, empty ones too
    std::vector<std::uint8_t> Sid;        // binary form of Security/@UserID; empty without
    std::vector<std::uint8_t> Data;       // the bytes of EventData/Binary

    // Storage that reading keeps from one record to the next, so that a
    // record's texts need no new memory once the first records are read.
    struct Scratch {
        std::u16string Text;
        std::u16string Value;
        std::u16string ProviderName;
        std::u16string EventSourceName;
        std::vector<std::u16string> SpareStrings;  // earlier records' Strings
    };
    Scratch Work;

    // Empties the fields; the strings' storage is kept in Work.
    void Clear();
};

// Reads the fields from event XML as the renderer writes it. False when the
// text is not such a document.
bool ReadClassicFields(std::u16string_view xml, ClassicFields& fields);

// Lays out one EVENTLOGRECORD (fixed part, source and computer names, SID,
// strings, data, padding to 4 bytes, the length again) at the end of
// records, whose size is a multiple of 4.
void AppendClassicRecord(const ClassicFields& fields, FileTime written,
                         std::vector<std::uint8_t>& records);

// What one thread keeps from one record to the next while it turns records
// into classic form.
struct ClassicConversion {
    Renderer Render;
    ClassicFields Fields;
};

// The record of chunk (the bytes of its place, owner the file) in classic
// form, appended to records (as AppendClassicRecord); false, with records
// unchanged, when it does not render or its XML is not an event, and it is
// passed over.
bool ConvertToClassic(ClassicConversion& conversion, std::span<const std::uint8_t> chunk,
                      const void* owner, const RecordRef& record,
                      std::vector<std::uint8_t>& records);

// The records of a file in classic form, oldest first; the file stays open
// while the source lives. With more than one worker, the chunks are turned
// into classic form on that many threads ahead of the reader (the records
// and their order are the same). nullptr for no file.
std::unique_ptr<ClassicRecordSource> OpenClassicView(std::shared_ptr<const EvtxFile> file,
                                                     std::size_t workers = 1);
// The same with workers threads (at least 2).
std::unique_ptr<ClassicRecordSource> OpenParallelClassicView(std::shared_ptr<const EvtxFile> file,
                                                             std::size_t workers);

}  // namespace uledger::evtx
