// The in-process reference decode against the command-line tool ac3decode
// (built in this tree) on the same corpus file: the filter's PCM is judged
// against the tool's output through it.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "audio_test_support.h"

namespace {

// Returns the running program's folder with its trailing separator, or an empty string when the
// path has none.
std::wstring moduleFolder() {
    WCHAR path[MAX_PATH] = {};
    GetModuleFileNameW(nullptr, path, MAX_PATH);
    std::wstring folder(path);
    folder.resize(folder.find_last_of(L"\\/") + 1);
    return folder;
}

// A Unix path of the corpus as Wine's Z: drive shows it.
std::wstring corpusPath(const char* name) {
    std::string unix = std::string(std::getenv("QUINTARO_MEDIA")) + "/" + name;
    std::wstring path = L"Z:";
    // Each byte is widened unchanged and each slash becomes a backslash; e.g. /data/a.ac3 becomes
    // Z:\data\a.ac3.
    for (char c : unix) path += c == '/' ? L'\\' : static_cast<wchar_t>(c);
    return path;
}

// The tool is found relative to the test program's folder, and both paths are quoted in case they
// contain spaces. The function returns -1 when the process cannot start. After 120 s it stops
// waiting, and a tool still running then reports STILL_ACTIVE, which is nonzero and fails the
// test.
long runTool(const std::wstring& input, const std::wstring& output) {
    std::wstring command =
        L"\"" + moduleFolder() + L"..\\ac3\\tools\\ac3decode.exe\" \"" + input + L"\" \"" + output + L"\"";
    STARTUPINFOW startup{};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION process{};
    if (!CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process)) {
        return -1;
    }
    WaitForSingleObject(process.hProcess, 120000);
    DWORD code = 0;
    GetExitCodeProcess(process.hProcess, &code);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    return static_cast<long>(code);
}

// Reads in 64 KiB chunks and returns true even for an empty file, which the caller checks for
// separately.
bool readWide(const std::wstring& path, std::vector<uint8_t>& bytes) {
    FILE* f = _wfopen(path.c_str(), L"rb");
    if (!f) return false;
    uint8_t buffer[65536];
    size_t got;
    bytes.clear();
    while ((got = std::fread(buffer, 1, sizeof buffer, f)) > 0) bytes.insert(bytes.end(), buffer, buffer + got);
    std::fclose(f);
    return true;
}

class ToolReferenceTest : public ::testing::TestWithParam<const char*> {};

TEST_P(ToolReferenceTest, ReferenceDecodeEqualsTheToolsOutput) {
    std::vector<uint8_t> stream;
    READ_CORPUS_OR_SKIP(GetParam(), stream);
    WCHAR temp[MAX_PATH] = {};
    GetTempPathW(MAX_PATH, temp);
    // The process id in the file name keeps runs in parallel from writing the same file.
    std::wstring output =
        std::wstring(temp) + L"quintaro_ac3decode_" + std::to_wstring(GetCurrentProcessId()) + L".pcm";
    ASSERT_EQ(runTool(corpusPath(GetParam()), output), 0) << "ac3decode failed";
    std::vector<uint8_t> tool;
    ASSERT_TRUE(readWide(output, tool));
    // The file is deleted as soon as it is read, before the emptiness check can end the test.
    DeleteFileW(output.c_str());
    ASSERT_FALSE(tool.empty());
    // The filter's decode must match the tool's output byte for byte, including its length.
    EXPECT_TRUE(referenceDecode(stream).pcm == tool);
}

INSTANTIATE_TEST_SUITE_P(Corpus, ToolReferenceTest,
                         ::testing::Values("ac3_tone_stereo.ac3", "ac3_dense_5_1_coupling.ac3",
                                           "ac3_tone_stereo_44100.ac3", "dvd_program.audio.ac3"));

}  // namespace
