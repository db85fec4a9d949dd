// The program's settings store against the registry of Windows (under Wine:
// the build's own throwaway prefix), inspected through the wide calls.
#include <windows.h>

#include <string.h>

#include <string>

#include <gtest/gtest.h>

#include "settings/settings_store.h"
#include "settings_sample.h"
#include "text/wide_win32.h"

namespace {

const wchar_t kKey[] = L"Software\\Veskaran Freeware\\Quorvel";
const wchar_t kParent[] = L"Software\\Veskaran Freeware";

bool KeyExists(const wchar_t* path) {
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, path, 0, KEY_READ, &key) != ERROR_SUCCESS)
        return false;
    RegCloseKey(key);
    return true;
}

// A value's type and data as the registry holds them.
struct Stored {
    DWORD type = 0;
    std::string data;
};

bool ReadValue(const char* name, Stored* stored) {
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, kKey, 0, KEY_READ, &key) != ERROR_SUCCESS)
        return false;
    char data[4096];
    DWORD size = sizeof data;
    const LONG r = RegQueryValueExW(key, Widen(name).c_str(), nullptr, &stored->type,
                                    reinterpret_cast<BYTE*>(data), &size);
    RegCloseKey(key);
    stored->data.assign(data, r == ERROR_SUCCESS ? size : 0);
    return r == ERROR_SUCCESS;
}

void WriteValue(const char* name, DWORD type, const void* data, DWORD size) {
    HKEY key = nullptr;
    ASSERT_EQ(ERROR_SUCCESS, RegOpenKeyExW(HKEY_CURRENT_USER, kKey, 0, KEY_WRITE, &key));
    EXPECT_EQ(ERROR_SUCCESS, RegSetValueExW(key, Widen(name).c_str(), 0, type,
                                            static_cast<const BYTE*>(data), size));
    RegCloseKey(key);
}

// A REG_SZ's data for a UTF-8 text: its UTF-16 units and a terminator.
std::string RegText(const char* utf8) {
    std::wstring wide = Widen(utf8);
    return std::string(reinterpret_cast<const char*>(wide.c_str()),
                       (wide.size() + 1) * sizeof(wchar_t));
}

class RegistryStoreTest : public ::testing::Test {
  protected:
    // Every case starts as the program's first start: no key, not even the parent.
    void SetUp() override {
        RemoveKeys();
        g_settings = Settings();
        g_settingsStore.disabled = 0;
        g_settingsStore.shown.clear();
    }
    void TearDown() override {
        RemoveKeys();
        g_settingsStore.disabled = 0;
        g_settingsStore.shown.clear();
    }
    static void RemoveKeys() {
        RegDeleteKeyW(HKEY_CURRENT_USER, kKey);
        RegDeleteKeyW(HKEY_CURRENT_USER, kParent);
    }
};

const uint32_t kAllRows = (1u << SETTINGS_VALUE_COUNT) - 1;

TEST(ProgramSettingsStore, IsBoundToTheUsersQuorvelKey) {
    EXPECT_EQ(static_cast<RegKey>(HKEY_CURRENT_USER), g_settingsStore.rootKey);
    EXPECT_STREQ("Software\\Veskaran Freeware\\Quorvel", g_settingsStore.subkeyPath);
    EXPECT_EQ(g_settingsValueTable, g_settingsStore.valueTable);
    EXPECT_EQ(16u, g_settingsStore.valueCount);
    EXPECT_EQ(0, g_settingsStore.disabled);
    EXPECT_EQ(&g_win32Registry, g_settingsStore.registry);
}

TEST_F(RegistryStoreTest, FirstStartLoadsNothingAndCreatesNoKey) {
    EXPECT_EQ(0u, LoadSettings(g_settingsStore));
    ExpectSameSettings(Settings(), g_settings);
    EXPECT_FALSE(KeyExists(kKey));
}

// The sample holds Cyrillic, CJK filling a long field to its last byte, and
// emoji; the registry holds each text as UTF-16, a REG_SZ.
TEST_F(RegistryStoreTest, SaveLoadAndDeleteKeepTheParentKey) {
    FillSample(g_settings);
    const Settings saved = g_settings;
    SaveSettings(g_settingsStore);
    EXPECT_TRUE(KeyExists(kParent));

    for (uint32_t i = 0; i < g_settingsStore.valueCount; ++i) {
        const RegistryValueSpec& row = g_settingsStore.valueTable[i];
        SCOPED_TRACE(row.valueName);
        Stored stored;
        ASSERT_TRUE(ReadValue(row.valueName, &stored));
        EXPECT_EQ(row.valueType, stored.type);
        const std::string expected = row.valueType == REG_DWORD
                                         ? std::string(static_cast<char*>(row.target), 4)
                                         : RegText(static_cast<char*>(row.target));
        EXPECT_EQ(expected, stored.data);
    }

    g_settings = Settings();
    EXPECT_EQ(kAllRows, LoadSettings(g_settingsStore));
    ExpectSameSettings(saved, g_settings);

    DeleteSettings(g_settingsStore);
    EXPECT_FALSE(KeyExists(kKey));
    EXPECT_TRUE(KeyExists(kParent));
    EXPECT_EQ(0u, LoadSettings(g_settingsStore));
}

