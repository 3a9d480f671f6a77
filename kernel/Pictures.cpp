#include "kernel/Pictures.h"

#include <QApplication>
#include <QBuffer>
#include <QFile>
#include <QImageReader>
#include <QPalette>

#include "platform/Drives.h"
#include "platform/IconTheme.h"

namespace vl {

QIcon SuitePicture(const QString& name)
{
    QIcon icon;
    for (const QString& file : {QStringLiteral(":/pictures/%1.png").arg(name), QStringLiteral(":/pictures/%1@2x.png").arg(name)})
        if (QFile::exists(file)) icon.addFile(file);
    return icon;
}

namespace {

QIcon IconFromReader(QImageReader& reader, int index)
{
    QIcon icon;
    // Every size of an icon file goes in, so each scale picks its own; another picture file
    // has only the one image the index 0 names.
    if (reader.imageCount() > 1) {
        for (int i = 0; i < reader.imageCount(); ++i) {
            reader.jumpToImage(i);
            const QImage image = reader.read();
            if (!image.isNull()) icon.addPixmap(QPixmap::fromImage(image));
        }
        return icon;
    }
    if (index != 0) return {};
    const QImage image = reader.read();
    if (!image.isNull()) icon.addPixmap(QPixmap::fromImage(image));
    return icon;
}

QIcon IconFile(const std::string& windowsPath, int index)
{
    const auto host = platform::Drives::Get().ToHost(windowsPath);
    if (!host) return {};
    QImageReader reader(QString::fromStdString(*host));
    return IconFromReader(reader, index);
}

} // namespace

QIcon IconOfBytes(const std::string& iconFile)
{
    QByteArray data(iconFile.data(), qsizetype(iconFile.size()));
    QBuffer buffer(&data);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    return IconFromReader(reader, 0);
}

QIcon IconOf(const IconSource& source)
{
    switch (source.kind) {
    case IconSource::Kind::File: return IconFile(source.name, source.index);
    case IconSource::Kind::ThemeIcon: return ThemeIcon({source.name});
    case IconSource::Kind::SystemIconSet: return SuitePicture(QStringLiteral("drive-%1").arg(source.index));
    }
    return {};
}

QIcon ThemeIcon(const std::vector<std::string>& names)
{
    // The desktop's theme as the platform reports it; without one, the theme every desktop has.
    QString theme = QIcon::themeName();
    if (theme.isEmpty()) theme = QIcon::fallbackThemeName();
    QIcon icon;
    const auto files = platform::FindThemeIcon(names, theme.toStdString(), platform::IconBaseFolders());
    for (const platform::ThemeIconFile& file : files) {
        const QSize size = file.scalable || file.size <= 0 ? QSize() : QSize(file.size, file.size);
        icon.addFile(QString::fromStdString(file.path), size);
    }
    return icon;
}

QIcon ShowFileIcon(std::string_view source, std::optional<int> index, std::string_view systemFolder,
                   std::string_view windowsFolder)
{
    const auto found = FindFileIcon(source, index, systemFolder, windowsFolder);
    return found ? IconOf(*found) : QIcon();
}

QColor ColorOfSetting(int32_t value)
{
    const uint32_t v = uint32_t(value);
    if ((v & 0x80000000u) == 0) return QColor(int(v & 0xFF), int((v >> 8) & 0xFF), int((v >> 16) & 0xFF));
    // The system colours by their index, as the nearest roles of the palette.
    static const QPalette::ColorRole roles[] = {
        QPalette::Base,            // 0 scroll bar
        QPalette::Window,          // 1 desktop
        QPalette::Highlight,       // 2 active caption
        QPalette::Mid,             // 3 inactive caption
        QPalette::Window,          // 4 menu
        QPalette::Base,            // 5 window
        QPalette::Shadow,          // 6 window frame
        QPalette::WindowText,      // 7 menu text
        QPalette::Text,            // 8 window text
        QPalette::HighlightedText, // 9 caption text
        QPalette::Mid,             // 10 active border
        QPalette::Mid,             // 11 inactive border
        QPalette::Dark,            // 12 application workspace
        QPalette::Highlight,       // 13 highlight
        QPalette::HighlightedText, // 14 highlight text
        QPalette::Button,          // 15 button face
        QPalette::Dark,            // 16 button shadow
        QPalette::PlaceholderText, // 17 grey text
        QPalette::ButtonText,      // 18 button text
        QPalette::Mid,             // 19 inactive caption text
        QPalette::Light,           // 20 3-D highlight
        QPalette::Shadow,          // 21 3-D dark shadow
        QPalette::Midlight,        // 22 3-D light
        QPalette::ToolTipText,     // 23 tool tip text
        QPalette::ToolTipBase,     // 24 tool tip background
    };
    const uint32_t index = v & 0xFFu;
    const QPalette palette = QApplication::palette();
    return index < std::size(roles) ? palette.color(roles[index]) : palette.color(QPalette::WindowText);
}

} // namespace vl
