// The settings store: carries the Settings record from one start of the
// program to the next in one registry key, one named value per field.
// The store core is plain code over a small registry interface, so it builds
// and is tested without Windows; registry_win32.cpp supplies the real registry.
//
// Texts are UTF-8 in the record and UTF-16 in the registry (REG_SZ, the same
// stored value older versions read through the ANSI calls); the core converts
// between them, losslessly: a lone surrogate comes back as it was. Each value
// is judged on its own when loaded, and a closing window writes only what it
// changed, so that two windows open at once do not undo each other's values.
#ifndef QUORVEL_SETTINGS_STORE_H
#define QUORVEL_SETTINGS_STORE_H

#include <stdint.h>

#include <string>
#include <vector>

#include "settings/settings.h"

// An open registry key or a predefined root key (HKEY on Windows).
typedef void* RegKey;

// Registry type codes and access masks, with the values Windows gives them.
enum : uint32_t {
    REGISTRY_SZ = 1,
    REGISTRY_EXPAND_SZ = 2,
    REGISTRY_BINARY = 3,
    REGISTRY_DWORD = 4,
    REGISTRY_MULTI_SZ = 7,
    REGISTRY_QWORD = 11,
};
enum : uint32_t {
    REGISTRY_KEY_READ = 0x20019,
    REGISTRY_KEY_WRITE = 0x20006,
    REGISTRY_KEY_ALL_ACCESS = 0xF003F,
};

// The six registry operations the store uses. Every result is 0 on success.
// Key paths and value names are UTF-8; data are the registry's own bytes (a
// text is UTF-16 code units, little-endian, with its terminator).
struct RegistryApi {
    // 0 and an open key in *key when the key exists and the access is granted;
    // otherwise non-zero and *key untouched.
    long (*open)(RegKey root, const char* subkeyPath, uint32_t access, RegKey* key);
    // Copies the value's data into data and its type into *type when the value
    // exists and its data fit *size, and sets *size to the data's size;
    // non-zero when missing or larger. Never writes more than *size bytes.
    long (*query)(RegKey key, const char* valueName, uint32_t* type, void* data, uint32_t* size);
    // Creates or opens a non-volatile key, creating any missing key above it.
    long (*create)(RegKey root, const char* subkeyPath, uint32_t access, RegKey* key);
    // Creates or replaces a value.
    long (*set)(RegKey key, const char* valueName, uint32_t valueType, const void* data,
                uint32_t size);
    // Removes the key and its values; the keys above it stay.
    long (*deleteKey)(RegKey root, const char* subkeyPath);
    long (*close)(RegKey key);
};

// When a closing window writes a row's value.
enum : uint32_t {
    // When the window changed the field since its load, or when the registry's
    // value is missing or unreadable at closing; otherwise the registry keeps
    // its value, which may be another window's.
    SAVE_IF_CHANGED = 0,
    // Always: the value is the closing window's own (its rectangle).
    SAVE_ALWAYS = 1,
    // A DWORD of independent bits (the check boxes): only the bits the window
    // changed replace the registry's.
    SAVE_CHANGED_BITS = 2,
};

// One row of a registry value table: a value name bound to a record field.
struct RegistryValueSpec {
    const char* valueName;
    uint32_t valueType; // REGISTRY_SZ, REGISTRY_DWORD or REGISTRY_MULTI_SZ; other rows are skipped
    void* target;       // the field a load fills and a save reads
    // Text rows: the field's size in bytes, terminator included; 0 for DWORD.
    // A text row holds at most (capacity - terminator bytes) / 3 UTF-16 units
    // before its terminator: each unit takes at most three bytes of UTF-8.
    uint32_t capacity;
    uint32_t save;  // SAVE_IF_CHANGED, SAVE_ALWAYS or SAVE_CHANGED_BITS
    uint32_t limit; // DWORD rows: the values below it read correctly; 0: every value
};

// The rows of g_settingsValueTable, in the order they are read and written.
enum SettingsRow {
    SETTINGS_POSX,
    SETTINGS_POSY,
    SETTINGS_WIDTH,
    SETTINGS_HEIGHT,
    SETTINGS_VERSION,
    SETTINGS_FLAGS,
    SETTINGS_ASTART,
    SETTINGS_AEND,
    SETTINGS_BSTART,
    SETTINGS_BEND,
    SETTINGS_CSTART,
    SETTINGS_CEND,
    SETTINGS_URL,
    SETTINGS_DOWNLOAD_DESTINATION,
    SETTINGS_FILENAME,
    SETTINGS_FORMAT,
    SETTINGS_VALUE_COUNT
};

// A load's answer has one bit per row, 1u << row.
inline uint32_t SettingsRowBit(uint32_t row) {
    return row < 32 ? 1u << row : 0;
}

// The window's rectangle restores only when all four of its values were read.
const uint32_t SETTINGS_RECT_ROWS =
    1u << SETTINGS_POSX | 1u << SETTINGS_POSY | 1u << SETTINGS_WIDTH | 1u << SETTINGS_HEIGHT;

// The 16 values of g_settings. A missing or unreadable Format leaves the
// record's (0, GRX).
extern const RegistryValueSpec g_settingsValueTable[SETTINGS_VALUE_COUNT];

// The binding of a record's value table to one registry key.
struct SettingsStore {
    RegKey rootKey;
    const char* subkeyPath;
    const RegistryValueSpec* valueTable;
    uint32_t valueCount; // at most 32
    int32_t disabled;    // non-zero: LoadSettings and SaveSettings leave the registry alone
    const RegistryApi* registry;
    // Each row's field as the last load left it: what the window showed at its
    // opening, to tell at closing what it changed since. Empty before a load,
    // when every value counts as changed.
    std::vector<std::string> shown;
};

// Reads each row's value into its field when it reads correctly: the right
// type, a DWORD of four bytes below the row's limit, a text terminated within
// its row's number of UTF-16 units. A value that does not leaves its field as
// it was and does not stop the others. Returns the rows read (SettingsRowBit);
// 0 when the key is missing or cannot be opened, or the store is disabled.
uint32_t LoadSettings(SettingsStore& store);

// Creates the key if needed and writes each row's value as its save rule says
// (SAVE_IF_CHANGED, ...). A text field without its terminator, or holding
// more UTF-16 units than its row allows or no valid UTF-8, is not written.
// Failed writes are ignored.
void SaveSettings(SettingsStore& store);

// Removes the store's key (only the last key of its path) if it exists, whether
// or not the store is disabled.
void DeleteSettings(SettingsStore& store);

#ifdef _WIN32
// The registry of Windows (advapi32), through its wide (...W) functions.
extern const RegistryApi g_win32Registry;

// The program's store: g_settings under HKEY_CURRENT_USER\Software\Veskaran Freeware\Quorvel.
extern SettingsStore g_settingsStore;
#endif

#endif
