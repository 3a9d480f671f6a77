// Package checks and installation. A new file is written beside its target first and only
// then put in the target's place, so a full disk or a damaged stream never costs the user
// the file that was there.

#include <cerrno>

#include "kernel/Helpers.h"
#include "platform/FileSystem.h"
#include "platform/StreamFile.h"
#include "updater/Updater.h"

namespace vl::updater {
namespace {

const char* const kNotProcessed = "A file was not able to be processed due to an unexpected error:\r\n\r\n";

} // namespace

// Writes the whole response to the entry's temporary file and fails the run if that is impossible.
// It then returns whether CheckPackage accepts the response, handing it the entry's packageCrc.
bool Updater::StorePackage(TaskEntry& entry)
{
    std::string reason;
    if (!platform::WriteWholeFile(entry.tempFile, response_, &reason))
        Fail("Unable to store a downloaded file:\r\n\r\n" + entry.tempFile + "\r\n\r\n" + reason);
    return CheckPackage(response_, &entry.packageCrc);
}

// Pumps events so the window stays live and Cancel can arrive during unpacking, then aborts the
// unpacking once cancelled.
void Updater::Zip_Progress(int16_t percent)
{
    ctx_.pump.RunPending();
    if (cancel_ && zlib_) zlib_->Abort();
    if (!Simple()) {
        ctx_.model.filePercent = percent;
        MoveOverallBar(percent);
    }
}

// Copies or unpacks the package body, past its header, into a new file in the target's folder,
// then puts that file in the target's place. Each failure deletes the new file first.
void Updater::InstallFile()
{
    TaskEntry& entry = task_.entries[size_t(index_ - 1)];
    const std::string& target = entry.target;
    const bool existed = PathExists(target);

    // Cleared so that a failure which sets no error code is reported as access denied.
    errno = 0;
    const auto staged = platform::GetTempFileName(FolderOf(target), "QNL");
    if (!staged) {
        const int error = errno;
        if (existed)
            Fail("File can not be updated:\r\n\r\n" + target + "\r\n\r\n" + platform::SystemErrorText(error ? error : EACCES));
        Fail(kNotProcessed + target);
    }
    auto discard = [&] { platform::DeleteFile(*staged); };

    std::string reason;
    auto input = platform::StreamFile::Open(entry.tempFile, platform::StreamFile::Mode::Read, &reason);
    if (!input || !input->Seek(kPackageHeaderSize)) {
        discard();
        Fail(kNotProcessed + target);
    }

    if (entry.flags & kZlibBody) {
        const long result = zlib_->Decompress(std::string(), *staged, -1, input.get(), nullptr);
        if (!Simple()) {
            ctx_.model.filePercent = 100;
            ctx_.model.Changed();
        }
        if (result != 0) {
            input.reset();
            discard();
            // Abort and cancel quit silently; a short write quits after its out-of-disk message
            // was already shown.
            if (result == clsZLib::kAborted || cancel_) throw Quit{false};
            if (result == clsZLib::kShortWrite) throw Quit{false};   // "Out of Diskspace" was shown
            Fail("The downloaded file is damaged and could not be unpacked:\r\n\r\n" + target);
        }
    } else {
        auto output = platform::StreamFile::Open(*staged, platform::StreamFile::Mode::Create, &reason);
        if (!output) {
            input.reset();
            discard();
            Fail(kNotProcessed + target);
        }
        char block[4096];
        for (;;) {
            const long long got = input->Read(block, sizeof block);
            if (got < 0) {
                output.reset();
                input.reset();
                discard();
                Fail(kNotProcessed + target);
            }
            if (output->Write(block, size_t(got)) < size_t(got)) {
                output.reset();
                input.reset();
                discard();
                Fail("Ran out of diskspace writing files!", "Compile Error");
            }
            // A read shorter than the block marks the end of the input.
            if (got < static_cast<long long>(sizeof block)) break;
        }
    }
    input.reset();
    ctx_.pump.RunPending();

    // The new file takes the old one's place in one rename: a failure leaves the old file.
    if (existed) platform::StreamFile::CopyMode(target, *staged);
    if (!platform::ReplaceFile(*staged, target, &reason)) {
        discard();
        // When the replace fails and the target is gone, the check below reports that instead.
        if (PathExists(target)) Fail("File can not be updated:\r\n\r\n" + target + "\r\n\r\n" + reason);
    }
    if (!PathExists(target)) Fail(kNotProcessed + target);
    platform::DeleteFile(entry.tempFile);
}

} // namespace vl::updater
