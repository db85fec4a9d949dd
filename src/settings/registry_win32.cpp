// The registry of Windows behind the store's interface, and the program's store.
// Only the wide functions: names come in as UTF-8 and are widened here; data
// pass as they are (texts are UTF-16 on both sides).
#include <windows.h>

#include "settings/settings_store.h"
#include "text/wide_win32.h"

// The store core has its own type codes and access masks so that it builds without windows.h, and
// they are passed straight to the registry calls. These asserts stop the build if any of them ever
// differs from the Windows value.
static_assert(REGISTRY_SZ == REG_SZ && REGISTRY_EXPAND_SZ == REG_EXPAND_SZ &&
                  REGISTRY_BINARY == REG_BINARY && REGISTRY_DWORD == REG_DWORD &&
                  REGISTRY_MULTI_SZ == REG_MULTI_SZ && REGISTRY_QWORD == REG_QWORD,
              "registry type codes");
static_assert(REGISTRY_KEY_READ == KEY_READ && REGISTRY_KEY_WRITE == KEY_WRITE &&
                  REGISTRY_KEY_ALL_ACCESS == KEY_ALL_ACCESS,
              "registry access masks");

namespace {

// RegKey is void* and HKEY is a pointer type, so the cast changes only the type. Predefined roots
// such as HKEY_CURRENT_USER pass through the same way.
HKEY ToHkey(RegKey key) {
    return static_cast<HKEY>(key);
}

long Open(RegKey root, const char* subkeyPath, uint32_t access, RegKey* key) {
    HKEY opened = nullptr;
    // The widened name is a temporary that lives until the end of the full expression, so its
    // c_str() stays valid for the whole call.
    const LONG result = RegOpenKeyExW(ToHkey(root), Widen(subkeyPath).c_str(), 0, access, &opened);
    // *key is written only on success, which keeps the interface's promise that a failed open
    // leaves it untouched.
    if (result == ERROR_SUCCESS)
        *key = opened;
    return result;
}

long Query(RegKey key, const char* valueName, uint32_t* type, void* data, uint32_t* size) {
    DWORD valueType = 0;
    // bytes goes in as the buffer's capacity and comes back as the value's size. When the data do
    // not fit, it holds the needed size, which can exceed the buffer, so ReadValue rejects size >
    // bytes.size().
    DWORD bytes = *size;
    const LONG result = RegQueryValueExW(ToHkey(key), Widen(valueName).c_str(), nullptr, &valueType,
                                         static_cast<BYTE*>(data), &bytes);
    *type = valueType;
    *size = bytes;
    return result;
}

long Create(RegKey root, const char* subkeyPath, uint32_t access, RegKey* key) {
    HKEY created = nullptr;
    // Whether the key was created or only opened is not used.
    DWORD disposition = 0;
    const LONG result =
        RegCreateKeyExW(ToHkey(root), Widen(subkeyPath).c_str(), 0, nullptr,
                        REG_OPTION_NON_VOLATILE, access, nullptr, &created, &disposition);
    if (result == ERROR_SUCCESS)
        *key = created;
    return result;
}

// size is in bytes; for a text it must include the UTF-16 terminator, as FieldData builds it.
long Set(RegKey key, const char* valueName, uint32_t valueType, const void* data, uint32_t size) {
    return RegSetValueExW(ToHkey(key), Widen(valueName).c_str(), 0, valueType,
                          static_cast<const BYTE*>(data), size);
}

long DeleteKey(RegKey root, const char* subkeyPath) {
    return RegDeleteKeyW(ToHkey(root), Widen(subkeyPath).c_str());
}

long Close(RegKey key) {
    return RegCloseKey(ToHkey(key));
}

} // namespace

// Aggregate initialisation is positional, so this order must match the members of RegistryApi:
// open, query, create, set, deleteKey, close.
const RegistryApi g_win32Registry = {Open, Query, Create, Set, DeleteKey, Close};

SettingsStore g_settingsStore = {
    HKEY_CURRENT_USER,
    "Software\\Veskaran Freeware\\Quorvel",
    g_settingsValueTable,
    SETTINGS_VALUE_COUNT,
    0,
    &g_win32Registry,
    {},
};
