// The few file operations a run needs, with the platform's error codes, so
// that the run itself stays free of platform calls.
#ifndef QUORVEL_OUTPUT_FILE_H
#define QUORVEL_OUTPUT_FILE_H

#include <stddef.h>
#include <stdint.h>
#include <string>

struct OutputFile {
    intptr_t handle;      // platform file handle
    bool direct;          // writing to the named file itself (a device, standard output)
    bool anonymous;       // a temporary file with no name yet (O_TMPFILE), linked at commit
    std::string path;     // the chosen file, as given at open: kept until close
    std::string tempPath; // the temporary list beside it; empty when direct or anonymous
    bool removeOnClose;   // Windows: the system removes the temporary file should the
                          // process end before the commit, which clears the mark first
};

// Opens the output for path: a new temporary file in the folder of path, or
// path itself for a device (NUL, CON, /dev/null, a fifo ...), or standard
// output when path is null. The path is copied: what the caller's buffer says
// later does not change where the list goes. On failure returns false with the
// platform's error code in *error; nothing is left behind. A list that cannot
// be replaced (read-only; on Windows also a folder or a file another program
// holds open) is refused here, before anything is written.
//
// Before making its temporary file, a run sweeps the folder of path: it
// removes the temporary files that killed runs left there, and nothing else.
// Such a file has FormatTempPath's name, the program's mark and no live maker:
// on POSIX the temporary files' mode, unchanged since before this run began,
// and a lock that can be taken (a live run holds it until after its rename);
// on Windows FILE_ATTRIBUTE_TEMPORARY, and the removal succeeds (a live run
// holds its file open without delete sharing). The chosen file itself, a file
// without the mark and the outputs opened directly are never touched.
bool OpenOutput(const char* path, OutputFile* file, uint32_t* error);

// Writes all size bytes or fails with the platform's error code.
bool WriteOutput(OutputFile* file, const void* data, size_t size, uint32_t* error);

// Closes the file; if commit, renames the temporary file over the chosen one
// (never a copy). On any failure, and whenever commit is false, the temporary
// file is removed, so the chosen file keeps its previous bytes.
bool CloseOutput(OutputFile* file, bool commit, uint32_t* error);

// Free bytes on the volume that would hold path; false when not known (a
// device, standard output, a volume that does not say).
bool OutputFreeSpace(const char* path, uint64_t* freeBytes);

// Reserves room on disk for a list of size bytes about to be written to the
// new temporary file (not the file's size, which grows as it is written):
// writing into reserved room is faster. Best effort: nothing happens for a
// device or standard output, on a system or file system without it, or when
// the room cannot be had (the writing then meets the error, if any).
void ReserveOutput(OutputFile* file, uint64_t size);

// Names a temporary file in the folder of path ("~qv" and eight hex digits of
// tag). False when the name does not fit size.
bool FormatTempPath(char* out, size_t size, const char* path, unsigned tag);

// True for a file name (without folder) of FormatTempPath's making: "~qv",
// eight hex digits, ".tmp", in any case. The sweep of OpenOutput looks only at
// files so named (and takes only those with the mark and no live maker).
bool IsTempFileName(const char* name);

// True for a Windows device name (NUL, CON, PRN, AUX, COM1-COM9, LPT1-LPT9, in
// any case, with or without a folder or an extension) and for \\.\ paths.
bool IsWindowsDeviceName(const char* path);

// The platform's message text for an error code, without a trailing line break.
void SystemErrorText(uint32_t error, char* text, size_t size);

// Platform error codes the front ends and the run name.
uint32_t PathNotFoundError();
uint32_t BrokenPipeError(); // writing to a pipe whose reader has gone

#endif
