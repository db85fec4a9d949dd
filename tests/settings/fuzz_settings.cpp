// libFuzzer target: loading the settings from arbitrary registry values (any
// type, any size, missing terminators, lone surrogates, missing values) through
// the in-memory registry. Every text field must hold a terminated text of no
// more units than its row allows afterwards; closing then replaces what was
// unreadable and keeps what was read, so that the next load reads every value
// and finds the same record.
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include <vector>

#include "fake_registry.h"
#include "settings/settings_store.h"
#include "text/utf.h"

namespace {

const RegKey kRoot = reinterpret_cast<RegKey>(static_cast<uintptr_t>(0x80000001));
const char kPath[] = "Software\\Veskaran Freeware\\Quorvel";
const uint32_t kTypes[] = {REGISTRY_SZ,       REGISTRY_DWORD, REGISTRY_BINARY,
                           REGISTRY_MULTI_SZ, REGISTRY_QWORD, REGISTRY_EXPAND_SZ};

void Check(bool condition) {
    if (!condition)
        abort();
}

void CheckTexts() {
    for (const RegistryValueSpec& row : g_settingsValueTable) {
        if (row.valueType != REGISTRY_SZ)
            continue;
        const char* text = static_cast<const char*>(row.target);
        const void* end = memchr(text, '\0', row.capacity);
        Check(end != nullptr);
        Check(Utf8ToUtf16(text, strlen(text)).size() <= (row.capacity - 1) / 3);
    }
}

SettingsStore NewStore() {
    return SettingsStore{kRoot,           kPath, g_settingsValueTable, SETTINGS_VALUE_COUNT, 0,
                         &g_fakeRegistry, {}};
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    ResetFake();
    FakeAddKey(kRoot, kPath);
    size_t at = 0;
    for (const RegistryValueSpec& row : g_settingsValueTable) {
        if (at + 3 > size)
            break;
        uint8_t present = data[at], type = data[at + 1], length = data[at + 2];
        at += 3;
        size_t n = length;
        if (row.valueType == REGISTRY_SZ && (present & 2))
            n += 500; // now and then a long text, past the field
        std::vector<unsigned char> bytes;
        for (size_t i = 0; i < n; i++)
            bytes.push_back(at < size ? data[at++] : (unsigned char)'x');
        // Mostly the row's own type, so that the contents are what is judged.
        const uint32_t valueType =
            (present & 4) ? kTypes[type % (sizeof kTypes / sizeof *kTypes)] : row.valueType;
        if (present & 1)
            FakePutValue(kRoot, kPath, row.valueName, valueType, bytes);
    }
    Fake().fillWhenTooLarge = size > 0 && (data[0] & 8);

    memset(&g_settings, 0, sizeof g_settings);
    SettingsStore store = NewStore();
    LoadSettings(store);
    CheckTexts();

    const Settings loaded = g_settings;
    SaveSettings(store);
    memset(&g_settings, 0, sizeof g_settings);
    SettingsStore next = NewStore();
    Check(LoadSettings(next) == (1u << SETTINGS_VALUE_COUNT) - 1);
    CheckTexts();
    // The same values back: integers whole, texts up to their terminators.
    for (const RegistryValueSpec& row : g_settingsValueTable) {
        size_t offset = (const char*)row.target - (const char*)&g_settings;
        const char* before = (const char*)&loaded + offset;
        if (row.valueType == REGISTRY_SZ)
            Check(strcmp(before, (const char*)row.target) == 0);
        else
            Check(memcmp(before, row.target, 4) == 0);
    }
    return 0;
}
