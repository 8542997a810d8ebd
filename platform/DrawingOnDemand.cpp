// The widget run time and PDF drawing of a program without windows: both live in the drawing
// module, loaded from beside the program (a build tree) or from the library folder of the same
// installation, never from a path the environment names.

#include <dlfcn.h>
#include <limits.h>
#include <unistd.h>

#include <QCoreApplication>
#include <cerrno>
#include <cstdio>
#include <string>

#include "platform/PdfDocument.h"
#include "platform/RunTimeParts.h"
#include "platform/Ui.h"

namespace ui {
namespace {

using StartFn = int (*)(int*, char**);
using PrepareFn = void (*)(PdfDocument*);
using WriteFn = bool (*)(const PdfDocument*, int, std::string*, const PdfProgress*);

// Test start, not error, to learn whether the module is usable: start is null after every failure,
// while error can also be set when the first folder's copy failed to load and the second one
// worked.
struct Drawing {
    StartFn start = nullptr;
    PrepareFn prepare = nullptr;
    WriteFn write = nullptr;
    std::string error;
};

// readlink() writes no terminating zero, so the string is built from the returned length:
// "/opt/m/bin/tool" gives "/opt/m/bin". Empty when the link cannot be read.
std::string programFolder() {
    char path[PATH_MAX];
    const ssize_t length = ::readlink("/proc/self/exe", path, sizeof path - 1);
    if (length <= 0) return {};
    std::string folder(path, static_cast<std::size_t>(length));
    const std::size_t slash = folder.rfind('/');
    return slash == std::string::npos ? std::string() : folder.substr(0, slash);
}

// The module is looked for once, on the first call, and the outcome, failure included, holds for
// the rest of the run. It is not unloaded, so the function pointers stay valid.
const Drawing& drawing() {
    static const Drawing loaded = [] {
        Drawing d;
        void* module = nullptr;
        const std::string program = programFolder();
        if (program.empty()) d.error = "the program's own folder is unknown";
        for (const std::string& folder : {program, program + "/" MELTRIX_DRAWING_DIR}) {
            if (program.empty()) break;
            const std::string path = folder + "/meltrix-drawing.so";
            // An absent file is passed over without an error, so a dlopen() message from the other
            // folder is kept.
            if (::access(path.c_str(), R_OK) != 0) continue;
            // RTLD_NOW resolves the module's functions here, so an unresolved one shows up as a
            // load error and not in the middle of drawing.
            module = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
            if (module) break;
            d.error = ::dlerror();
        }
        if (!module) {
            if (d.error.empty()) d.error = "meltrix-drawing.so is not installed";
            return d;
        }
        d.start = reinterpret_cast<StartFn>(::dlsym(module, "meltrixDrawingStart"));
        d.prepare = reinterpret_cast<PrepareFn>(::dlsym(module, "meltrixDrawingPrepare"));
        d.write = reinterpret_cast<WriteFn>(::dlsym(module, "meltrixDrawingWrite"));
        if (!d.start || !d.prepare || !d.write) {
            d.error = "meltrix-drawing.so lacks its entry points";
            // InitRunTime looks at start alone, so clearing it refuses a module with just some of
            // the entry points.
            d.start = nullptr;
        }
        return d;
    }();
    return loaded;
}

}  // namespace

int InitRunTime(int argc, char** argv) {
    if (QCoreApplication::instance()) return detail::windowsReady() ? 0 : -1;
    const Drawing& d = drawing();
    if (!d.start) {
        std::fprintf(stderr, "meltrix: the drawing part cannot be loaded: %s\n", d.error.c_str());
        return -1;
    }
    int* keptArgc = nullptr;
    char** keptArgv = nullptr;
    // QApplication keeps referring to argc and argv after its constructor, so it gets the kept
    // ones, not this call's parameters.
    detail::keepArguments(argc, argv, &keptArgc, &keptArgv);
    if (d.start(keptArgc, keptArgv) != 0) return -1;
    QCoreApplication::setApplicationName(QStringLiteral("Meltrix"));
    QCoreApplication::setApplicationVersion(QStringLiteral(MELTRIX_VERSION));
    return 0;
}

// Does nothing when the module did not load or no windowed application is running.
void PreparePdfDocument(PdfDocument& document) {
    if (drawing().prepare && detail::windowsReady()) drawing().prepare(&document);
}

bool WritePdfDocument(const PdfDocument& document, int fd, std::string* error, const PdfProgress& progress) {
    if (!drawing().write || !detail::windowsReady()) {
        if (error) *error = drawing().error.empty() ? "the drawing part is not running" : drawing().error;
        // Set last, so that building the message cannot overwrite it.
        errno = ENOSYS;
        return false;
    }
    return drawing().write(&document, fd, error, &progress);
}

}  // namespace ui
