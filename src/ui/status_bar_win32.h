// The two status lines at the bottom of the main dialog. The status bar's
// first part stays what it was: "working..." and the run's result; during a
// run a progress bar fills the rest of it. The job's line above it tells the
// job's size, or why Start would fail, or what the fields probably do not
// mean, and during a run how far it is. Each line has the dialog's width, so
// a sentence of some ninety characters is read whole at the default size.
#ifndef QUORVEL_STATUS_BAR_WIN32_H
#define QUORVEL_STATUS_BAR_WIN32_H

#include <windows.h>

#include <atomic>
#include <stdint.h>

#include <string>

#include "settings/settings.h"
#include "ui/dialog_run.h"
#include "ui/job_status.h"

// Numbers grouped as the user's locale groups them, sizes as Windows shows them.
extern const StatusFormat g_systemFormat;

// Sets up both lines and adds the hidden progress bar; call
// once the dialog's fields hold their first texts.
void StatusBarAttach(HWND dialog);

// Every WM_COMMAND of the dialog: an edited text or a clicked box tells the job's line anew.
void StatusBarCommand(WORD id, WORD code);

// What Start asks before writing the fields' list (FieldsQuestion), for the
// fields as they stand, read anew (the job's line tells them too); false when
// there is nothing to ask.
bool StatusBarQuestion(std::string* question);

// Something else the job depends on changed (the list type): the job's line anew.
void StatusBarFieldsChanged();

// A run is about to start: shows the bar and starts the timer that reads the
// counter the run publishes; Start stops being the default button, so that
// Enter during the run asks for IDOK. Call before the worker exists.
void StatusBarRunStarted();

// The worker's run: the dialog's job with its progress published to the
// counter, what was written kept for the job's line, and a refusal for want of disk
// space worded with the list's exact size. Returns the run's outcome.
DialogOutcome RunDialogJobWithProgress(const Settings& settings,
                                       const VariableSwitch switches[JOB_VARIABLES],
                                       const std::atomic<bool>* cancel, char* resultText);

// The completion notice has been handled: Start is the default button again;
// hides the bar and tells in the job's line what was written (or, for a run
// of fields it warned of, the warning still), or the job's size again after a
// failed run.
void StatusBarRunEnded();

#endif
