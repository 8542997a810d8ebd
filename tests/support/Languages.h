#pragma once
// The language files the program ships: whatever lang/*.lng holds, English first. A language
// added there is checked by every test that walks them, with no list to extend.

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

inline const std::vector<const char*>& shippedLanguages() {
    static const std::vector<std::string> names = [] {
        std::vector<std::string> found;
        for (const auto& entry :
             std::filesystem::directory_iterator(std::string(MELTRIX_SOURCE_DIR) + "/lang")) {
            if (entry.path().extension() == ".lng") found.push_back(entry.path().filename().string());
        }
        std::sort(found.begin(), found.end(), [](const std::string& a, const std::string& b) {
            return (a == "english.lng") != (b == "english.lng") ? a == "english.lng" : a < b;
        });
        return found;
    }();
    static const std::vector<const char*> pointers = [] {
        std::vector<const char*> list;
        for (const std::string& name : names) list.push_back(name.c_str());
        return list;
    }();
    return pointers;
}
