#include "reports/CrashDialogs.h"

#include <QInputDialog>
#include <QLabel>
#include <QMessageBox>

namespace vl {
namespace {

QString Text(std::string_view text)
{
    // Texts keep CR LF; the boxes break lines at LF.
    return QString::fromUtf8(text.data(), qsizetype(text.size())).remove(QLatin1Char('\r'));
}

} // namespace

bool CrashDialogs::Ask(std::string_view text, std::string_view title, Icon icon)
{
    QMessageBox box(icon == Icon::Error ? QMessageBox::Critical : QMessageBox::Information, Text(title), Text(text),
                    QMessageBox::Yes | QMessageBox::No);
    return box.exec() == QMessageBox::Yes;
}

void CrashDialogs::Tell(std::string_view text, std::string_view title)
{
    QMessageBox box(QMessageBox::NoIcon, Text(title), Text(text), QMessageBox::Ok);
    box.exec();
}

std::string CrashDialogs::Input(std::string_view prompt, std::string_view title, std::string_view defaultText)
{
    QInputDialog box;
    box.setInputMode(QInputDialog::TextInput);
    box.setWindowTitle(Text(title));
    box.setLabelText(Text(prompt));
    box.setTextValue(Text(defaultText));
    // Long prompts wrap as a message box's text does, instead of widening the box past the screen.
    for (QLabel* label : box.findChildren<QLabel*>()) {
        label->setWordWrap(true);
        label->setMinimumWidth(label->fontMetrics().averageCharWidth() * 64);
    }
    return box.exec() == QDialog::Accepted ? box.textValue().toStdString() : std::string();
}

} // namespace vl
