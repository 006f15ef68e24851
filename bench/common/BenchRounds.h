// Interleaved rounds of a measured case against its floor: each round times
// both, in alternating order, so that what the machine does meanwhile falls
// on both alike. The figure is the median of the rounds' ratios.
#pragma once

#include <functional>
#include <vector>

class CBenchRounds {
public:
    // Times work and floor once each per round (seconds).
    static CBenchRounds Run(int rounds, const std::function<void()>& work, const std::function<void()>& floor);
    // The same with cases that time themselves (seconds), so that their set-up is left out.
    static CBenchRounds RunTimed(int rounds, const std::function<double()>& work, const std::function<double()>& floor);
    // Rounds timed elsewhere (one case and its floor per index).
    CBenchRounds(std::vector<double> work, std::vector<double> floor);

    double MedianRatio() const;
    // What the values are in the report (default: seconds shown as "ms", times 1000).
    void SetUnit(const char* unit, double scale);
    // Prints "what: work / floor median R (spread lo to hi, N rounds; work a ms,
    // floor b ms), goal under G" and " NOT met" when the median misses it;
    // true when met. With atLeast, the goal is a floor the ratio must reach.
    bool Report(const char* what, double goal, bool atLeast = false) const;

private:
    std::vector<double> m_work, m_floor;
    const char* m_unit = "ms";
    double m_scale = 1e3;
};
