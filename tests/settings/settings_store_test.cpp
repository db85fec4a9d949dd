// The settings store against the in-memory registry.
#include "settings/settings_store.h"

#include <stdlib.h>
#include <string.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "fake_registry.h"
#include "settings_sample.h"

namespace {

const RegKey kRoot = reinterpret_cast<RegKey>(static_cast<uintptr_t>(0x80000001));
const char kPath[] = "Software\\Veskaran Freeware\\Quorvel";
const char kParent[] = "Software\\Veskaran Freeware";
const size_t kCount = SETTINGS_VALUE_COUNT;
const uint32_t kAllRows = (1u << SETTINGS_VALUE_COUNT) - 1;

// What each row of the value table must say, the size of its field, and the
// most UTF-16 units its text holds.
struct ExpectedRow {
    const char* name;
    uint32_t type;
    void* field;
    uint32_t fieldSize;
    uint32_t units;
    uint32_t save;
    uint32_t limit;
};

const ExpectedRow kRows[SETTINGS_VALUE_COUNT] = {
    {"posx", REGISTRY_DWORD, &g_settings.posx, 4, 0, SAVE_ALWAYS, 0},
    {"posy", REGISTRY_DWORD, &g_settings.posy, 4, 0, SAVE_ALWAYS, 0},
    {"width", REGISTRY_DWORD, &g_settings.width, 4, 0, SAVE_ALWAYS, 0},
    {"height", REGISTRY_DWORD, &g_settings.height, 4, 0, SAVE_ALWAYS, 0},
    {"version", REGISTRY_DWORD, &g_settings.version, 4, 0, SAVE_IF_CHANGED, 0},
    {"flags", REGISTRY_DWORD, &g_settings.flags, 4, 0, SAVE_CHANGED_BITS, 0},
    {"Astart", REGISTRY_SZ, g_settings.Astart, 49, 16, SAVE_IF_CHANGED, 0},
    {"Aend", REGISTRY_SZ, g_settings.Aend, 49, 16, SAVE_IF_CHANGED, 0},
    {"Bstart", REGISTRY_SZ, g_settings.Bstart, 49, 16, SAVE_IF_CHANGED, 0},
    {"Bend", REGISTRY_SZ, g_settings.Bend, 49, 16, SAVE_IF_CHANGED, 0},
    {"Cstart", REGISTRY_SZ, g_settings.Cstart, 49, 16, SAVE_IF_CHANGED, 0},
    {"Cend", REGISTRY_SZ, g_settings.Cend, 49, 16, SAVE_IF_CHANGED, 0},
    {"URL", REGISTRY_SZ, g_settings.URL, 769, 256, SAVE_IF_CHANGED, 0},
    {"DownloadDestination", REGISTRY_SZ, g_settings.DownloadDestination, 769, 256, SAVE_IF_CHANGED,
     0},
    {"Filename", REGISTRY_SZ, g_settings.Filename, 769, 256, SAVE_IF_CHANGED, 0},
    {"Format", REGISTRY_DWORD, &g_settings.Format, 4, 0, SAVE_IF_CHANGED, 4},
};

const ExpectedRow& Row(const char* name) {
    for (const ExpectedRow& row : kRows)
        if (strcmp(row.name, name) == 0)
            return row;
    abort();
}

uint32_t Bit(const char* name) {
    return SettingsRowBit(static_cast<uint32_t>(&Row(name) - kRows));
}

std::vector<unsigned char> Bytes(const std::string& bytes) {
    return std::vector<unsigned char>(bytes.begin(), bytes.end());
}

// UTF-16 units as the registry holds them: little-endian, as they are (no
// terminator added).
std::vector<unsigned char> Units(const std::u16string& units) {
    std::vector<unsigned char> bytes;
    for (char16_t unit : units) {
        bytes.push_back(static_cast<unsigned char>(unit & 0xFF));
        bytes.push_back(static_cast<unsigned char>(unit >> 8));
    }
    return bytes;
}

// A REG_SZ's data: the units and one zero unit.
std::vector<unsigned char> RegText(const std::u16string& text) {
    return Units(text + u'\0');
}

std::vector<unsigned char> Dword(uint32_t value) {
    return {static_cast<unsigned char>(value), static_cast<unsigned char>(value >> 8),
            static_cast<unsigned char>(value >> 16), static_cast<unsigned char>(value >> 24)};
}

// Code points in both forms, built here independently of the program's text
// layer: UTF-16, and UTF-8 where a lone surrogate takes the three-byte form of
// its value (how the program carries it, losslessly).
struct Chars {
    std::u16string utf16;
    std::string utf8;
};

Chars Encode(const std::vector<uint32_t>& codePoints) {
    Chars c;
    for (uint32_t cp : codePoints) {
        if (cp >= 0x10000) {
            c.utf16 += static_cast<char16_t>(0xD800 + ((cp - 0x10000) >> 10));
            c.utf16 += static_cast<char16_t>(0xDC00 + ((cp - 0x10000) & 0x3FF));
        } else {
            c.utf16 += static_cast<char16_t>(cp);
        }
        if (cp < 0x80) {
            c.utf8 += static_cast<char>(cp);
        } else if (cp < 0x800) {
            c.utf8 += static_cast<char>(0xC0 | cp >> 6);
            c.utf8 += static_cast<char>(0x80 | (cp & 0x3F));
        } else if (cp < 0x10000) {
            c.utf8 += static_cast<char>(0xE0 | cp >> 12);
            c.utf8 += static_cast<char>(0x80 | (cp >> 6 & 0x3F));
            c.utf8 += static_cast<char>(0x80 | (cp & 0x3F));
        } else {
            c.utf8 += static_cast<char>(0xF0 | cp >> 18);
            c.utf8 += static_cast<char>(0x80 | (cp >> 12 & 0x3F));
            c.utf8 += static_cast<char>(0x80 | (cp >> 6 & 0x3F));
            c.utf8 += static_cast<char>(0x80 | (cp & 0x3F));
        }
    }
    return c;
}

// The same field of another record.
const void* FieldOf(const Settings& record, const void* field) {
    const char* base = reinterpret_cast<const char*>(&g_settings);
    return reinterpret_cast<const char*>(&record) + (static_cast<const char*>(field) - base);
}

// Integers compare whole, texts up to their terminator.
bool SameField(const Settings& record, const ExpectedRow& row) {
    const void* other = FieldOf(record, row.field);
    if (row.type == REGISTRY_DWORD)
        return memcmp(row.field, other, row.fieldSize) == 0;
    return strcmp(static_cast<const char*>(row.field), static_cast<const char*>(other)) == 0;
}

// Every field but one holds what was saved.
void ExpectOthersLoaded(const Settings& saved, const ExpectedRow& except) {
    for (const ExpectedRow& row : kRows) {
        if (&row != &except) {
            EXPECT_TRUE(SameField(saved, row)) << row.name;
        }
    }
}

// The registry's form of a record's field: a DWORD's bytes, a text in UTF-16
// with its terminator.
std::vector<unsigned char> StoredForm(const Settings& record, const ExpectedRow& row) {
    const void* field = FieldOf(record, row.field);
    if (row.type == REGISTRY_DWORD) {
        uint32_t value = 0;
        memcpy(&value, field, 4);
        return Dword(value);
    }
    std::u16string units;
    const char* text = static_cast<const char*>(field);
    std::vector<uint32_t> codePoints;
    for (size_t i = 0; text[i];) {
        // The samples are valid UTF-8; decoded here for the oracle's encoder.
        unsigned char b = static_cast<unsigned char>(text[i]);
        size_t n = b < 0x80 ? 1 : b < 0xE0 ? 2 : b < 0xF0 ? 3 : 4;
        uint32_t cp = n == 1 ? b : b & (0xFF >> (n + 1));
        for (size_t k = 1; k < n; ++k)
            cp = cp << 6 | (static_cast<unsigned char>(text[i + k]) & 0x3F);
        codePoints.push_back(cp);
        i += n;
    }
    return RegText(Encode(codePoints).utf16);
}

// How many of the table's values the key holds.
size_t StoredValueCount() {
    size_t count = 0;
    for (const ExpectedRow& row : kRows)
        count += FakeGetValue(kRoot, kPath, row.name) != nullptr;
    return count;
}

bool Terminated(const ExpectedRow& row) {
    return memchr(row.field, 0, row.fieldSize) != nullptr;
}

const FakeCall* QueryOf(const char* valueName) {
    for (const FakeCall& call : Fake().calls)
        if (call.op == FakeOp::Query && call.name == valueName)
            return &call;
    return nullptr;
}

std::vector<std::string> SetNames() {
    std::vector<std::string> names;
    for (const FakeCall& call : Fake().calls)
        if (call.op == FakeOp::Set)
            names.push_back(call.name);
    return names;
}

class SettingsStoreTest : public ::testing::Test {
  protected:
    void SetUp() override { Fresh(); }
    void TearDown() override {
        EXPECT_TRUE(Fake().openKeys.empty()) << "a key was left open";
        ResetFake();
    }

