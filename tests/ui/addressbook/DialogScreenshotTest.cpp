// Pictures of the connect and address book dialogs on the handheld's screen, upright and turned,
// saved under the build folder for a person to look at.
#include "ui/addressbook/AddressBookDlg.h"
#include "ui/addressbook/ConnectDlg.h"
#include "ui/addressbook/DialogFixture.h"

#include <QDir>
#include <QImage>

namespace {

class DialogScreenshotTest : public AddressDialogTest {
protected:
    // Shows the dialog as the handheld would, full screen, checks that every control lies on the
    // screen, and saves the picture.
    template <class T>
    void Shoot(const char* name, int width, int height) {
        OverrideScreenSize(width, height);
        T dialog(nullptr);
        const QString path =
            QStringLiteral(KESTRO_BINARY_DIR "/screenshots/%1.png").arg(QString::fromLatin1(name));
        WhenRunning<T>(&dialog, [&](T& d) {
            ASSERT_TRUE(ResizeTo(d, width, height));
            if (auto* list = d.template GetDlgItemAs<CListCtrl>(IDC_ADDRESS_LIST)) {
                list->SetItemState(1, LVIS_SELECTED, LVIS_SELECTED);
            }
            const QRect screen(0, 0, width, height);
            // The controls below a caption strip included.
            for (const QWidget* widget : d.template findChildren<QWidget*>()) {
                if (!widget->isWindow() && widget->isVisible()) {
                    const QRect place(widget->mapTo(&d, QPoint()), widget->size());
                    EXPECT_TRUE(screen.contains(place)) << name;
                }
            }
            const QImage picture = d.grab().toImage();
            EXPECT_EQ(picture.size(), QSize(width, height));
            EXPECT_TRUE(QDir().mkpath(QFileInfo(path).path()));
            EXPECT_TRUE(picture.save(path)) << path.toStdString();
            d.EndDialog(IDCANCEL);
        });
        dialog.DoModal();
        EXPECT_TRUE(QFileInfo::exists(path));
    }
};

TEST_F(DialogScreenshotTest, ConnectDialogUprightAndTurned) {
    Shoot<CConnectDlg>("connect-portrait", 240, 320);
    Shoot<CConnectDlg>("connect-landscape", 320, 240);
}

TEST_F(DialogScreenshotTest, AddressBookDialogUprightAndTurned) {
    Shoot<CAddressBookDlg>("addressbook-portrait", 240, 320);
    Shoot<CAddressBookDlg>("addressbook-landscape", 320, 240);
}

}  // namespace
