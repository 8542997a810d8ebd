#pragma once
// Work that the first window on screen does not need, put off until that window has been
// painted, so that start-up shows the window sooner. Until the program says a first window is
// coming, nothing waits: the work runs at once.

#include <functional>

namespace ui {

// From now until the first window has been painted, WhenFirstPainted holds its work back.
void AwaitFirstPaint();

// True while the first window is awaited (AwaitFirstPaint called, nothing painted yet).
bool FirstPaintAwaited();

// Runs `work` at once, or, while the first window is awaited, in the event loop right after its
// first paint, in the order given.
void WhenFirstPainted(std::function<void()> work);

}  // namespace ui
