/*
 * Times a case and its floor in pairs and condenses them into one ratio. Run wraps plain callbacks
 * in a steady clock and passes them to RunTimed, which collects one value of each per round for
 * the constructor. Ratios are formed per round before the median is taken, so the reported ratio
 * can differ from the quotient of the two medians printed beside it.
 */
#include "BenchRounds.h"

#include <algorithm>
#include <chrono>
#include <cstdio>

namespace {

// Sorts its own copy, so the caller's values keep their round order. An even count averages the
// middle two: 1, 2, 4, 9 gives 3.
double Median(std::vector<double> v)
{
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

double Seconds(const std::function<void()>& f)
{
    const auto t0 = std::chrono::steady_clock::now();
    f();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

}  // namespace

CBenchRounds CBenchRounds::Run(int rounds, const std::function<void()>& work, const std::function<void()>& floor)
{
    return RunTimed(
        rounds, [&] { return Seconds(work); }, [&] { return Seconds(floor); });
}

CBenchRounds CBenchRounds::RunTimed(int rounds, const std::function<double()>& work,
                                    const std::function<double()>& floor)
{
    std::vector<double> w, f;
    for (int i = 0; i < rounds; ++i) {
        // Whichever runs first, each vector gains one entry per round, so equal indexes stay a
        // pair.
        if (i % 2) {
            f.push_back(floor());
            w.push_back(work());
        } else {
            w.push_back(work());
            f.push_back(floor());
        }
    }
    return CBenchRounds(std::move(w), std::move(f));
}

CBenchRounds::CBenchRounds(std::vector<double> work, std::vector<double> floor)
    : m_work(std::move(work)), m_floor(std::move(floor))
{
    // Later loops index the floor by the work's size; a floor added here is 0 and its ratio counts
    // as 0.
    m_floor.resize(m_work.size());
}

double CBenchRounds::MedianRatio() const
{
    std::vector<double> r;
    for (size_t i = 0; i < m_work.size(); ++i)
        r.push_back(m_floor[i] > 0 ? m_work[i] / m_floor[i] : 0);
    return Median(r);
}

void CBenchRounds::SetUnit(const char* unit, double scale)
{
    // Only the pointer is kept, so the text must outlive this object.
    m_unit = unit;
    m_scale = scale;
}

bool CBenchRounds::Report(const char* what, double goal, bool atLeast) const
{
    std::vector<double> r;
    for (size_t i = 0; i < m_work.size(); ++i)
        r.push_back(m_floor[i] > 0 ? m_work[i] / m_floor[i] : 0);
    const double median = Median(r);
    // With no rounds both iterators are the end, hence the empty checks before they are read
    // below.
    const auto [lo, hi] = std::minmax_element(r.begin(), r.end());
    const bool met = atLeast ? median >= goal : median <= goal;
    std::printf(
        "%s: median ratio %.2f (spread %.2f to %.2f, %zu rounds; work %.3f %s, floor %.3f %s), goal %s %.2f%s\n", what,
        median, r.empty() ? 0 : *lo, r.empty() ? 0 : *hi, r.size(), Median(m_work) * m_scale, m_unit,
        Median(m_floor) * m_scale, m_unit, atLeast ? "at least" : "under", goal, met ? "" : " NOT met");
    return met;
}