    // An empty registry, record and store, also between the cases of one test.
    virtual void Fresh() {
        EXPECT_TRUE(Fake().openKeys.empty()) << "a key was left open";
        ResetFake();
        g_settings = Settings();
        store = NewStore();
    }

    static SettingsStore NewStore() {
        return SettingsStore{kRoot,           kPath, g_settingsValueTable, SETTINGS_VALUE_COUNT, 0,
                             &g_fakeRegistry, {}};
    }

    // The sample saved under the key; g_settings is empty again and the log clear.
    Settings SaveSample() {
        FillSample(g_settings);
        const Settings saved = g_settings;
        SettingsStore first = NewStore();
        SaveSettings(first);
        g_settings = Settings();
        Fake().calls.clear();
        return saved;
    }

    SettingsStore store = NewStore();
};

TEST(SettingsValueTable, BindsEveryFieldInOrderWithItsWholeSizeAndRules) {
    for (uint32_t i = 0; i < SETTINGS_VALUE_COUNT; ++i) {
        SCOPED_TRACE(kRows[i].name);
        const RegistryValueSpec& row = g_settingsValueTable[i];
        EXPECT_STREQ(kRows[i].name, row.valueName);
        EXPECT_EQ(kRows[i].type, row.valueType);
        EXPECT_EQ(kRows[i].field, row.target);
        EXPECT_EQ(kRows[i].type == REGISTRY_DWORD ? 0u : kRows[i].fieldSize, row.capacity);
        EXPECT_EQ(kRows[i].save, row.save);
        EXPECT_EQ(kRows[i].limit, row.limit);
    }
    EXPECT_EQ(Bit("posx") | Bit("posy") | Bit("width") | Bit("height"), SETTINGS_RECT_ROWS);
}

TEST_F(SettingsStoreTest, FirstStartWithoutKeyLoadsNothing) {
    EXPECT_EQ(0u, LoadSettings(store));
    ExpectSameSettings(Settings(), g_settings);
    ASSERT_EQ(1u, Fake().calls.size());
    EXPECT_EQ(FakeOp::Open, Fake().calls[0].op);
    EXPECT_EQ(kPath, Fake().calls[0].name);
    EXPECT_EQ(REGISTRY_KEY_READ, Fake().calls[0].access);
}

TEST_F(SettingsStoreTest, SaveWithoutLoadCreatesTheKeyAndWritesAllValuesInTableOrder) {
    FillSample(g_settings);
    SaveSettings(store);

    const std::vector<FakeCall>& calls = Fake().calls;
    ASSERT_EQ(kCount + 2, calls.size());
    EXPECT_EQ(FakeOp::Create, calls.front().op);
    EXPECT_EQ(kPath, calls.front().name);
    EXPECT_EQ(REGISTRY_KEY_ALL_ACCESS, calls.front().access);
    EXPECT_EQ(FakeOp::Close, calls.back().op);
    EXPECT_TRUE(FakeKeyExists(kRoot, kParent));

    for (uint32_t i = 0; i < SETTINGS_VALUE_COUNT; ++i) {
        const ExpectedRow& row = kRows[i];
        SCOPED_TRACE(row.name);
        const FakeCall& call = calls[i + 1];
        EXPECT_EQ(FakeOp::Set, call.op);
        EXPECT_EQ(row.name, call.name);
        EXPECT_EQ(row.type, call.type);
        const std::vector<unsigned char> expected = StoredForm(g_settings, row);
        EXPECT_EQ(expected.size(), call.size);
        const FakeValue* stored = FakeGetValue(kRoot, kPath, row.name);
        ASSERT_NE(nullptr, stored);
        EXPECT_EQ(row.type, stored->type);
        EXPECT_EQ(expected, stored->data);
    }
    // The edges: an empty text is its terminator alone, full texts keep theirs.
    EXPECT_EQ(2u, FakeGetValue(kRoot, kPath, "Bstart")->data.size());
    EXPECT_EQ(34u, FakeGetValue(kRoot, kPath, "Cstart")->data.size());
    EXPECT_EQ(34u, FakeGetValue(kRoot, kPath, "Cend")->data.size());
    EXPECT_EQ(514u, FakeGetValue(kRoot, kPath, "URL")->data.size());
    EXPECT_EQ(514u, FakeGetValue(kRoot, kPath, "DownloadDestination")->data.size());
    EXPECT_EQ(514u, FakeGetValue(kRoot, kPath, "Filename")->data.size());
}

TEST_F(SettingsStoreTest, RoundTripRestoresEveryFieldIncludingFullLengthTexts) {
    const Settings saved = SaveSample();
    EXPECT_EQ(kAllRows, LoadSettings(store));
    ExpectSameSettings(saved, g_settings);

    // Each query is offered its row's most: four bytes, or the text's units
    // and a terminator; never more.
    ASSERT_EQ(kCount + 2, Fake().calls.size());
    for (const ExpectedRow& row : kRows) {
        SCOPED_TRACE(row.name);
        const FakeCall* query = QueryOf(row.name);
        ASSERT_NE(nullptr, query);
        EXPECT_EQ(row.type == REGISTRY_DWORD ? 4u : (row.units + 1) * 2, query->size);
    }
}

// Any character survives a save and a load: random texts of Cyrillic, CJK,
// accented Latin, emoji (surrogate pairs) and lone surrogates, up to each
// field's number of units, against the test's own encoder.
TEST_F(SettingsStoreTest, EveryCharacterRoundTripsThroughTheRegistrysUtf16) {
    const uint32_t kPool[] = {'a',    '0',    '&',    '\\',   0xE9,    0xFC,    0x401,
                              0x416,  0x451,  0x5D0,  0x753B, 0x50CF,  0x3042,  0xFFFD,
                              0xD800, 0xDBFF, 0xDC00, 0xDFFF, 0x1F600, 0x1F4C1, 0x10FFFF};
    srand(20261213);
    for (int round = 0; round < 200; ++round) {
        Fresh();
        std::vector<Chars> texts;
        for (const ExpectedRow& row : kRows) {
            if (row.type != REGISTRY_SZ)
                continue;
            // Up to the row's units; a surrogate pair that would pass them is left out.
            std::vector<uint32_t> codePoints;
            const uint32_t wanted = static_cast<uint32_t>(rand()) % (row.units + 1);
            uint32_t units = 0;
            uint32_t previous = 0;
            while (true) {
                uint32_t cp = kPool[static_cast<size_t>(rand()) % (sizeof kPool / sizeof *kPool)];
                // A high surrogate then a low one would be a pair in UTF-16:
                // not a lone surrogate any more.
                if (previous >= 0xD800 && previous <= 0xDBFF && cp >= 0xDC00 && cp <= 0xDFFF)
                    continue;
                uint32_t n = cp >= 0x10000 ? 2 : 1;
                if (units + n > wanted)
                    break;
                codePoints.push_back(cp);
                units += n;
                previous = cp;
            }
            texts.push_back(Encode(codePoints));
            FakePutValue(kRoot, kPath, row.name, REGISTRY_SZ, RegText(texts.back().utf16));
        }
        ASSERT_EQ(kAllRows & ~(Bit("posx") | Bit("posy") | Bit("width") | Bit("height") |
                               Bit("version") | Bit("flags") | Bit("Format")),
                  LoadSettings(store));
        size_t t = 0;
        for (const ExpectedRow& row : kRows) {
            if (row.type != REGISTRY_SZ)
                continue;
            SCOPED_TRACE(row.name);
            const Chars& text = texts[t++];
            ASSERT_EQ(text.utf8, static_cast<const char*>(row.field));
            // Saved by a store that loaded nothing, every value is written.
            FakeRemoveValue(kRoot, kPath, row.name);
            SettingsStore other = NewStore();
            SaveSettings(other);
            const FakeValue* stored = FakeGetValue(kRoot, kPath, row.name);
            ASSERT_NE(nullptr, stored);
            EXPECT_EQ(REGISTRY_SZ, stored->type);
            EXPECT_EQ(RegText(text.utf16), stored->data);
        }
    }
}

// The unit limits count UTF-16 units: 16 emoji are 32 units, too many for a
// start field; 8 fit exactly.
TEST_F(SettingsStoreTest, LimitsCountUtf16Units) {
    const Chars eightEmoji = Encode(std::vector<uint32_t>(8, 0x1F600));
    const Chars eightEmojiAndOne =
        Encode({0x1F600, 0x1F600, 0x1F600, 0x1F600, 0x1F600, 0x1F600, 0x1F600, 0x1F600, 'x'});
    const Chars sixteenCyrillic = Encode(std::vector<uint32_t>(16, 0x416));
    const Chars seventeenAccented = Encode(std::vector<uint32_t>(17, 0xE9));
    const struct {
        const Chars& text;
        bool fits;
    } cases[] = {
        {eightEmoji, true},
        {eightEmojiAndOne, false},
        {sixteenCyrillic, true},
        {seventeenAccented, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text.utf8);
        Fresh();
        FakePutValue(kRoot, kPath, "Bend", REGISTRY_SZ, RegText(c.text.utf16));
        EXPECT_EQ(c.fits ? Bit("Bend") : 0u, LoadSettings(store));
        EXPECT_EQ(c.fits ? c.text.utf8 : "", std::string(g_settings.Bend));

        // The same text in the record: saved only when it fits.
        Fresh();
        snprintf(g_settings.Bend, sizeof g_settings.Bend, "%s", c.text.utf8.c_str());
        ASSERT_EQ(c.text.utf8, g_settings.Bend);
        SaveSettings(store);
        const FakeValue* stored = FakeGetValue(kRoot, kPath, "Bend");
        EXPECT_EQ(c.fits, stored != nullptr);
        if (stored) {
            EXPECT_EQ(RegText(c.text.utf16), stored->data);
        }
    }
}

// Issue 18's unreadable values and their kin. Each one alone: its field keeps
// what it held before the load (what the dialog shows for it), every other
// value is restored; the rectangle only as a whole. At the next closing the
// bad value is replaced by what the field holds, and nothing else changes
// (the rectangle, the closing window's own, is written whatever it is).
TEST_F(SettingsStoreTest, EachUnreadableValueAloneIsReplacedAtClosing) {
    const std::u16string url257 = std::u16string(257, u'u');
    const std::u16string megabyte = std::u16string(512 * 1024, u'w');
    const struct {
        const char* what;
        const char* name;
        uint32_t type;
        std::vector<unsigned char> data;
    } cases[] = {
        // Type 0: the value is missing.
        {"missing version", "version", 0, {}},
        {"missing Format", "Format", 0, {}},
        {"missing posx", "posx", 0, {}},
        {"missing URL", "URL", 0, {}},
        {"posy as REG_QWORD", "posy", REGISTRY_QWORD, Bytes(std::string("\x10\0\0\0\0\0\0\0", 8))},
        {"width of two bytes", "width", REGISTRY_DWORD, Bytes(std::string("\x10\0", 2))},
        {"height as REG_BINARY of four bytes", "height", REGISTRY_BINARY, Dword(300)},
        {"flags as REG_SZ", "flags", REGISTRY_SZ, RegText(u"5")},
        {"Format 4", "Format", REGISTRY_DWORD, Dword(4)},
        {"Format 0xFFFFFFFF", "Format", REGISTRY_DWORD, Dword(0xFFFFFFFFu)},
        {"URL of 257 characters", "URL", REGISTRY_SZ, RegText(url257)},
        {"URL of 1 MB", "URL", REGISTRY_SZ, RegText(megabyte)},
        {"URL of 257 characters without terminator", "URL", REGISTRY_SZ, Units(url257)},
        {"Astart of 17 characters", "Astart", REGISTRY_SZ, RegText(u"00000000000000001")},
        {"Astart of 16 units without terminator", "Astart", REGISTRY_SZ,
         Units(u"0000000000000001")},
        {"Cend as REG_BINARY without terminator", "Cend", REGISTRY_BINARY,
         Bytes("99999999999999999")},
        {"Cend as REG_BINARY with terminator", "Cend", REGISTRY_BINARY, RegText(u"9")},
        {"Bend as REG_EXPAND_SZ", "Bend", REGISTRY_EXPAND_SZ, RegText(u"7")},
        {"Bend as REG_MULTI_SZ", "Bend", REGISTRY_MULTI_SZ, Units(std::u16string(u"7\0\0", 3))},
        {"Filename of an odd number of bytes", "Filename", REGISTRY_SZ,
         Bytes(std::string("a\0b\0\0\0\0", 7))},
        {"Filename of no bytes", "Filename", REGISTRY_SZ, {}},
    };
    for (const auto& c : cases) {
        for (bool fill : {false, true}) {
            SCOPED_TRACE(std::string(c.what) + (fill ? ", buffer filled" : ""));
            Fresh();
            const Settings saved = SaveSample();
            const ExpectedRow& row = Row(c.name);
            if (c.type == 0)
                FakeRemoveValue(kRoot, kPath, c.name);
            else
                FakePutValue(kRoot, kPath, c.name, c.type, c.data);
            // Windows leaves the buffer undefined when the data do not fit; the
            // fake either leaves it alone or fills all the bytes it was offered.
            Fake().fillWhenTooLarge = fill;
            std::map<std::string, FakeValue> before;
            for (const ExpectedRow& other : kRows)
                if (&other != &row)
                    before[other.name] = *FakeGetValue(kRoot, kPath, other.name);

            // What the dialog showed before the load.
            Settings shown = Settings();
            shown.version = 7;
            shown.flags = FLAG_USE_B;
            snprintf(shown.Astart, sizeof shown.Astart, "%s", "1");
            snprintf(shown.Cend, sizeof shown.Cend, "%s", "2");
            snprintf(shown.URL, sizeof shown.URL, "%s", "shown");
            snprintf(shown.Filename, sizeof shown.Filename, "%s", "shown.grx");
            shown.Format = 1;
            g_settings = shown;

            EXPECT_EQ(kAllRows & ~Bit(c.name), LoadSettings(store));
            EXPECT_EQ(kCount, FakeCallCount(FakeOp::Query));
            EXPECT_TRUE(row.type == REGISTRY_DWORD || Terminated(row));
            EXPECT_TRUE(SameField(shown, row)) << "the field was changed by a bad value";
            ExpectOthersLoaded(saved, row);

            // Closing without a change: the bad value is replaced, and the
            // rectangle written; every other value is left as it was.
            Fake().calls.clear();
            SaveSettings(store);
            std::vector<std::string> expected = {"posx", "posy", "width", "height"};
            if (row.save != SAVE_ALWAYS)
                expected.push_back(c.name);
            std::vector<std::string> written = SetNames();
            std::sort(expected.begin(), expected.end());
            std::sort(written.begin(), written.end());
            EXPECT_EQ(expected, written);
            for (const ExpectedRow& other : kRows) {
                SCOPED_TRACE(other.name);
                const FakeValue* value = FakeGetValue(kRoot, kPath, other.name);
                ASSERT_NE(nullptr, value);
                if (&other == &row) {
                    EXPECT_EQ(StoredForm(shown, row), value->data);
                    EXPECT_EQ(row.type, value->type);
                } else {
                    EXPECT_TRUE(before.at(other.name) == *value);
                }
            }
            // And the next window reads every value.
            g_settings = Settings();
            SettingsStore next = NewStore();
            EXPECT_EQ(kAllRows, LoadSettings(next));
        }
    }
}

// A lone surrogate (Windows allows them in REG_SZ and edit controls) is kept
// as it is: read into the record in the three-byte form of its value, and
// written back as the same unit.
TEST_F(SettingsStoreTest, LoneSurrogatesAreKeptLosslessly) {
    const std::u16string texts[] = {
        std::u16string(1, char16_t(0xD800)),
        u"a" + std::u16string(1, char16_t(0xDFFF)) + u"b",
        std::u16string(1, char16_t(0xDC00)) + std::u16string(1, char16_t(0xD800)),
        std::u16string(16, char16_t(0xDBFF)),
    };
    for (const std::u16string& text : texts) {
        Fresh();
        FakePutValue(kRoot, kPath, "Aend", REGISTRY_SZ, RegText(text));
        EXPECT_EQ(Bit("Aend"), LoadSettings(store));
        std::string expected;
        for (char16_t unit : text)
            expected += Encode({unit}).utf8;
        EXPECT_EQ(expected, std::string(g_settings.Aend));

        FakeRemoveValue(kRoot, kPath, "Aend");
        SaveSettings(store);
        const FakeValue* stored = FakeGetValue(kRoot, kPath, "Aend");
        ASSERT_NE(nullptr, stored);
        EXPECT_EQ(RegText(text), stored->data);
    }
}

// What a text value holds after its terminator is not part of it.
TEST_F(SettingsStoreTest, TextEndsAtItsFirstTerminator) {
    FakePutValue(kRoot, kPath, "Bstart", REGISTRY_SZ, Units(std::u16string(u"12\0xyz\0", 7)));
    EXPECT_EQ(Bit("Bstart"), LoadSettings(store));
    EXPECT_STREQ("12", g_settings.Bstart);
}

TEST_F(SettingsStoreTest, DisabledStoreMakesNoRegistryCall) {
    SaveSample();
    const auto keysBefore = Fake().keys;
    store.disabled = 1;
    Settings other = Settings();
    other.posx = 5;
    snprintf(other.URL, sizeof other.URL, "%s", "other");
    g_settings = other;

    EXPECT_EQ(0u, LoadSettings(store));
    ExpectSameSettings(other, g_settings);
    SaveSettings(store);
    EXPECT_TRUE(Fake().calls.empty());
    EXPECT_TRUE(keysBefore == Fake().keys);
}

TEST_F(SettingsStoreTest, DeleteRemovesOnlyTheLastKeyWhetherDisabledOrNot) {
    for (int32_t disabled : {0, 1}) {
        SCOPED_TRACE(disabled);
        Fresh();
        SaveSample();
        store.disabled = disabled;
        DeleteSettings(store);

        EXPECT_FALSE(FakeKeyExists(kRoot, kPath));
        EXPECT_TRUE(FakeKeyExists(kRoot, kParent));
        const std::vector<FakeCall>& calls = Fake().calls;
        ASSERT_EQ(3u, calls.size());
        EXPECT_EQ(FakeOp::Open, calls[0].op);
        EXPECT_EQ(REGISTRY_KEY_WRITE, calls[0].access);
        EXPECT_EQ(FakeOp::DeleteKey, calls[1].op);
        EXPECT_EQ(kPath, calls[1].name);
        EXPECT_EQ(FakeOp::Close, calls[2].op);
    }
}

TEST_F(SettingsStoreTest, DeleteDoesNothingWithoutKeyOrRightToChangeIt) {
    FakeAddKey(kRoot, kParent);
    DeleteSettings(store);
    EXPECT_TRUE(FakeKeyExists(kRoot, kParent));
    EXPECT_EQ(1u, Fake().calls.size());
    EXPECT_EQ(0u, FakeCallCount(FakeOp::DeleteKey));

    SaveSample();
    Fake().failOpen = true;
    DeleteSettings(store);
    EXPECT_TRUE(FakeKeyExists(kRoot, kPath));
    EXPECT_EQ(0u, FakeCallCount(FakeOp::DeleteKey));
}

TEST_F(SettingsStoreTest, UnreadableKeyLoadsNothing) {
    SaveSample();
    Fake().failOpen = true;
    EXPECT_EQ(0u, LoadSettings(store));
    ExpectSameSettings(Settings(), g_settings);
    EXPECT_EQ(1u, Fake().calls.size());
}

TEST_F(SettingsStoreTest, AValueThatCannotBeQueriedIsUnreadableAlone) {
    const Settings saved = SaveSample();
    Fake().failValue = "Bend";
    EXPECT_EQ(kAllRows & ~Bit("Bend"), LoadSettings(store));
    ExpectOthersLoaded(saved, Row("Bend"));
}

TEST_F(SettingsStoreTest, KeyThatCannotBeCreatedGetsNothingWritten) {
    Fake().failCreate = true;
    FillSample(g_settings);
    SaveSettings(store);
    EXPECT_FALSE(FakeKeyExists(kRoot, kPath));
    EXPECT_EQ(1u, Fake().calls.size());
}

TEST_F(SettingsStoreTest, FailedWriteOfOneValueDoesNotStopTheOthers) {
    Fake().failValue = "Aend";
    FillSample(g_settings);
    SaveSettings(store);
    EXPECT_EQ(kCount, FakeCallCount(FakeOp::Set));
    EXPECT_EQ(kCount - 1, StoredValueCount());
    EXPECT_EQ(nullptr, FakeGetValue(kRoot, kPath, "Aend"));
    EXPECT_EQ(1u, FakeCallCount(FakeOp::Close));
}

// A text the record cannot give back as it would load is not written: no
// terminator inside its field, bytes that are no UTF-8, more units than its
// row holds (48 ASCII characters fit a start field's bytes, not its units).
TEST_F(SettingsStoreTest, SaveSkipsTextsThatWouldNotLoadBack) {
    const struct {
        const char* what;
        std::string field;
    } cases[] = {
        {"no terminator", std::string(sizeof g_settings.Aend, 'x')},
        {"no UTF-8", std::string("\xFF\xFE", 3)},
        {"a cut sequence", std::string("\xD0", 2)},
        {"48 characters", std::string(48, '1') + '\0'},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Fresh();
        FillSample(g_settings);
        memcpy(g_settings.Aend, c.field.data(), c.field.size());
        SaveSettings(store);
        EXPECT_EQ(kCount - 1, FakeCallCount(FakeOp::Set));
        EXPECT_EQ(nullptr, FakeGetValue(kRoot, kPath, "Aend"));
    }
}

// --- Two windows ------------------------------------------------------------

// Two windows of the program, each with its own record and store over the one
// registry: g_settings is swapped in for the window that acts.
struct Window {
    Settings record = Settings();
    SettingsStore store;

