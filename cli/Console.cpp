#include "cli/Console.h"

#include <atomic>
#include <csignal>
#include <cstdio>
#include <iostream>
#include <unistd.h>

#include "kernel/Helpers.h"

namespace vl::cli {
namespace {

std::atomic<bool> interrupted{false};

extern "C" void OnInterrupt(int)
{
    interrupted = true;
}

// Texts of the engine carry Windows line breaks; the terminal wants plain ones.
std::string PlainText(std::string_view text)
{
    std::string out;
    for (char c : text)
        if (c != '\r') out += c;
    return out;
}

} // namespace

MessageReply TerminalPresenter::Present(const MessageRequest& request)
{
    std::cerr << "\n" << request.title << ": " << PlainText(request.text) << "\n";
    if (request.kind == MessageRequest::Kind::Message) return {};
    if (answers_ != AnswerMode::Ask || !::isatty(STDIN_FILENO)) {
        // Off a terminal a question takes the answer given on the command line, or No.
        bool yes = answers_ == AnswerMode::Yes;
        std::cerr << (yes ? "Yes (--yes)\n" : answers_ == AnswerMode::No ? "No (--no)\n" : "No (no terminal; --yes answers Yes)\n");
        return MessageReply{yes, false};
    }
    for (;;) {
        std::cerr << (request.tag ? "[y]es, [n]o, [a]lways yes for the rest of the run: " : "[y]es or [n]o: ") << std::flush;
        std::string line;
        if (!std::getline(std::cin, line)) return MessageReply{false, false};
        char c = line.empty() ? '\0' : static_cast<char>(std::tolower(static_cast<unsigned char>(line[0])));
        if (c == 'y') return MessageReply{true, false};
        if (c == 'n') return MessageReply{false, false};
        if (c == 'a' && request.tag) return MessageReply{true, true};
    }
}

void CatchInterrupt()
{
    struct sigaction action {};
    action.sa_handler = OnInterrupt;
    sigemptyset(&action.sa_mask);
    ::sigaction(SIGINT, &action, nullptr);
}

bool Interrupted()
{
    return interrupted;
}

ProgressLine::ProgressLine(const Clock& clock, bool enabled)
    : clock_(clock), enabled_(enabled && ::isatty(STDERR_FILENO)), start_(clock.ElapsedSeconds())
{
}

ProgressLine::~ProgressLine()
{
    Clear();
}

void ProgressLine::Clear()
{
    if (enabled_ && drawn_) std::fputs("\r\033[K", stderr);
    drawn_ = false;
}

void ProgressLine::StatusText(std::string_view text)
{
    phase_ = PlainText(text);
    Draw(true);
}

void ProgressLine::PhaseBar(int64_t value, int64_t maximum)
{
    value_ = value;
    maximum_ = maximum;
    Draw(false);
}

void ProgressLine::ProcessMessages()
{
    if (Interrupted() && pacing_ && !pacing_->Cancelled()) pacing_->Cancel();
    Draw(false);
}

void ProgressLine::Begin(std::string_view caption, std::string_view statusText)
{
    phase_ = PlainText(statusText.empty() ? caption : statusText);
    Draw(true);
}

void ProgressLine::ProgressText(std::string_view text)
{
    detail_ = PlainText(text);
    Draw(false);
}

void ProgressLine::Draw(bool force)
{
    if (!enabled_) return;
    double now = clock_.ElapsedSeconds();
    if (!force && now - lastDraw_ < 0.1) return;
    lastDraw_ = now;
    std::string line = phase_;
    if (maximum_ > 0) line += "  " + std::to_string(value_ * 100 / maximum_) + "%";
    if (results_ && results_->Walk.WalkCount()) {
        line += "  " + CountText(results_->Walk.WalkCount(), "file") + " walked";
        line += ", " + NumberText(double(results_->Found.FoundCount()), 0, true) + " waste";
    }
    line += "  " + std::to_string(static_cast<long long>(now - start_)) + "s";
    if (line.size() > 110) line.resize(110);
    std::fprintf(stderr, "\r\033[K%s", line.c_str());
    std::fflush(stderr);
    drawn_ = true;
}

void ConsoleCrashReporter::ReportCrash(const ErrorRecord& record)
{
    crashed_ = true;
    std::cerr << "\nvlscan: unexpected fault in " << record.location << " (step " << record.line << "): error "
              << record.number << " " << record.description;
    for (const std::string* v : {&record.value1, &record.value2, &record.value3})
        if (!v->empty()) std::cerr << " | " << *v;
    std::cerr << "\n";
}

} // namespace vl::cli
