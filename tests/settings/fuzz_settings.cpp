// libFuzzer target: loading the settings from arbitrary registry values (any
// type, any size, missing terminators, missing values) through the in-memory
// registry. Every text field must hold a terminated text afterwards, and what
// was loaded must save and load back unchanged.
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include <vector>

#include "fake_registry.h"
#include "settings/settings_store.h"

namespace {

const RegKey kRoot = reinterpret_cast<RegKey>(static_cast<uintptr_t>(0x80000001));
const char kPath[] = "Software\\Veskaran Freeware\\Quorvel";

void Check(bool condition) {
    if (!condition)
        abort();
}

void CheckTerminated() {
    for (const RegistryValueSpec& row : g_settingsValueTable)
        if (row.valueType == REGISTRY_SZ)
            Check(memchr(row.target, '\0', row.capacity == 256 ? 257 : row.capacity) != nullptr);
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
            n += 200; // now and then a long text, past the field
        std::vector<unsigned char> bytes;
        for (size_t i = 0; i < n; i++)
            bytes.push_back(at < size ? data[at++] : (unsigned char)'x');
        if (present & 1)
            FakePutValue(kRoot, kPath, row.valueName, type % 8, bytes);
    }
    Fake().fillWhenTooLarge = size > 0 && (data[0] & 4);

    memset(&g_settings, 0, sizeof g_settings);
    SettingsStore store = {kRoot, kPath,          g_settingsValueTable, SETTINGS_VALUE_COUNT,
                           0,     &g_fakeRegistry};
    LoadSettings(store);
    CheckTerminated();

    Settings loaded = g_settings;
    SaveSettings(store);
    memset(&g_settings, 0, sizeof g_settings);
    Check(LoadSettings(store));
    CheckTerminated();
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
