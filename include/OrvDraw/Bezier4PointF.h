// BEZIER_4POINTF: one cubic segment of a curve shape.
#pragma once

#include <memory>

#include "VukBase.h"

struct BEZIER_4POINTF : public VukRecord<BEZIER_4POINTF> {
    tagPOINTF p1, p2, p3, p4;  // start, first control, second control, end
    int LineType = 0;          // 0 cubic, 1 straight line
    int SmoothType = 0;

    BEZIER_4POINTF() = default;
    BEZIER_4POINTF(const BEZIER_4POINTF& o);
    BEZIER_4POINTF(BEZIER_4POINTF&& o) noexcept;
    BEZIER_4POINTF& operator=(const BEZIER_4POINTF& o);
    BEZIER_4POINTF& operator=(BEZIER_4POINTF&& o) noexcept;
    ~BEZIER_4POINTF() = default;

    // The seven further points a record carries and saves: four device
    // points, then the arc's start, end and centre.
    enum { EXTRA_DEV = 0, EXTRA_ARC_START = 4, EXTRA_ARC_END = 5, EXTRA_ARC_CENTER = 6, EXTRA_COUNT = 7 };
    const tagPOINTF& Extra(int i) const
    {
        const tagPOINTF* x = SidePoints();
        return x ? x[i] : m_ptExtra;
    }
    void SetExtra(int i, const tagPOINTF& p);
    // All seven at once, in the order of Extra.
    void SetExtras(const tagPOINTF* seven);
    const tagPOINTF& Dev4P(int k) const { return Extra(EXTRA_DEV + k); }
    void SetDev4P(int k, const tagPOINTF& p) { SetExtra(EXTRA_DEV + k, p); }
    const tagPOINTF& ArcStartPoint() const { return Extra(EXTRA_ARC_START); }
    const tagPOINTF& ArcEndPoint() const { return Extra(EXTRA_ARC_END); }
    const tagPOINTF& ArcCenterPoint() const { return Extra(EXTRA_ARC_CENTER); }
    // Calls f on each stored further point once: with all seven alike
    // (as every record starts) there is only one, and mapping it maps all.
    template <class F>
    void ForEachExtra(F&& f)
    {
        tagPOINTF* x = SidePoints();
        if (!x) {
            f(m_ptExtra);
            return;
        }
        for (int i = 0; i < EXTRA_COUNT; ++i)
            f(x[i]);
    }
    void SwapArcEnds();

    bool AddAllProp(bool bSave, bool bReset);

private:
    // Curves hold records by the hundred thousand and nearly all keep seven
    // equal further points: one is kept for those, a block of seven (kept
    // aside with the property list) only for a record whose points differ.
    tagPOINTF m_ptExtra;
    tagPOINTF* Extras();
    // Everything but the block.
    void CopyPlain(const BEZIER_4POINTF& o);
};
