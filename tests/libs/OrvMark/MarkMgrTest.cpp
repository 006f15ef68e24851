/*
 * Drives CMarkMgr through simulated cards: a test writes the settings, opens a manager, binds fake
 * shapes or hands them over directly, marks, and then reads states, counts, port words or the
 * recorded vectors. Marks that block their caller run in std::async, while the test thread moves
 * CMarkClock by hand, so a job's length is a matter of the test's own steps and not of real time.
 * Settings have to be written before InitDevices, ReInitDevices or LoadZdcPars, which take them
 * up. Card states change on other threads, so tests wait for a state before they advance the clock
 * or judge the result. Raw shape pointers go to the cards, so the fake shapes must outlive the
 * marks.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <future>
#include <sstream>
#include <thread>

#include <sys/stat.h>
#include <unistd.h>

#include "CodePage.h"
#include "CoreTestFolder.h"
#include "IniFile.h"
#include "MarkClock.h"
#include "MarkJob.h"
#include "MarkTestEnv.h"
#include "Messages.h"
#include "ModuleFolder.h"
#include "SimCard.h"
#include "UiThread.h"

namespace {

// Open comes first, then Bind with an id taken from GetAllDevices. Tests that need their own
// MarkSim.cfg or ZdcPar.cfg build the manager themselves, because Open writes the simulation
// settings and initialises in one go.
class MarkMgrTest : public MarkTestEnv {
protected:
    // A manager with count simulated cards, the first bound to a document
    // holding shapes.
    std::unique_ptr<CMarkMgr> Open(int count, const std::string& ioFile = "")
    {
        // The number of cards comes from the written settings, so this has to precede InitDevices.
        WriteSim(count, ioFile);
        auto mgr = std::make_unique<CMarkMgr>();
        // Starts at -1, which matches no card count, so an output left unwritten cannot pass the
        // check below.
        int connected = -1;
        // EXPECT and not ASSERT: gtest's fatal assertions return without a value and do not
        // compile in a function that returns one.
        EXPECT_EQ(mgr->InitDevices(connected), count);
        EXPECT_EQ(connected, count);
        return mgr;
    }

    // Binds doc.qdx with the given shapes to id; pen 0 at 1000 mm/s.
    void Bind(CMarkMgr& mgr, const CString& id, std::vector<FakeShape*> shapes)
    {
        // AssocDocToDev answers 0 for an unknown card. A failing ASSERT here leaves Bind but not
        // the test that called it.
        ASSERT_NE(mgr.AssocDocToDev(L"/docs/doc.qdx", id), 0);
        CMarkAdaptor* ad = mgr.GetAdaptorById(id);
        ASSERT_NE(ad, nullptr);
        // Held to the end of the function, so whoever takes m_mtxDoc sees the new pens and shapes
        // together and not a half-filled entry.
        std::lock_guard<std::mutex> lock(ad->m_mtxDoc);
        // Index 0 is used below, so the card must hold this one document and no other.
        ASSERT_EQ(ad->m_vecDocShape.size(), 1u);
        tagPenPar pen;
        pen.fSpeed = 1000.0f;
        // The table has an entry for pen 0 alone. A path may still name pen 1, as shape b does in
        // the test of recorded vectors, and is marked with that number.
        ad->m_vecDocShape[0].vecPens = {pen};
        ad->m_vecDocShape[0].vecShapes.clear();
        for (FakeShape* s : shapes)
            ad->m_vecDocShape[0].vecShapes.push_back(s->Ptr());
    }

    // Reads the state at this moment; a card that has had no job yet gives MARK_STATE_INVALID.
    // Later states are reached on the card's side, so tests poll this inside WaitFor.
    static int State(CMarkMgr& mgr, const CString& id)
    {
        tagMarkerState st;
        mgr.GetMarkState(id, st);
        return st.nState;
    }
};

// Indexes belong to places and not to the order of arrival: with cards 0, 1, 2 cut down to one,
// card 0 stays at 0 and the others answer -1; back at three, the third card has its old id and
// index 2 again.
TEST_F(MarkMgrTest, DevicesAreListedInIndexOrderAndKeepTheirIndex)
{
    auto mgr = Open(3);
    // The first argument keeps to cards that are online, the second asks the cards again instead
    // of using the flags last seen.
    std::vector<tagDevPar> devs = mgr->GetAllDevices(1, 1);
    ASSERT_EQ(devs.size(), 3u);
    for (size_t i = 0; i < devs.size(); ++i) {
        EXPECT_EQ(mgr->GetDeviceByID(devs[i].strDevID), static_cast<int>(i));
        EXPECT_EQ(mgr->m_pAdaptor[i]->GetDevID(), devs[i].strDevID);
        EXPECT_EQ(devs[i].nType, MARK_DEV_SIM);
        // The test itself writes no ZdcPar.cfg, and the cards then use a set called Default.
        EXPECT_EQ(devs[i].strZdcParName, CString(L"Default"));
    }
    // Card ids are matched without regard to case, so an id typed or stored in lower case still
    // finds its card.
    CString lower = devs[1].strDevID;
    lower.MakeLower();
    EXPECT_EQ(mgr->GetDeviceByID(lower), 1);
    EXPECT_EQ(mgr->GetDeviceByID(L"nope"), -1);
    EXPECT_EQ(mgr->GetAdaptorById(L"nope"), nullptr);

    // One card left: the survivor keeps index 0; new cards fill the free slots.
    WriteSim(1);
    // The id passed names none of the cards, yet the whole list is brought into line with the
    // settings: the result is the number of cards now there, 1 here and 3 after the next WriteSim.
    EXPECT_EQ(mgr->ReInitDevices(L"x", false, MARK_DEV_USB, nullptr), 1);
    EXPECT_EQ(mgr->GetDeviceByID(devs[0].strDevID), 0);
    EXPECT_EQ(mgr->GetDeviceByID(devs[2].strDevID), -1);
    WriteSim(3);
    EXPECT_EQ(mgr->ReInitDevices(L"x", true, MARK_DEV_USB, nullptr), 3);
    EXPECT_EQ(mgr->GetDeviceByID(devs[2].strDevID), 2);

    // No cards is a valid outcome: the call returns 0 and the list of the earlier start is
    // emptied.
    WriteSim(0);
    int connected = -1;
    EXPECT_EQ(mgr->InitDevices(connected), 0);
    EXPECT_TRUE(mgr->GetAllDevices().empty());
}

// The job needs 40 ms of clock time. After 20 the caller must still be blocked; after 20 + 40 = 60
// the pass is over and the call returns TRUE with the count at 1.
TEST_F(MarkMgrTest, BlockingMarkReturnsWhenTheJobEnds)
{
    auto mgr = Open(1);
    const CString id = mgr->GetAllDevices()[0].strDevID;
    FakeShape shape;
    shape.paths = {Square(0, 0, 10, 0)};  // 40 mm at 1000 mm/s: 40 ms
    Bind(*mgr, id, {&shape});
    EXPECT_TRUE(mgr->IsShapeExist(id));

    // markByDevId does not return before the job ends, so it needs a thread of its own; called
    // here directly, nobody would be left to move the clock.
    auto done = std::async(std::launch::async, [&] { return mgr->markByDevId(id, 1, 0, 0); });
    // A pass takes its start time when it begins. Advancing before the card is marking would be
    // time the job does not count.
    ASSERT_TRUE(WaitFor([&] { return State(*mgr, id) == MARK_STATE_MARKING; }));
    CMarkClock::Advance(20);
    // 50 ms of real time gives a wrongly early return the chance to show itself; the mark clock
    // stands at 20 of 40 ms meanwhile.
    EXPECT_EQ(done.wait_for(std::chrono::milliseconds(50)), std::future_status::timeout);
    CMarker* marker = mgr->GetAdaptorById(id)->m_pMarker;
    EXPECT_TRUE(marker->IsBusy());
    EXPECT_EQ(marker->m_nRunKind.load(), 1);
    CMarkClock::Advance(40);
    EXPECT_EQ(done.get(), TRUE);
    EXPECT_EQ(State(*mgr, id), MARK_STATE_FINISHED);
    EXPECT_EQ(mgr->GetMarkCount(id), 1);
    EXPECT_FALSE(marker->IsBusy());
    mgr->ClearMarkCount(id);
    EXPECT_EQ(mgr->GetMarkCount(id), 0);
    // An unknown card gives -1, which a caller can tell from a card that has marked nothing.
    EXPECT_EQ(mgr->GetMarkCount(L"nope"), -1);
}

// The clock is not moved in this test, so neither job can run to its end: the FALSE results come
// from the stop and from the closing. Both ways must wake the blocked caller, or get() would hang.
TEST_F(MarkMgrTest, BlockingMarkReturnsWhenStoppedOrClosed)
{
    auto mgr = Open(2);
    const CString a = mgr->GetAllDevices()[0].strDevID;
    const CString b = mgr->GetAllDevices()[1].strDevID;
    FakeShape shape;
    shape.paths = {Square(0, 0, 10, 0)};
    Bind(*mgr, a, {&shape});
    Bind(*mgr, b, {&shape});

    auto first = std::async(std::launch::async, [&] { return mgr->markByDevId(a); });
    ASSERT_TRUE(WaitFor([&] { return State(*mgr, a) == MARK_STATE_MARKING; }));
    EXPECT_TRUE(mgr->StopMark(a, 1));
    EXPECT_EQ(first.get(), FALSE);
    EXPECT_EQ(State(*mgr, a), MARK_STATE_CANCELLED);

    // Left at its defaults, unlike the test of recorded vectors, which picks one shape and shifts
    // it.
    tagOffsetPara para;
    auto second = std::async(std::launch::async, [&] { return mgr->MarkMultiShapesByOffsetAndRot(b, &para, 1); });
    ASSERT_TRUE(WaitFor([&] { return State(*mgr, b) == MARK_STATE_MARKING; }));
    // Closes the cards under a running mark. The waiting call has to come back with FALSE, and
    // afterwards the id no longer leads to an adaptor.
    mgr->CloseAllDevice();
    EXPECT_EQ(second.get(), FALSE);
    EXPECT_EQ(mgr->GetAdaptorById(b), nullptr);
}

// Two passes of 40 ms each are followed through their states. The 1000 ms that go by during the
// pause must not count, so after the release it takes the further 50 ms to end the first pass,
// while the second keeps the state at marking.
TEST_F(MarkMgrTest, StatesRunPreparingMarkingPausedFinished)
{
    auto mgr = Open(1);
    const CString id = mgr->GetAllDevices()[0].strDevID;
    EXPECT_EQ(State(*mgr, id), MARK_STATE_INVALID);
    FakeShape shape;
    shape.paths = {Square(0, 0, 10, 0)};
    tagDevDocs dd;
    dd.strDevID = id;
    dd.vecDocShapes.resize(1);
    dd.vecDocShapes[0].strDocPath = L"/docs/a.qdx";
    dd.vecDocShapes[0].vecShapes = {shape.Ptr()};
    dd.vecDocShapes[0].vecPens.resize(1);
    dd.vecDocShapes[0].vecPens[0].fSpeed = 1000.0f;  // 40 ms a pass
    tagMarkCtlData ctl;
    ctl.nRepeat = 2;
    {
        std::vector<tagDevDocs> list = {dd};
        // DoMark comes back while the job is still running, which is why the states can be watched
        // from this thread without std::async.
        ASSERT_TRUE(mgr->DoMark(list, &ctl, nullptr, false));
    }  // the caller's list is gone; the job keeps its copy
    int s = State(*mgr, id);
    // Both states are right: the card's thread may or may not have got from preparing to marking
    // by now.
    EXPECT_TRUE(s == MARK_STATE_PREPARING || s == MARK_STATE_MARKING) << s;
    ASSERT_TRUE(WaitFor([&] { return State(*mgr, id) == MARK_STATE_MARKING; }));
    // A second job while busy is refused.
    EXPECT_FALSE(mgr->DoMark({dd}, &ctl, nullptr, false));

    EXPECT_TRUE(mgr->PauseMark(id, true));
    ASSERT_TRUE(WaitFor([&] { return State(*mgr, id) == MARK_STATE_PAUSED; }));
    CMarkClock::Advance(1000);  // no progress while paused
    // Real time for the card's thread to react to the moved clock; without it the check could run
    // before a wrong step had time to happen.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(State(*mgr, id), MARK_STATE_PAUSED);
    // The program may also release the pause through the marker's flag.
    mgr->GetAdaptorById(id)->m_pMarker.load()->m_nPaused = 0;
    ASSERT_TRUE(WaitFor([&] { return State(*mgr, id) == MARK_STATE_MARKING; }));
    CMarkClock::Advance(50);
    ASSERT_TRUE(WaitFor([&] { return mgr->GetMarkCount(id) == 1; }));
    EXPECT_EQ(State(*mgr, id), MARK_STATE_MARKING);  // second pass
    // The second pass takes its start time when its thread gets to it: keep
    // the clock moving until it ends rather than advancing it once up front.
    ASSERT_TRUE(WaitFor([&] {
        CMarkClock::Advance(10);
        return State(*mgr, id) == MARK_STATE_FINISHED;
    }));
    // One count per finished pass, so nRepeat = 2 ends at 2.
    EXPECT_EQ(mgr->GetMarkCount(id), 2);
}

// Red light shows the path without marking it. It goes round until stopped, counts no passes and
// ends as cancelled, not finished.
TEST_F(MarkMgrTest, RedLightRunsUntilStoppedWithLaserOff)
{
    auto mgr = Open(1);
    const CString id = mgr->GetAllDevices()[0].strDevID;
    FakeShape shape;
    shape.paths = {Square(0, 0, 10, 0)};
    tagMarkCtlData ctl;
    ctl.nRedLight = 1;
    tagZdcPar zdc;
    tagPenPar pen;
    // Marks shapes handed over directly, with their pens and parameter set, so no document has to
    // be bound. Like DoMark it returns while the job runs.
    ASSERT_TRUE(mgr->MarkManyShape(id, {shape.Ptr()}, {pen}, zdc, ctl));
    CMarker* marker = mgr->GetAdaptorById(id)->m_pMarker;
    ASSERT_TRUE(WaitFor([&] { return State(*mgr, id) == MARK_STATE_MARKING; }));
    ASSERT_NE(marker->GetCurJob(), nullptr);
    EXPECT_EQ(marker->GetCurJob()->nRedLight.load(), 1);
    EXPECT_TRUE(marker->IsBusy());
    for (int i = 0; i < 5; ++i) {
        CMarkClock::Advance(100);
        // A short real pause after each 100 ms step lets the card's thread act on it; the five
        // steps add up to 500 ms of clock time.
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    EXPECT_EQ(State(*mgr, id), MARK_STATE_MARKING);
    EXPECT_EQ(mgr->GetMarkCount(id), 0);
    for (const tagMarkVector& v : mgr->GetSimCard(id)->GetLastVectors())
        EXPECT_FALSE(v.bLaserOn);
    // An empty id addresses the cards together; the test of job notices stops two cards with this
    // same call.
    EXPECT_TRUE(mgr->StopMark(L"", 1));
    ASSERT_TRUE(WaitFor([&] { return State(*mgr, id) == MARK_STATE_CANCELLED; }));
}

// Whoever hands a card a job, the notice hears of it (the IO monitor sleeps
// until then); a refused job is no notice.
TEST_F(MarkMgrTest, EveryJobACardTakesIsNoticed)
{
    // The tally of the test: MarkManyShape on the first card makes 1, the refused call leaves it
    // at 1, DoMark on the second card makes 2 and markByDevId makes 3.
    auto mgr = Open(2);
    const std::vector<tagDevPar> devs = mgr->GetAllDevices();
    // Atomic because the third notice is raised by the mark started on the async thread while this
    // thread reads the number.
    std::atomic<int> notices{0};
    // The address of notices serves as the key under which the notice is kept, and the same key is
    // used at the end to withdraw it.
    mgr->SetJobSubmitNotice(&notices, [&] { ++notices; });
    FakeShape shape;
    shape.paths = {Square(0, 0, 10, 0)};
    tagMarkCtlData red;
    red.nRedLight = 1;
    tagZdcPar zdc;
    tagPenPar pen;
    ASSERT_TRUE(mgr->MarkManyShape(devs[0].strDevID, {shape.Ptr()}, {pen}, zdc, red));
    EXPECT_EQ(notices, 1);
    EXPECT_FALSE(mgr->MarkManyShape(devs[0].strDevID, {shape.Ptr()}, {pen}, zdc, red));
    EXPECT_EQ(notices, 1) << "the card is busy";

    std::vector<tagDevDocs> list(1);
    list[0].strDevID = devs[1].strDevID;
    list[0].vecDocShapes.resize(1);
    list[0].vecDocShapes[0].strDocPath = L"/docs/a.qdx";
    list[0].vecDocShapes[0].vecShapes = {shape.Ptr()};
    list[0].vecDocShapes[0].vecPens.resize(1);
    ASSERT_TRUE(mgr->DoMark(list, &red, nullptr, false));
    EXPECT_EQ(notices, 2);
    EXPECT_TRUE(mgr->StopMark(L"", 1));
    for (const tagDevPar& d : devs)
        ASSERT_TRUE(WaitFor([&] { return State(*mgr, d.strDevID) == MARK_STATE_CANCELLED; }));

    // Bound only now because markByDevId marks what is bound to the card, while the two calls
    // before were handed their shapes. The card has to be idle again by this point, or the job
    // would be refused.
    Bind(*mgr, devs[0].strDevID, {&shape});
    auto done = std::async(std::launch::async, [&] { return mgr->markByDevId(devs[0].strDevID); });
    // EXPECT and not ASSERT, so that StopMark below is reached in any case: leaving here would
    // destroy the future of std::async, which waits for a mark that nobody ends.
    EXPECT_TRUE(WaitFor([&] { return notices == 3; }));
    mgr->StopMark(L"", 1);
    done.get();
    // The callback refers to notices, which was declared after mgr and so is destroyed before it.
    // Withdrawing it keeps the manager from holding a reference to a dead local.
    mgr->SetJobSubmitNotice(&notices, nullptr);
}

// Reaching three passes on both cards shows that nContinuous overrides nRepeat = 2, since counting
// repeats would have ended the jobs at two.
TEST_F(MarkMgrTest, ContinuousMarksRunUntilTheEmergencyStopEndsEveryCard)
{
    auto mgr = Open(2);
    const std::vector<tagDevPar> devs = mgr->GetAllDevices();
    FakeShape shape;
    shape.paths = {Square(0, 0, 10, 0)};
    std::vector<tagDevDocs> list(2);
    for (size_t i = 0; i < list.size(); ++i) {
        list[i].strDevID = devs[i].strDevID;
        list[i].vecDocShapes.resize(1);
        list[i].vecDocShapes[0].strDocPath = L"/docs/a.qdx";
        list[i].vecDocShapes[0].vecShapes = {shape.Ptr()};
        list[i].vecDocShapes[0].vecPens.resize(1);
        list[i].vecDocShapes[0].vecPens[0].fSpeed = 1000.0f;  // 40 ms a pass
    }
    tagMarkCtlData ctl;
    ctl.nContinuous = 1;
    ctl.nRepeat = 2;  // continuous wins over the repeat count
    ASSERT_TRUE(mgr->DoMark(list, &ctl, nullptr, false));
    // The clock moves in steps of 10 ms inside the condition, about four steps to a pass, because
    // each new pass takes its start time only when it begins.
    ASSERT_TRUE(WaitFor([&] {
        CMarkClock::Advance(10);
        return mgr->GetMarkCount(devs[0].strDevID) >= 3 && mgr->GetMarkCount(devs[1].strDevID) >= 3;
    }));
    for (const tagDevPar& d : devs)
        EXPECT_EQ(State(*mgr, d.strDevID), MARK_STATE_MARKING);

    // The empty id stops both cards; an id that belongs to no card makes the call return false, as
    // the last line checks.
    EXPECT_TRUE(mgr->EmergenyStop(L""));
    for (const tagDevPar& d : devs) {
        ASSERT_TRUE(WaitFor([&] { return State(*mgr, d.strDevID) == MARK_STATE_CANCELLED; }));
        EXPECT_GE(mgr->GetMarkCount(d.strDevID), 3);  // finished passes stay counted
    }
    EXPECT_FALSE(mgr->EmergenyStop(L"nope"));
}

// Two moves are combined and their order matters: the shape's own offset first, then the common
// turn and shift. Corner (20, 0) of b becomes (23, 4) with (3, 4), then (-4, 23) by the turn of 90
// degrees, then (-3, 25) with (1, 2).
TEST_F(MarkMgrTest, RecordedVectorsAreTheShapesWithOffsetAndRotation)
{
    auto mgr = Open(1);
    const CString id = mgr->GetAllDevices()[0].strDevID;
    FakeShape a, b;
    a.paths = {Square(0, 0, 10, 0)};
    b.paths = {Square(20, 0, 5, 1)};
    Bind(*mgr, id, {&a, &b});
    // The arguments are the angle in degrees, the shift in x and y, then the centre of the turn;
    // GetOffsetValues gives them back in the same order.
    mgr->SetOffsetValues(90.0, 1.0, 2.0, 0.0, 0.0);  // every mark: turn 90 degrees about (0, 0), move (1, 2)
    double r, x, y, cx, cy;
    mgr->GetOffsetValues(&r, &x, &y, &cx, &cy);
    EXPECT_EQ(r, 90.0);
    EXPECT_EQ(y, 2.0);

    // Only shape 1, moved by (3, 4) before the common offset.
    tagOffsetPara para;
    // N counts the shapes from 0, so 1 means b. Shape a is left out, which is why five vectors are
    // recorded and not ten.
    para.N = 1;
    para.X = 3.0;
    para.Y = 4.0;
    auto done = std::async(std::launch::async, [&] { return mgr->MarkMultiShapesByOffsetAndRot(id, &para, 1); });
    EXPECT_EQ(Await(done, 10), TRUE);

    std::vector<tagMarkVector> v = mgr->GetSimCard(id)->GetLastVectors();
    // A jump to the first corner, then four laser-on moves closing the square.
    ASSERT_EQ(v.size(), 5u);
    // The corners of b after its own offset but before the common turn and shift, which the loop
    // below applies. The first corner comes again at the end because the square is closed.
    const double want[5][2] = {{23, 4}, {28, 4}, {28, 9}, {23, 9}, {23, 4}};
    for (int i = 0; i < 5; ++i) {
        // (px, py) turned 90 degrees: (-py, px), then moved by (1, 2).
        EXPECT_NEAR(v[i].x, -want[i][1] + 1.0, 1e-9) << i;
        EXPECT_NEAR(v[i].y, want[i][0] + 2.0, 1e-9) << i;
        // Vector 0 is the jump: laser off and pen -1. The other four carry pen 1, the pen given to
        // b's path.
        EXPECT_EQ(v[i].bLaserOn, i > 0) << i;
        EXPECT_EQ(v[i].nPen, i > 0 ? 1 : -1) << i;
    }
}

// Pins the time from both sides: at 99 ms of 100 the call must still be waiting, at 99 + 1.5 =
// 100.5 ms it must have returned.
TEST_F(MarkMgrTest, JobTakesTheTimeOfItsPathsAtThePenSpeed)
{
    auto mgr = Open(1);
    const CString id = mgr->GetAllDevices()[0].strDevID;
    FakeShape shape;
    // The way goes out and back because a single stroke of 100 mm from the centre would pass the
    // field's edge at 55 mm and the mark would be refused.
    tagMarkPolyline line;
    // Jump 0 mm, mark 100 mm (there and back, inside the 110 mm field) at 1000 mm/s = 100 ms.
    line.vecPoints = {{0, 0}, {50, 0}, {0, 0}};
    shape.paths = {line};
    Bind(*mgr, id, {&shape});
    auto done = std::async(std::launch::async, [&] { return mgr->markByDevId(id); });
    ASSERT_TRUE(WaitFor([&] { return State(*mgr, id) == MARK_STATE_MARKING; }));
    CMarkClock::Advance(99);
    EXPECT_EQ(done.wait_for(std::chrono::milliseconds(30)), std::future_status::timeout);
    CMarkClock::Advance(1.5);
    EXPECT_EQ(done.get(), TRUE);
}

TEST_F(MarkMgrTest, AFinishedPassIsWrittenAsSvgWhenAsked)
{
    // Written by hand because WriteSim is given no folder for the records. The relative name svg
    // is taken from the test's program folder.
    WriteConfig("MarkSim.cfg", {{"MarkSim", {{"Enable", "1"}, {"Count", "1"}, {"SvgFolder", "svg"}}}});
    // The folder has to exist beforehand: the card does not create it, as the later part with the
    // removed folder shows.
    std::filesystem::create_directories(Folder() + "/svg");
    CMarkMgr mgr;
    int connected = 0;
    ASSERT_EQ(mgr.InitDevices(connected), 1);
    const CString id = mgr.GetAllDevices()[0].strDevID;
    FakeShape shape;
    shape.paths = {Square(0, 0, 10, 0)};
    Bind(mgr, id, {&shape});
    // Marks once and waits until the pass is over, so the record can be looked at as soon as this
    // returns. The ASSERT inside ends the lambda, not the test.
    const auto markOnce = [&] {
        auto done = std::async(std::launch::async, [&] { return mgr.markByDevId(id); });
        ASSERT_EQ(Await(done, 10), TRUE);
    };
    const auto ReadAll = [](const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    };
    CString folder;
    markOnce();
    // The file is named after the card's id, so a card has one record, that of its last finished
    // pass.
    std::ifstream f(Folder() + "/svg/" + std::string(CStringA(id).GetString()) + ".svg");
    std::stringstream text;
    text << f.rdbuf();
    EXPECT_NE(text.str().find("<svg"), std::string::npos);
    size_t lines = 0;
    // The ++pos steps past the match just found; without it find would return the same place
    // forever. The square is recorded as five vectors, but the jump with the laser off draws no
    // line.
    for (size_t pos = 0; (pos = text.str().find("<line", pos)) != std::string::npos; ++pos)
        ++lines;
    EXPECT_EQ(lines, 4u);  // the four laser-on sides
    // An empty answer means that the last record was written. Otherwise it is the id of a message,
    // and folder receives the path it concerns.
    EXPECT_TRUE(mgr.GetSimCard(id)->GetSvgError(folder).IsEmpty());

    // The next record replaces the file whole (a new file renamed over it),
    // never rewrites it in place: a kill mid-write leaves the old one.
    const std::string record = Folder() + "/svg/" + std::string(CStringA(id).GetString()) + ".svg";
    const std::string kept = Folder() + "/kept.svg";
    // A hard link is a second name for the same file data. A rename over record gives that name
    // new data and leaves kept with the old, whereas writing in place would go through to both.
    ASSERT_EQ(::link(record.c_str(), kept.c_str()), 0);
    markOnce();
    EXPECT_EQ(ReadAll(kept), text.str()) << "the old record untouched";
    EXPECT_EQ(ReadAll(record), text.str()) << "the same pass again";
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(Folder() + "/svg"), {}), 1) << "no temporary left";

    // A folder that is not there: nothing written, said once in the log and
    // kept for the marking pane until a record is written again.
    // The run log is the process's: what was in it before is not counted.
    const auto saidSoFar = [] {
        // Counts how often the message stands in the whole run log. Other tests of the process may
        // have caused it too, so the caller compares the numbers before and after.
        const std::string log = coretest::ReadWholeRunLog();
        size_t n = 0;
        for (size_t at = log.find("no SVG record written to"); at != std::string::npos;
             at = log.find("no SVG record written to", at + 1))
            ++n;
        return n;
    };
    const size_t saidBefore = saidSoFar();
    std::filesystem::remove_all(Folder() + "/svg");
    // Two passes with the folder missing, and the mark itself still succeeds in both, as markOnce
    // asserts: a record that cannot be written does not fail the job.
    markOnce();
    markOnce();
    EXPECT_EQ(mgr.GetSimCard(id)->GetSvgError(folder), CString(L"IDS_SIM_SVG_NO_FOLDER"));
    EXPECT_NE(folder.Find(L"/svg"), -1);
    EXPECT_EQ(saidBefore + 1, saidSoFar()) << "said once, not at every pass";
    std::filesystem::create_directories(Folder() + "/svg");
    // The first record written again clears the kept error.
    markOnce();
    EXPECT_TRUE(mgr.GetSimCard(id)->GetSvgError(folder).IsEmpty());
    EXPECT_EQ(ReadAll(record), text.str());
}

// Inputs reach the manager by two ways, the card object's setters and the control file, and the
// file's values replace those set before. Outputs go the other way, into a file beside it.
TEST_F(MarkMgrTest, InputsSetByTheSimulationReachThePortReads)
{
    auto mgr = Open(1, "config/io.txt");
    const CString id = mgr->GetAllDevices()[0].strDevID;
    CSimCard* card = mgr->GetSimCard(id);
    ASSERT_NE(card, nullptr);
    // Bit n is input port n: 0x8005 is ports 0, 2 and 15. Asking with false reads the card afresh
    // and not the word kept from an earlier read.
    card->SetInPorts(0x8005);
    EXPECT_EQ(mgr->GetInPortState(id, false), 0x8005);
    card->SetLaserState(0x3);
    EXPECT_EQ(mgr->GetLaserStateAll(id), 0x3);

    // From outside the process: the control file.
    {
        // The inner block closes the stream, so the text is in the file before the port reads
        // below look for it.
        std::ofstream f(Folder() + "/config/io.txt");
        f << "IN=0x0102\nLASER=5\nFAULT=1\n";
    }
    EXPECT_EQ(mgr->GetInPortState(id, false), 0x0102);
    EXPECT_EQ(mgr->GetLaserStateAll(id), 5);
    EXPECT_TRUE(mgr->GetAdaptorById(id)->m_pMarker.load()->IsCardFault());

    // Ports 3 and 15 give 0x0008 + 0x8000 = 0x8008. Switching port 3 off again leaves 0x8000, so
    // one port is changed without disturbing the others. Port 16 lies past the last one and is
    // refused.
    EXPECT_TRUE(mgr->SetPortOutput(id, 3, 1, -1));
    EXPECT_TRUE(mgr->SetPortOutput(id, 15, 1, -1));
    EXPECT_EQ(mgr->GetOutPortState(id, true), 0x8008);
    EXPECT_TRUE(mgr->SetPortOutput(id, 3, 0, -1));
    EXPECT_EQ(mgr->GetOutPortState(id, true), 0x8000);
    EXPECT_FALSE(mgr->SetPortOutput(id, 16, 1, -1));
    {
        // The word of outputs is written in decimal to a file named like the control file plus
        // .out: 0x8000 is 32768.
        std::ifstream f(Folder() + "/config/io.txt.out");
        std::string line;
        std::getline(f, line);
        EXPECT_EQ(line, "OUT=32768");
    }
    // A pulse switches itself off.
    EXPECT_TRUE(mgr->SetStopMarkIoOutPut_pulsePeri(id, 2, 5));
    // 0x4 is the bit of port 2, the port pulsed above. The test does not advance the mark clock
    // here.
    EXPECT_TRUE(WaitFor([&] { return (mgr->GetOutPortState(id, true) & 0x4) == 0; }));
    // An unknown card reads as a word with no input set, not as an error value.
    EXPECT_EQ(mgr->GetInPortState(L"nope", false), 0);
}

// Port reads look into the control file, so neither a huge file nor one that blocks on opening may
// hold them up.
TEST_F(MarkMgrTest, ControlFileReadsOnlyTheHeadOfARegularFile)
{
    auto mgr = Open(1, "config/io.txt");
    const CString id = mgr->GetAllDevices()[0].strDevID;
    const std::string path = Folder() + "/config/io.txt";
    {
        // The keys first, then a megabyte nobody needs to read.
        std::ofstream f(path, std::ios::binary);
        f << "IN=0x0204\n" << std::string(1 << 20, 'x');
    }
    EXPECT_EQ(mgr->GetInPortState(id, false), 0x0204);

    // A pipe in its place is passed over instead of blocking the port reads.
    std::filesystem::remove(path);
    // Opening a pipe for reading normally blocks until somebody opens it for writing, and nobody
    // does so here. The old file had to be removed first because mkfifo fails on a name that
    // exists.
    ASSERT_EQ(mkfifo(path.c_str(), 0600), 0);
    auto read = std::async(std::launch::async, [&] { return mgr->GetInPortState(id, false); });
    // The wait has a limit and the pipe is then opened for writing, because otherwise get() below,
    // or the future's destructor, would hang the whole test run instead of failing this test.
    if (read.wait_for(std::chrono::seconds(5)) != std::future_status::ready) {
        ADD_FAILURE() << "the port read blocked on a pipe";
        std::ofstream unblock(path);  // lets the blocked reader go
    }
    // With the pipe passed over, the inputs last read from the regular file stay in force.
    EXPECT_EQ(read.get(), 0x0204);
}

// Other code holds plain pointers to the sets, so saving and reloading must change the values in
// place. The test keeps fiber and co2 from the start and compares against them after each step.
TEST_F(MarkMgrTest, ParameterSetsComeFromTheFileAndKeepTheirAddress)
{
    WriteConfig("ZdcPar.cfg", {{"ZdcParList", {{"Count", "2"}, {"Name0", "Fiber"}, {"Name1", "CO2"}}},
                               {"Fiber", {{"DOOR_IN", "3"}, {"FOLLOW_OUT", "4"}, {"EAX_ENABLE1", "1"}}},
                               {"CO2", {{"ALARM_OUT", "6"}, {"STOP_TEXT2", "Door!"}}}});
    // ZdcPar2 names the set of the second card, counted from 1, and co2 matches CO2 regardless of
    // case. The first card names none and gets the first set of the list.
    WriteConfig("MarkSim.cfg", {{"MarkSim", {{"Enable", "1"}, {"Count", "2"}, {"ZdcPar2", "co2"}}}});
    CMarkMgr mgr;
    int connected = 0;
    ASSERT_EQ(mgr.InitDevices(connected), 2);
    ASSERT_EQ(mgr.GetZdcParCount(), 2);
    const CString a = mgr.GetAllDevices()[0].strDevID;
    const CString b = mgr.GetAllDevices()[1].strDevID;
    tagZdcPar* fiber = mgr.GetZdcParByDev(a);
    tagZdcPar* co2 = mgr.GetZdcParByDev(b);
    ASSERT_NE(fiber, nullptr);
    ASSERT_NE(co2, nullptr);
    EXPECT_EQ(fiber->strName, CString(L"Fiber"));
    EXPECT_EQ(fiber->nDoorIn, 3);
    // The number at the end of a key counts from 0: EAX_ENABLE1 is axis[1], as STOP_TEXT2 is
    // szStopText[2].
    EXPECT_EQ(fiber->axis[1].wEnable, 1);
    EXPECT_EQ(co2->nAlarmOut, 6);
    EXPECT_STREQ(co2->szStopText[2], L"Door!");
    EXPECT_EQ(mgr.m_pCurZdcPar.load(), fiber);

    // A document bound to no card has no set, so the pointer is null, while the lookup by index
    // answers 0 for an empty name.
    EXPECT_EQ(mgr.GetZdcParByDocName(L"/d/x.qdx"), nullptr);
    EXPECT_EQ(mgr.GetZdcParIdxByDocName(L""), 0);
    ASSERT_NE(mgr.AssocDocToDev(L"/d/x.qdx", b), 0);
    EXPECT_EQ(mgr.GetZdcParByDocName(L"/d/x.qdx"), co2);
    EXPECT_EQ(mgr.GetZdcParIdxByDocName(L"/d/x.qdx"), 1);
    EXPECT_EQ(mgr.GetFirstValidDevNoByDocId(L"/d/x.qdx"), b);

    // Follow and alarm outputs go to the ports the sets name.
    EXPECT_TRUE(mgr.SetIoOutput(a, 1));
    EXPECT_EQ(mgr.GetOutPortState(a, true), 1 << 4);
    // The CO2 set names no FOLLOW_OUT, so there is no port to switch and the call says so.
    EXPECT_FALSE(mgr.SetIoOutput(b, 1));
    EXPECT_TRUE(mgr.SetAlarmIoOutput(b, 1));
    EXPECT_EQ(mgr.GetOutPortState(b, true), 1 << 6);

    // Values stored through the manager reach the file.
    tagZdcPar edited = *co2;
    // A copy is edited and handed in; SaveZdcPar finds the set by its name and carries the values
    // over, so the old pointer co2 shows 7 at once.
    edited.nAlarmOut = 7;
    edited.dFieldSize = 150.0;
    ASSERT_TRUE(mgr.SaveZdcPar(edited));
    EXPECT_EQ(co2->nAlarmOut, 7);
    {
        // Opened as an object of its own and not taken from InstanceOfIni, so the values are
        // looked up apart from the object that callers share.
        CIniFile file(L"config/ZdcPar.cfg");
        EXPECT_EQ(file.GetInt(L"CO2", L"ALARM_OUT", -1), 7);
        EXPECT_EQ(file.GetFloat(L"CO2", L"FIELD_SIZE", 0.0f), 150.0f);
    }
    // A name that is not in the list is refused; saving does not add a set.
    edited.strName = L"Other";
    EXPECT_FALSE(mgr.SaveZdcPar(edited));

    // Reading the file again keeps every pointer handed out.
    mgr.LoadZdcPars();
    EXPECT_EQ(mgr.GetZdcParByDev(a), fiber);
    EXPECT_EQ(mgr.GetZdcParByIndex(1), co2);

    // The device record's set name picks the set.
    CMarkAdaptor* ad = mgr.GetAdaptorById(a);
    tagDevPar par;
    ASSERT_TRUE(ad->GetDevPar(par));
    // The set follows the name in the device record, so the first card moves from Fiber to CO2
    // without being opened again.
    par.strZdcParName = L"CO2";
    ASSERT_TRUE(ad->SetDevPar(par));
    EXPECT_EQ(mgr.GetZdcParByDev(a), co2);
}

// Sets named in GBK (files from Windows) where UTF-8 is in use: each set
// keeps its own name and values, and a save damages none of the names.
TEST_F(MarkMgrTest, SetsNamedInGbkKeepTheirNamesAndValues)
{
    const std::string fiber = "\xB9\xE2\xCF\xCB";  // "光纤"
    const std::string uv = "\xD7\xCF\xCD\xE2";     // "紫外"
    // The same bytes stand in the list and as section names. A set finds its values only if both
    // are read in the same way.
    WriteConfig("ZdcPar.cfg", {{"ZdcParList", {{"Count", "2"}, {"Name0", fiber}, {"Name1", uv}}},
                               {fiber, {{"DOOR_IN", "3"}}},
                               {uv, {{"DOOR_IN", "5"}}}});
    CMarkMgr mgr;
    mgr.LoadZdcPars();
    ASSERT_EQ(mgr.GetZdcParCount(), 2);
    tagZdcPar* first = mgr.GetZdcParByIndex(0);
    tagZdcPar* second = mgr.GetZdcParByIndex(1);
    EXPECT_EQ(first->strName, CString(L"光纤"));
    EXPECT_EQ(first->nDoorIn, 3);
    EXPECT_EQ(second->strName, CString(L"紫外"));
    EXPECT_EQ(second->nDoorIn, 5);

    tagZdcPar edited = *second;
    edited.nDoorIn = 6;
    ASSERT_TRUE(mgr.SaveZdcPar(edited));
    // Read as raw bytes, so no conversion on the test's side can cover up a changed name.
    std::ifstream in(Folder() + "/config/ZdcPar.cfg", std::ios::binary);
    const std::string saved((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_NE(saved.find("Name0=" + fiber + "\r\nName1=" + uv + "\r\n"), std::string::npos);
    // The header of the second section follows straight after DOOR_IN=3, so saving one set has
    // added nothing to the other.
    EXPECT_NE(saved.find("[" + fiber + "]\r\nDOOR_IN=3\r\n[" + uv + "]\r\n"), std::string::npos);
    // The search starts at the second set's header, which ties the new value to that set and not
    // to the first.
    EXPECT_NE(saved.find("\r\nDOOR_IN=6\r\n", saved.find("[" + uv + "]")), std::string::npos);
    // These three bytes are U+FFFD in UTF-8, the sign put in place of characters that could not be
    // decoded; once written, the original name would be lost.
    EXPECT_EQ(saved.find("\xEF\xBF\xBD"), std::string::npos);
}

// A value of a set that the range table does not allow is replaced by the
// default of a new set: a jump speed of 0 or NaN would never end a mark.
// A set file that cannot be read (here a folder) is never written over: the
// edited values hold for this run, and the save says it failed.
TEST_F(MarkMgrTest, SetsOfAnUnreadableFileAreNeverReportedSaved)
{
    // A folder under the file's name makes reading and writing fail even for a user whom file
    // permissions do not stop.
    ASSERT_EQ(mkdir((Folder() + "/config/ZdcPar.cfg").c_str(), 0700), 0);
    std::unique_ptr<CMarkMgr> mgr = Open(1);
    // A set is there even though no file could be read, so the cards have values to work with.
    tagZdcPar* set = mgr->GetZdcParByIndex(0);
    ASSERT_NE(set, nullptr);
    tagZdcPar edited = *set;
    edited.nAlarmOut = 7;
    EXPECT_FALSE(mgr->SaveZdcPar(edited));
    EXPECT_EQ(set->nAlarmOut, 7);
}

TEST_F(MarkMgrTest, SetValuesOutOfRangeTakeTheirDefaults)
{
    // Each row is one text in the file and the value it must lead to. Text has to be a number from
    // end to end: 12abc is refused, not cut to 12, while blanks around a number do no harm.
    // Accepted rows such as 2500 and 300 show that the default is not simply taken every time.
    const struct {
        const char* key;
        const char* text;
        double tagZdcPar::*member;
        double expected;
    } doubles[] = {
        {"JUMP_SPEED", "0", &tagZdcPar::dJumpSpeed, 4000.0},
        {"JUMP_SPEED", "-5", &tagZdcPar::dJumpSpeed, 4000.0},
        {"JUMP_SPEED", "nan", &tagZdcPar::dJumpSpeed, 4000.0},
        {"JUMP_SPEED", "fast", &tagZdcPar::dJumpSpeed, 4000.0},
        {"JUMP_SPEED", "", &tagZdcPar::dJumpSpeed, 4000.0},
        {"JUMP_SPEED", "12abc", &tagZdcPar::dJumpSpeed, 4000.0},
        {"JUMP_SPEED", "2500", &tagZdcPar::dJumpSpeed, 2500.0},
        {"JUMP_SPEED", " 1 ", &tagZdcPar::dJumpSpeed, 1.0},
        {"REDLIGHT_SPEED", "1e300", &tagZdcPar::dRedLightSpeed, 2000.0},
        {"REDLIGHT_SPEED", "inf", &tagZdcPar::dRedLightSpeed, 2000.0},
        {"FIELD_SIZE", "0", &tagZdcPar::dFieldSize, 110.0},
        {"FIELD_SIZE", "-110", &tagZdcPar::dFieldSize, 110.0},
        {"FIELD_SIZE", "300", &tagZdcPar::dFieldSize, 300.0},
    };
    // The same for whole numbers. Ports run to 15, and -1 is the default for a port; -2 and 16
    // both fall back to it. 1.5 is no whole number, so IN_FILTER_MS takes 200.
    const struct {
        const char* key;
        const char* text;
        int tagZdcPar::*member;
        int expected;
    } ints[] = {
        {"DOOR_IN", "16", &tagZdcPar::nDoorIn, -1},
        {"DOOR_IN", "15", &tagZdcPar::nDoorIn, 15},
        {"DOOR_IN", "-2", &tagZdcPar::nDoorIn, -1},
        {"IO_FILTER_MS", "-100", &tagZdcPar::nIoFilterMs, 100},
        {"IN_FILTER_MS", "1.5", &tagZdcPar::nInFilterMs, 200},
        {"OUTLINETYPE", "3", &tagZdcPar::nOutlineType, 0},
        {"LASER_BAUD", "99", &tagZdcPar::nLaserBaud, 10},
        {"LASER_DATABITS", "-1", &tagZdcPar::nLaserDataBits, 4},
        {"LASER_CTRL", "2", &tagZdcPar::nLaserCtrlEnable, 2},
    };
    // The same for floats. 1e300 does not fit into a float and gives the default 0, while a
    // negative offset such as -3.5 is a proper value; a scale of 0 or below is not.
    const struct {
        const char* key;
        const char* text;
        float tagZdcPar::*member;
        float expected;
    } floats[] = {
        {"SPEED", "0", &tagZdcPar::fOutlineSpeed, 1000.0f},
        {"SCALEX", "0", &tagZdcPar::fOutlineScaleX, 1.0f},
        {"SCALEY", "-1", &tagZdcPar::fOutlineScaleY, 1.0f},
        {"OFFSETX", "1e300", &tagZdcPar::fOutlineOffsetX, 0.0f},
        {"OFFSETY", "-3.5", &tagZdcPar::fOutlineOffsetY, -3.5f},
    };
    WriteConfig("ZdcPar.cfg", {{"ZdcParList", {{"Count", "1"}, {"Name0", "Fiber"}}}});
    // The shared object for this path, so a value set on it is seen by the managers made
    // afterwards.
    CIniFile& ini = CBaseMarkMgr::InstanceOfIni(L"config/ZdcPar.cfg");
    // Returns the manager and not the set, because the manager owns it: the temporary lives until
    // the end of the EXPECT_EQ that reads the member. Texts of earlier rows stay in the object,
    // which does not matter as a row looks at its own key alone.
    const auto load = [&](const char* key, const char* text) {
        ini.SetString(L"Fiber", CString(kvt::AnsiToWideStr(key).c_str()), CString(kvt::AnsiToWideStr(text).c_str()));
        auto mgr = std::make_unique<CMarkMgr>();
        mgr->LoadZdcPars();
        return mgr;
    };
    for (const auto& c : doubles)
        EXPECT_EQ(load(c.key, c.text)->GetZdcParByIndex(0)->*c.member, c.expected) << c.key << "=" << c.text;
    for (const auto& c : ints)
        EXPECT_EQ(load(c.key, c.text)->GetZdcParByIndex(0)->*c.member, c.expected) << c.key << "=" << c.text;
    for (const auto& c : floats)
        EXPECT_EQ(load(c.key, c.text)->GetZdcParByIndex(0)->*c.member, c.expected) << c.key << "=" << c.text;

    // One coefficient that is no number leaves the whole correction off.
    ini.SetString(L"Fiber", L"CALIB_ENABLE", L"1");
    ini.SetString(L"Fiber", L"CALIB_CX1", L"1.01");
    ini.SetString(L"Fiber", L"CALIB_CY3", L"nan");
    CMarkMgr mgr;
    mgr.LoadZdcPars();
    const tagFieldCalib& calib = mgr.GetZdcParByIndex(0)->calib;
    EXPECT_EQ(calib.nEnable, 0);
    // The readable coefficient 1.01 is dropped along with the bad one and the identity is back: x'
    // = x with coefficient 1, y' with 0 for its third. Half a correction would send the head to
    // wrong places.
    EXPECT_EQ(calib.dCoefX[1], 1.0);
    EXPECT_EQ(calib.dCoefY[3], 0.0);
}

// A card that leaves and returns (a cable pulled and put back) gets its
// drawings back: also from the first card that had them lent meanwhile, and
// not those closed or bound elsewhere by choice while it was away.
// A drawing saved under a new name stays bound to every card it was bound to.
TEST_F(MarkMgrTest, SaveAsMovesTheBindingsOfEveryCard)
{
    auto mgr = Open(3);
    const CString a = mgr->GetAllDevices()[0].strDevID;
    const CString b = mgr->GetAllDevices()[1].strDevID;
    const CString c = mgr->GetAllDevices()[2].strDevID;
    ASSERT_NE(mgr->AssocDocToDev(L"/d/old.qdx", a), 0);
    ASSERT_NE(mgr->AssocDocToDev(L"/d/old.qdx", c), 0);
    ASSERT_NE(mgr->AssocDocToDev(L"/d/other.qdx", b), 0);
    // The result is the number of cards on which the drawing was bound, here the first and the
    // third. The second holds another drawing and must keep it.
    EXPECT_EQ(2, mgr->MoveDocBindings(L"/d/old.qdx", L"/d/new.qdx"));
    EXPECT_TRUE(mgr->GetDevNoByDocId(L"/d/old.qdx").IsEmpty());
    auto on = [&](const CString& id) {
        std::vector<CString> paths;
        for (const tagDocShape& d : mgr->BackupAllDocFromDev(id))
            paths.push_back(d.strDocPath);
        return paths;
    };
    EXPECT_EQ(std::vector<CString>{L"/d/new.qdx"}, on(a));
    EXPECT_EQ(std::vector<CString>{L"/d/other.qdx"}, on(b));
    EXPECT_EQ(std::vector<CString>{L"/d/new.qdx"}, on(c));
    // Saved under its own name again: the bindings stay.
    EXPECT_EQ(2, mgr->MoveDocBindings(L"/d/new.qdx", L"/d/new.qdx"));
    EXPECT_EQ(std::vector<CString>{L"/d/new.qdx"}, on(c));
}

// Four drawings are bound to the second card and meet four fates while it is away: kept is left
// alone, lent goes to the first card by AssocDocToFirstDev, closed is unbound everywhere and moved
// is bound to the first card by AssocDocToDev. Only the first two return with the card.
TEST_F(MarkMgrTest, ReturningCardGetsItsDocumentsBack)
{
    auto mgr = Open(2);
    const CString a = mgr->GetAllDevices()[0].strDevID;
    const CString b = mgr->GetAllDevices()[1].strDevID;
    ASSERT_NE(mgr->AssocDocToDev(L"/d/lent.qdx", b), 0);
    ASSERT_NE(mgr->AssocDocToDev(L"/d/closed.qdx", b), 0);
    ASSERT_NE(mgr->AssocDocToDev(L"/d/moved.qdx", b), 0);
    ASSERT_NE(mgr->AssocDocToDev(L"/d/kept.qdx", b), 0);

    WriteSim(1);
    EXPECT_EQ(mgr->ReInitDevices(b, false, 3, nullptr), 1);
    // With its card gone the drawing is bound to none that is present, though the manager
    // remembers where it belonged.
    EXPECT_TRUE(mgr->GetDevNoByDocId(L"/d/kept.qdx").IsEmpty());
    ASSERT_NE(mgr->AssocDocToFirstDev(L"/d/lent.qdx"), 0);  // the frame lends it to the first card
    mgr->DeDocFromAllDev(L"/d/closed.qdx");
    ASSERT_NE(mgr->AssocDocToDev(L"/d/moved.qdx", a), 0);

    WriteSim(2);
    EXPECT_EQ(mgr->ReInitDevices(b, true, 3, nullptr), 2);
    EXPECT_EQ(mgr->GetDevNoByDocId(L"/d/kept.qdx"), b);
    EXPECT_EQ(mgr->GetDevNoByDocId(L"/d/lent.qdx"), b);
    EXPECT_TRUE(mgr->GetDevNoByDocId(L"/d/closed.qdx").IsEmpty());
    EXPECT_EQ(mgr->GetDevNoByDocId(L"/d/moved.qdx"), a);
    std::vector<CString> onA;
    for (const tagDocShape& d : mgr->BackupAllDocFromDev(a))
        onA.push_back(d.strDocPath);
    // The loan has ended on the first card too: lent is not left bound to both.
    EXPECT_EQ(onA, std::vector<CString>{L"/d/moved.qdx"});

    // Closing and opening every card again keeps the bindings too.
    int connected = 0;
    mgr->CloseAllDevice();
    EXPECT_EQ(mgr->InitDevices(connected), 2);
    EXPECT_EQ(mgr->GetDevNoByDocId(L"/d/kept.qdx"), b);
    EXPECT_EQ(mgr->GetDevNoByDocId(L"/d/moved.qdx"), a);
}

// A drawing may be bound to several cards at once, as two.qdx is here. DeDocFromAllDev takes it
// off both and matches the path regardless of case.
TEST_F(MarkMgrTest, DocumentsBindAndUnbind)
{
    auto mgr = Open(2);
    const CString a = mgr->GetAllDevices()[0].strDevID;
    const CString b = mgr->GetAllDevices()[1].strDevID;
    EXPECT_NE(mgr->AssocDocToFirstDev(L"/d/one.qdx"), 0);
    EXPECT_NE(mgr->AssocDocToDev(L"/d/two.qdx", b), 0);
    EXPECT_NE(mgr->AssocDocToDev(L"/d/two.qdx", a), 0);
    EXPECT_EQ(mgr->AssocDocToDev(L"/d/two.qdx", L"nope"), 0);
    EXPECT_EQ(mgr->BackupAllDocFromDev(a).size(), 2u);
    // Two documents are bound but neither has been given shapes, and it is shapes that this asks
    // for.
    EXPECT_FALSE(mgr->IsShapeExist(a));
    mgr->DeDocFromAllDev(L"/D/TWO.qdx");
    EXPECT_EQ(mgr->BackupAllDocFromDev(a).size(), 1u);
    EXPECT_TRUE(mgr->BackupAllDocFromDev(b).empty());
    EXPECT_EQ(mgr->GetDevNoByDocId(L"/d/one.qdx"), a);
    // 0 means done and -1 an unknown card, the opposite sense to AssocDocToDev, where 0 is the
    // failure.
    EXPECT_EQ(mgr->DeAllDocFromDev(a), 0);
    EXPECT_EQ(mgr->DeAllDocFromDev(L"nope"), -1);
    EXPECT_TRUE(mgr->GetFirstValidDevNoByDocId(L"/d/one.qdx").IsEmpty());
}

TEST_F(MarkMgrTest, TheWindowHearsTheCurrentCardAndTheMarkedTexts)
{
    // A window that keeps what it is sent.
    struct CWindow : kvt::IMessageTarget {
        // Send may come from the thread that marks, so what it stores is guarded, and the test
        // takes the same lock before it reads.
        std::mutex m;
        std::vector<std::string> texts;
        CString curDev;
        bool Post(UINT, WPARAM, LPARAM) override { return true; }
        LRESULT Send(UINT msg, WPARAM, LPARAM lParam) override
        {
            std::lock_guard<std::mutex> lock(m);
            if (msg == WM_MARK_DATA)
                texts = *reinterpret_cast<std::vector<std::string>*>(lParam);
            if (msg == WM_SET_CUR_DEV)
                curDev = *reinterpret_cast<CString*>(lParam);
            return 0;
        }
    };
    auto wnd = std::make_shared<CWindow>();
    HWND hwnd = kvt::RegisterMessageTarget(wnd);
    // Not done through Open, which would initialise the cards before the window is known to the
    // manager, and what is sent during that start would be missed.
    WriteSim(1);
    auto mgr = std::make_unique<CMarkMgr>();
    mgr->SetNotifyWnd(hwnd);
    int connected = 0;
    ASSERT_EQ(mgr->InitDevices(connected), 1);
    const CString id = mgr->GetAllDevices()[0].strDevID;
    FakeShape text;
    text.paths = {Square(0, 0, 1, 0)};
    text.text = L"SN-0042";
    Bind(*mgr, id, {&text});
    auto done = std::async(std::launch::async, [&] { return mgr->markByDevId(id); });
    EXPECT_EQ(Await(done, 10), TRUE);
    // Taken out before the checks, so no further message is sent to a window whose test is ending.
    // The shared pointer keeps the object itself alive for them.
    kvt::UnregisterMessageTarget(hwnd);
    std::lock_guard<std::mutex> lock(wnd->m);
    EXPECT_EQ(wnd->curDev, id);
    ASSERT_EQ(wnd->texts.size(), 1u);
    EXPECT_EQ(wnd->texts[0], "SN-0042");
    std::vector<std::wstring> texts = mgr->GetAdaptorById(id)->GetLastMarkTexts();
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_EQ(texts[0], L"SN-0042");
}

TEST_F(MarkMgrTest, AliasesAreKeptInTheSimulationSettings)
{
    std::unique_ptr<CMarkMgr> mgr = Open(2);
    const CString id = mgr->GetAllDevices()[1].strDevID;
    EXPECT_TRUE(mgr->SaveAliasName(id, L"Left head"));
    EXPECT_FALSE(mgr->SaveAliasName(L"nope", L"x"));
    EXPECT_EQ(mgr->GetAllDevices()[1].strAlias, CString(L"Left head"));
    // The first manager is destroyed so that the second one can have the name only from the
    // settings. LoadAliasName finds it even before InitDevices.
    mgr.reset();
    mgr = std::make_unique<CMarkMgr>();
    EXPECT_EQ(mgr->LoadAliasName(id), CString(L"Left head"));
    int connected = 0;
    ASSERT_EQ(mgr->InitDevices(connected), 2);
    EXPECT_EQ(mgr->GetAllDevices()[1].strAlias, CString(L"Left head"));
    EXPECT_TRUE(mgr->GetAllDevices()[0].strAlias.IsEmpty());
}

TEST_F(MarkMgrTest, TheStagedProgramFolderOffersASimulatedCard)
{
    const char* bin = std::getenv("KVT_TEST_BIN_DIR");
    if (!bin)
        GTEST_SKIP() << "KVT_TEST_BIN_DIR not set";
    // From here the settings are those of the staged folder and not the ones of the test's own
    // folder, so the test writes none.
    SetCoreProgramFolderForTests(CString(bin));
    CMarkMgr mgr;
    int connected = 0;
    ASSERT_EQ(mgr.InitDevices(connected), 1) << "the staged program folder has no simulated card";
    EXPECT_EQ(mgr.GetAllDevices()[0].nType, MARK_DEV_SIM);
}

// One file must have one object, otherwise two callers could each hold and save their own state of
// it. The kind of slash and the numbers passed along make no difference to which object is
// returned.
TEST_F(MarkMgrTest, InstanceOfIniIsOneObjectPerFile)
{
    CIniFile& a = CBaseMarkMgr::InstanceOfIni(L"config\\KvtCAD.cfg", 0, 0);
    CIniFile& b = CBaseMarkMgr::InstanceOfIni(L"config/KvtCAD.cfg", 1, 0);
    CIniFile& c = CBaseMarkMgr::InstanceOfIni(L"config/ZdcPar.cfg", 0, 0);
    EXPECT_EQ(&a, &b);
    EXPECT_NE(&a, &c);
}

// Callers of many kinds run against three cards at once without a lock of their own. Single marks
// may be refused or cancelled, so their results are ignored; what counts is that every marking
// thread finishes and three cards are left.
TEST_F(MarkMgrTest, ConcurrentCallersNeedNoLocks)
{
    auto mgr = Open(3);
    std::vector<tagDevPar> devs = mgr->GetAllDevices();
    FakeShape shape;
    shape.paths = {Square(0, 0, 10, 0)};
    for (const tagDevPar& d : devs)
        Bind(*mgr, d.strDevID, {&shape});
    std::atomic<bool> quit{false};
    std::vector<std::thread> threads;
    // Counts the marking threads still at work. The pollers and the clock run until quit, so the
    // end of the test hangs on this number.
    std::atomic<size_t> marking{devs.size()};
    // Markers, stoppers, pollers and a re-initialiser at once.
    for (const tagDevPar& d : devs)
        threads.emplace_back([&, id = d.strDevID] {
            // The id was captured by value because the loop variable is gone by the time the
            // thread uses it.
            for (int i = 0; i < 20 && !quit; ++i)
                mgr->markByDevId(id);
            --marking;
        });
    threads.emplace_back([&] {
        while (!quit) {
            for (const tagDevPar& d : mgr->GetAllDevices()) {
                mgr->GetInPortState(d.strDevID, false);
                tagMarkerState st;
                mgr->GetMarkState(d.strDevID, st);
                // Looked up anew in each round and checked for null, because the cards are being
                // initialised again by another thread meanwhile.
                if (CMarkAdaptor* ad = mgr->GetAdaptorById(d.strDevID))
                    if (CMarker* m = ad->m_pMarker)
                        (void)m->IsBusy();
            }
        }
    });
    threads.emplace_back([&] {
        for (int i = 0; i < 200 && !quit; ++i) {
            // i % 3 goes round the three cards and i % 16 round ports 0 to 15, switching on at odd
            // i and off at even i.
            mgr->StopMark(devs[i % 3].strDevID, 1);
            mgr->SetPortOutput(devs[i % 3].strDevID, i % 16, i & 1, -1);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    });
    threads.emplace_back([&] {
        for (int i = 0; i < 20 && !quit; ++i) {
            mgr->ReInitDevices(L"x", true, MARK_DEV_USB, nullptr);
            CMarkClock::Advance(30);
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    });
    // The clock runs on so every mark ends.
    std::thread clock([&] {
        while (!quit) {
            CMarkClock::Advance(5);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    });
    kvt::WaitWhilePumping([&] { return marking == 0; }, INFINITE);  // the marks may copy their jobs there
    // Set only after the marks have ended: the clock thread stops on it too, and a mark still
    // running would then wait for time that no longer passes.
    quit = true;
    for (auto& t : threads)
        if (t.joinable())
            t.join();
    clock.join();
    EXPECT_EQ(mgr->GetAllDevices().size(), 3u);
}

// A fresh question costs a call to the card, a kept answer may be out of date. Both for the list
// and for the port words an argument chooses between them, and each fresh answer replaces the kept
// one.
TEST_F(MarkMgrTest, ListAndPortArgumentsChooseFreshOrLastKnown)
{
    auto mgr = Open(2);
    const CString a = mgr->GetAllDevices(0, 1)[0].strDevID;
    const CString b = mgr->GetAllDevices(0, 1)[1].strDevID;
    mgr->GetSimCard(b)->SetConnected(false);
    // Without a refresh the online flags are as last seen.
    EXPECT_EQ(mgr->GetAllDevices(1, 0).size(), 2u);
    // The refresh notices that the second card is gone. The flag is kept, so the next call without
    // refresh leaves the card out as well, while a list that does not ask for online cards still
    // shows both.
    ASSERT_EQ(mgr->GetAllDevices(1, 1).size(), 1u);
    EXPECT_EQ(mgr->GetAllDevices(1, 0)[0].strDevID, a);
    EXPECT_FALSE(mgr->GetAdaptorById(b)->m_bOnline);
    EXPECT_EQ(mgr->GetAllDevices(0, 0).size(), 2u);

    CSimCard* card = mgr->GetSimCard(a);
    card->SetInPorts(0x0005);
    EXPECT_EQ(mgr->GetInPortState(a, true), 0x0005);  // none kept yet: asks
    card->SetInPorts(0x0006);
    // The card is at 6 already but the word kept is 5. The fresh read in the next line brings 6
    // and stores it for the one after.
    EXPECT_EQ(mgr->GetInPortState(a, true), 0x0005);
    EXPECT_EQ(mgr->GetInPortState(a, false), 0x0006);
    EXPECT_EQ(mgr->GetInPortState(a, true), 0x0006);
    ASSERT_TRUE(mgr->SetPortOutput(a, 1, 1, -1));
    // Port 1 is bit 1, so 0x0002. The kept word includes the port just switched although no fresh
    // read came between.
    EXPECT_EQ(mgr->GetOutPortState(a, true), 0x0002);
    EXPECT_EQ(mgr->GetOutPortState(a, false), 0x0002);
    // A new start forgets the words of the old cards.
    int connected = 0;
    mgr->InitDevices(connected);
    const CString first = mgr->GetAllDevices(0, 1)[0].strDevID;
    // The fresh manager state has no kept word, so the answer must agree with what the card itself
    // reports, not with the 0x0002 from before.
    EXPECT_EQ(mgr->GetOutPortState(first, true), mgr->GetSimCard(first)->GetOutPorts());
}

// Reloading the sets while IO threads use them: the sets keep their address
// and readers under the lock or through copies see whole sets.
TEST_F(MarkMgrTest, ReloadingSetsBesideReadersIsSafe)
{
    // Both keys hold the same number before every load, so a reader that finds them different has
    // seen a set in the middle of a change.
    WriteConfig("ZdcPar.cfg", {{"ZdcParList", {{"Count", "1"}, {"Name0", "Fiber"}}},
                               {"Fiber", {{"FOLLOW_OUT", "4"}, {"ALARM_OUT", "4"}}}});
    WriteSim(1);
    CMarkMgr mgr;
    int connected = 0;
    ASSERT_EQ(mgr.InitDevices(connected), 1);
    const CString id = mgr.GetAllDevices()[0].strDevID;
    tagZdcPar* set = mgr.GetZdcParByDev(id);
    ASSERT_NE(set, nullptr);
    std::atomic<bool> quit{false};
    std::atomic<int> torn{0};
    std::thread reader([&] {
        while (!quit) {
            mgr.SetIoOutput(id, 1);
            tagZdcPar copy;
            if (mgr.CopyZdcParByDev(id, copy) && copy.nFollowOut != copy.nAlarmOut)
                ++torn;
            // The set's members may be read through the pointer only under this lock. It is
            // released at the end of each round, which lets LoadZdcPars in.
            auto lock = mgr.ZdcParLock();
            if (set->nFollowOut != set->nAlarmOut)
                ++torn;
        }
    });
    CIniFile& ini = CBaseMarkMgr::InstanceOfIni(L"config/ZdcPar.cfg");
    // The numbers run from 4 to 11, inside the range of ports, so none is swapped for a default.
    // Both keys are set before the load. The last round has i = 99, and 99 % 8 = 3 gives 7.
    for (int i = 0; i < 100; ++i) {
        ini.SetInt(L"Fiber", L"FOLLOW_OUT", 4 + i % 8);
        ini.SetInt(L"Fiber", L"ALARM_OUT", 4 + i % 8);
        mgr.LoadZdcPars();
    }
    quit = true;
    reader.join();
    EXPECT_EQ(torn, 0);
    EXPECT_EQ(mgr.GetZdcParByDev(id), set);
    EXPECT_EQ(set->nFollowOut, 4 + 99 % 8);
}

// The outline block: type, contains, scale about the centre of all, offset.
TEST(MarkOutlineTest, OutlineBlockShapesThePreview)
{
    // The second square, from 2 to 4, lies inside the first, from 0 to 10; the third stands apart
    // from 20 to 25. Together they fill a box of 25 by 10.
    const std::vector<std::vector<tagMarkPolyline>> shapes = {
        {Square(0, 0, 10, 0)}, {Square(2, 2, 2, 0)}, {Square(20, 0, 5, 1)}};
    struct tagCase {
        int type, contains;
        float scale, offX;
        size_t paths;
        double x0, y0, x1, y1;  // box of the result
    };
    // With contains at 0 the inner square is dropped and two paths remain, with 1 all three stay;
    // type 1 yields a single path around everything. In the last row the centre is (12.5, 5): x
    // spans 12.5 - 25 to 12.5 + 25, moved by 1 to -11.5 and 38.5, and y spans 5 - 10 to 5 + 10.
    const tagCase cases[] = {
        {0, 0, 1.0f, 0.0f, 2, 0, 0, 25, 10}, {0, 1, 1.0f, 0.0f, 3, 0, 0, 25, 10},
        {1, 0, 1.0f, 0.0f, 1, 0, 0, 25, 10}, {2, 0, 1.0f, 0.0f, 2, 0, 0, 25, 10},
        {2, 1, 1.0f, 0.0f, 3, 0, 0, 25, 10}, {1, 0, 2.0f, 1.0f, 1, -11.5, -5, 38.5, 15},
    };
    for (const tagCase& c : cases) {
        tagZdcPar zdc;
        zdc.nOutlineType = c.type;
        zdc.nOutlineContains = c.contains;
        zdc.fOutlineScaleX = zdc.fOutlineScaleY = c.scale;
        zdc.fOutlineOffsetX = c.offX;
        const std::vector<tagMarkPolyline> out = OutlinePaths(shapes, zdc);
        ASSERT_EQ(out.size(), c.paths) << c.type << "/" << c.contains;
        // The box starts inside out, so the first point replaces all four limits.
        double x0 = 1e9, y0 = 1e9, x1 = -1e9, y1 = -1e9;
        for (const tagMarkPolyline& path : out)
            for (const tagMarkPoint& p : path.vecPoints) {
                x0 = std::min(x0, p.x);
                y0 = std::min(y0, p.y);
                x1 = std::max(x1, p.x);
                y1 = std::max(y1, p.y);
            }
        EXPECT_NEAR(x0, c.x0, 1e-6) << c.type;
        EXPECT_NEAR(y0, c.y0, 1e-6) << c.type;
        EXPECT_NEAR(x1, c.x1, 1e-6) << c.type;
        EXPECT_NEAR(y1, c.y1, 1e-6) << c.type;
    }
    EXPECT_TRUE(OutlinePaths({}, tagZdcPar()).empty());
}

// The first card uses the current set, Fiber, and the second uses CO2, so switching the pointer on
// reaches the first alone.
TEST_F(MarkMgrTest, InfiniteRedLightHoldsThePointerOfTheCurrentSetsCards)
{
    WriteConfig("ZdcPar.cfg", {{"ZdcParList", {{"Count", "2"}, {"Name0", "Fiber"}, {"Name1", "CO2"}}}});
    WriteConfig("MarkSim.cfg", {{"MarkSim", {{"Enable", "1"}, {"Count", "2"}, {"ZdcPar2", "CO2"}}}});
    CMarkMgr mgr;
    int connected = 0;
    ASSERT_EQ(mgr.InitDevices(connected), 2);
    const CString a = mgr.GetAllDevices()[0].strDevID;
    const CString b = mgr.GetAllDevices()[1].strDevID;
    EXPECT_FALSE(mgr.GetSimCard(a)->IsRedLightOut());
    mgr.EnableInfiniteRedlightOut(true);
    EXPECT_TRUE(mgr.GetSimCard(a)->IsRedLightOut());
    EXPECT_FALSE(mgr.GetSimCard(b)->IsRedLightOut());  // another set
    // Cards opened again keep it; releasing switches it off.
    mgr.InitDevices(connected);
    // The wish is kept by the manager and applied to the newly opened cards. The card is looked up
    // again because InitDevices may have replaced the object.
    EXPECT_TRUE(mgr.GetSimCard(a)->IsRedLightOut());
    mgr.EnableInfiniteRedlightOut(false);
    EXPECT_FALSE(mgr.GetSimCard(a)->IsRedLightOut());
}

}  // namespace
