// A filled settings record and a field-by-field comparison, shared by the store's tests.
#ifndef QUORVEL_TESTS_SETTINGS_SAMPLE_H
#define QUORVEL_TESTS_SETTINGS_SAMPLE_H

#include <stdio.h>

#include <string>

#include <gtest/gtest.h>

#include "settings/settings.h"

// `count` copies of a text.
inline std::string Repeat(const std::string& text, size_t count) {
    std::string out;
    for (size_t i = 0; i < count; ++i)
        out += text;
    return out;
}

// Every field set, texts at their edges: empty, 16 characters in a start or end
// field, 256 UTF-16 units in each long field: ASCII, CJK (three bytes each: the
// field full to its last byte), emoji (surrogate pairs).
inline void FillSample(Settings& s) {
    s.posx = 120;
    s.posy = 80;
    s.width = 640;
    s.height = 480;
    s.version = 3; // a key written by another version loads the same way
    s.flags = FLAG_USE_A | FLAG_USE_C;
    snprintf(s.Astart, sizeof s.Astart, "%s", "01");
    snprintf(s.Aend, sizeof s.Aend, "%s", "Жё99");
    snprintf(s.Bstart, sizeof s.Bstart, "%s", "");
    snprintf(s.Bend, sizeof s.Bend, "%s", "7");
    snprintf(s.Cstart, sizeof s.Cstart, "%s", "0000000000000001");
    snprintf(s.Cend, sizeof s.Cend, "%s", Repeat("画", 16).c_str());
    snprintf(s.URL, sizeof s.URL, "%s", std::string(256, 'u').c_str());
    snprintf(s.DownloadDestination, sizeof s.DownloadDestination, "%s", Repeat("画", 256).c_str());
    snprintf(s.Filename, sizeof s.Filename, "%s", Repeat("\xF0\x9F\x98\x80", 128).c_str());
    s.Format = 2;
}

inline void ExpectSameSettings(const Settings& expected, const Settings& actual) {
    EXPECT_EQ(expected.posx, actual.posx);
    EXPECT_EQ(expected.posy, actual.posy);
    EXPECT_EQ(expected.width, actual.width);
    EXPECT_EQ(expected.height, actual.height);
    EXPECT_EQ(expected.version, actual.version);
    EXPECT_EQ(expected.flags, actual.flags);
    EXPECT_STREQ(expected.Astart, actual.Astart);
    EXPECT_STREQ(expected.Aend, actual.Aend);
    EXPECT_STREQ(expected.Bstart, actual.Bstart);
    EXPECT_STREQ(expected.Bend, actual.Bend);
    EXPECT_STREQ(expected.Cstart, actual.Cstart);
    EXPECT_STREQ(expected.Cend, actual.Cend);
    EXPECT_STREQ(expected.URL, actual.URL);
    EXPECT_STREQ(expected.DownloadDestination, actual.DownloadDestination);
    EXPECT_STREQ(expected.Filename, actual.Filename);
    EXPECT_EQ(expected.Format, actual.Format);
}

#endif
