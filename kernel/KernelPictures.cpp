#include "kernel/KernelPictures.h"

#include "kernel/Pictures.h"

namespace vl {

QIcon ProgramIcon()
{
    // Each size has its "@2x" file beside it, which QIcon finds by itself.
    QIcon icon;
    for (int size : {16, 32, 48}) icon.addFile(QStringLiteral(":/pictures/program-%1.png").arg(size));
    return icon;
}

QIcon KernelIcon(const char* name)
{
    return SuitePicture(QLatin1String(name));
}

} // namespace vl
