// What the cells of pages 1, 2 and 3 show, read from their models at drawing time.
#include "app/ClientApp.h"
#include "settings/Translation.h"
#include "support/Pump.h"
#include "support/RecordingFeedback.h"
#include "ui/pages/AlarmInputGrid.h"
#include "ui/pages/CameraGrid.h"
#include "ui/pages/RelayOutputGrid.h"

#include <gtest/gtest.h>

namespace {

// Checks what a grid reports for one index by comparing text, icon and flags as one value. The
// tests write to the tables held by the global theApp, then ask a grid built without a parent for
// its cells. Since the grid is read again after each change, a result that lags behind the model
// fails the comparison. The tables outlive a test, so the fixture empties them afterwards.
struct Cell {
    CString text;
    int icon = 0;
    unsigned flags = 0;

    bool operator==(const Cell&) const = default;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of Cell.
void PrintTo(const Cell& cell, std::ostream* out) {
    *out << '"' << cell.text.toStdString() << "\" icon " << cell.icon << " flags " << cell.flags;
}

template <class Grid>
class CContentOf : public Grid {
public:
    using Grid::Grid;
    // Starts from a default Cell, so a field the grid leaves empty compares equal to Cell{}. The
    // base depends on the template parameter, hence the explicit this->.
    Cell At(int index) {
        Cell cell;
        this->GetItem(index, &cell.text, &cell.icon, &cell.flags);
        return cell;
    }
};

constexpr unsigned kShown = CButtonGrid::kShown;
constexpr unsigned kHighlighted = CButtonGrid::kHighlighted;

class GridContentTest : public ::testing::Test {
protected:
    void TearDown() override {
        theApp.m_relayOutputs.Reset();
        theApp.m_alarmInputs.Reset();
        theApp.m_cameraList.Reset();
        // Comes after the resets, so that anything they post is handled here and not during the
        // next test.
        PumpPosted();
    }
    CScopedFeedback m_feedback;
};

TEST_F(GridContentTest, OutputCellsShowNameOrNumberAndTheSwitchState) {
    CContentOf<CRelayOutputGrid> grid(nullptr);
    CRelayOutputTable& outputs = theApp.m_relayOutputs;
    // Bits 0 to 2 are set, so index 3 is the absent output. Shown numbers are the index plus one:
    // index 1 reads "2.".
    outputs.SetPresentMask(0b0111);
    outputs.SetName(0, QStringLiteral("Siren"));
    outputs.SetState(1, 1);
    const Cell off{QStringLiteral("Siren"), CRelayOutputGrid::kIconOff, kShown};
    EXPECT_EQ(grid.At(0), off);
    EXPECT_EQ(grid.At(1), (Cell{QStringLiteral("2. Unnamed"), CRelayOutputGrid::kIconOn, kShown}));
    EXPECT_EQ(grid.At(2), (Cell{QStringLiteral("3. Unnamed"), CRelayOutputGrid::kIconOff, kShown}));
    EXPECT_EQ(grid.At(3), Cell{}) << "an absent output is an empty field";
}

TEST_F(GridContentTest, InputCellsAreRedWhileOnOrangeUntilAcknowledgedElseGrey) {
    CContentOf<CAlarmInputGrid> grid(nullptr);
    CAlarmInputTable& inputs = theApp.m_alarmInputs;
    inputs.SetPresentMask(0b1);
    // The steps share one table and build on each other, so their order matters: "seen" turns grey
    // only what "raised and gone" left orange.
    const struct Case {
        const char* step;
        void (*apply)(CAlarmInputTable& inputs);
        int icon;
    } cases[] = {
        {"quiet", [](CAlarmInputTable&) {}, CAlarmInputGrid::kIconQuiet},
        {"raised", [](CAlarmInputTable& t) { t.SetState(0, 1); }, CAlarmInputGrid::kIconAlarm},
        {"acknowledged while on", [](CAlarmInputTable& t) { t.Acknowledge(0); },
         CAlarmInputGrid::kIconAlarm},
        {"quiet again", [](CAlarmInputTable& t) { t.SetState(0, 0); }, CAlarmInputGrid::kIconQuiet},
        {"raised and gone",
         [](CAlarmInputTable& t) {
             // The earlier acknowledgement does not cover this new alarm, so going quiet now gives
             // orange instead of grey.
             t.SetState(0, 1);
             t.SetState(0, 0);
         },
         CAlarmInputGrid::kIconUnacknowledged},
        {"seen", [](CAlarmInputTable& t) { t.Acknowledge(0); }, CAlarmInputGrid::kIconQuiet},
    };
    for (const Case& c : cases) {
        c.apply(inputs);
        EXPECT_EQ(grid.At(0), (Cell{QStringLiteral("1. Unnamed"), c.icon, kShown})) << c.step;
    }
    EXPECT_EQ(grid.At(1), Cell{});
}

TEST_F(GridContentTest, TheUnnamedTextIsTranslated) {
    CContentOf<CRelayOutputGrid> grid(nullptr);
    theApp.m_relayOutputs.SetPresentMask(0b100);
    EXPECT_EQ(grid.At(2).text, QStringLiteral("3. Unnamed"));
    const QString file = QStringLiteral(KESTRO_SOURCE_DIR "/src/res/Language.txt");
    ASSERT_TRUE(LoadLanguageFile(file, 2));  // German
    // Kept in a copy, so that language 0 is loaded again before the comparison; the language is
    // shared with other tests.
    const CString german = grid.At(2).text;
    ASSERT_TRUE(LoadLanguageFile(file, 0));
    EXPECT_EQ(german, QStringLiteral("3. Unbenannt"));
}

TEST_F(GridContentTest, CameraCellsShowTheNameTheActivityLampAndTheCurrentCamera) {
    CContentOf<CCameraGrid> grid(nullptr);
    CCameraList& cameras = theApp.m_cameraList;
    cameras.SetMasks(0b1011, 0);
    cameras.SetCameraInfo(0, QStringLiteral("Entrance"), 0);
    cameras.SetCurrentCamera(1);
    // Cameras 0 and 3 are active while 1 is current, which shows that lamp and highlight are
    // independent.
    cameras.SetActiveMask(0b1001);
    EXPECT_EQ(grid.At(0), (Cell{QStringLiteral("Entrance"), CCameraGrid::kIconActive, kShown}));
    EXPECT_EQ(grid.At(1), (Cell{QString(), CCameraGrid::kIconQuiet, kShown | kHighlighted}))
        << "a camera without a name shows it empty";
    EXPECT_EQ(grid.At(2), Cell{});
    EXPECT_EQ(grid.At(3), (Cell{QString(), CCameraGrid::kIconActive, kShown}));
    cameras.SetArchiveMode(true);  // the archive has none of them
    EXPECT_EQ(grid.At(0), Cell{});
}

}  // namespace
