/*
 * Builds and recognises the names of the temporary files written beside a chosen list, and
 * recognises Windows device names, from the text alone with no system call. FormatTempPath keeps
 * the folder part of a path and adds "~qv", eight hex digits and ".tmp"; IsTempFileName accepts
 * exactly that shape in any case, which is what lets a sweep pick out such files.
 */
#include "generate/output_file.h"

#include <stdio.h>

// Characters that end a folder in a path.
#ifdef _WIN32
static const char kSeparators[] = "\\/:";
#else
static const char kSeparators[] = "/";
#endif

bool FormatTempPath(char* out, size_t size, const char* path, unsigned tag) {
    // folder ends up just past the last separator: for "C:\dl\a.grx" on Windows it is 6, so tag 42
    // gives "C:\dl\~qv0000002a.tmp"; with no separator it stays 0 and the name stands alone.
    size_t folder = 0;
    for (size_t i = 0; path[i] != '\0'; i++)
        for (const char* s = kSeparators; *s; s++)
            if (path[i] == *s)
                folder = i + 1;
    int n = snprintf(out, size, "%.*s~qv%08x.tmp", (int)folder, path, tag);
    if (n < 0 || (size_t)n >= size) {
        // A truncated or failed name is cleared, so no partial path can be used.
        if (size > 0)
            out[0] = '\0';
        return false;
    }
    return true;
}

static char Upper(char c) {
    return (c >= 'a' && c <= 'z') ? (char)(c - 'a' + 'A') : c;
}

// Compares n characters, ignoring case.
static bool SameText(const char* a, const char* b, size_t n) {
    for (size_t i = 0; i < n; i++)
        if (Upper(a[i]) != Upper(b[i]))
            return false;
    return true;
}

bool IsTempFileName(const char* name) {
    // "~qv" + 8 + ".tmp": 15 characters, no more and no fewer.
    size_t n = 0;
    // Counting stops at 16, enough to reject a longer name without reading all of it.
    while (n < 16 && name[n])
        n++;
    if (n != 15 || !SameText(name, "~qv", 3) || !SameText(name + 11, ".tmp", 4))
        return false;
    for (size_t i = 3; i < 11; i++) {
        char c = Upper(name[i]);
        if (!((c >= '0' && c <= '9') || (c >= 'A' && c <= 'F')))
            return false;
    }
    return true;
}

bool IsWindowsDeviceName(const char* path) {
    if (path[0] == '\\' && path[1] == '\\' && path[2] == '.' && path[3] == '\\')
        return true;
    // The last component, up to its first dot or colon: "C:\dl\nul.grx" names NUL.
    const char* name = path;
    for (const char* p = path; *p; p++)
        if (*p == '\\' || *p == '/' || (*p == ':' && p == path + 1))
            name = p + 1;
    size_t n = 0;
    while (name[n] && name[n] != '.' && name[n] != ':')
        n++;
    // Trailing blanks do not change the name ("NUL .txt" is NUL).
    while (n > 0 && name[n - 1] == ' ')
        n--;
    static const char* const kPlain[] = {"NUL", "CON", "PRN", "AUX"};
    if (n == 3) {
        for (const char* d : kPlain)
            if (Upper(name[0]) == d[0] && Upper(name[1]) == d[1] && Upper(name[2]) == d[2])
                return true;
        return false;
    }
    // Only digits 1 to 9 count, so "COM0" is not a device here.
    if (n == 4 && name[3] >= '1' && name[3] <= '9') {
        char a = Upper(name[0]), b = Upper(name[1]), c = Upper(name[2]);
        return (a == 'C' && b == 'O' && c == 'M') || (a == 'L' && b == 'P' && c == 'T');
    }
    return false;
}