    explicit Window(const SettingsStore& s) : store(s) {}
    uint32_t Open() {
        g_settings = Settings();
        const uint32_t read = LoadSettings(store);
        record = g_settings;
        return read;
    }
    void Close() {
        g_settings = record;
        SaveSettings(store);
    }
};

TEST_F(SettingsStoreTest, TwoWindowsClosedInEitherOrderKeepEachOthersChanges) {
    for (bool firstClosesFirst : {true, false}) {
        SCOPED_TRACE(firstClosesFirst ? "first closes first" : "second closes first");
        Fresh();
        const Settings sample = SaveSample();
        Window first(NewStore()), second(NewStore());
        ASSERT_EQ(kAllRows, first.Open());
        ASSERT_EQ(kAllRows, second.Open());

        // Each changes fields of its own, a check box each, and both the
        // destination; each window is moved.
        snprintf(first.record.URL, sizeof first.record.URL, "%s", "http://первый/&A");
        first.record.Format = 3;
        first.record.flags ^= FLAG_USE_A; // A off
        snprintf(first.record.DownloadDestination, sizeof first.record.DownloadDestination, "%s",
                 "first");
        first.record.posx = 11;
        snprintf(second.record.Aend, sizeof second.record.Aend, "%s", "二");
        second.record.flags ^= FLAG_USE_B; // B on
        snprintf(second.record.DownloadDestination, sizeof second.record.DownloadDestination, "%s",
                 "second");
        second.record.posx = 22;

        Window& early = firstClosesFirst ? first : second;
        Window& late = firstClosesFirst ? second : first;
        early.Close();
        late.Close();

        Settings expected = sample;
        snprintf(expected.URL, sizeof expected.URL, "%s", "http://первый/&A");
        expected.Format = 3;
        snprintf(expected.Aend, sizeof expected.Aend, "%s", "二");
        expected.flags = FLAG_USE_B | FLAG_USE_C;
        // A field both changed: the window closed last has the last word; the
        // rectangle is the last closed window's.
        snprintf(expected.DownloadDestination, sizeof expected.DownloadDestination, "%s",
                 late.record.DownloadDestination);
        expected.posx = late.record.posx;
        g_settings = Settings();
        SettingsStore reader = NewStore();
        EXPECT_EQ(kAllRows, LoadSettings(reader));
        ExpectSameSettings(expected, g_settings);
    }
}

// A value unreadable or missing when a window opened is the window's to
// replace at closing, unless another window has stored a good one meanwhile
// that this window did not change: a window that left the field as it showed
// it keeps the other's.
TEST_F(SettingsStoreTest, AValueAnotherWindowRepairedMeanwhileIsKept) {
    enum Start { NoKey, BadUrl };
    for (Start start : {NoKey, BadUrl}) {
        for (bool typed : {false, true}) {
            SCOPED_TRACE(std::string(start == NoKey ? "no key" : "bad URL") +
                         (typed ? ", typed in both" : ""));
            Fresh();
            if (start == BadUrl) {
                SaveSample();
                FakePutValue(kRoot, kPath, "URL", REGISTRY_DWORD, Dword(1));
            }
            Window first(NewStore()), second(NewStore());
            first.Open();
            second.Open();
            snprintf(second.record.URL, sizeof second.record.URL, "%s", "second");
            if (typed)
                snprintf(first.record.URL, sizeof first.record.URL, "%s", "first");
            second.Close();
            first.Close();
            g_settings = Settings();
            SettingsStore reader = NewStore();
            EXPECT_NE(0u, LoadSettings(reader) & Bit("URL"));
            EXPECT_STREQ(typed ? "first" : "second", g_settings.URL);
        }
    }
}

// A value spoilt by other means while a window was open, which the window did
// not change, is replaced at its closing.
TEST_F(SettingsStoreTest, AValueSpoiltWhileOpenIsReplacedAtClosing) {
    const Settings sample = SaveSample();
    Window window(NewStore());
    ASSERT_EQ(kAllRows, window.Open());
    FakePutValue(kRoot, kPath, "Cstart", REGISTRY_SZ, RegText(std::u16string(40, u'1')));
    FakePutValue(kRoot, kPath, "flags", REGISTRY_QWORD, Dword(0));
    window.Close();
    g_settings = Settings();
    SettingsStore reader = NewStore();
    EXPECT_EQ(kAllRows, LoadSettings(reader));
    ExpectSameSettings(sample, g_settings);
}

// The program's table has no list of texts nor other types; a table of its own
// shows how the store treats them. A list of texts ends with two zeros: two
// zero units in the registry, two zero bytes in the record.
struct ListRecord {
    char list[13]; // (13 - 2) / 3: three units before the list's end
    uint32_t binary;
    char text[7]; // two units
};
ListRecord g_list;
const RegistryValueSpec kListTable[] = {
    {"list", REGISTRY_MULTI_SZ, g_list.list, sizeof g_list.list, SAVE_IF_CHANGED, 0},
    {"binary", REGISTRY_BINARY, &g_list.binary, sizeof g_list.binary, SAVE_IF_CHANGED, 0},
    {"text", REGISTRY_SZ, g_list.text, sizeof g_list.text, SAVE_IF_CHANGED, 0},
};

class ListStoreTest : public SettingsStoreTest {
  protected:
    void Fresh() override {
        SettingsStoreTest::Fresh();
        g_list = ListRecord();
        snprintf(g_list.text, sizeof g_list.text, "%s", "a");
        store.valueTable = kListTable;
        store.valueCount = 3;
    }
};

TEST_F(ListStoreTest, ListIsSavedUpToItsFirstDoubleZeroAndOtherTypesAreSkipped) {
    struct Case {
        std::string field;
        std::u16string units; // empty: not written
    };
    const Case cases[] = {
        {std::string("a\0b\0\0zz\0\0\0\0\0", 13), std::u16string(u"a\0b\0\0", 5)},
        {std::string("abc\0\0\0\0\0\0\0\0\0\0", 13), std::u16string(u"abc\0\0", 5)},
        {std::string("\0\0q\0\0\0\0\0\0\0\0\0\0", 13), std::u16string(u"\0\0", 2)},
        {std::string("\0x\0\0\0\0\0\0\0\0\0\0\0", 13), std::u16string(u"\0x\0\0", 4)},
        {std::string("\xD0\x96\0\0\0\0\0\0\0\0\0\0\0", 13), std::u16string(u"Ж\0\0", 3)},
        {std::string("abcdefghijk\0l", 13), u""},
        {std::string("abcd\0\0\0\0\0\0\0\0\0", 13), u""}, // four units: one too many
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.units.size());
        Fresh();
        memcpy(g_list.list, c.field.data(), sizeof g_list.list);
        SaveSettings(store);
        EXPECT_EQ(0u, FakeCallCount(FakeOp::Query));
        EXPECT_EQ(nullptr, FakeGetValue(kRoot, kPath, "binary"));
        EXPECT_NE(nullptr, FakeGetValue(kRoot, kPath, "text"));
        const FakeValue* list = FakeGetValue(kRoot, kPath, "list");
        if (c.units.empty()) {
            EXPECT_EQ(nullptr, list);
            continue;
        }
        ASSERT_NE(nullptr, list);
        EXPECT_EQ(REGISTRY_MULTI_SZ, list->type);
        EXPECT_EQ(Units(c.units), list->data);
    }
}

