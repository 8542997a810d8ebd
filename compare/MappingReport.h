#pragma once
// The mapping report: a study of many loggers as a PDF for the auditor, on the same document
// engine and rules as the download report (atomic write, the same fonts, footer and signatures).

#include <string>

#include "compare/Compare.h"

namespace compare {

struct MappingInfo {
    std::string studyName;
    bool stablePeriod = false;  // the period is one the user marked, not the whole overlap
    std::string comment;
    double activationEnergy = 0.0;  // kJ/mol
    int paper = 0;                  // 0 as the locale has it, 1 A4, 2 Letter
};

// Writes the report of `figures` (computed from `study`) to `path`, replaced whole or not at all;
// false with `error` set. Needs the toolkit running, but no window.
bool writeMappingReport(const Study& study, const Figures& figures, const MappingInfo& info,
                        const std::string& path, std::string* error);

}  // namespace compare
