#include "settings/settings_store.h"

#include <string.h>

#include "generate/job.h"
#include "text/utf.h"

static_assert(SETTINGS_VALUE_COUNT <= 32, "a load answers with one bit per row");

const RegistryValueSpec g_settingsValueTable[SETTINGS_VALUE_COUNT] = {
    {"posx", REGISTRY_DWORD, &g_settings.posx, 0, SAVE_ALWAYS, 0},
    {"posy", REGISTRY_DWORD, &g_settings.posy, 0, SAVE_ALWAYS, 0},
    {"width", REGISTRY_DWORD, &g_settings.width, 0, SAVE_ALWAYS, 0},
    {"height", REGISTRY_DWORD, &g_settings.height, 0, SAVE_ALWAYS, 0},
    {"version", REGISTRY_DWORD, &g_settings.version, 0, SAVE_IF_CHANGED, 0},
    {"flags", REGISTRY_DWORD, &g_settings.flags, 0, SAVE_CHANGED_BITS, 0},
    {"Astart", REGISTRY_SZ, g_settings.Astart, sizeof g_settings.Astart, SAVE_IF_CHANGED, 0},
    {"Aend", REGISTRY_SZ, g_settings.Aend, sizeof g_settings.Aend, SAVE_IF_CHANGED, 0},
    {"Bstart", REGISTRY_SZ, g_settings.Bstart, sizeof g_settings.Bstart, SAVE_IF_CHANGED, 0},
    {"Bend", REGISTRY_SZ, g_settings.Bend, sizeof g_settings.Bend, SAVE_IF_CHANGED, 0},
    {"Cstart", REGISTRY_SZ, g_settings.Cstart, sizeof g_settings.Cstart, SAVE_IF_CHANGED, 0},
    {"Cend", REGISTRY_SZ, g_settings.Cend, sizeof g_settings.Cend, SAVE_IF_CHANGED, 0},
    {"URL", REGISTRY_SZ, g_settings.URL, sizeof g_settings.URL, SAVE_IF_CHANGED, 0},
    {"DownloadDestination", REGISTRY_SZ, g_settings.DownloadDestination,
     sizeof g_settings.DownloadDestination, SAVE_IF_CHANGED, 0},
    {"Filename", REGISTRY_SZ, g_settings.Filename, sizeof g_settings.Filename, SAVE_IF_CHANGED, 0},
    {"Format", REGISTRY_DWORD, &g_settings.Format, 0, SAVE_IF_CHANGED, FORMAT_COUNT},
};

namespace {

const uint32_t DWORD_SIZE = 4;

bool IsText(uint32_t type) {
    return type == REGISTRY_SZ || type == REGISTRY_MULTI_SZ;
}

// A text ends with one zero, a list of texts with two in a row (bytes in the
// record, UTF-16 units in the registry).
uint32_t TerminatorLength(uint32_t type) {
    return type == REGISTRY_MULTI_SZ ? 2 : 1;
}

// The most UTF-16 units a text row holds before its terminator.
uint32_t UnitLimit(const RegistryValueSpec& row) {
    const uint32_t terminator = TerminatorLength(row.valueType);
    return row.capacity < terminator ? 0 : (row.capacity - terminator) / 3;
}

// Where the first run of `terminator` zeros ends (its length included), or 0.
template <typename Unit>
size_t TerminatedLength(const Unit* units, size_t count, uint32_t terminator) {
    uint32_t zeros = 0;
    for (size_t i = 0; i < count; ++i) {
        zeros = units[i] == 0 ? zeros + 1 : 0;
        if (zeros == terminator)
            return i + 1;
    }
    return 0;
}

// The field's meaning as bytes: a DWORD's four, a text's up to its terminator
// (the whole field when it holds none).
std::string FieldBytes(const RegistryValueSpec& row) {
    const char* bytes = static_cast<const char*>(row.target);
    if (row.valueType == REGISTRY_DWORD)
        return std::string(bytes, DWORD_SIZE);
    const size_t length = TerminatedLength(bytes, row.capacity, TerminatorLength(row.valueType));
    return std::string(bytes, length ? length : row.capacity);
}

// The registry's data for the field: a DWORD as it is, a text as UTF-16 with
// its terminator. False for a text that could not be loaded back: without its
// terminator, not UTF-8, or longer than its row allows.
bool FieldData(const RegistryValueSpec& row, std::vector<unsigned char>* data) {
    const unsigned char* bytes = static_cast<const unsigned char*>(row.target);
    if (row.valueType == REGISTRY_DWORD) {
        data->assign(bytes, bytes + DWORD_SIZE);
        return true;
    }
    const uint32_t terminator = TerminatorLength(row.valueType);
    const size_t length = TerminatedLength(bytes, row.capacity, terminator);
    if (length == 0)
        return false;
    bool valid = false;
    const std::u16string units = Utf8ToUtf16(reinterpret_cast<const char*>(bytes), length, &valid);
    if (!valid || units.size() > UnitLimit(row) + terminator)
        return false;
    data->clear();
    for (char16_t unit : units) {
        data->push_back(static_cast<unsigned char>(unit & 0xFF));
        data->push_back(static_cast<unsigned char>(unit >> 8));
    }
    return true;
}

// Reads the row's value as the field would hold it, into *value, when it reads
// correctly: of the row's type; a DWORD of exactly four bytes below the row's
// limit; a text whose terminator comes within the row's units (whatever follows
// it is not part of the text).
bool ReadValue(const RegistryApi& registry, RegKey key, const RegistryValueSpec& row,
               std::string* value) {
    const bool text = IsText(row.valueType);
    const uint32_t terminator = TerminatorLength(row.valueType);
    std::vector<unsigned char> bytes(text ? (UnitLimit(row) + terminator) * 2 : DWORD_SIZE);
    uint32_t type = 0;
    uint32_t size = static_cast<uint32_t>(bytes.size());
    if (registry.query(key, row.valueName, &type, bytes.data(), &size) != 0 ||
        type != row.valueType || size > bytes.size())
        return false;
    if (!text) {
        uint32_t number = 0;
        memcpy(&number, bytes.data(), DWORD_SIZE);
        if (size != DWORD_SIZE || (row.limit != 0 && number >= row.limit))
            return false;
        value->assign(reinterpret_cast<const char*>(bytes.data()), DWORD_SIZE);
        return true;
    }
    if (size % 2 != 0)
        return false;
    std::u16string units;
    for (uint32_t i = 0; i < size; i += 2)
        units += static_cast<char16_t>(bytes[i] | bytes[i + 1] << 8);
    const size_t length = TerminatedLength(units.data(), units.size(), terminator);
    if (length == 0)
        return false;
    *value = Utf16ToUtf8(units.data(), length); // its zeros come through as zero bytes
    return value->size() <= row.capacity;       // always: three bytes at most a unit
}

void Write(const RegistryApi& registry, RegKey key, const RegistryValueSpec& row,
           const std::vector<unsigned char>& data) {
    registry.set(key, row.valueName, row.valueType, data.data(),
                 static_cast<uint32_t>(data.size()));
}

} // namespace

