// The contents that the commit loop writes for generation g, made so that a
// file mixing two generations, or missing a part of one, is told apart:
// "Gen"/"gen" holds g; "Payload" holds keys k0 to k(g % 7), each a large value
// made from g and the key; application "Odd" exists for odd g only.
#pragma once

#include <string>

#include "platform/profile.h"

namespace tdtest {

constexpr int kGenerationKeys = 7;

inline std::string GenerationValue(ULONG g, int key) {
    std::string value(32 * 1024, '\0');
    for (size_t i = 0; i < value.size(); ++i) value[i] = static_cast<char>((i * 31 + key * 7 + g) & 0xFF);
    return value;
}

inline void WriteGeneration(HINI hini, ULONG g) {
    for (int k = 0; k < kGenerationKeys; ++k) {
        std::string key = "k" + std::to_string(k);
        if (k <= static_cast<int>(g % kGenerationKeys)) {
            std::string value = GenerationValue(g, k);
            PrfWriteProfileData(hini, "Payload", key.c_str(), value.data(), static_cast<ULONG>(value.size()));
        } else {
            PrfWriteProfileData(hini, "Payload", key.c_str(), nullptr, 0);
        }
    }
    if (g % 2) {
        PrfWriteProfileString(hini, "Odd", "mark", "odd");
    } else {
        PrfWriteProfileData(hini, "Odd", nullptr, nullptr, 0);
    }
    PrfWriteProfileData(hini, "Gen", "gen", &g, sizeof g);
}

// The generation that the profile holds whole, or 0 when it holds none.
inline ULONG ReadGeneration(HINI hini) {
    ULONG g = 0, cb = sizeof g;
    if (!PrfQueryProfileData(hini, "Gen", "gen", &g, &cb) || cb != sizeof g || g == 0) return 0;
    for (int k = 0; k < kGenerationKeys; ++k) {
        std::string key = "k" + std::to_string(k), expected = GenerationValue(g, k),
                    value(expected.size() + 1, '\0');
        ULONG cbValue = static_cast<ULONG>(value.size());
        bool present = PrfQueryProfileData(hini, "Payload", key.c_str(), value.data(), &cbValue);
        if (present != (k <= static_cast<int>(g % kGenerationKeys))) return 0;
        if (present && value.substr(0, cbValue) != expected) return 0;
    }
    ULONG cbMark = 0;
    if (PrfQueryProfileSize(hini, "Odd", nullptr, &cbMark) != (g % 2 == 1)) return 0;
    return g;
}

}  // namespace tdtest
