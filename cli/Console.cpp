#include "cli/Console.h"

#include <atomic>
#include <csignal>
#include <cstdio>
#include <iostream>
#include <unistd.h>

#include "kernel/Helpers.h"
#include "platform/Text.h"

namespace vl::cli {
namespace {

// Set only by the signal handler and read by Interrupted; an atomic bool is what a handler can
// write without a data race.
std::atomic<bool> interrupted{false};

extern "C" void OnInterrupt(int)
{
    interrupted = true;
}

} // namespace

// Example: "a" ESC "[2Jb" comes out as a\x1B[2Jb, so the escape sequence is shown as text. With
// keepLineBreaks, "\r\n" and "\n" become "\n"; without it, a line feed is escaped as \x0A.
std::string TerminalText(std::string_view text, bool keepLineBreaks)
{
    static const char kHex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(text.size());
    // Each byte is written as \x and two uppercase hex digits, high nibble first: 0x9B gives \x9B.
    auto escape = [&out](unsigned char byte) {
        out += "\\x";
        out += kHex[byte >> 4];
        out += kHex[byte & 15];
    };
    for (size_t i = 0; i < text.size();) {
        const auto byte = static_cast<unsigned char>(text[i]);
        // Texts of the engine carry Windows line breaks; the terminal wants plain ones.
        if (keepLineBreaks && byte == '\r' && i + 1 < text.size() && text[i + 1] == '\n') {
            ++i;
            continue;
        }
        if (keepLineBreaks && byte == '\n') {
            out += '\n';
            ++i;
            continue;
        }
        // A length of 0 is handled as one bad byte: only that byte is escaped, and decoding
        // resumes at the next byte.
        const size_t length = Utf8SequenceAt(text, i);
        // U+0080 to U+009F are the C1 controls (CSI among them), two bytes from 0xC2 0x80.
        const bool c1 = length == 2 && byte == 0xC2 && static_cast<unsigned char>(text[i + 1]) < 0xA0;
        // This covers bytes below 0x20, including a lone \r, and DEL. A whole valid C1 sequence is
        // escaped byte by byte.
        if (length == 0 || byte < 0x20 || byte == 0x7F || c1) {
            const size_t count = length == 0 ? 1 : length;
            for (size_t k = 0; k < count; ++k) escape(static_cast<unsigned char>(text[i + k]));
            i += count;
            continue;
        }
        out.append(text.substr(i, length));
        i += length;
    }
    return out;
}

MessageReply TerminalPresenter::Present(const MessageRequest& request)
{
    // Only tagged requests off a terminal are counted. Tag 0 is shown every time, and on a
    // terminal every request is shown.
    if (!interactive_ && request.tag != 0) {
        // Off a terminal nobody can tick "do not show again", and a busy disk can raise one
        // message hundreds of times: it is shown once, then counted.
        auto [it, first] = seen_.try_emplace(request.tag, Repeats{request.title, 0});
        if (!first) {
            ++it->second.notShown;
            return Answer(request);
        }
    }
    out_ << "\n" << TerminalText(request.title) << ": " << TerminalText(request.text, true) << "\n";
    if (request.kind == MessageRequest::Kind::Message) return {};
    if (!interactive_) {
        const MessageReply reply = Answer(request);
        // The reply is printed so that a log shows what was decided and why.
        out_ << (reply.yes                    ? "Yes (--yes)\n"
                 : answers_ == AnswerMode::No ? "No (--no)\n"
                                              : "No (no terminal; --yes answers Yes)\n");
        return reply;
    }
    // Unrecognised input asks again. 'a' is taken only when the request has a tag, and only 'a'
    // sets the second reply field.
    for (;;) {
        out_ << (request.tag ? "[y]es, [n]o, [a]lways yes for the rest of the run: " : "[y]es or [n]o: ") << std::flush;
        std::string line;
        // When standard input ends, the answer is No.
        if (!std::getline(std::cin, line)) return MessageReply{false, false};
        char c = line.empty() ? '\0' : static_cast<char>(std::tolower(static_cast<unsigned char>(line[0])));
        if (c == 'y') return MessageReply{true, false};
        if (c == 'n') return MessageReply{false, false};
        if (c == 'a' && request.tag) return MessageReply{true, true};
    }
}

MessageReply TerminalPresenter::Answer(const MessageRequest& request)
{
    // A message needs no answer; off a terminal a question takes the one given on the command line, or No.
    if (request.kind == MessageRequest::Kind::Message) return {};
    return MessageReply{answers_ == AnswerMode::Yes, false};
}

void TerminalPresenter::PrintRepeats() const
{
    // Only tags that came back are reported, one line each.
    for (const auto& [tag, repeats] : seen_) {
        if (repeats.notShown == 0) continue;
        out_ << "vlscan: \"" << TerminalText(repeats.title) << "\" came " << repeats.notShown << " more "
             << (repeats.notShown == 1 ? "time" : "times") << " (only the first was shown)\n";
    }
}

void CatchInterrupt()
{
    // With sa_flags left at zero, SA_RESTART is not set, so a read blocked at Ctrl+C can return
    // early instead of resuming.
    struct sigaction action {};
    action.sa_handler = OnInterrupt;
    sigemptyset(&action.sa_mask);
    ::sigaction(SIGINT, &action, nullptr);
}

bool Interrupted()
{
    return interrupted;
}

// The line is drawn only when it was asked for and standard error is a terminal. The seconds shown
// are counted from construction.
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
    // "\r\033[K" returns to column 0 and erases the rest of the line. drawn_ keeps this from
    // erasing a line that was never drawn.
    if (enabled_ && drawn_) std::fputs("\r\033[K", stderr);
    drawn_ = false;
}

void ProgressLine::StatusText(std::string_view text)
{
    phase_ = TerminalText(text);
    // A new phase always redraws; bar, detail and polling updates are throttled in Draw.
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
    // pacing_ may be unset. Cancel is called once, because later polls see Cancelled.
    if (Interrupted() && pacing_ && !pacing_->Cancelled()) pacing_->Cancel();
    Draw(false);
}

void ProgressLine::Begin(std::string_view caption, std::string_view statusText)
{
    phase_ = TerminalText(statusText.empty() ? caption : statusText);
    Draw(true);
}

void ProgressLine::ProgressText(std::string_view text)
{
    detail_ = TerminalText(text);
    Draw(false);
}

// An unforced redraw is skipped within 0.1 s of the last one. Example: value 37 of 200 prints 18%,
// from 37*100/200 in integer division. No percentage is shown while maximum_ is 0, and the line is
// cut at 110 bytes.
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
    // Remembers that a fault was reported, for whoever reads crashed_ afterwards.
    crashed_ = true;
    std::cerr << "\nvlscan: unexpected fault in " << record.location << " (step " << record.line << "): error "
              << record.number << " " << record.description;
    for (const std::string* v : {&record.value1, &record.value2, &record.value3})
        if (!v->empty()) std::cerr << " | " << *v;
    std::cerr << "\n";
}

} // namespace vl::cli