// Texts of every kind written by another program through the wide calls
// come into the record as UTF-8, and go back as they were.
TEST_F(RegistryStoreTest, TextsOfEveryScriptRoundTrip) {
    const char* const texts[] = {
        "C:\\Загрузки\\img&A.jpg",
        "画像&A.jpg",
        "café-naïve-Ørsted",
        "\xF0\x9F\x98\x80&A.png",
        "ЖжЁё", // in a start field
    };
    const char* const rows[] = {"DownloadDestination", "URL", "Filename", "Bend", "Astart"};
    FillSample(g_settings);
    SaveSettings(g_settingsStore);
    for (int i = 0; i < 5; ++i) {
        const std::string data = RegText(texts[i]);
        WriteValue(rows[i], REG_SZ, data.data(), static_cast<DWORD>(data.size()));
    }
    g_settings = Settings();
    EXPECT_EQ(kAllRows, LoadSettings(g_settingsStore));
    EXPECT_STREQ(texts[0], g_settings.DownloadDestination);
    EXPECT_STREQ(texts[1], g_settings.URL);
    EXPECT_STREQ(texts[2], g_settings.Filename);
    EXPECT_STREQ(texts[3], g_settings.Bend);
    EXPECT_STREQ(texts[4], g_settings.Astart);

    // Written again by a store that loaded nothing: the same data.
    RemoveKeys();
    g_settingsStore.shown.clear();
    SaveSettings(g_settingsStore);
    for (int i = 0; i < 5; ++i) {
        SCOPED_TRACE(rows[i]);
        Stored stored;
        ASSERT_TRUE(ReadValue(rows[i], &stored));
        EXPECT_EQ(static_cast<DWORD>(REG_SZ), stored.type);
        EXPECT_EQ(RegText(texts[i]), stored.data);
    }
}

TEST_F(RegistryStoreTest, DisabledStoreLeavesTheKeyAlone) {
    FillSample(g_settings);
    const Settings saved = g_settings;
    SaveSettings(g_settingsStore);

    g_settingsStore.disabled = 1;
    g_settings = Settings();
    EXPECT_EQ(0u, LoadSettings(g_settingsStore));
    ExpectSameSettings(Settings(), g_settings);
    SaveSettings(g_settingsStore);

    g_settingsStore.disabled = 0;
    EXPECT_EQ(kAllRows, LoadSettings(g_settingsStore));
    ExpectSameSettings(saved, g_settings);
}

// 17 units without a terminator, or raw bytes, written by other means; a
// start of 17 characters; posy as a REG_QWORD: each is refused alone, and the
// others load.
TEST_F(RegistryStoreTest, ValuesWrittenByOtherMeansAreJudgedOneByOne) {
    const std::wstring seventeen(17, L'5');
    const unsigned long long qword = 5;
    const struct {
        const char* name;
        DWORD type;
        const void* data;
        DWORD size;
        uint32_t row;
    } cases[] = {
        {"Astart", REG_SZ, seventeen.data(), 34, SETTINGS_ASTART},
        {"Astart", REG_SZ, seventeen.c_str(), 36, SETTINGS_ASTART},
        {"Astart", REG_BINARY, "5555555555555555", 16, SETTINGS_ASTART},
        {"posy", REG_QWORD, &qword, 8, SETTINGS_POSY},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " of " + std::to_string(c.size) + " bytes");
        SetUp();
        FillSample(g_settings);
        const Settings saved = g_settings;
        SaveSettings(g_settingsStore);
        WriteValue(c.name, c.type, c.data, c.size);

        g_settings = Settings();
        EXPECT_EQ(kAllRows & ~SettingsRowBit(c.row), LoadSettings(g_settingsStore));
        EXPECT_STREQ(c.row == SETTINGS_ASTART ? "" : saved.Astart, g_settings.Astart);
        EXPECT_EQ(c.row == SETTINGS_POSY ? 0 : saved.posy, g_settings.posy);
        EXPECT_STREQ(saved.Aend, g_settings.Aend);
        EXPECT_STREQ(saved.URL, g_settings.URL);
    }
}

TEST_F(RegistryStoreTest, DeleteWithoutKeyDoesNothing) {
    DeleteSettings(g_settingsStore);
    EXPECT_FALSE(KeyExists(kKey));
    EXPECT_FALSE(KeyExists(kParent));
}

} // namespace
