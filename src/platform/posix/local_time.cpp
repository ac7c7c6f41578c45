// Local time through the C library's time-zone database (TZ honoured) and the
// date and time formats of the LC_TIME locale.
#include <langinfo.h>

#include <clocale>
#include <cstring>
#include <ctime>
#include <string>

#include "platform/local_time.h"
#include "util/text.h"
#include "util/utf.h"

namespace uledger {
namespace {

bool IsPlainLocale() {
    const char* name = std::setlocale(LC_TIME, nullptr);
    return name == nullptr || std::strcmp(name, "C") == 0 || std::strcmp(name, "POSIX") == 0;
}

// The locale's short date format with a four-digit year.
std::string DateFormatWithFullYear() {
    std::string format = nl_langinfo(D_FMT);
    for (std::size_t i = 0; i + 1 < format.size(); ++i) {
        if (format[i] == '%') {
            if (format[i + 1] == 'y') {
                format[i + 1] = 'Y';
            }
            ++i;
        }
    }
    return format;
}

// What strftime writes for "%Y-%m-%d %H:%M:%S", the plain locale's form,
// written here: a list's export formats three times for every row.
std::u16string PlainDateTime(const SystemTime& fields) {
    std::u16string text;
    text.reserve(20);
    AppendDigits(text, fields.Year, 4);
    text += u'-';
    AppendDigits(text, fields.Month, 2);
    text += u'-';
    AppendDigits(text, fields.Day, 2);
    text += u' ';
    AppendDigits(text, fields.Hour, 2);
    text += u':';
    AppendDigits(text, fields.Minute, 2);
    text += u':';
    AppendDigits(text, fields.Second, 2);
    return text;
}

std::string FormatFields(const char* format, const std::tm& fields) {
    char buffer[128];
    const std::size_t length = std::strftime(buffer, sizeof(buffer), format, &fields);
    return std::string(buffer, length);
}

}  // namespace

FileTime CurrentFileTime() {
    timespec now{};
    if (clock_gettime(CLOCK_REALTIME, &now) != 0) {
        return 0;
    }
    const std::int64_t seconds = static_cast<std::int64_t>(now.tv_sec) + kUnixEpochSeconds;
    if (seconds < 0) {
        return 0;
    }
    return static_cast<FileTime>(seconds) * kTicksPerSecond +
           static_cast<FileTime>(now.tv_nsec / 100);
}

bool UtcToLocal(FileTime utc, FileTime& local) {
    const std::int64_t seconds = FileTimeToUnixSeconds(utc);
    const std::time_t time = static_cast<std::time_t>(seconds);
    std::tm fields{};
    // localtime_r gives the zone's rules for this date. It needs the zone
    // read once; tzset on every call would look at /etc/localtime again for
    // every time shown (whoever changes TZ calls tzset, as the C library
    // asks).
    static const bool zoneRead = (tzset(), true);
    static_cast<void>(zoneRead);
    if (static_cast<std::int64_t>(time) != seconds || localtime_r(&time, &fields) == nullptr) {
        return false;
    }
    local = utc + static_cast<FileTime>(static_cast<std::int64_t>(fields.tm_gmtoff) *
                                        static_cast<std::int64_t>(kTicksPerSecond));
    return true;
}

std::u16string FormatDateTime(FileTime time) {
    SystemTime fields;
    if (time == 0 || !FileTimeToSystemTime(time, fields) || fields.Year <= 1985) {
        return {};
    }
    if (IsPlainLocale()) {
        return PlainDateTime(fields);
    }
    std::tm calendar{};
    calendar.tm_year = fields.Year - 1900;
    calendar.tm_mon = fields.Month - 1;
    calendar.tm_mday = fields.Day;
    calendar.tm_wday = fields.DayOfWeek;
    calendar.tm_hour = fields.Hour;
    calendar.tm_min = fields.Minute;
    calendar.tm_sec = fields.Second;
    calendar.tm_isdst = -1;

    const std::string date = FormatFields(DateFormatWithFullYear().c_str(), calendar);
    const std::string clock = FormatFields(nl_langinfo(T_FMT), calendar);
    return FromUtf8(date + " " + clock);
}

}  // namespace uledger
