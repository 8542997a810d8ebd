// Reasons for files that could not be opened or saved.

#include "local/FileTexts.h"

#include <cstring>

#include "local/Local.h"

std::string fileProblemText(fileopen::Problem problem, int error) {
    switch (problem) {
        case fileopen::Problem::None:
            return {};
        case fileopen::Problem::NoSuchFile:
            return textOr("ERRFileMissing");
        case fileopen::Problem::PermissionRefused:
            return textOr("ERRFilePermission");
        case fileopen::Problem::NotRegularFile:
            return textOr("ERRFileNotRegular");
        case fileopen::Problem::LinkLoop:
            return textOr("ERRFileLinkLoop");
        case fileopen::Problem::Other:
            break;
    }
    return std::strerror(error);
}

std::string saveRefusalText(const atomicfile::Outcome& outcome) {
    switch (outcome.refusal) {
        case atomicfile::Refusal::None:
            return {};
        case atomicfile::Refusal::NoName:
            return "no file name";
        case atomicfile::Refusal::NotRegular:
            return fileProblemText(fileopen::Problem::NotRegularFile, 0);
        case atomicfile::Refusal::WriteProtected:
        case atomicfile::Refusal::System:
            break;
    }
    // A failure while writing is told as the system says it; one before, as an open's would be.
    if (outcome.written) return std::strerror(outcome.error);
    return fileProblemText(fileopen::problemOf(outcome.error), outcome.error);
}
