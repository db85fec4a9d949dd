// Parts 1 and 2 of the main dialog's status bar. Part 0 stays what it was:
// "working..." and the run's result. Part 1 tells the job's size, or why
// Start would fail, or what the fields probably do not mean, and during a run
// how far it is; part 2 holds a progress bar while a run lasts.
#ifndef QUORVEL_STATUS_BAR_WIN32_H
#define QUORVEL_STATUS_BAR_WIN32_H

#include <windows.h>

#include <atomic>
#include <stdint.h>

#include "settings/settings.h"
#include "ui/dialog_run.h"
#include "ui/job_status.h"

// Numbers grouped as the user's locale groups them, sizes as Windows shows them.
extern const StatusFormat g_systemFormat;

// Splits the status bar into its parts and adds the hidden progress bar; call
// once the dialog's fields hold their first texts.
void StatusBarAttach(HWND dialog);

// Every WM_COMMAND of the dialog: an edited text or a clicked box tells part 1 anew.
void StatusBarCommand(WORD id, WORD code);

// A run is about to start: shows the bar and starts the timer that reads the
// counter the run publishes. Call before the worker exists.
void StatusBarRunStarted();

// The worker's run: the dialog's job with its progress published to the
// counter, what was written kept for part 1, and a refusal for want of disk
// space worded with the list's exact size. Returns the run's outcome.
DialogOutcome RunDialogJobWithProgress(const Settings& settings,
                                       const VariableSwitch switches[JOB_VARIABLES],
                                       const std::atomic<bool>* cancel, char* resultText);

// The completion notice has been handled: hides the bar and tells in part 1
// what was written, or the job's size again after a failed run.
void StatusBarRunEnded();

#endif
