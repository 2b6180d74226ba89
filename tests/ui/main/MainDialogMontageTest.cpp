// The montage against the demo recorder on loopback, driven by keys and taps into the window:
// every tile shows its own camera, a tap shows one camera alone, a swipe turns the set of tiles,
// and a recorder that serves one viewer only makes the tiles come round on the main session.
#include "DataSession.h"
#include "MainDialogLive.h"
#include "ui/main/MontageView.h"
#include "ui/main/WindowChoice.h"
#include "ui/pages/GridPage.h"

#include <QTcpSocket>

namespace {

std::string Shot(const char* name) {
    const QSize screen = QGuiApplication::primaryScreen()->size();
    std::string shot = std::string(name) + "-" + std::to_string(screen.width()) + "x" +
                       std::to_string(screen.height());
#ifdef KESTRO_SCREENSHOT_SUFFIX
    shot += KESTRO_SCREENSHOT_SUFFIX;
#endif
    return shot;
}

class MontageTest : public MainDialogLiveTest {
protected:
    static CMontageView& Montage(CTestMainDialog& dialog) { return *dialog.GetMontage(); }

    static void Key(CTestMainDialog& dialog, Qt::Key key) {
        QTest::keyClick(&dialog, key);
        PumpPosted();
    }

    // Until every tile with a camera has drawn a picture of it, live or cycled.
    static bool WaitForEveryTile(CMontageView& montage) {
        const bool all = EveryTileShown(montage);
        if (!all) {
            for (int tile = 0; tile < static_cast<int>(montage.GetTiles().size()); ++tile) {
                CTileSlot& slot = theApp.m_montage.GetSlot(tile);
                ADD_FAILURE() << "tile " << tile << " camera " << montage.GetTileCamera(tile)
                              << " open " << slot.IsOpen() << " state "
                              << slot.GetState().GetState() << " error "
                              << slot.GetState().GetError() << " bytes in "
                              << slot.GetState().GetBytesIn() << " picture "
                              << slot.GetDisplay().GetPictureWidth() << " frame camera "
                              << slot.GetDisplay().GetFrameCamera() << " still "
                              << montage.HasStill(tile) << " cycled " << montage.IsCycled(tile);
            }
        }
        return all;
    }

    static bool EveryTileShown(CMontageView& montage) {
        return PumpUntil([&] {
            for (int tile = 0; tile < static_cast<int>(montage.GetTiles().size()); ++tile) {
                const int camera = montage.GetTileCamera(tile);
                if (camera < 0) {
                    continue;
                }
                if (montage.IsCycled(tile)) {
                    if (!montage.HasStill(tile)) {
                        return false;
                    }
                    continue;
                }
                // The demo's camera without a signal sends only its text.
                const CVideoDisplay& display = theApp.m_montage.GetSlot(tile).GetDisplay();
                if (!montage.IsLive(tile) ||
                    (display.GetPictureWidth() == 0 && display.GetText().isEmpty()) ||
                    display.GetFrameCamera() != camera) {
                    return false;
                }
            }
            return true;
        });
    }

    // Of a tile's picture, the share of sample points whose colour matches the tile's own stored
    // picture at the same place: the tile shows what its own connection received.
    static int MatchingPoints(const QImage& shot, int tile) {
        const montage::Tile& where = Montage(*s_dialog).GetTiles()[static_cast<std::size_t>(tile)];
        CDib stored;
        if (!theApp.m_montage.GetSlot(tile).GetDisplay().CopyPicture(&stored)) {
            return 0;
        }
        const QImage picture = ImageOf(stored);
        int matching = 0;
        for (int i = 1; i <= 9; ++i) {
            const int x = where.picture.left + where.picture.Width() * i / 10;
            const int y = where.picture.top + where.picture.Height() * (10 - i) / 10;
            // The window may lay out at a scale of its own: the grab has its device pixels.
            const double scale = static_cast<double>(shot.width()) / s_dialog->width();
            const QRgb seen =
                shot.pixel(QPoint(static_cast<int>(x * scale), static_cast<int>(y * scale)));
            const QPoint at(static_cast<int>((x - where.picture.left) * scale),
                            static_cast<int>((y - where.picture.top) * scale));
            if (!picture.rect().contains(at)) {
                continue;
            }
            const QRgb sent = picture.pixel(at);
            matching += std::abs(qRed(seen) - qRed(sent)) < 40 &&
                                std::abs(qGreen(seen) - qGreen(sent)) < 40 &&
                                std::abs(qBlue(seen) - qBlue(sent)) < 40
                            ? 1
                            : 0;
        }
        return matching;
    }

