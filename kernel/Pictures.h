#pragma once
// The windows' own pictures, drawn by the build's art script at 1x and 2x (":/pictures/"), and
// the icons that ShowFileIcon finds for an icon source: icon files, the desktop's icon theme and
// the system folder's built-in icon set (its drive pictures).

#include <QColor>
#include <QIcon>
#include <QString>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "kernel/Helpers.h"

namespace vl {

// A picture by its name ("report-4", "drive-8"); null when the build drew none of that name.
QIcon SuitePicture(const QString& name);

// The icon of a source found by FindFileIcon; null when nothing could be drawn from it.
QIcon IconOf(const IconSource& source);
// The first of `names` in the desktop's icon theme, looked for as the desktop looks
// (platform/IconTheme.h); null when no theme has any of them.
QIcon ThemeIcon(const std::vector<std::string>& names);
// ShowFileIcon: the source ("file,index", a theme icon name, "shell32.dll,8") looked up in the
// system and Windows folders; null when nothing was drawn.
QIcon ShowFileIcon(std::string_view source, std::optional<int> index, std::string_view systemFolder,
                   std::string_view windowsFolder);

// The pictures of an icon file held in memory (every size it has); null when unreadable.
QIcon IconOfBytes(const std::string& iconFile);

// A colour as the settings store it: 0x00BBGGRR, or a system colour reference (0x80000000 +
// the index of a system colour) taken from the application's palette.
QColor ColorOfSetting(int32_t value);

} // namespace vl
