#pragma once
// Character tests that ignore the locale: the logger's lines and the data files are plain ASCII.

inline bool isDigit(char c) {
    return c >= '0' && c <= '9';
}
