// Control, string and resource identifiers of Quorvel, shared by the resource
// script and the C++ sources. Plain #defines only: windres reads this file too.
#ifndef QUORVEL_RESOURCE_H
#define QUORVEL_RESOURCE_H

// Main dialog controls.
#define IDC_URL 101
#define IDC_DOWNLOAD_TO 102
#define IDC_STATUS 103
#define IDC_OUTPUT_FILE 104
#define IDC_A_START 105
#define IDC_B_START 106
#define IDC_C_START 107
#define IDC_A_END 108
#define IDC_B_END 109
#define IDC_C_END 110
#define IDC_BROWSE 200
#define IDC_INFO 201
#define IDC_START 202
#define IDC_EXIT 203
#define IDC_VARIABLES 300
#define IDC_START_LABEL 301
#define IDC_END_LABEL 302
#define IDC_URL_LABEL 303
#define IDC_DOWNLOAD_LABEL 304
#define IDC_USE_A 400
#define IDC_USE_B 401
#define IDC_USE_C 402
// The job's line above the status bar: its size, a reason, a warning, a run's progress.
#define IDC_JOB_STATUS 130

// Information dialog: its text box shares the id 109 with IDC_B_END.
#define IDC_INFO_TEXT 109

// String table.
#define IDS_INVALID_NUMBER 502
#define IDS_DIGITS_DIFFER 503
#define IDS_BAD_OPTIONS 505
#define IDS_CREATED 506
#define IDS_ABORTED 507
#define IDS_ENDED 508
#define IDS_THREAD_FAILED 509
#define IDS_WORKING 510
#define IDS_LINE_TOO_LONG 511
#define IDS_NO_SPACE 521
#define IDS_URL_TOO_LONG 512
#define IDS_DESTINATION_TOO_LONG 513
#define IDS_PATH_TOO_LONG 514
#define IDS_RANGE_TOO_LONG 515
#define IDS_STOPPED 522
#define IDS_START_BUTTON 523 // Start's text between runs, and during one:
#define IDS_STOP_BUTTON 524  // one mnemonic for both
#define IDS_QUESTION_TITLE 525

#define TEXT_INVALID_NUMBER "Invalid number"
#define TEXT_DIGITS_DIFFER "Number of digits for start and end must be equal"
#define TEXT_BAD_OPTIONS "Invalid command line parameter(s) \"%s\""
#define TEXT_CREATED "Output file has been successfully created"
#define TEXT_ABORTED "aborted!"
#define TEXT_ENDED "program ended normally"
#define TEXT_THREAD_FAILED "fatal error - thread could not be started"
#define TEXT_WORKING "working..."
#define TEXT_LINE_TOO_LONG "Expanded line is longer than 256 characters"
#define TEXT_NO_SPACE "Not enough disk space: the list needs %s, %s are free"
#define TEXT_URL_TOO_LONG "URL is longer than 256 characters"
#define TEXT_DESTINATION_TOO_LONG "Download destination is longer than 256 characters"
#define TEXT_PATH_TOO_LONG "Output file path is longer than 256 characters"
#define TEXT_RANGE_TOO_LONG "Start or end text is longer than 16 characters"
#define TEXT_STOPPED "Stopped: the list file is unchanged"
#define TEXT_START_BUTTON "&Start"
#define TEXT_STOP_BUTTON "&Stop"
#define TEXT_QUESTION_TITLE "Quorvel"

// Completion notice from the worker: WM_USER with this code in wParam.
#define RUN_DONE_CODE 601

// The version stored in the settings, whose information dialog text is
// "Version 0.NN": NN, the minor number of the project's version (CMakeLists.txt),
// which the build passes in.
#if !defined(QUORVEL_VERSION_MAJOR) || !defined(QUORVEL_VERSION_MINOR)
#error "QUORVEL_VERSION_MAJOR and QUORVEL_VERSION_MINOR come from the build (CMakeLists.txt)"
#endif
#if QUORVEL_VERSION_MAJOR != 0 || QUORVEL_VERSION_MINOR > 99
#error "the information dialog shows the version as 0.NN"
#endif
#define PROGRAM_VERSION QUORVEL_VERSION_MINOR

#endif
