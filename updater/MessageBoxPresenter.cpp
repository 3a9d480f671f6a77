/*
 * Shows the updater's prompts as modal Qt message boxes: Present handles the kernel's messages and
 * Yes/No questions, and AskYesNoCancel adds a three-way question; each call blocks in exec() until
 * the box is closed.
 */
#include "updater/MessageBoxPresenter.h"

#include <QMessageBox>

namespace vl::updater {
namespace {

QString Text(std::string_view s) { return QString::fromUtf8(s.data(), qsizetype(s.size())); }

} // namespace

MessageReply MessageBoxPresenter::Present(const MessageRequest& request)
{
    if (request.kind == MessageRequest::Kind::Message) {
        // The start-up's set-up error is the one message shown as a warning.
        const auto icon = request.title == "Initialization Error" ? QMessageBox::Warning : QMessageBox::Information;
        QMessageBox box(icon, Text(request.title), Text(request.text), QMessageBox::Ok);
        box.exec();
        return MessageReply{};
    }
    QMessageBox box(QMessageBox::Warning, Text(request.title), Text(request.text), QMessageBox::Yes | QMessageBox::No);
    // Only the Yes button gives a true answer; No or closing the box gives false.
    return MessageReply{box.exec() == QMessageBox::Yes, false};
}

Answer MessageBoxPresenter::AskYesNoCancel(std::string_view text, std::string_view title)
{
    QMessageBox box(QMessageBox::Warning, Text(title), Text(text),
                    QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
    const int answer = box.exec();
    if (answer == QMessageBox::Yes) return Answer::Yes;
    if (answer == QMessageBox::No) return Answer::No;
    // Any other result, such as closing the box, counts as Cancel.
    return Answer::Cancel;
}

} // namespace vl::updater
