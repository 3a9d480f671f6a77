#include "updater/ScriptedAnswers.h"

#include <fstream>

#include "platform/Text.h"

namespace vl::updater {

ScriptedFilePresenter::ScriptedFilePresenter(const std::string& answersHostPath, std::string transcriptHostPath)
    : transcript_(std::move(transcriptHostPath))
{
    std::ifstream in(answersHostPath);
    for (std::string line; std::getline(in, line);) {
        // Everything from the first CR is dropped, so CR LF files read like LF files; blanks are
        // trimmed, case is folded and empty lines are skipped.
        const std::string word = ToLower(TrimBlanks(line.substr(0, line.find('\r'))));
        if (!word.empty()) answers_.push_back(word);
    }
}

// Once the list is used up it returns an empty word, which matches neither "yes" nor "no".
std::string ScriptedFilePresenter::NextAnswer()
{
    if (answers_.empty()) return std::string();
    std::string word = answers_.front();
    answers_.pop_front();
    return word;
}

std::string ScriptedFilePresenter::TranscriptLine(std::string_view kind, std::string_view title, std::string_view text)
{
    std::string line = std::string(kind) + '\t' + std::string(title) + '\t';
    for (size_t i = 0; i < text.size(); ++i) {
        // A CR LF pair and a lone LF both become the two characters backslash and n, which keeps
        // each prompt on one line; a lone CR is kept as it is.
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') {
            line += "\\n";
            ++i;
        } else if (text[i] == '\n') {
            line += "\\n";
        } else {
            line += text[i];
        }
    }
    return line;
}

void ScriptedFilePresenter::Record(std::string_view kind, std::string_view title, std::string_view text)
{
    if (transcript_.empty()) return;
    // Opened again for each prompt in append mode, and in binary so the newline is written as a
    // single LF.
    std::ofstream out(transcript_, std::ios::app | std::ios::binary);
    out << TranscriptLine(kind, title, text) << '\n';
}

MessageReply ScriptedFilePresenter::Present(const MessageRequest& request)
{
    const bool question = request.kind == MessageRequest::Kind::Question;
    Record(question ? "question" : "message", request.title, request.text);
    // Messages are recorded but take no word from the list; a question is true only for "yes".
    if (!question) return MessageReply{};
    return MessageReply{NextAnswer() == "yes", false};
}

Answer ScriptedFilePresenter::AskYesNoCancel(std::string_view text, std::string_view title)
{
    Record("question3", title, text);
    const std::string word = NextAnswer();
    if (word == "yes") return Answer::Yes;
    if (word == "no") return Answer::No;
    return Answer::Cancel;
}

} // namespace vl::updater
