#include "scan/FileTimes.h"

#include <cmath>
#include <optional>

#include <QDate>
#include <QLocale>
#include <QRegularExpression>
#include <QTime>

#include "platform/FileSystem.h"

namespace vl::scan {
namespace {

enum class Stamp { Created, Modified, Accessed };

std::string StampText(std::string_view path, Stamp which)
{
    // The path itself, not a pattern: Linux names may hold "*" and "?", which a pattern
    // look-up would take for wildcards and so show another file's times.
    const std::optional<platform::FileEntry> entry = platform::GetFileInfo(path);
    if (!entry) return "Unknown";
    switch (which) {
    case Stamp::Created: return FileTimeText(entry->created);
    case Stamp::Modified: return FileTimeText(entry->modified);
    case Stamp::Accessed: return FileTimeText(entry->accessed);
    }
    return "Unknown";
}

// The long time format without its time zone: the stamp is shown as stored, so a zone
// would claim a conversion that never happened.
QString LongTimeFormat(const QLocale& locale)
{
    QString format = locale.timeFormat(QLocale::LongFormat);
    format.remove(QRegularExpression(QStringLiteral("\\s*t+")));
    return format.trimmed();
}

} // namespace

std::string FileTimeText(uint64_t fileTime)
{
    if (fileTime == 0) return "Unknown";
    // In double precision, like the conversion of old; the hours are rounded halves to even,
    // and the remaining seconds (possibly negative) are added rounded to whole seconds.
    const double seconds = double(fileTime) / 10000000.0;
    const double hours = std::nearbyint(seconds / 3600.0);
    const double rest = std::nearbyint(seconds - hours * 3600.0);
    const int64_t total = int64_t(hours) * 3600 + int64_t(rest);
    const int64_t days = total / 86400;
    const int64_t secondOfDay = total % 86400;

    const QDate date = QDate(1601, 1, 1).addDays(days);
    const QLocale locale = QLocale::system();
    std::string text = locale.toString(date, QLocale::ShortFormat).toStdString();
    if (secondOfDay != 0) {
        const QTime time = QTime(0, 0).addSecs(int(secondOfDay));
        text += " " + locale.toString(time, LongTimeFormat(locale)).toStdString();
    }
    return text;
}

std::string FileTimeText(uint32_t lowHalf, uint32_t highHalf)
{
    return FileTimeText(uint64_t(lowHalf) | (uint64_t(highHalf) << 32));
}

std::string CreatedText(std::string_view path)
{
    return StampText(path, Stamp::Created);
}

std::string ModifiedText(std::string_view path)
{
    return StampText(path, Stamp::Modified);
}

std::string AccessedText(std::string_view path)
{
    return StampText(path, Stamp::Accessed);
}

} // namespace vl::scan
