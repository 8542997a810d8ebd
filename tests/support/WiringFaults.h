#pragma once
// Every test fails on a layout wiring fault, but a test that asks for a bad control id on purpose
// counts the faults instead while one of these lives.

#include <gtest/gtest.h>

#include <string>

#include "platform/Ui.h"

inline void failOnWiringFault() {
    ui::SetWiringFaultHandler([](const std::string& what) { ADD_FAILURE() << "wiring fault: " << what; });
}

class ExpectWiringFaults {
  public:
    ExpectWiringFaults() {
        ui::SetWiringFaultHandler([this](const std::string&) { ++count; });
    }
    ~ExpectWiringFaults() { failOnWiringFault(); }
    ExpectWiringFaults(const ExpectWiringFaults&) = delete;
    ExpectWiringFaults& operator=(const ExpectWiringFaults&) = delete;
    int count = 0;
};
