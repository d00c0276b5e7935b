// The corpus's DVD folders and their lsdvd reference, for the core tests.
#pragma once

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/dvd_navigator/core/disc.h"

namespace dvdnav::testing {

// The QUINTARO_MEDIA environment variable overrides the relative default folder.
inline std::string mediaDir() {
    const char* m = std::getenv("QUINTARO_MEDIA");
    return m ? m : "build/media";
}
inline std::string basicFolder() { return mediaDir() + "/dvd/basic/VIDEO_TS"; }

inline std::vector<uint8_t> fileBytes(const std::string& path) {
    std::vector<uint8_t> out;
    readWholeFile(path, out);
    return out;
}

// Lines of basic.reference split into words.
inline std::vector<std::vector<std::string>> referenceLines() {
    // A missing file gives an empty list, since the first getline fails.
    std::ifstream in(mediaDir() + "/dvd/basic.reference");
    std::vector<std::vector<std::string>> lines;
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream words(line);
        std::vector<std::string> w;
        std::string word;
        while (words >> word) w.push_back(word);
        // Blank or whitespace-only lines are dropped.
        if (!w.empty()) lines.push_back(w);
    }
    return lines;
}

// The high byte is the first character, so 0x656E gives "en".
inline std::string languageOf(uint16_t code) { return std::string{char(code >> 8), char(code & 0xFF)}; }

}  // namespace dvdnav::testing
