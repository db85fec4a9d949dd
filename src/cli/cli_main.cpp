// quorvel-cli: builds a job from its arguments and hands it to the core, which
// counts it, previews it or writes it; the run goes on a second thread while
// this one shows its progress.
#include <chrono>
#include <condition_variable>
#include <errno.h>
#include <mutex>
#include <stdio.h>
#include <string.h>
#include <string>
#include <thread>

#include "cli/cli_options.h"
#include "cli/cli_text.h"
#include "cli/console.h"
#include "generate/job.h"
#include "generate/judge.h"
#include "generate/prepared_job.h"
#include "resources/resource.h"

#ifndef QUORVEL_VERSION
#error "QUORVEL_VERSION must be defined by the build: the version of the project"
#endif

namespace {

int Fail(int status, const std::string& message) {
    if (!message.empty()) {
        std::string line = "quorvel-cli: " + message +
                           (status == CLI_USAGE ? ". Try 'quorvel-cli --help'." : "") + "\n";
        WriteText(stderr, line.data(), line.size());
    }
    return status;
}

// The end of a command that printed to standard output: a reader that went
// away early is no failure (| head), any other write error is.
int FinishOutput() {
    if (fflush(stdout) == 0 && !ferror(stdout))
        return CLI_OK;
    if (StdioReaderWentAway())
        return CLI_OK;
    return Fail(CLI_FAILED, std::string("standard output: ") + strerror(errno));
}

double Seconds(std::chrono::steady_clock::time_point since) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

// Writes line over the one on screen, which was shown characters long.
void Redraw(const std::string& line, size_t* shown) {
    std::string text = "\r" + line;
    if (line.size() < *shown)
        text += std::string(*shown - line.size(), ' ') + "\r" + line;
    WriteText(stderr, text.data(), text.size());
    fflush(stderr);
    *shown = line.size();
}

// Runs the job on a second thread; this one draws the progress line (when
// showProgress) until the run ends, at most four times a second.
void RunWithProgress(const PreparedJob& job, const JobSlice& slice, bool showProgress,
                     RunControl* control, RunResult* result) {
    JobCount count = showProgress ? CountPrepared(job, &slice) : JobCount{};
    std::mutex mutex;
    std::condition_variable finished;
    bool done = false;
    std::thread worker;
    try {
        worker = std::thread([&] {
            RunPrepared(job, &slice, control, result);
            std::lock_guard<std::mutex> lock(mutex);
            done = true;
            finished.notify_one();
        });
    } catch (...) {
        RunPrepared(job, &slice, control, result); // no second thread: the run, without progress
        return;
    }

    auto start = std::chrono::steady_clock::now();
    size_t shown = 0;
    {
        std::unique_lock<std::mutex> lock(mutex);
        while (!finished.wait_for(lock, std::chrono::milliseconds(250), [&] { return done; })) {
            double seconds = Seconds(start);
            if (!showProgress || seconds < 0.5)
                continue;
            ProgressFigures figures{control->progress->entries.load(std::memory_order_relaxed),
                                    control->progress->bytes.load(std::memory_order_relaxed),
                                    count.entries, count.bytes, seconds};
            Redraw(ProgressLine(figures), &shown);
        }
    }
    worker.join();
    if (shown > 0) {
        std::string blank = "\r" + std::string(shown, ' ') + "\r";
        WriteText(stderr, blank.data(), blank.size());
        fflush(stderr);
    }
}

int Run(const PreparedJob& prepared, const JobSlice& slice, bool quiet) {
    const Job& job = prepared.job;
    // A list going to the same terminal would mix with the progress line.
    bool showProgress =
        !quiet && IsConsole(stderr) &&
        (job.outputPath ? !PathIsConsoleOf(job.outputPath, stderr) : !IsConsole(stdout));
    std::atomic<bool> cancel{false};
    RunProgress progress;
    RunControl control{&cancel, &progress};
    RunResult result{};
    CatchInterrupts(&cancel);
    RunWithProgress(prepared, slice, showProgress, &control, &result);

    if (result.outcome == RUN_CREATED)
        return CLI_OK;
    // An interrupt may also end the run as a failed wait for a pipe's reader.
    if (result.outcome == RUN_CANCELLED || InterruptStatus() != 0) {
        int status = InterruptStatus();
        Fail(CLI_FAILED, TEXT_ABORTED);
        return status != 0 ? status : 130;
    }
    // The reader has what it wanted (| head). Only a pipe or a fifo tells of
    // its reader gone, and the run writes those directly under any name:
    // standard output, -o /dev/stdout, -o /dev/fd/1, a fifo of the user's.
    if (result.outcome == RUN_FILE_ERROR && ReaderWentAway(result.error))
        return CLI_OK;
    std::string message;
    int status = DescribeOutcome(result, job, &message);
    return Fail(status, message);
}

} // namespace

int main(int argc, char** argv) {
    PrepareConsole();
    Utf8Arguments(&argc, &argv);
    CliArguments arguments;
    std::string message;
    int status = ParseArguments(argc, argv, &arguments, &message);
    if (status != CLI_OK)
        return Fail(status, message);
    if (arguments.help) {
        WriteText(stdout, HelpText(), strlen(HelpText()));
        return FinishOutput();
    }
    if (arguments.version) {
        const char version[] = "quorvel-cli " QUORVEL_VERSION "\n";
        WriteText(stdout, version, sizeof version - 1);
        return FinishOutput();
    }

    Job job;
    uint64_t preview = 0;
    status = BuildJob(arguments, &job, &preview, &message);
    if (status != CLI_OK)
        return Fail(status, message);
    // The job is read once: judged, counted, previewed and written from here.
    PreparedJob prepared;
    PrepareJob(job, &prepared);
    JobJudgement judgement;
    JudgePrepared(prepared, &judgement);
    if (judgement.refusal.outcome != RUN_CREATED)
        return Fail(DescribeOutcome(judgement.refusal, job, &message), message);
    // A finding is likely a mistake: written anyway, the list would be read
    // otherwise than the user meant. Each is named; nothing is written.
    for (const JobFinding& finding : judgement.findings)
        Fail(CLI_FAILED, finding.text);
    if (!judgement.findings.empty())
        return CLI_FAILED;

    // The whole list, or one part of it (BuildJob has checked --part).
    JobSlice slice = {MakeU128(0), prepared.entries};
    uint64_t part = 0, parts = 0;
    if (arguments.partGiven && ParsePart(arguments.part.c_str(), &part, &parts))
        slice = JobPart(prepared.entries, part, parts);
    if (arguments.count || preview > 0) {
        JobCount count = CountPrepared(prepared, &slice);
        if (preview > 0 && !WritePreview(prepared, slice, preview, stdout))
            return FinishOutput();
        std::string line = CountLine(count) + "\n";
        WriteText(stdout, line.data(), line.size());
        return FinishOutput();
    }
    return Run(prepared, slice, arguments.quiet);
}