TEST_F(ListStoreTest, ListLoadsWhenItEndsWithinItsUnitsAndOtherTypesAreNotRead) {
    FakePutValue(kRoot, kPath, "list", REGISTRY_MULTI_SZ, Units(std::u16string(u"x\0y\0\0", 5)));
    FakePutValue(kRoot, kPath, "binary", REGISTRY_BINARY, Bytes("1234"));
    FakePutValue(kRoot, kPath, "text", REGISTRY_SZ, RegText(u"ok"));
    EXPECT_EQ(SettingsRowBit(0) | SettingsRowBit(2), LoadSettings(store));
    EXPECT_EQ(0, memcmp("x\0y\0\0", g_list.list, 5));
    EXPECT_EQ(0u, g_list.binary);
    EXPECT_STREQ("ok", g_list.text);
    EXPECT_EQ(nullptr, QueryOf("binary"));

    // A list without its double zero within its units is refused and leaves
    // the field as it was.
    FakePutValue(kRoot, kPath, "list", REGISTRY_MULTI_SZ, Units(std::u16string(u"abc\0", 4)));
    EXPECT_EQ(SettingsRowBit(2), LoadSettings(store));
    EXPECT_EQ(0, memcmp("x\0y\0\0", g_list.list, 5));
    EXPECT_STREQ("ok", g_list.text);
}

} // namespace
