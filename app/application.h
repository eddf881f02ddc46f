// runApplication: shows the main window, runs the event loop and, once the loop
// has ended, stops and joins a render that may still be running.
#pragma once

namespace rt {

class MainWindow;

// The event loop's exit code: 0 from Quit and from closing the window.
int runApplication(MainWindow& window);

} // namespace rt
