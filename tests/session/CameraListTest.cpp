/*
 * Checks the camera list's state together with the window messages that announce each change. The
 * fixture registers three listening windows as the list's targets; a test changes the list, reads
 * it back, and drains what each window received. The posts pile up until they are taken, so a test
 * calls Take() after its preparation and before the step it wants to judge. The last test leaves
 * the windows out and checks how the notices are packed into wParam and lParam and unpacked again.
 */
#include "session/CameraList.h"

#include "support/PostedMessages.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <utility>
#include <vector>

namespace {

// The wParam of a notice that names no single camera: -1 widened to WPARAM, with every bit set.
constexpr WPARAM kAll = static_cast<WPARAM>(-1);

// The registrations of the camera grid, the main window and the title bar.
constexpr UINT kCameraMessage = WM_USER + 0x65;
constexpr UINT kMainCurrentMessage = WM_USER + 0x6E;
// The same number as kCameraMessage. The two do not clash, because they go to different windows
// and each listener keeps its own posts.
constexpr UINT kTitleCurrentMessage = WM_USER + 0x65;
constexpr UINT kActivityMessage = WM_USER + 0x66;

using Post = std::pair<UINT, WPARAM>;

class CListener : public CPostedMessages<> {
public:
    CListener() {
        // None of the notices uses lParam, so a post with another value there fails the test that
        // caused it, without each test having to look.
        OnEveryMessage([](const PostedMessage& posted) { EXPECT_EQ(posted.lParam, 0); });
    }
    // What arrived since the last call, as (message, wParam).
    std::vector<Post> TakePosts() {
        std::vector<Post> posts;
        for (const PostedMessage& posted : Take()) {
            posts.emplace_back(posted.message, posted.wParam);
        }
        return posts;
    }
};

class CameraListTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The grid is registered twice, with different messages, so camera and activity notices
        // arrive in the same list of posts and are told apart by their number.
        m_list.SetCameraTarget(m_grid.GetSafeHwnd(), kCameraMessage);
        m_list.SetActivityTarget(m_grid.GetSafeHwnd(), kActivityMessage);
        m_list.SetFirstCurrentTarget(m_main.GetSafeHwnd(), kMainCurrentMessage);
        m_list.SetSecondCurrentTarget(m_title.GetSafeHwnd(), kTitleCurrentMessage);
    }

    // The posts each window received since the last call.
    struct Posts {
        std::vector<Post> grid, main, title;
    };
    // Empties all three windows, even when the caller looks at one member only: after Take().grid
    // the posts of the main window and the title are gone as well.
    Posts Take() { return Posts{m_grid.TakePosts(), m_main.TakePosts(), m_title.TakePosts()}; }
    // Gives the empty case the same type as the received posts, so that EXPECT_EQ can compare the
    // two directly.
    static const std::vector<Post>& None() {
        static const std::vector<Post> none;
        return none;
    }

    CListener m_grid;
    CListener m_main;
    CListener m_title;
    // Declared after the listeners and therefore destroyed before them, so the windows outlive the
    // list that posts to them.
    CCameraList m_list;
};

TEST_F(CameraListTest, StartsEmptyOnCameraZeroInLiveMode) {
    EXPECT_EQ(m_list.GetCurrentCamera(), 0);
    EXPECT_FALSE(m_list.IsArchiveMode());
    EXPECT_EQ(m_list.GetPresentMask(), 0U);
    EXPECT_EQ(m_list.GetActiveMask(), 0U);
    for (int c = 0; c < CCameraList::kCameras; ++c) {
        EXPECT_FALSE(m_list.IsPresent(c));
        EXPECT_TRUE(m_list.GetCameraName(c).isEmpty());
        EXPECT_EQ(m_list.GetPtzFlag(c), 0U);
    }
}

