// Local time and the locale's date and time text through the Win32 API.
#include <windows.h>

#include "platform/local_time.h"

namespace uledger {
namespace {

FILETIME ToFiletime(FileTime time) {
    FILETIME value;
    value.dwLowDateTime = static_cast<DWORD>(time & 0xFFFFFFFF);
    value.dwHighDateTime = static_cast<DWORD>(time >> 32);
    return value;
}

FileTime FromFiletime(const FILETIME& value) {
    return (static_cast<FileTime>(value.dwHighDateTime) << 32) | value.dwLowDateTime;
}

}  // namespace

FileTime CurrentFileTime() {
    FILETIME now;
    ::GetSystemTimeAsFileTime(&now);
    return FromFiletime(now);
}

bool UtcToLocal(FileTime utc, FileTime& local) {
    const FILETIME utcValue = ToFiletime(utc);
    SYSTEMTIME utcFields;
    SYSTEMTIME localFields;
    FILETIME localValue;
    // The zone's rules for the date converted; the current offset otherwise.
    if (::FileTimeToSystemTime(&utcValue, &utcFields) &&
        ::SystemTimeToTzSpecificLocalTime(nullptr, &utcFields, &localFields) &&
        ::SystemTimeToFileTime(&localFields, &localValue)) {
        // The calendar fields carry milliseconds only; keep the finer units.
        local = FromFiletime(localValue) + utc % 10'000;
        return true;
    }
    const BOOL converted = ::FileTimeToLocalFileTime(&utcValue, &localValue);
    local = FromFiletime(localValue);
    return converted != FALSE;
}

std::u16string FormatDateTime(FileTime time) {
    if (time == 0) {
        return {};
    }
    const FILETIME value = ToFiletime(time);
    SYSTEMTIME fields;
    if (!::FileTimeToSystemTime(&value, &fields) || fields.wYear <= 1985) {
        return {};
    }
    wchar_t date[128] = {};
    wchar_t clock[128] = {};
    ::GetDateFormatW(LOCALE_USER_DEFAULT, DATE_SHORTDATE, &fields, nullptr, date, 128);
    ::GetTimeFormatW(LOCALE_USER_DEFAULT, 0, &fields, nullptr, clock, 128);
    std::u16string text = reinterpret_cast<const char16_t*>(date);
    text += u' ';
    text += reinterpret_cast<const char16_t*>(clock);
    return text;
}

}  // namespace uledger
