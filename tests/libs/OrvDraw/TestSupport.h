// Shared pieces of the drawing-library tests.
#pragma once

#include <QGuiApplication>
#include <QPainterPath>

#include <memory>
#include <vector>

#include "Core.h"

// Fonts need the GUI application; one for the whole test program.
inline void EnsureGuiApp()
{
    static int argc = 1;
    static char name[] = "test";
    static char* argv[] = {name, nullptr};
    if (!QGuiApplication::instance())
        new QGuiApplication(argc, argv);
}

// A closed w x h rectangle from the origin as lines.
inline QPainterPath RectPath(double w, double h)
{
    QPainterPath p;
    p.moveTo(0, 0);
    p.lineTo(w, 0);
    p.lineTo(w, h);
    p.lineTo(0, h);
    p.closeSubpath();
    return p;
}

// A document: owns the shapes of its list and destroys its undo core first.
class TestDoc : public CShapeListHost {
public:
    TestDoc() : core(std::make_unique<CCore>(this, nullptr)) {}
    ~TestDoc() override
    {
        core.reset();
        for (CBaseShape* s : list)
            delete s;
    }
    std::vector<CBaseShape*> GetShapeVector() const override { return list; }
    void SetShapeVector(const std::vector<CBaseShape*>& v) override { list = v; }
    CBaseShape* Add(CBaseShape* s)
    {
        list.push_back(s);
        return s;
    }
    std::vector<CBaseShape*> list;
    std::unique_ptr<CCore> core;
};
