#pragma once
// Measures and logs the duration of long computations on the monotonic clock.
// A local value, started when constructed or by start(); printing does not stop it.

#include <string>

namespace QuonMath {

class Stopwatch {
public:
    Stopwatch() { start(); }

    void start();
    double elapsedSeconds() const;
    // Logs the elapsed time as one console line, in the form of formatElapsed.
    void printElapsed() const;

private:
    // Clock reading at the start, in milliseconds.
    double startMs = 0.0;
    // Clock counts per second.
    double frequency = 0.0;
};

// "hh:mm:s.ss" as "%02d:%02d:%02.2f": hours are not reduced modulo 24 and seconds below 10
// have no leading zero (3725.5 s gives "01:02:5.50").
std::string formatElapsed(double seconds);

} // namespace QuonMath
