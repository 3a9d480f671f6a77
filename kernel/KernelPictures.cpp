#include "kernel/KernelPictures.h"

#include "kernel/Pictures.h"

namespace vl {

QIcon ProgramIcon()
{
    QIcon icon;
    for (int size : {16, 32, 48})
        for (const QIcon& one : {SuitePicture(QStringLiteral("program-%1").arg(size))})
            for (const QSize& available : one.availableSizes()) icon.addPixmap(one.pixmap(available));
    return icon;
}

QIcon KernelIcon(const char* name)
{
    return SuitePicture(QLatin1String(name));
}

} // namespace vl