    static QImage ImageOf(const CDib& dib) {
        QImage image(dib.GetWidth(), dib.GetHeight(), QImage::Format_RGB32);
        for (int y = 0; y < dib.GetHeight(); ++y) {
            const std::uint32_t* row = dib.Row(y);
            for (int x = 0; x < dib.GetWidth(); ++x) {
                image.setPixel(x, y, row[x] | 0xFF000000U);
            }
        }
        return image;
    }

    static CTestMainDialog* s_dialog;
};

CTestMainDialog* MontageTest::s_dialog = nullptr;

TEST_F(MontageTest, TheGridOpensWithEveryTileShowingItsOwnCamera) {
    Run([&](CTestMainDialog& dialog) {
        s_dialog = &dialog;
        ConnectToDemo();
        ASSERT_GE(WaitForPicture(), 0);
        QElapsedTimer opened;
        opened.start();
        Key(dialog, Qt::Key_M);
        CMontageView& montage = Montage(dialog);
        ASSERT_TRUE(montage.IsShown());
        EXPECT_TRUE(dialog.GetTitleBar()->BuildCaption().startsWith(QStringLiteral("Montage 1/")));
        ASSERT_TRUE(WaitForEveryTile(montage));
        // For the report, not bounded: the last tile's first picture after the key.
        RecordProperty("every_tile_ms", static_cast<int>(opened.elapsed()));
        PumpPosted();
        const QImage shot = dialog.grab().toImage();
        SaveScreenshot(shot, Shot("montage").c_str());
        int tiles = 0;
        for (int tile = 0; tile < static_cast<int>(montage.GetTiles().size()); ++tile) {
            const int camera = montage.GetTileCamera(tile);
            if (camera < 0) {
                continue;
            }
            ++tiles;
            const montage::Tile& where = montage.GetTiles()[static_cast<std::size_t>(tile)];
            // Whole blocks of device pixels, as the server's block updates want them.
            EXPECT_EQ(where.size.cx % 8, 0);
            EXPECT_EQ(where.size.cy % 8, 0);
            const CVideoDisplay& display = theApp.m_montage.GetSlot(tile).GetDisplay();
            if (!display.GetText().isEmpty()) {
                EXPECT_EQ(display.GetPictureWidth(), 0) << "tile " << tile;
                continue;
            }
            EXPECT_EQ(display.GetPictureWidth(), where.size.cx) << "tile " << tile;
            EXPECT_EQ(display.GetPictureHeight(), where.size.cy) << "tile " << tile;
            EXPECT_GE(MatchingPoints(shot, tile), 6) << "tile " << tile << " camera " << camera;
        }
        EXPECT_EQ(tiles, std::min<int>(static_cast<int>(montage.GetTiles().size()), 8));
        // The main session sends nothing while the tiles show.
        EXPECT_FALSE(theApp.m_session.IsStreamEnabled());
    });
}

TEST_F(MontageTest, ATapShowsThatCameraAloneAndTheMontageKeyBringsTheTilesBack) {
    Run([&](CTestMainDialog& dialog) {
        s_dialog = &dialog;
        ConnectToDemo();
        Key(dialog, Qt::Key_M);
        CMontageView& montage = Montage(dialog);
        ASSERT_TRUE(WaitForEveryTile(montage));
        const int tile = 1;
        const int camera = montage.GetTileCamera(tile);
        ASSERT_GE(camera, 0);
        // A desktop's window lays out at a scale of its own: the pen lands in Qt's pixels.
        const double scale = dialog.GetLayoutScale();
        const QPoint centre = Centre(montage.GetTiles()[tile].whole);
        Tap(&dialog,
            QPoint(static_cast<int>(centre.x() * scale), static_cast<int>(centre.y() * scale)));
        EXPECT_FALSE(montage.IsShown());
        EXPECT_TRUE(montage.IsOn());
        EXPECT_EQ(theApp.m_cameraList.GetCurrentCamera(), camera);
        const int aloneMs = WaitForPicture();
        EXPECT_GE(aloneMs, 0);
        RecordProperty("alone_ms", aloneMs);
        EXPECT_EQ(theApp.m_videoDisplay.GetFrameCamera(), camera);
        SaveScreenshot(dialog.grab().toImage(), Shot("montage-alone").c_str());

        const std::uint64_t before = theApp.m_montage.GetSlot(0).GetDisplay().GetPictureSerial();
        QElapsedTimer back;
        back.start();
        Key(dialog, Qt::Key_M);
        ASSERT_TRUE(montage.IsShown());
        ASSERT_TRUE(PumpUntil(
            [&] { return theApp.m_montage.GetSlot(0).GetDisplay().GetPictureSerial() > before; }));
        RecordProperty("back_ms", static_cast<int>(back.elapsed()));
        // A second press from the tiles ends the montage.
        Key(dialog, Qt::Key_M);
        EXPECT_FALSE(montage.IsOn());
        EXPECT_FALSE(theApp.m_montage.GetSlot(0).IsOpen());
    });
}

TEST_F(MontageTest, ASwipeTurnsToTheNextSetOfTiles) {
    Run([&](CTestMainDialog& dialog) {
        s_dialog = &dialog;
        ConnectToDemo();
        Key(dialog, Qt::Key_M);
        CMontageView& montage = Montage(dialog);
        // From the automatic grid to 2 x 2: eight cameras make two sets.
        Key(dialog, Qt::Key_G);
        ASSERT_EQ(montage.GetGridChoice(), montage::GridChoice::kTwo);
        ASSERT_EQ(montage.GetSide(), 2);
        ASSERT_EQ(montage.GetPageCount(), 2);
        ASSERT_TRUE(WaitForEveryTile(montage));
        const int firstSet = montage.GetTileCamera(0);
        const RECT area = montage.GetTiles()[0].whole;
        const POINT from{area.right - 5, (area.top + area.bottom) / 2};
        const POINT to{area.left + 5 - 40, from.y};
        Stroke(dialog, Line(from, to, 8));
        PumpPosted();
        EXPECT_EQ(montage.GetPage(), 1);
        EXPECT_NE(montage.GetTileCamera(0), firstSet);
        EXPECT_TRUE(montage.GetCaption().startsWith(QStringLiteral("Montage 2/2")));
        ASSERT_TRUE(WaitForEveryTile(montage));
        SaveScreenshot(dialog.grab().toImage(), Shot("montage-set2").c_str());
        // The arrow key turns back, and the choice outlives the window.
        Key(dialog, Qt::Key_Left);
        EXPECT_EQ(montage.GetPage(), 0);
        EXPECT_EQ(montage.GetTileCamera(0), firstSet);
    });
    Run([&](CTestMainDialog& dialog) {
        EXPECT_EQ(Montage(dialog).GetGridChoice(), montage::GridChoice::kTwo);
    });
}

TEST_F(MontageTest, AKilledTileKeepsItsPictureDimmedAndComesBack) {
    Run([&](CTestMainDialog& dialog) {
        s_dialog = &dialog;
        ConnectToDemo();
        Key(dialog, Qt::Key_M);
        CMontageView& montage = Montage(dialog);
        ASSERT_TRUE(WaitForEveryTile(montage));
        // The server's first data connection is the main session's, the next the first tile's.
        const auto sessions = m_demo->findChildren<demo::CDataSession*>(Qt::FindDirectChildrenOnly);
        ASSERT_GE(sessions.size(), 2);
        auto* socket = sessions[1]->findChild<QTcpSocket*>();
        ASSERT_NE(socket, nullptr);
        socket->abort();
        int broken = -1;
        ASSERT_TRUE(PumpUntil([&] {
            for (int tile = 0; tile < static_cast<int>(montage.GetTiles().size()); ++tile) {
                if (montage.GetTileCamera(tile) >= 0 && !theApp.m_montage.GetSlot(tile).IsOpen()) {
                    broken = tile;
                    return true;
                }
            }
            return false;
        }));
        // Its last picture stays, dimmed (a camera without a signal had only its text).
        if (theApp.m_montage.GetSlot(broken).GetDisplay().GetPictureWidth() > 0) {
            EXPECT_TRUE(montage.HasStill(broken));
        }
        SaveScreenshot(dialog.grab().toImage(), Shot("montage-broken").c_str());
        EXPECT_TRUE(theApp.m_session.IsConnected()) << "one tile's break is not the session's";
        EXPECT_FALSE(montage.IsCycled(broken)) << "a tile that showed pictures is not refused";
        // Back by itself after the first pause, live again.
        CTileSlot& slot = theApp.m_montage.GetSlot(broken);
        ASSERT_TRUE(PumpUntil([&] { return slot.IsOpen(); }));
        const std::uint64_t reopened = slot.GetDisplay().GetPictureSerial();
        ASSERT_TRUE(PumpUntil([&] {
            return slot.GetDisplay().GetPictureSerial() > reopened && !montage.HasStill(broken) &&
                   slot.IsOpen();
        }));
    });
}

TEST_F(MontageTest, TilesAskForTheScreensRateAndFollowTheStepper) {
    Run([&](CTestMainDialog& dialog) {
        s_dialog = &dialog;
        ConnectToDemo();
        Key(dialog, Qt::Key_M);
        CMontageView& montage = Montage(dialog);
        ASSERT_TRUE(WaitForEveryTile(montage));
        // A handheld's tiles at five pictures a second; elsewhere as many as come.
        const int expected = IsDesktopScreen() ? 0 : CMontageView::kHandheldRateCode;
        EXPECT_EQ(theApp.m_montage.GetSlot(0).GetRequest().rateCode, expected);
        // The status page's stepper goes through the command sender.
        theApp.m_commandSender.SetMaxFps(2);
        const int stepped = CSessionState::GetMaxFpsRateCode(2);
        EXPECT_TRUE(PumpUntil([&] {
            return theApp.m_montage.GetSlot(0).GetRequest().rateCode == stepped &&
                   theApp.m_montage.GetSlot(0).IsOpen();
        }));
    });
}

TEST_F(MontageTest, TheCameraPagesButtonsSwitchTheMontageAndItsGrid) {
    Run([&](CTestMainDialog& dialog) {
        s_dialog = &dialog;
        ConnectToDemo();
        dialog.GetTabBar()->SelectPage(Page::kCameras);
        dialog.RecalcLayout();
        PumpPosted();
        auto* page = dynamic_cast<CCameraPage*>(dialog.GetTabBar()->GetPage());
        ASSERT_NE(page, nullptr);
        CMontageView& montage = Montage(dialog);
        Tap(page->GetMontageButton(), page->GetMontageButton()->rect().center());
        ASSERT_TRUE(PumpUntil([&] { return montage.IsShown(); }));
        // The page stays open over the tiles, and its grid button steps the choice.
        EXPECT_EQ(dialog.GetTabBar()->GetPage(), page);
        const montage::GridChoice before = montage.GetGridChoice();
        QTest::qWait(static_cast<int>(CSkinButton::kTapIntervalMs) + 50);  // past the tap guard
        Tap(page->GetGridButton(), page->GetGridButton()->rect().center());
        EXPECT_TRUE(PumpUntil([&] { return montage.GetGridChoice() != before; }));
        SaveScreenshot(dialog.grab().toImage(), Shot("montage-page").c_str());
    });
}

class SingleViewerMontageTest : public MontageTest {
protected:
    demo::CDemoOptions DemoOptions() const override {
        demo::CDemoOptions options;
        options.singleLogin = true;
        return options;
    }
};

TEST_F(SingleViewerMontageTest, RefusedTilesComeRoundOnTheMainSession) {
    Run([&](CTestMainDialog& dialog) {
        s_dialog = &dialog;
        ConnectToDemo();
        Key(dialog, Qt::Key_M);
        CMontageView& montage = Montage(dialog);
        ASSERT_TRUE(PumpUntil([&] { return montage.IsCycling(); }));
        EXPECT_TRUE(dialog.GetTitleBar()->BuildCaption().contains(QStringLiteral("cycling")));
        ASSERT_TRUE(WaitForEveryTile(montage));
        SaveScreenshot(dialog.grab().toImage(), Shot("montage-cycling").c_str());
        for (int tile = 0; tile < static_cast<int>(montage.GetTiles().size()); ++tile) {
            if (montage.GetTileCamera(tile) >= 0) {
                EXPECT_TRUE(montage.IsCycled(tile)) << "tile " << tile;
                EXPECT_FALSE(theApp.m_montage.GetSlot(tile).IsOpen()) << "tile " << tile;
            }
        }
        EXPECT_TRUE(theApp.m_session.IsConnected()) << "the main session is not the one refused";
    });
}

}  // namespace