TEST_F(CameraListTest, MasksDecidePresenceInEachMode) {
    // The live mask comes first, then the archive mask. 0x8000'0005 is cameras 0, 2 and 31;
    // 0x0000'0006 is cameras 1 and 2. Camera 2 is in both and must stay present when the mode
    // changes.
    m_list.SetMasks(0x8000'0005, 0x0000'0006);
    EXPECT_EQ(m_list.GetLiveMask(), 0x8000'0005U);
    EXPECT_EQ(m_list.GetArchiveMask(), 0x0000'0006U);
    EXPECT_EQ(m_list.GetPresentMask(), 0x8000'0005U);
    EXPECT_TRUE(m_list.IsPresent(0));
    EXPECT_FALSE(m_list.IsPresent(1));
    EXPECT_TRUE(m_list.IsPresent(2));
    EXPECT_TRUE(m_list.IsPresent(31));
    // Setting both masks costs one post for the whole list, not one per camera.
    EXPECT_EQ(Take().grid, (std::vector<Post>{{kCameraMessage, kAll}}));

    m_list.SetArchiveMode(true);
    EXPECT_TRUE(m_list.IsArchiveMode());
    EXPECT_EQ(m_list.GetPresentMask(), 0x0000'0006U);
    EXPECT_FALSE(m_list.IsPresent(0));
    EXPECT_TRUE(m_list.IsPresent(1));
    EXPECT_TRUE(m_list.IsPresent(2));
    EXPECT_FALSE(m_list.IsPresent(31));
    const Posts posts = Take();
    EXPECT_EQ(posts.grid, (std::vector<Post>{{kCameraMessage, kAll}}));
    // A change of mode does not change the current camera, so the main window hears nothing.
    EXPECT_EQ(posts.main, None());

    m_list.SetArchiveMode(true);  // unchanged
    EXPECT_EQ(Take().grid, None());
}

TEST_F(CameraListTest, NumbersOutsideTheCamerasAreNeverPresent) {
    // Every bit is set in both masks, so a refusal below can come only from the check of the range
    // 0 to 31.
    m_list.SetMasks(0xFFFF'FFFF, 0xFFFF'FFFF);
    EXPECT_FALSE(m_list.IsPresent(-1));
    EXPECT_FALSE(m_list.IsPresent(32));
    EXPECT_TRUE(m_list.GetCameraName(32).isEmpty());
    EXPECT_EQ(m_list.GetPtzFlag(-1), 0U);
}

TEST_F(CameraListTest, CameraInfoNotifiesTheGridAndForTheCurrentCameraTheTitles) {
    // Camera 4 is neither present in a mask nor current. Its data is stored all the same, and only
    // the grid is told, with the camera's number as wParam.
    m_list.SetCameraInfo(4, QStringLiteral("Gate"), 1);
    EXPECT_EQ(m_list.GetCameraName(4), QStringLiteral("Gate"));
    EXPECT_EQ(m_list.GetPtzFlag(4), 1U);
    Posts posts = Take();
    EXPECT_EQ(posts.grid, (std::vector<Post>{{kCameraMessage, 4}}));
    EXPECT_EQ(posts.main, None());
    EXPECT_EQ(posts.title, None());

    // Camera 0 is current from the start, so the same call now reaches the two windows that show
    // the current camera too.
    m_list.SetCameraInfo(0, QStringLiteral("Yard"), 0);
    posts = Take();
    EXPECT_EQ(posts.grid, (std::vector<Post>{{kCameraMessage, 0}}));
    EXPECT_EQ(posts.main, (std::vector<Post>{{kMainCurrentMessage, kAll}}));
    EXPECT_EQ(posts.title, (std::vector<Post>{{kTitleCurrentMessage, kAll}}));
}

TEST_F(CameraListTest, ChangingTheCurrentCameraNotifiesAllThree) {
    m_list.SetCameraInfo(7, QStringLiteral("Dome"), 3);
    // Drops the notice of SetCameraInfo, so that the posts below belong to the selection alone.
    Take();
    m_list.SetCurrentCamera(7);
    EXPECT_EQ(m_list.GetCurrentCamera(), 7);
    EXPECT_EQ(m_list.GetCurrentPtzFlagUnlocked(), 3U);
    Posts posts = Take();
    EXPECT_EQ(posts.grid, (std::vector<Post>{{kCameraMessage, kAll}}));
    EXPECT_EQ(posts.main, (std::vector<Post>{{kMainCurrentMessage, kAll}}));
    EXPECT_EQ(posts.title, (std::vector<Post>{{kTitleCurrentMessage, kAll}}));

    // Selecting the camera that is already current posts nothing.
    m_list.SetCurrentCamera(7);
    posts = Take();
    EXPECT_EQ(posts.grid, None());
    EXPECT_EQ(posts.main, None());
}

TEST_F(CameraListTest, ActivityKeepsOnlyLiveCamerasAndReportsTheChangedBits) {
    // The archive mask is full on purpose: if the filter used it in place of the live mask,
    // cameras 8 to 11 would get through below.
    m_list.SetMasks(0x0000'00F0, 0xFFFF'FFFF);
    Take();
    m_list.SetActiveMask(0x0000'0F30);  // cameras 8..11 are not live
    EXPECT_EQ(m_list.GetActiveMask(), 0x0000'0030U);
    EXPECT_EQ(Take().grid, (std::vector<Post>{{kActivityMessage, 0x30}}));

    m_list.SetActiveMask(0x0000'0130);  // the live part is unchanged
    EXPECT_EQ(Take().grid, None());

    // The notice carries old XOR new: 0x30 ^ 0x60 = 0x50, so camera 4 went quiet, camera 6 became
    // active, and camera 5, active in both, is left out.
    m_list.SetActiveMask(0x0000'0060);
    EXPECT_EQ(m_list.GetActiveMask(), 0x0000'0060U);
    EXPECT_EQ(Take().grid, (std::vector<Post>{{kActivityMessage, 0x50}}));

    m_list.ClearActiveMask();
    EXPECT_EQ(m_list.GetActiveMask(), 0U);
    // Clearing reports the bits that were still set; a second clearing has none left and stays
    // silent.
    EXPECT_EQ(Take().grid, (std::vector<Post>{{kActivityMessage, 0x60}}));
    m_list.ClearActiveMask();
    EXPECT_EQ(Take().grid, None());
}

TEST_F(CameraListTest, ResetForgetsTheServerAndLeavesArchiveMode) {
    // Each value set here differs from its initial one, so a member that Reset() forgot would show
    // below.
    m_list.SetMasks(0x0000'0003, 0x0000'0003);
    m_list.SetCameraInfo(1, QStringLiteral("Hall"), 1);
    m_list.SetCurrentCamera(1);
    m_list.SetArchiveMode(true);
    m_list.SetActiveMask(0x1);
    Take();

    m_list.Reset();
    EXPECT_EQ(m_list.GetCurrentCamera(), 0);
    EXPECT_FALSE(m_list.IsArchiveMode());
    EXPECT_EQ(m_list.GetLiveMask(), 0U);
    EXPECT_EQ(m_list.GetArchiveMask(), 0U);
    EXPECT_EQ(m_list.GetActiveMask(), 0U);
    EXPECT_FALSE(m_list.IsPresent(0));
    EXPECT_FALSE(m_list.IsPresent(1));
    EXPECT_TRUE(m_list.GetCameraName(1).isEmpty());
    EXPECT_EQ(m_list.GetPtzFlag(1), 0U);
    const Posts posts = Take();
    // One post stands for the whole reset. The active mask also fell from 0x1 to 0, yet no
    // separate activity notice is expected.
    EXPECT_EQ(posts.grid, (std::vector<Post>{{kCameraMessage, kAll}}));
    EXPECT_EQ(posts.main, (std::vector<Post>{{kMainCurrentMessage, kAll}}));
    EXPECT_EQ(posts.title, (std::vector<Post>{{kTitleCurrentMessage, kAll}}));

    // The targets are kept.
    m_list.SetCurrentCamera(2);
    EXPECT_EQ(Take().main, (std::vector<Post>{{kMainCurrentMessage, kAll}}));
}

TEST_F(CameraListTest, WithoutTargetsEveryOperationStillUpdatesTheList) {
    // This list gets no targets, while the fixture's windows stay registered with m_list; a post
    // that reached them would show in the last checks.
    CCameraList list;
    list.SetMasks(0x4, 0);
    list.SetCameraInfo(2, QStringLiteral("Lane"), 0);
    list.SetCurrentCamera(2);
    list.SetActiveMask(0x4);
    EXPECT_TRUE(list.IsPresent(2));
    EXPECT_EQ(list.GetCameraName(2), QStringLiteral("Lane"));
    EXPECT_EQ(list.GetCurrentCamera(), 2);
    EXPECT_EQ(list.GetActiveMask(), 0x4U);
    const Posts posts = Take();
    EXPECT_EQ(posts.grid, None());
    EXPECT_EQ(posts.main, None());
    EXPECT_EQ(posts.title, None());
}

}  // namespace

namespace {

TEST(CameraListNotices, PackAsTheWindowsReadThem) {
    using Pair = std::pair<WPARAM, LPARAM>;
    // The round trip includes the value for all cameras, which must come back from WPARAM as the
    // same int.
    for (const int camera : {0, 7, 31, CCameraList::kAllCameras}) {
        const Pair packed = CCameraList::CameraNotice{camera}.Pack();
        EXPECT_EQ(packed, Pair(static_cast<WPARAM>(camera), 0)) << camera;
        EXPECT_EQ(CCameraList::CameraNotice::Unpack(packed.first, packed.second).camera, camera);
    }
    EXPECT_EQ(CCameraList::CurrentNotice{}.Pack(), Pair(kAll, 0));
    // The mask is unsigned: 0x8000'0000, camera 31 alone, must not be widened with its sign into
    // further bits.
    for (const std::uint32_t changed : {0x1U, 0x8000'0000U, 0xFFFF'FFFFU}) {
        const Pair packed = CCameraList::ActivityNotice{changed}.Pack();
        EXPECT_EQ(packed, Pair(changed, 0));
        EXPECT_EQ(CCameraList::ActivityNotice::Unpack(packed.first, packed.second).changed,
                  changed);
    }
}

}  // namespace
