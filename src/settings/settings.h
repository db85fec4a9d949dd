// The persisted record: everything of the main dialog that survives from one
// start of the program to the next.
#ifndef QUORVEL_SETTINGS_H
#define QUORVEL_SETTINGS_H

#include <stdint.h>

// Texts are held as UTF-8. A field holds at most so many UTF-16 units (what the
// edit control counts); each unit takes at most three bytes of UTF-8 (a
// surrogate pair, two units, takes four).
enum {
    SETTINGS_SHORT_CHARS = 16,                          // start and end texts
    SETTINGS_LONG_CHARS = 256,                          // URL, destination, output path
    SETTINGS_SHORT_TEXT = SETTINGS_SHORT_CHARS * 3 + 1, // bytes, terminator included
    SETTINGS_LONG_TEXT = SETTINGS_LONG_CHARS * 3 + 1,
};

// Check-box bits of Settings::flags.
enum { FLAG_USE_A = 1, FLAG_USE_B = 2, FLAG_USE_C = 4 };

// Field order is the order of the registry value table.
struct Settings {
    int32_t posx;
    int32_t posy;
    int32_t width;
    int32_t height;
    uint32_t version;
    uint32_t flags;
    char Astart[SETTINGS_SHORT_TEXT];
    char Aend[SETTINGS_SHORT_TEXT];
    char Bstart[SETTINGS_SHORT_TEXT];
    char Bend[SETTINGS_SHORT_TEXT];
    char Cstart[SETTINGS_SHORT_TEXT];
    char Cend[SETTINGS_SHORT_TEXT];
    char URL[SETTINGS_LONG_TEXT];
    char DownloadDestination[SETTINGS_LONG_TEXT];
    char Filename[SETTINGS_LONG_TEXT];
    uint32_t Format; // the list file's ListFormat: 0 GRX, 1 aria2, 2 curl, 3 URL list
};

// The one record of the process, zero-initialised: integers 0, texts empty.
extern Settings g_settings;

#endif
