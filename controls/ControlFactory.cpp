/*
 * Creates controls from class identifier strings through a fixed table of names and constructors
 * for the five control types. CreateControl compares the identifier, ignoring ASCII case, against
 * the library name, a dot and each class name in table order, and ControlClasses lists those same
 * identifiers. The C entry point converts a UTF-8 identifier and rejects a null one.
 */
#include "controls/ControlFactory.h"

#include <functional>
#include <utility>

#include "controls/Btn.h"
#include "controls/MenuBar.h"
#include "controls/Pgs.h"
#include "controls/Pie.h"
#include "controls/PieCheckbox.h"

namespace orlunde {

namespace {

template <typename T> QWidget* Make(QWidget* parent)
{
    return new T(parent);
}

// Each entry pairs a class name with the Make instantiation for that type; a class added here is
// known to both CreateControl and ControlClasses.
const std::pair<const char*, QWidget* (*)(QWidget*)> kClasses[] = {
    {"Btn", &Make<Btn>},
    {"Pgs", &Make<Pgs>},
    {"Pie", &Make<Pie>},
    {"PieCheckbox", &Make<PieCheckbox>},
    {"MenuBar", &Make<MenuBar>},
};

QString ClassId(const char* name)
{
    return QLatin1String(kLibraryName) + u'.' + QLatin1String(name);
}

bool SameAscii(const QString& a, const QString& b)
{
    if (a.size() != b.size()) return false;
    for (qsizetype i = 0; i < a.size(); ++i) {
        QChar x = a.at(i), y = b.at(i);
        // Only characters below 128 are lowered, so non-ASCII letters must match exactly.
        if (x.unicode() < 128) x = QChar(QLatin1Char(static_cast<char>(std::tolower(x.unicode()))));
        if (y.unicode() < 128) y = QChar(QLatin1Char(static_cast<char>(std::tolower(y.unicode()))));
        if (x != y) return false;
    }
    return true;
}

} // namespace

QWidget* CreateControl(const QString& classId, QWidget* parent)
{
    for (const auto& [name, make] : kClasses)
        if (SameAscii(classId, ClassId(name))) return make(parent);
    return nullptr;
}

QStringList ControlClasses()
{
    QStringList ids;
    for (const auto& entry : kClasses) ids.append(ClassId(entry.first));
    return ids;
}

} // namespace orlunde

extern "C" QWidget* orlunde_create_control(const char* classId, QWidget* parent)
{
    if (!classId) return nullptr;
    return orlunde::CreateControl(QString::fromUtf8(classId), parent);
}
