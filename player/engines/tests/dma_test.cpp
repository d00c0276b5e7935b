// The DMA checks and switches on registry keys this test writes under
// HKEY_LOCAL_MACHINE of its own prefix.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../dma_settings.h"
#include "../os_version.h"
#include "test_support.h"

namespace {

// One key to create under HKEY_LOCAL_MACHINE, with an optional value of the given type and bytes.
struct Value {
    const char* key;  // below HKEY_LOCAL_MACHINE; the key alone when name is null
    const char* name;
    DWORD type;
    std::vector<BYTE> data;
};

// The bytes come out least significant first, as REG_DWORD data is stored; for example,
// dword(0xFFF) gives {0xFF, 0x0F, 0x00, 0x00}.
std::vector<BYTE> dword(DWORD v) { return {BYTE(v), BYTE(v >> 8), BYTE(v >> 16), BYTE(v >> 24)}; }
// A one-byte binary 01, the form the 9x switch is expected to write.
const std::vector<BYTE> one = {0x01};

// These macros rely on string-literal concatenation, so their arguments must be literals.
// HDC("0001") is DMA_9X_HDC_KEY followed by 0001.
#define SCSI_INSTANCE DMA_9X_SCSI_KEY "SCSI&CDROM\\0001"
#define HDC(n) DMA_9X_HDC_KEY n
#define IDE(n) DMA_NT_IDE_CLASS_KEY n

// Deletes the three trees the tests write; the result is ignored, so a tree that is already
// missing does no harm.
void clearKeys() {
    for (const char* key : {"Enum\\Scsi", "SYSTEM\\CurrentControlSet\\Services\\Class\\hdc", DMA_NT_IDE_CLASS_KEY})
        RegDeleteTreeA(HKEY_LOCAL_MACHINE, key);
}

// Clearing first means each case sees exactly its own keys. A null name creates the key alone. A
// failing ASSERT returns only from this helper.
void writeKeys(const std::vector<Value>& values) {
    clearKeys();
    for (const Value& v : values) {
        HKEY key;
        ASSERT_EQ(RegCreateKeyA(HKEY_LOCAL_MACHINE, v.key, &key), ERROR_SUCCESS) << v.key;
        if (v.name) RegSetValueExA(key, v.name, 0, v.type, v.data.data(), v.data.size());
        RegCloseKey(key);
    }
}

// A value as type and bytes; type 0 when missing.
std::pair<DWORD, std::vector<BYTE>> readValue(const char* keyPath, const char* name) {
    // Failing to open the key or to query the value, including a value too big for the 64-byte
    // buffer, gives {0, {}} just as a missing value does.
    HKEY key;
    if (RegOpenKeyA(HKEY_LOCAL_MACHINE, keyPath, &key) != ERROR_SUCCESS) return {0, {}};
    BYTE data[64];
    DWORD size = sizeof data, type = 0;
    LONG result = RegQueryValueExA(key, name, nullptr, &type, data, &size);
    RegCloseKey(key);
    if (result != ERROR_SUCCESS) return {0, {}};
    // After the query, size holds the number of bytes actually stored.
    return {type, std::vector<BYTE>(data, data + size)};
}

class Dma : public testing::Test {
protected:
    void TearDown() override { clearKeys(); }
};

struct CheckCase {
    const char* name;
    std::vector<Value> keys;
    bool enabled;
};

// One utilities object serves every case while the keys are rewritten between cases. This relies
// on isDmaEnabled reading the registry at each call.
void runChecks(DWORD major, DWORD minor, DWORD platform, const std::vector<CheckCase>& cases) {
    UtilitiesAs utilities(major, minor, platform);
    for (const CheckCase& c : cases) {
        SCOPED_TRACE(c.name);
        writeKeys(c.keys);
        EXPECT_EQ(utilities->isDmaEnabled(), c.enabled);
    }
}

// The cases run on version 4.10, platform 1. Without the devices key the answer is off, whatever
// the controllers hold. An instance whose DMACurrentlyUsed is on, or absent, gives on. Once a
// device is off, the controllers numbered from 0001 decide: both drive values must be 1 in binary
// or DWORD form, and each value must be at most 4 bytes.
TEST_F(Dma, NinetyEightChecks) {
    const Value scsiOff = {SCSI_INSTANCE, "DMACurrentlyUsed", REG_DWORD, dword(0)};
    const Value hdc = {DMA_9X_HDC_KEY, nullptr, 0, {}};
    runChecks(4, 10, 1,
              {
                  {"no SCSI key", {}, false},
                  // The controllers alone would say on: the missing devices key decides.
                  {"no SCSI key, hdc drives on",
                   {{HDC("0001"), "IDEDMADRIVE0", REG_BINARY, one}, {HDC("0001"), "IDEDMADRIVE1", REG_BINARY, one}},
                   false},
                  {"every device uses DMA (binary 01)", {{SCSI_INSTANCE, "DMACurrentlyUsed", REG_BINARY, one}}, true},
                  {"every device uses DMA (DWORD 1)", {{SCSI_INSTANCE, "DMACurrentlyUsed", REG_DWORD, dword(1)}}, true},
                  {"an instance without the value passes", {{SCSI_INSTANCE, nullptr, 0, {}}}, true},
                  {"a device off and no hdc key", {scsiOff}, false},
                  {"a device off, hdc without 0001", {scsiOff, hdc}, true},
                  {"0001 lacks IDEDMADRIVE1", {scsiOff, {HDC("0001"), "IDEDMADRIVE0", REG_BINARY, one}}, false},
                  {"0001 binary, 0002 DWORD, both on",
                   {scsiOff,
                    {HDC("0001"), "IDEDMADRIVE0", REG_BINARY, one},
                    {HDC("0001"), "IDEDMADRIVE1", REG_BINARY, one},
                    {HDC("0002"), "IDEDMADRIVE0", REG_DWORD, dword(1)},
                    {HDC("0002"), "IDEDMADRIVE1", REG_DWORD, dword(1)}},
                   true},
                  {"0002 drive 1 is 0",
                   {scsiOff,
                    {HDC("0001"), "IDEDMADRIVE0", REG_BINARY, one},
                    {HDC("0001"), "IDEDMADRIVE1", REG_BINARY, one},
                    {HDC("0002"), "IDEDMADRIVE0", REG_BINARY, one},
                    {HDC("0002"), "IDEDMADRIVE1", REG_BINARY, {0x00}}},
                   false},
                  {"a value longer than 4 bytes counts as missing",
                   {scsiOff,
                    {HDC("0001"), "IDEDMADRIVE0", REG_BINARY, {1, 0, 0, 0, 0}},
                    {HDC("0001"), "IDEDMADRIVE1", REG_BINARY, one}},
                   false},
                  {"0000 is not read", {scsiOff, {HDC("0000"), "IDEDMADRIVE0", REG_BINARY, {0x00}}}, true},
              });
}

// The same cases run on 5.0 and 5.1, platform 2, with IDE channels read from 0001 onward. When no
// channel decides, the answer is on. The first channel that decides settles it: on only when both
// the master and the slave allowed value are all ones.
TEST_F(Dma, TwoThousandAndXpChecks) {
    const DWORD all = 0xFFFFFFFFu;
    for (DWORD minor : {0u, 1u}) {
        SCOPED_TRACE(minor == 0 ? "2000" : "XP");
        runChecks(5, minor, 2,
                  {
                      {"no class key", {}, false},
                      {"no channel 0001", {{DMA_NT_IDE_CLASS_KEY, nullptr, 0, {}}}, true},
                      {"no channel decides",
                       {{IDE("0001"), "MasterDeviceTimingMode", REG_DWORD, dword(0)},
                        {IDE("0001"), "SlaveDeviceTimingMode", REG_DWORD, dword(0xFFF)}},
                       true},
                      {"master 0 and slave 0xFFF pass to channel 0002, which allows DMA",
                       {{IDE("0001"), "MasterDeviceTimingMode", REG_DWORD, dword(0)},
                        {IDE("0001"), "SlaveDeviceTimingMode", REG_DWORD, dword(0xFFF)},
                        {IDE("0002"), "MasterDeviceTimingMode", REG_DWORD, dword(0x10)},
                        {IDE("0002"), "UserMasterDeviceTimingModeAllowed", REG_DWORD, dword(all)},
                        {IDE("0002"), "UserSlaveDeviceTimingModeAllowed", REG_DWORD, dword(all)}},
                       true},
                      {"channel 0002 decides without the allowed values",
                       {{IDE("0001"), "SlaveDeviceTimingMode", REG_DWORD, dword(0x2000)},
                        {IDE("0002"), "SlaveDeviceTimingMode", REG_DWORD, dword(0x410)},
                        {IDE("0003"), "UserMasterDeviceTimingModeAllowed", REG_DWORD, dword(all)},
                        {IDE("0003"), "UserSlaveDeviceTimingModeAllowed", REG_DWORD, dword(all)}},
                       false},
                      {"the first deciding channel allows the master only",
                       {{IDE("0001"), "MasterDeviceTimingMode", REG_DWORD, dword(0x1F)},
                        {IDE("0001"), "UserMasterDeviceTimingModeAllowed", REG_DWORD, dword(all)},
                        {IDE("0001"), "UserSlaveDeviceTimingModeAllowed", REG_DWORD, dword(0x1F)}},
                       false},
                  });
    }
}

TEST_F(Dma, NinetyEightSwitchWritesOneByteBinaryOnesToEveryController) {
    // A device is off, so the controllers decide. 0001 and 0004 have no values, and 0002 has drive
    // 1 at 0.
    UtilitiesAs utilities(4, 90, 1);
    writeKeys({{SCSI_INSTANCE, "DMACurrentlyUsed", REG_DWORD, dword(0)},
               {HDC("0001"), nullptr, 0, {}},
               {HDC("0002"), "IDEDMADRIVE1", REG_BINARY, {0x00}},
               {HDC("0004"), nullptr, 0, {}}});
    utilities->enableDma(false);
    EXPECT_EQ(readValue(HDC("0001"), "IDEDMADRIVE0").first, 0u) << "false does nothing";
    EXPECT_FALSE(utilities->isDmaEnabled());
    // The switch writes to each numbered controller until the first missing number. Here 0001 and
    // 0002 exist and 0003 does not, so 0004 is left alone.
    utilities->enableDma(true);
    for (const char* key : {HDC("0001"), HDC("0002")})
        for (const char* name : {"IDEDMADRIVE0", "IDEDMADRIVE1"})
            EXPECT_EQ(readValue(key, name), std::make_pair(DWORD(REG_BINARY), one)) << key << " " << name;
    EXPECT_EQ(readValue(HDC("0004"), "IDEDMADRIVE0").first, 0u) << "the numbering ended at 0003";
    EXPECT_TRUE(utilities->isDmaEnabled());
}

TEST_F(Dma, XpSwitchAllowsEveryTimingModeOnEveryChannel) {
    // Channel 0001 has a timing mode of 0x10 and no allowed values, so it reads as off.
    UtilitiesAs utilities(5, 1, 2);
    writeKeys({{IDE("0001"), "MasterDeviceTimingMode", REG_DWORD, dword(0x10)}, {IDE("0002"), nullptr, 0, {}}});
    EXPECT_FALSE(utilities->isDmaEnabled());
    utilities->enableDma(true);
    for (const char* key : {IDE("0001"), IDE("0002")})
        for (const char* name : {"UserMasterDeviceTimingModeAllowed", "UserSlaveDeviceTimingModeAllowed"})
            EXPECT_EQ(readValue(key, name), std::make_pair(DWORD(REG_DWORD), dword(0xFFFFFFFFu))) << key << name;
    EXPECT_TRUE(utilities->isDmaEnabled());
}

// NT 4.0, 3.51, 6.1 and 10.0 report on even with keys that read as off elsewhere. On these systems
// enableDma(true) writes neither the 9x nor the NT values.
TEST_F(Dma, OtherSystemsAreEnabledAndNeverWritten) {
    struct Row {
        DWORD major, minor, platform;
    } rows[] = {{4, 0, 2}, {3, 51, 2}, {6, 1, 2}, {10, 0, 2}};
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::Message() << row.major << "." << row.minor);
        UtilitiesAs utilities(row.major, row.minor, row.platform);
        writeKeys({{SCSI_INSTANCE, "DMACurrentlyUsed", REG_DWORD, dword(0)},
                   {HDC("0001"), nullptr, 0, {}},
                   {IDE("0001"), "MasterDeviceTimingMode", REG_DWORD, dword(0x10)}});
        EXPECT_TRUE(utilities->isDmaEnabled());
        utilities->enableDma(true);
        EXPECT_EQ(readValue(HDC("0001"), "IDEDMADRIVE0").first, 0u);
        EXPECT_EQ(readValue(IDE("0001"), "UserMasterDeviceTimingModeAllowed").first, 0u);
    }
}

}  // namespace
