#pragma once
// Every rhythm of the program, in milliseconds, for the window and the command-line tool alike.
// The poll tick is the beat: the clock display, the requests to the logger, the search and the
// reconnect, the live indicator's blink and the reminders all move with it.

namespace rhythm {

constexpr int msPerSecond = 1000;

// The poll timer: each tick refreshes the clock display, sends what is pending, watches the
// port (search, reconnect) and puts the live indicator out until the next reading lights it.
constexpr int pollTickMs = msPerSecond;
// A freshly opened port answers the identification within this, or the search moves on.
constexpr int portProbeMs = 2 * pollTickMs;
// The message line's reminders: one round this long, each on this tick of its round so that
// they do not coincide with the first tries after start-up.
constexpr int reminderEveryMs = 16 * pollTickMs;
constexpr int reminderAtMs = 3 * pollTickMs;

// A download ends early after this long without a record (the tool's --timeout replaces it).
constexpr int downloadSilenceMs = 10 * msPerSecond;
// Records beyond the announced count are taken until the line has been quiet this long.
constexpr int lateRecordQuietMs = msPerSecond;
// After the store fills, what still arrives is counted this long before the download ends.
constexpr int storeFullQuietMs = 250;
// The chart and table redraw during a download, and a progress bar repaints, at most this often.
constexpr int downloadRedrawMs = 100;
constexpr int progressPaintMs = 100;
// The longest wait for the stop command to leave the port before it is closed.
constexpr int outputDrainMs = 2 * msPerSecond;

// Whole ticks in a span.
constexpr int ticksIn(int ms) {
    return ms / pollTickMs;
}
constexpr int msFromSeconds(double seconds) {
    return static_cast<int>(seconds * msPerSecond);
}

}  // namespace rhythm
