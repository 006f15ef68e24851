// Simulated cards whose parameter set watches a door (input 3, open at 1),
// a stop input (4, active at 1, text "E-stop") and a pause input (5), with
// the start check installed in their manager.
#pragma once

#include <memory>

#include "MarkClock.h"
#include "MarkSafety.h"
#include "MarkTestEnv.h"
#include "SimCard.h"

// Input n is bit n of the port word. kStopHeld is 1 << 4 = 16, the STOP_IN_HIGH mask written in
// Open, so the two have to change together.
constexpr WORD kDoorOpen = 1u << 3;
constexpr WORD kStopHeld = 1u << 4;
constexpr WORD kPauseOn = 1u << 5;

class MarkingEnv : public MarkTestEnv {
protected:
    std::unique_ptr<CMarkMgr> Open(int cards)
    {
        // DOOR_LEVEL is the level of a closed door: with 0, input 3 at 1 reads as open. The files
        // have to be in place before InitDevices opens the cards.
        WriteConfig("ZdcPar.cfg", {{"ZdcParList", {{"Count", "1"}, {"Name0", "Fiber"}}},
                                   {"Fiber",
                                    {{"DOOR_IN", "3"},
                                     {"DOOR_LEVEL", "0"},
                                     {"STOP_IN_HIGH", "16"},
                                     {"STOP_TEXT4", "E-stop"},
                                     {"PAUSE_IN_ENABLE", "1"},
                                     {"PAUSE_IN", "5"},
                                     {"PAUSE_LEVEL", "0"}}}});
        WriteSim(cards);
        auto mgr = std::make_unique<CMarkMgr>();
        int connected = 0;
        EXPECT_EQ(mgr->InitDevices(connected), cards);
        kvt::marking::InstallMarkGate(*mgr);
        // Ids are appended, so a second Open in one test leaves the earlier ones in front.
        for (const tagDevPar& d : mgr->GetAllDevices())
            m_ids.push_back(d.strDevID);
        return mgr;
    }
    // A job that runs until stopped (the manual clock stands still).
    BOOL Start(CMarkMgr& mgr, const CString& id, bool redLight = false)
    {
        tagDevDocs dd;
        dd.strDevID = id;
        dd.vecDocShapes.resize(1);
        dd.vecDocShapes[0].strDocPath = L"/docs/a.qdx";
        dd.vecDocShapes[0].vecShapes = {m_shape.Ptr()};
        dd.vecDocShapes[0].vecPens.resize(1);
        tagMarkCtlData ctl;
        ctl.nRedLight = redLight ? 1 : 0;
        ctl.nContinuous = redLight ? 1 : 0;
        return mgr.DoMark({dd}, &ctl, nullptr, false);
    }
    static int State(CMarkMgr& mgr, const CString& id)
    {
        tagMarkerState s;
        mgr.GetMarkState(id, s);
        return s.nState;
    }
    // The atomic marker pointer is loaded once, so the null test and the call use the same value.
    // An unknown card, or one without a marker, counts as not busy.
    static bool Busy(CMarkMgr& mgr, const CString& id)
    {
        CMarkAdaptor* ad = mgr.GetAdaptorById(id);
        CMarker* m = ad ? ad->m_pMarker.load() : nullptr;
        return m && m->IsBusy();
    }

    // The one shape in every job that Start builds.
    FakeShape m_shape{{Square(0, 0, 10, 0)}, L""};
    std::vector<CString> m_ids;
};