uint32_t LoadSettings(SettingsStore& store) {
    if (store.disabled)
        return 0;
    const RegistryApi& registry = *store.registry;
    uint32_t read = 0;
    RegKey key = nullptr;
    if (registry.open(store.rootKey, store.subkeyPath, REGISTRY_KEY_READ, &key) == 0) {
        for (uint32_t i = 0; i < store.valueCount; ++i) {
            const RegistryValueSpec& row = store.valueTable[i];
            std::string value;
            if ((IsText(row.valueType) || row.valueType == REGISTRY_DWORD) &&
                ReadValue(registry, key, row, &value)) {
                memcpy(row.target, value.data(), value.size());
                read |= SettingsRowBit(i);
            }
        }
        registry.close(key);
    }
    // Also without a key: a field the window leaves as it showed it must not
    // replace what another window stores meanwhile.
    store.shown.clear();
    for (uint32_t i = 0; i < store.valueCount; ++i)
        store.shown.push_back(FieldBytes(store.valueTable[i]));
    return read;
}

void SaveSettings(SettingsStore& store) {
    if (store.disabled)
        return;
    const RegistryApi& registry = *store.registry;
    RegKey key = nullptr;
    if (registry.create(store.rootKey, store.subkeyPath, REGISTRY_KEY_ALL_ACCESS, &key) != 0)
        return;

    const bool loaded = store.shown.size() == store.valueCount;
    for (uint32_t i = 0; i < store.valueCount; ++i) {
        const RegistryValueSpec& row = store.valueTable[i];
        std::vector<unsigned char> data;
        if (!(IsText(row.valueType) || row.valueType == REGISTRY_DWORD) || !FieldData(row, &data))
            continue;
        if (!loaded || row.save == SAVE_ALWAYS) {
            Write(registry, key, row, data);
            continue;
        }
        std::string stored;
        const bool readable = ReadValue(registry, key, row, &stored);
        if (row.save == SAVE_CHANGED_BITS && row.valueType == REGISTRY_DWORD && readable) {
            uint32_t mine = 0, shown = 0, now = 0;
            memcpy(&mine, row.target, DWORD_SIZE);
            memcpy(&shown, store.shown[i].data(), DWORD_SIZE);
            memcpy(&now, stored.data(), DWORD_SIZE);
            const uint32_t changed = mine ^ shown;
            const uint32_t merged = (now & ~changed) | (mine & changed);
            if (merged != now) {
                memcpy(data.data(), &merged, DWORD_SIZE);
                Write(registry, key, row, data);
            }
        } else if (!readable || FieldBytes(row) != store.shown[i]) {
            Write(registry, key, row, data);
        }
    }
    registry.close(key);
}

void DeleteSettings(SettingsStore& store) {
    const RegistryApi& registry = *store.registry;
    RegKey key = nullptr;
    if (registry.open(store.rootKey, store.subkeyPath, REGISTRY_KEY_WRITE, &key) != 0)
        return;
    // Named again from the root: the opened key only proves it exists and may be changed.
    registry.deleteKey(store.rootKey, store.subkeyPath);
    registry.close(key);
}
