#include "reports/CrashDialogs.h"

#include <QInputDialog>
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
    bool ok = false;
    const QString answer =
        QInputDialog::getText(nullptr, Text(title), Text(prompt), QLineEdit::Normal, Text(defaultText), &ok);
    return ok ? answer.toStdString() : std::string();
}

} // namespace vl
