/*
 * Checks the settings store component in both of its modes. Each test owns one store through
 * StoreHolder, and a scratch file or user key from the test_files helpers that it deletes at the
 * end. In INI mode a store reads and writes keys of the section chosen by setSection, and open
 * resets that section to Default. In registry mode sections play no part, and integers land as
 * REG_DWORD values. Both modes are held to fixed bounds: overlong fields are refused, read strings
 * end inside SETTINGS_FIELD_SIZE, and INI values with line breaks are refused.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "../../framework/nx_frame.h"
#include "../../framework/player_components.h"
#include "test_files.h"

namespace {

// Each holder asks the framework for its own store when it is built and releases it when it leaves
// scope; the null check keeps a failed creation from crashing at teardown, so the ASSERT in the
// first test can report it.
struct StoreHolder {
    SettingsStore* store = static_cast<SettingsStore*>(services().createComponent(COMPONENT_ID_SETTINGS_STORE));
    ~StoreHolder() {
        if (store) store->release();
    }
    SettingsStore* operator->() { return store; }
};

}  // namespace

TEST(SettingsStore, EachRequestIsItsOwnObject) {
    StoreHolder a, b;
    ASSERT_NE(a.store, nullptr);
    EXPECT_NE(a.store, b.store);
    EXPECT_EQ(a.store->refCount, 0);
    a->addRef();  // does nothing: one owner
    EXPECT_EQ(a.store->refCount, 0);
}

TEST(SettingsStore, IniReadsAndWrites) {
    std::string path = freshTempFile("settings.ini");
    // Two sections share the key answer with different values, so a section switch can be seen;
    // the file also holds the marker value and a key with an empty value.
    writeWholeFile(path, "[Default]\nanswer=42\nmark=!%$DefaultError$%!\nempty=\n[Other]\nanswer=5\n");
    StoreHolder store;
    store->open(SETTINGS_MODE_INI, path.c_str());

    int32_t value = 7;
    EXPECT_TRUE(store->readInt("answer", &value));
    EXPECT_EQ(value, 42);
    value = 7;
    EXPECT_TRUE(store->readInt("missing", &value));  // default kept, still true
    EXPECT_EQ(value, 7);

    char out[SETTINGS_FIELD_SIZE];
    EXPECT_FALSE(store->readString("mark", out));  // the marker text reads as missing
    // Even a failed read leaves out as an empty string.
    EXPECT_STREQ(out, "");
    EXPECT_FALSE(store->readString("missing", out));
    EXPECT_TRUE(store->readString("empty", out));
    EXPECT_STREQ(out, "");

    // Quoted in the file, so blanks at both ends survive.
    store->writeString("blank", " padded text ");
    EXPECT_TRUE(store->readString("blank", out));
    EXPECT_STREQ(out, " padded text ");
    store->writeInt("minus", -1);
    // The file itself is read back to check the stored form: the string quoted, and the integer
    // written plainly with its sign.
    std::string file = readWholeFile(path);
    EXPECT_NE(file.find("blank=\" padded text \""), std::string::npos) << file;
    EXPECT_NE(file.find("minus=-1"), std::string::npos) << file;
    value = 0;
    EXPECT_TRUE(store->readInt("minus", &value));
    EXPECT_EQ(value, -1);

    store->setSection("Other");
    value = 0;
    store->readInt("answer", &value);
    EXPECT_EQ(value, 5);
    // Opening again goes back to "Default".
    store->open(SETTINGS_MODE_INI, path.c_str());
    // value still holds 5 here, so only a read from Default can yield 42.
    store->readInt("answer", &value);
    EXPECT_EQ(value, 42);
    DeleteFileA(path.c_str());
}

TEST(SettingsStore, RegistryReadsAndWrites) {
    std::string key = freshUserKey("settings");
    StoreHolder store;
    store->open(SETTINGS_MODE_REGISTRY, key.c_str());
    int32_t value = 7;
    // In INI mode a missing key returns true; the registry reports a missing key or value as
    // false, while still leaving the default in place.
    EXPECT_FALSE(store->readInt("number", &value));  // no key yet
    EXPECT_EQ(value, 7);
    char out[SETTINGS_FIELD_SIZE];
    EXPECT_FALSE(store->readString("text", out));

    // In registry mode a successful write returns 0, whereas in INI mode 0 marks a refused write,
    // as the bounds test below relies on.
    EXPECT_EQ(store->writeInt("number", -5), 0);
    store->setSection("Ignored");  // the section plays no part in the registry
    EXPECT_EQ(store->writeString("text", " spaced "), 0);
    EXPECT_TRUE(store->readInt("number", &value));
    EXPECT_EQ(value, -5);
    EXPECT_TRUE(store->readString("text", out));
    EXPECT_STREQ(out, " spaced ");
    EXPECT_FALSE(store->readInt("absent", &value));

    HKEY handle;
    ASSERT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, key.c_str(), 0, KEY_QUERY_VALUE, &handle), ERROR_SUCCESS);
    DWORD type = 0, data = 0, size = sizeof data;
    RegQueryValueExA(handle, "number", nullptr, &type, reinterpret_cast<BYTE*>(&data), &size);
    EXPECT_EQ(type, static_cast<DWORD>(REG_DWORD));
    // writeInt(-5) stores the 32-bit two's complement pattern, 0xFFFFFFFB, as a REG_DWORD.
    EXPECT_EQ(data, 0xFFFFFFFBu);
    RegCloseKey(handle);
    RegDeleteKeyA(HKEY_CURRENT_USER, key.c_str());
}

// Values whose stored bytes do not fit the 260-byte buffer, or lack their zero.
TEST(SettingsStore, RegistryStringsAreAlwaysTerminated) {
    std::string key = freshUserKey("lengths");
    HKEY handle;
    ASSERT_EQ(RegCreateKeyA(HKEY_CURRENT_USER, key.c_str(), &handle), ERROR_SUCCESS);
    // Each case gives the raw value's length and whether it ends in a zero, then the expected
    // readString result and strlen: 10 bytes without a zero still read as 10 characters, but bytes
    // filling the buffer exactly leave no room for one.
    struct Case {
        const char* name;
        size_t bytes;  // stored bytes
        bool zero;     // whether the last stored byte is the zero
        bool readable;
        size_t textLength;
    } cases[] = {
        {"fits", 260, true, true, 259},
        {"unterminated", 10, false, true, 10},
        {"exactWithoutZero", 260, false, false, 0},
        {"tooLong", 261, true, false, 0},
        {"empty", 0, false, true, 0},
    };
    for (const Case& c : cases) {
        std::string bytes(c.bytes, 'v');
        // The zero goes in only for non-empty values, since back() on an empty string is
        // undefined.
        if (c.zero && c.bytes) bytes.back() = '\0';
        RegSetValueExA(handle, c.name, 0, REG_SZ, reinterpret_cast<const BYTE*>(bytes.data()),
                       static_cast<DWORD>(bytes.size()));
    }
    RegCloseKey(handle);

    StoreHolder store;
    store->open(SETTINGS_MODE_REGISTRY, key.c_str());
    for (const Case& c : cases) {
        // Eight spare bytes set to 'x' sit past SETTINGS_FIELD_SIZE; any write beyond the field
        // changes out[SETTINGS_FIELD_SIZE].
        char out[SETTINGS_FIELD_SIZE + 8];
        std::memset(out, 'x', sizeof out);
        EXPECT_EQ(store->readString(c.name, out), c.readable) << c.name;
        EXPECT_EQ(std::strlen(out), c.textLength) << c.name;
        EXPECT_EQ(out[SETTINGS_FIELD_SIZE], 'x') << c.name << ": written past the buffer";
    }
    RegDeleteKeyA(HKEY_CURRENT_USER, key.c_str());
}

// Fields that do not fit are refused: nothing is written past them, and no
// other file or section is used in their place.
TEST(SettingsStore, OverlongPathSectionAndTextAreRefused) {
    std::string path = freshTempFile("bounded.ini");
    StoreHolder store;
    // A path 300 characters too long must be refused whole rather than cut short to some other
    // file, so the write returns 0 and the read finds nothing.
    std::string longPath = path + std::string(300, 'p');
    store->open(SETTINGS_MODE_INI, longPath.c_str());
    EXPECT_EQ(store->writeString("key", "value"), 0);
    char out[SETTINGS_FIELD_SIZE];
    EXPECT_FALSE(store->readString("key", out));

    store->open(SETTINGS_MODE_INI, path.c_str());
    std::string longSection(300, 's');
    store->setSection(longSection.c_str());
    EXPECT_EQ(store->writeString("key", "value"), 0);
    store->setSection("Default");
    // 4094 characters and the two quotes do not fit the 4096-byte buffer; 4093 do.
    EXPECT_EQ(store->writeString("big", std::string(4094, 'b').c_str()), 0);
    EXPECT_NE(store->writeString("big", std::string(4093, 'b').c_str()), 0);
    std::string file = readWholeFile(path);
    EXPECT_EQ(file.find("[sss"), std::string::npos);
    EXPECT_NE(file.find("big=\"bbb"), std::string::npos);
    DeleteFileA(path.c_str());
}

// A line break in an INI value would end it there and start another key.
TEST(SettingsStore, IniValuesWithLineBreaksAreRefused) {
    std::string path = freshTempFile("breaks.ini");
    writeWholeFile(path, "[Default]\nkept=\"before\"\n");
    StoreHolder store;
    store->open(SETTINGS_MODE_INI, path.c_str());
    const std::string before = readWholeFile(path);
    struct Case {
        const char* name;
        const char* value;
    } cases[] = {
        {"line feed", "line1\nline2=evil"},
        {"carriage return", "line1\rline2=evil"},
        {"both, at the end", "value\r\n"},
        {"line feed first", "\nline2=evil"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(store->writeString("kept", c.value), 0) << c.name;
        EXPECT_EQ(store->writeString("fresh", c.value), 0) << c.name;
    }
    EXPECT_EQ(readWholeFile(path), before);
    char out[SETTINGS_FIELD_SIZE];
    EXPECT_FALSE(store->readString("line2", out));
    EXPECT_TRUE(store->readString("kept", out));
    EXPECT_STREQ(out, "before");
    DeleteFileA(path.c_str());
}
